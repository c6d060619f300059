/*
 * Runs short Lua snippets against the registered matrix functions and checks the engine state they
 * change. Transform results are read in two places, the top of the world stack and the device,
 * because a call has to update both. Colours are checked through the globals g_color and
 * g_specular, which need no video object. The fixture builds the video side first and then a new
 * Lua state for each test.
 */
#include <gtest/gtest.h>

#include <lua.hpp>

#include "engine/gfx/gfx_test_support.h"
#include "engine/script/matrixlib.h"

namespace {

class MatrixLib : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        VideoFixture::SetUp();
        m_ls = luaL_newstate();
        luaL_openlibs(m_ls);
        qlua::open_matrixlib(m_ls);
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of setup: the Lua state goes before the video objects
        // its functions act on.
        lua_close(m_ls);
        VideoFixture::TearDown();
    }
    // A Lua error fails the test with Lua's own message. The ASSERT returns only from this helper,
    // so the calling test carries on.
    void run(const std::string& a_code) { ASSERT_EQ(luaL_dostring(m_ls, a_code.c_str()), 0) << lua_tostring(m_ls, -1); }
    // Reads through g_world_stack, so it may be used only while the video object exists.
    plat::Matrix world() const { return *g_world_stack->get_top(); }
    plat::Matrix device_world() const
    {
        plat::Matrix m;
        g_qvideo->m_device->get_transform(plat::ts::world, &m);
        return m;
    }

    lua_State* m_ls = nullptr;
};

TEST_F(MatrixLib, RegistersTwelveGlobalFunctions)
{
    for (const char* name : {"l_pushmatrix", "l_popmatrix", "l_translate", "l_scale", "l_rotate", "l_rotatedeg",
                             "l_rotatez", "l_rotatezdeg", "l_setcolor", "l_setspecular", "l_perspective", "l_ortho"}) {
        lua_getglobal(m_ls, name);
        EXPECT_TRUE(lua_iscfunction(m_ls, -1)) << name;
        lua_pop(m_ls, 1);
    }
}

TEST_F(MatrixLib, ColoursAreShiftedTogetherWithoutMasking)
{
    // A missing argument counts as 0, while an explicit nil keeps that component of the old
    // colour. In (255, 256, 0, 0) the 256 shifted by 16 is 0x01000000, a bit that 255 in the top
    // byte already sets, so the result is 0xFF000000. A -1 in the last place sets all 32 bits.
    const struct {
        uint32_t color_before;
        const char* call;
        uint32_t color;
        uint32_t specular;
    } cases[] = {
        {0xFFFFFFFF, "l_setcolor(128)", 0x80000000, 0},
        {0xFFFFFFFF, "l_setcolor(nil, nil, nil, 0)", 0xFFFFFF00, 0},
        {0x11223344, "l_setcolor(nil, 5, nil)", 0x11053300, 0},
        {0x00000000, "l_setcolor(255, 256, 0, 0)", 0xFF000000, 0},
        {0x00000000, "l_setcolor(1, 2, 3, 4)", 0x01020304, 0},
        {0x00000000, "l_setcolor('2', '16', {}, 'x')", 0x02100000, 0},
        {0x00000000, "l_setcolor(127.5, 128.5, 0.4, 0.6)", 0x80800001, 0},
        {0x00000000, "l_setcolor(0, 0, 0, -1)", 0xFFFFFFFF, 0},
        {0x00000000, "l_setspecular(255, 255, 255)", 0, 0xFFFFFFFF},
        {0x00000000, "l_setspecular()", 0, 0xFF000000},
        {0x00000000, "l_setspecular(nil, 16, nil)", 0, 0xFF001000},
        {0x00000000, "l_setspecular(0, 0, 256)", 0, 0xFF000100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        g_color = c.color_before;
        g_specular = 0;
        run(c.call);
        // Zero marks a colour case. It can't be a real expected specular, since l_setspecular
        // always sets the top byte to 0xFF.
        if (c.specular)
            EXPECT_EQ(g_specular, c.specular);
        else
            EXPECT_EQ(g_color, c.color);
        EXPECT_EQ(lua_gettop(m_ls), 0);
    }
}

TEST_F(MatrixLib, WorldFunctionsChangeTheTopAndTheDevice)
{
    // Omitted scale factors default to 1 and omitted offsets to 0, so a call with few arguments
    // leaves the other axes alone.
    const struct {
        const char* call;
        plat::Matrix expect;
    } cases[] = {
        {"l_scale(2)", plat::matrix_scaling(2, 1, 1)},
        {"l_scale()", plat::matrix_identity()},
        {"l_scale(1, '3', 0.5)", plat::matrix_scaling(1, 3, 0.5f)},
        {"l_translate(5)", plat::matrix_translation(5, 0, 0)},
        {"l_translate('2', nil, 7)", plat::matrix_translation(2, 0, 7)},
        {"l_rotatez(0.5)", plat::matrix_rotation_axis(plat::Vec3{0, 0, 1}, 0.5f)},
        {"l_rotate(1, 0, 0, 0.25)", plat::matrix_rotation_axis(plat::Vec3{1, 0, 0}, 0.25f)},
        // Degrees use 3.14159, not pi.
        {"l_rotatedeg(0, 0, 1, 180)", plat::matrix_rotation_axis(plat::Vec3{0, 0, 1}, 3.14159f)},
        {"l_rotatezdeg(90)",
         plat::matrix_rotation_axis(plat::Vec3{0, 0, 1}, static_cast<float>(90.0f * 3.141590118408203 / 180.0))},
        {"l_pushmatrix() l_translate(4, 4) l_popmatrix()", plat::matrix_identity()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // Stack and device both restart from identity, so no case inherits the transform of the
        // one before.
        g_world_stack->load_identity();
        g_qvideo->m_device->set_transform(plat::ts::world, g_world_stack->get_top());
        run(c.call);
        EXPECT_EQ(world(), c.expect);
        EXPECT_EQ(device_world(), c.expect);
    }
    // Guards the degree cases above: they prove something only if the two values of pi give
    // different matrices.
    EXPECT_NE(plat::matrix_rotation_axis(plat::Vec3{0, 0, 1}, 3.14159f),
              plat::matrix_rotation_axis(plat::Vec3{0, 0, 1}, 3.14159265358979f));
}

TEST_F(MatrixLib, CallsApplyInTheLocalFrameAndPushesNest)
{
    // Each call applies inside the frame set up so far, so the origin lands at 10 + 2 * 3 = 16.
    run("l_translate(10, 0) l_pushmatrix() l_scale(2, 2) l_translate(3, 0)");
    plat::Vec3 p = plat::vec3_transform_coord(plat::Vec3{0, 0, 0}, world());
    EXPECT_FLOAT_EQ(p.x, 16.0f);
    // One push on top of the base entry.
    EXPECT_EQ(g_world_stack->depth(), 2u);
    run("l_popmatrix()");
    p = plat::vec3_transform_coord(plat::Vec3{0, 0, 0}, world());
    EXPECT_FLOAT_EQ(p.x, 10.0f);
    // The pop must also send the restored matrix to the device, not just uncover it on the stack.
    EXPECT_EQ(device_world(), world());
}

TEST_F(MatrixLib, ProjectionsPassTheirArgumentsUnchanged)
{
    run("l_perspective(1.0, 1.5, 1, 100)");
    plat::Matrix m;
    g_qvideo->m_device->get_transform(plat::ts::projection, &m);
    EXPECT_EQ(m, plat::matrix_perspective_fov_lh(1.0f, 1.5f, 1.0f, 100.0f));
    // The projection has a stack of its own, which has to agree with the device.
    EXPECT_EQ(*g_projection_stack->get_top(), m);
    run("l_ortho(640, 480, -1, 1)");
    g_qvideo->m_device->get_transform(plat::ts::projection, &m);
    EXPECT_EQ(m, plat::matrix_ortho_lh(640, 480, -1, 1));
}

TEST_F(MatrixLib, BeforeTheVideoObjectExistsWorldCallsDoNothing)
{
    // Releasing the video object also leaves g_world_stack null, as checked below, so the calls
    // must cope without it and still raise no Lua error.
    qref_release(g_qvideo);
    run("l_translate(1, 2, 3) l_pushmatrix() l_popmatrix() l_rotatez(1) l_perspective(1, 1, 1, 2)");
    EXPECT_EQ(g_world_stack, nullptr);
    // Colour is a plain global, so setting it works without any video object.
    run("l_setcolor(1, 2, 3, 4)");
    EXPECT_EQ(g_color, 0x01020304u);
}

} // namespace
