// The helper library's matrix and vector arithmetic (left-handed, row vectors: p' = p x M) and the
// matrix stack the engine keeps its world, view and projection transforms on.
#pragma once

#include <cmath>
#include <vector>

#include "platform/gpu/gpu_types.h"

namespace plat {

Matrix matrix_identity();
bool matrix_is_identity(const Matrix& m);
// a x b: applying the result equals applying a first, then b.
Matrix matrix_multiply(const Matrix& a, const Matrix& b);
Matrix matrix_transpose(const Matrix& m);
// The inverse, or nullopt-like failure: returns false and leaves out unchanged when m is singular.
bool matrix_inverse(const Matrix& m, Matrix* out, float* determinant = nullptr);
Matrix matrix_translation(float x, float y, float z);
Matrix matrix_scaling(float x, float y, float z);
Matrix matrix_rotation_x(float angle);
Matrix matrix_rotation_y(float angle);
Matrix matrix_rotation_z(float angle);
// Rotation by angle (radians) about an axis through the origin; the axis is normalised first.
Matrix matrix_rotation_axis(const Vec3& axis, float angle);
// Left-handed orthographic projection of a w x h volume centred on the view axis.
Matrix matrix_ortho_lh(float w, float h, float zn, float zf);
// Left-handed perspective projection from a vertical field of view (radians) and aspect w / h.
Matrix matrix_perspective_fov_lh(float fov_y, float aspect, float zn, float zf);
Matrix matrix_look_at_lh(const Vec3& eye, const Vec3& at, const Vec3& up);

// (x, y, z, 1) x M. Inline: the vertex stage runs it for every vertex.
inline Vec4 vec3_transform(const Vec3& v, const Matrix& m)
{
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2],
            v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3]};
}
// (x, y, z, 1) x M divided by the resulting w. The vector helpers below are inline too: the
// lighting loop of the vertex stage runs them for every vertex and light.
inline Vec3 vec3_transform_coord(const Vec3& v, const Matrix& m)
{
    const Vec4 r = vec3_transform(v, m);
    if (r.w != 1.0f && r.w != 0.0f)
        return {r.x / r.w, r.y / r.w, r.z / r.w};
    return {r.x, r.y, r.z};
}
// (x, y, z, 0) x M: directions and normals (no translation).
inline Vec3 vec3_transform_normal(const Vec3& v, const Matrix& m)
{
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}
inline float vec3_dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float vec3_length(const Vec3& v)
{
    return std::sqrt(vec3_dot(v, v));
}
// v scaled to length 1; the zero vector stays zero.
inline Vec3 vec3_normalize(const Vec3& v)
{
    const float l = vec3_length(v);
    if (l == 0.0f)
        return {0, 0, 0};
    return {v.x / l, v.y / l, v.z / l};
}
Vec3 vec3_cross(const Vec3& a, const Vec3& b);
inline Vec3 operator+(const Vec3& a, const Vec3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(const Vec3& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

// A stack of matrices whose top starts as identity. The "local" operations put the new matrix in
// front of the top (op x top), so they act in the frame of everything applied before; the others
// put it behind (top x op).
class MatrixStack : public GpuObject {
public:
    MatrixStack();
    GpuResult push(); // duplicates the top
    GpuResult pop();  // the last entry is never removed
    GpuResult load_identity();
    GpuResult load_matrix(const Matrix& m);
    GpuResult mult_matrix(const Matrix& m);
    GpuResult mult_matrix_local(const Matrix& m);
    GpuResult rotate_axis(const Vec3& axis, float angle);
    GpuResult rotate_axis_local(const Vec3& axis, float angle);
    GpuResult translate(float x, float y, float z);
    GpuResult translate_local(float x, float y, float z);
    GpuResult scale(float x, float y, float z);
    GpuResult scale_local(float x, float y, float z);
    const Matrix* get_top() const { return &stack_.back(); }
    size_t depth() const { return stack_.size(); }

private:
    std::vector<Matrix> stack_;
};

GpuResult create_matrix_stack(uint32_t flags, MatrixStack** out);

} // namespace plat
