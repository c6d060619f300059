/*
 * Builds, multiplies and inverts 4 by 4 matrices for row vectors: translation sits in the last
 * row, and the left factor of a product acts first. The builders return new matrices, which
 * matrix_multiply chains together. MatrixStack keeps a pile of them that never becomes empty and
 * changes only its top entry, with the plain operations multiplying on the right and the local
 * ones on the left.
 */
#include "platform/gpu/gpu_math.h"

#include <cmath>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace plat {

Matrix matrix_identity()
{
    // Only the diagonal is written, here and in the scaling and projection builders, so a new
    // Matrix must start out as all zeros.
    Matrix m;
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    return m;
}

bool matrix_is_identity(const Matrix& m)
{
    return m == matrix_identity();
}

// Each entry is a_i0 b_0j + a_i1 b_1j + a_i2 b_2j + a_i3 b_3j, rounded after every product and
// summed from the left; the vector form works out a row's four entries at once with the same
// operations in the same order, so both give the same bits.
Matrix matrix_multiply(const Matrix& a, const Matrix& b)
{
    Matrix r;
#if defined(__SSE2__)
    // Unaligned loads, so a Matrix needs no 16-byte alignment.
    const __m128 b0 = _mm_loadu_ps(b.m[0]), b1 = _mm_loadu_ps(b.m[1]), b2 = _mm_loadu_ps(b.m[2]),
                 b3 = _mm_loadu_ps(b.m[3]);
    for (int i = 0; i < 4; ++i) {
        // Don't regroup these sums into pairs: that rounds differently and would break the match
        // with the scalar form.
        __m128 s = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(a.m[i][0]), b0), _mm_mul_ps(_mm_set1_ps(a.m[i][1]), b1));
        s = _mm_add_ps(s, _mm_mul_ps(_mm_set1_ps(a.m[i][2]), b2));
        _mm_storeu_ps(r.m[i], _mm_add_ps(s, _mm_mul_ps(_mm_set1_ps(a.m[i][3]), b3)));
    }
#else
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
#endif
    return r;
}

Matrix matrix_transpose(const Matrix& m)
{
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m.m[j][i];
    return r;
}

// Returns false for a singular matrix, leaving out untouched and setting the determinant to zero.
// The determinant pointer may be null, out may not. Since src is copied first, out may point to
// the same matrix.
bool matrix_inverse(const Matrix& src, Matrix* out, float* determinant)
{
    // Gauss-Jordan elimination with partial pivoting, in double precision.
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = src.m[i][j];
            // The right half starts as the identity. The row steps that turn the left half into
            // the identity turn this half into the inverse.
            a[i][j + 4] = (i == j) ? 1.0 : 0.0;
        }
    double det = 1.0;
    for (int c = 0; c < 4; ++c) {
        int piv = c;
        // Taking the largest entry in the column limits rounding error and gets past a zero on the
        // diagonal.
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[piv][c]))
                piv = r;
        // The limit is absolute, not relative to the size of the matrix's entries.
        if (std::fabs(a[piv][c]) < 1e-30) {
            if (determinant)
                *determinant = 0.0f;
            return false;
        }
        if (piv != c) {
            for (int j = 0; j < 8; ++j)
                std::swap(a[piv][j], a[c][j]);
            // Each row swap flips the determinant's sign. Otherwise it is the product of the
            // pivots: scaling by 2, 3 and 4 gives 2 * 3 * 4 * 1 = 24.
            det = -det;
        }
        // The pivot is copied because the division turns a[c][c] into 1 midway, which would leave
        // the later columns undivided. The factor f below is copied for the same reason.
        double p = a[c][c];
        det *= p;
        for (int j = 0; j < 8; ++j)
            a[c][j] /= p;
        for (int r = 0; r < 4; ++r) {
            if (r == c)
                continue;
            double f = a[r][c];
            if (f == 0.0)
                continue;
            for (int j = 0; j < 8; ++j)
                a[r][j] -= f * a[c][j];
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out->m[i][j] = static_cast<float>(a[i][j + 4]);
    if (determinant)
        *determinant = static_cast<float>(det);
    return true;
}

Matrix matrix_translation(float x, float y, float z)
{
    Matrix m = matrix_identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

Matrix matrix_scaling(float x, float y, float z)
{
    Matrix m;
    m.m[0][0] = x;
    m.m[1][1] = y;
    m.m[2][2] = z;
    m.m[3][3] = 1.0f;
    return m;
}

// A positive angle turns +y towards +z; rotation_y turns +z towards +x, and rotation_z turns +x
// towards +y.
Matrix matrix_rotation_x(float angle)
{
    Matrix m = matrix_identity();
    float c = std::cos(angle), s = std::sin(angle);
    m.m[1][1] = c;
    m.m[1][2] = s;
    m.m[2][1] = -s;
    m.m[2][2] = c;
    return m;
}

Matrix matrix_rotation_y(float angle)
{
    Matrix m = matrix_identity();
    float c = std::cos(angle), s = std::sin(angle);
    m.m[0][0] = c;
    m.m[0][2] = -s;
    m.m[2][0] = s;
    m.m[2][2] = c;
    return m;
}

Matrix matrix_rotation_z(float angle)
{
    Matrix m = matrix_identity();
    float c = std::cos(angle), s = std::sin(angle);
    m.m[0][0] = c;
    m.m[0][1] = s;
    m.m[1][0] = -s;
    m.m[1][1] = c;
    return m;
}

// The axis may have any nonzero length. For the axis (0, 0, 1) the entries reduce to those of
// matrix_rotation_z.
Matrix matrix_rotation_axis(const Vec3& axis, float angle)
{
    Vec3 n = vec3_normalize(axis);
    float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    Matrix m = matrix_identity();
    m.m[0][0] = t * n.x * n.x + c;
    m.m[0][1] = t * n.x * n.y + s * n.z;
    m.m[0][2] = t * n.x * n.z - s * n.y;
    m.m[1][0] = t * n.x * n.y - s * n.z;
    m.m[1][1] = t * n.y * n.y + c;
    m.m[1][2] = t * n.y * n.z + s * n.x;
    m.m[2][0] = t * n.x * n.z + s * n.y;
    m.m[2][1] = t * n.y * n.z - s * n.x;
    m.m[2][2] = t * n.z * n.z + c;
    return m;
}

// Maps depth zn to 0 and zf to 1, so the two must differ, and w and h must be nonzero. With planes
// 1 and 101, depth 51 gives 51 * 0.01 - 0.01 = 0.5.
Matrix matrix_ortho_lh(float w, float h, float zn, float zf)
{
    Matrix m;
    m.m[0][0] = 2.0f / w;
    m.m[1][1] = 2.0f / h;
    m.m[2][2] = 1.0f / (zf - zn);
    m.m[3][2] = zn / (zn - zf);
    m.m[3][3] = 1.0f;
    return m;
}

// A fov_y of 90 degrees with aspect 2 gives ys = 1 and xs = 0.5. The planes must differ, and
// aspect must be nonzero.
Matrix matrix_perspective_fov_lh(float fov_y, float aspect, float zn, float zf)
{
    float ys = 1.0f / std::tan(fov_y * 0.5f);
    float xs = ys / aspect;
    Matrix m;
    m.m[0][0] = xs;
    m.m[1][1] = ys;
    m.m[2][2] = zf / (zf - zn);
    // Copies view depth into w, so the later divide shrinks distant things and brings depth to 0
    // at zn and 1 at zf.
    m.m[2][3] = 1.0f;
    m.m[3][2] = -zn * zf / (zf - zn);
    return m;
}

Matrix matrix_look_at_lh(const Vec3& eye, const Vec3& at, const Vec3& up)
{
    Vec3 z = vec3_normalize(at - eye);
    // An up vector parallel to the view direction makes this cross product zero and leaves no
    // usable x axis.
    Vec3 x = vec3_normalize(vec3_cross(up, z));
    Vec3 y = vec3_cross(z, x);
    Matrix m = matrix_identity();
    m.m[0][0] = x.x;
    m.m[0][1] = y.x;
    m.m[0][2] = z.x;
    m.m[1][0] = x.y;
    m.m[1][1] = y.y;
    m.m[1][2] = z.y;
    m.m[2][0] = x.z;
    m.m[2][1] = y.z;
    m.m[2][2] = z.z;
    // The axes stand in columns, which undoes the camera's rotation; these dot products then carry
    // eye to the origin.
    m.m[3][0] = -vec3_dot(x, eye);
    m.m[3][1] = -vec3_dot(y, eye);
    m.m[3][2] = -vec3_dot(z, eye);
    return m;
}

Vec3 vec3_cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The first entry makes back() valid from the start, and pop never removes the last one.
MatrixStack::MatrixStack()
{
    stack_.push_back(matrix_identity());
}

GpuResult MatrixStack::push()
{
    // Duplicates the top, so later changes leave the saved copy below alone until pop returns to
    // it.
    stack_.push_back(stack_.back());
    return gpu_ok;
}
GpuResult MatrixStack::pop()
{
    // Popping the last entry does nothing and still reports success.
    if (stack_.size() > 1)
        stack_.pop_back();
    return gpu_ok;
}
GpuResult MatrixStack::load_identity()
{
    stack_.back() = matrix_identity();
    return gpu_ok;
}
GpuResult MatrixStack::load_matrix(const Matrix& m)
{
    stack_.back() = m;
    return gpu_ok;
}
// The new matrix acts after the present top. With a top that translates by (10, 0, 0), scaling by
// 2 sends the origin to (20, 0, 0); through mult_matrix_local it stays at (10, 0, 0).
GpuResult MatrixStack::mult_matrix(const Matrix& m)
{
    stack_.back() = matrix_multiply(stack_.back(), m);
    return gpu_ok;
}
GpuResult MatrixStack::mult_matrix_local(const Matrix& m)
{
    stack_.back() = matrix_multiply(m, stack_.back());
    return gpu_ok;
}
GpuResult MatrixStack::rotate_axis(const Vec3& a, float angle)
{
    return mult_matrix(matrix_rotation_axis(a, angle));
}
GpuResult MatrixStack::rotate_axis_local(const Vec3& a, float angle)
{
    return mult_matrix_local(matrix_rotation_axis(a, angle));
}
GpuResult MatrixStack::translate(float x, float y, float z)
{
    return mult_matrix(matrix_translation(x, y, z));
}
GpuResult MatrixStack::translate_local(float x, float y, float z)
{
    return mult_matrix_local(matrix_translation(x, y, z));
}
GpuResult MatrixStack::scale(float x, float y, float z)
{
    return mult_matrix(matrix_scaling(x, y, z));
}
GpuResult MatrixStack::scale_local(float x, float y, float z)
{
    return mult_matrix_local(matrix_scaling(x, y, z));
}

// The first argument is ignored. The caller receives the new stack, and no pointer to it is kept
// here.
GpuResult create_matrix_stack(uint32_t, MatrixStack** out)
{
    if (!out)
        return gpu_err_invalid_call;
    *out = new MatrixStack();
    return gpu_ok;
}

} // namespace plat
