// The helper library's matrices against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "platform/gpu/gpu_math.h"

namespace plat {
namespace {

constexpr float kPi = 3.14159265f;

void expect_vec(const Vec3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

TEST(HelperMath, ProjectionMatrices)
{
    Matrix o = matrix_ortho_lh(640, 480, -268435456.0f, 268435456.0f);
    EXPECT_FLOAT_EQ(o(0, 0), 2.0f / 640);
    EXPECT_FLOAT_EQ(o(1, 1), 2.0f / 480);
    EXPECT_FLOAT_EQ(o(2, 2), 1.0f / 536870912.0f);
    EXPECT_FLOAT_EQ(o(3, 2), 0.5f);
    EXPECT_FLOAT_EQ(o(3, 3), 1.0f);
    Matrix p = matrix_perspective_fov_lh(kPi / 2, 2.0f, 1.0f, 101.0f);
    EXPECT_NEAR(p(1, 1), 1.0f, 1e-6f); // cot(45 degrees)
    EXPECT_NEAR(p(0, 0), 0.5f, 1e-6f); // divided by the aspect
    EXPECT_FLOAT_EQ(p(2, 2), 101.0f / 100.0f);
    EXPECT_FLOAT_EQ(p(2, 3), 1.0f);
    EXPECT_FLOAT_EQ(p(3, 2), -101.0f / 100.0f);
    EXPECT_FLOAT_EQ(p(3, 3), 0.0f);
    // The near plane maps to depth 0, the far plane to 1.
    expect_vec(vec3_transform_coord({0, 0, 1}, p), 0, 0, 0);
    expect_vec(vec3_transform_coord({0, 0, 101}, p), 0, 0, 1);
}

TEST(HelperMath, RotationsTranslationsAndProducts)
{
    expect_vec(vec3_transform_coord({1, 0, 0}, matrix_rotation_z(kPi / 2)), 0, 1, 0);
    expect_vec(vec3_transform_coord({0, 1, 0}, matrix_rotation_x(kPi / 2)), 0, 0, 1);
    expect_vec(vec3_transform_coord({0, 0, 1}, matrix_rotation_y(kPi / 2)), 1, 0, 0);
    expect_vec(vec3_transform_coord({1, 0, 0}, matrix_rotation_axis({0, 0, 5}, kPi / 2)), 0, 1, 0);
    Matrix t = matrix_translation(1, 2, 3);
    expect_vec(vec3_transform_coord({1, 1, 1}, t), 2, 3, 4);
    expect_vec(vec3_transform_normal({1, 1, 1}, t), 1, 1, 1);
    // a x b applies a first: scale then translate.
    Matrix st = matrix_multiply(matrix_scaling(2, 2, 2), t);
    expect_vec(vec3_transform_coord({1, 1, 1}, st), 3, 4, 5);
    Matrix inv;
    ASSERT_TRUE(matrix_inverse(st, &inv));
    Matrix id = matrix_multiply(st, inv);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(id(i, j), i == j ? 1.0f : 0.0f, 1e-6f);
    EXPECT_FALSE(matrix_inverse(matrix_scaling(1, 0, 1), &inv));
    // Division by w.
    Matrix w = matrix_identity();
    w(3, 3) = 2;
    expect_vec(vec3_transform_coord({4, 6, 8}, w), 2, 3, 4);
}

TEST(HelperMath, MatrixStackLocalOperationsActInTheLocalFrame)
{
    GpuRef<MatrixStack> s;
    ASSERT_EQ(create_matrix_stack(0, s.put()), gpu_ok);
    EXPECT_TRUE(matrix_is_identity(*s->get_top()));
    s->rotate_axis_local({0, 0, 1}, kPi / 2);
    s->translate_local(10, 0, 0);
    // The translation follows the rotated x axis.
    expect_vec(vec3_transform_coord({0, 0, 0}, *s->get_top()), 0, 10, 0);
    s->push();
    s->scale_local(2, 2, 2);
    expect_vec(vec3_transform_coord({1, 0, 0}, *s->get_top()), 0, 12, 0);
    s->pop();
    expect_vec(vec3_transform_coord({1, 0, 0}, *s->get_top()), 0, 11, 0);
    s->pop(); // the last entry stays
    EXPECT_EQ(s->depth(), 1u);
    // Non-local operations apply after the top.
    s->load_identity();
    s->translate(1, 0, 0);
    s->rotate_axis({0, 0, 1}, kPi / 2);
    expect_vec(vec3_transform_coord({0, 0, 0}, *s->get_top()), 0, 1, 0);
}

TEST(HelperMath, ScreenSetupProjectsPixelsWithTheHalfPixelShift)
{
    // The engine's 2D setup for 640 x 480, then the viewport matrix: (100, 50) lands at
    // (99.5, 49.5), whose floor is pixel (99, 49).
    GpuRef<MatrixStack> world;
    create_matrix_stack(0, world.put());
    world->scale_local(1, -1, 1);
    world->translate_local(-320, -240, 0);
    world->translate_local(-0.5f, -0.5f, 0);
    Matrix proj = matrix_ortho_lh(640, 480, -268435456.0f, 268435456.0f);
    Matrix vp;
    vp(0, 0) = 320;
    vp(1, 1) = -240;
    vp(2, 2) = 1;
    vp(3, 0) = 320;
    vp(3, 1) = 240;
    vp(3, 3) = 1;
    Matrix screen = matrix_multiply(matrix_multiply(*world->get_top(), proj), vp);
    Vec3 p = vec3_transform_coord({100, 50, 0}, screen);
    EXPECT_NEAR(p.x, 99.5f, 1e-3f);
    EXPECT_NEAR(p.y, 49.5f, 1e-3f);
    EXPECT_EQ(int(std::floor(p.x)), 99);
    EXPECT_EQ(int(std::floor(p.y)), 49);
}

// Products are rounded exactly as the four-term sum written out, from the left, for every entry:
// the device's transforms (and so its pictures) depend on those bits. Random entries over many
// magnitudes with zeros of both signs, subnormals and infinities.
TEST(HelperMath, ProductsRoundLikeTheSumFromTheLeft)
{
    std::mt19937 rng(7);
    const float specials[] = {0.0f,
                              -0.0f,
                              1.0f,
                              -1.0f,
                              std::numeric_limits<float>::denorm_min(),
                              -1.0e-40f,
                              std::numeric_limits<float>::infinity(),
                              268435456.0f,
                              1.0f / 536870912.0f};
    auto entry = [&] {
        if (rng() % 4 == 0)
            return specials[rng() % std::size(specials)];
        return std::ldexp(std::uniform_real_distribution<float>(-1, 1)(rng), int(rng() % 60) - 30);
    };
    for (int n = 0; n < 2000; ++n) {
        Matrix a, b;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                a.m[i][j] = entry();
                b.m[i][j] = entry();
            }
        const Matrix r = matrix_multiply(a, b);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                volatile float s = a.m[i][0] * b.m[0][j];
                s = s + a.m[i][1] * b.m[1][j];
                s = s + a.m[i][2] * b.m[2][j];
                s = s + a.m[i][3] * b.m[3][j];
                const float want = s;
                ASSERT_EQ(std::memcmp(&r.m[i][j], &want, 4), 0) << i << "," << j << ": " << r.m[i][j] << " " << want;
            }
    }
}

} // namespace
} // namespace plat
