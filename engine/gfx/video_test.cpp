/*
 * Tests the video object on the software device, mostly in two groups. The first creates a device
 * for a bare window with chosen kinds of device made to fail, and compares the log, the globals
 * and the device states with what creation promises. The second starts from a ready video and
 * takes it through reset, device loss and destruction. Both capture the log, because the order and
 * exact text of the reports are part of what is checked.
 */
#include <gtest/gtest.h>

#include "engine/gfx/gfx_test_support.h"
#include "platform/sys/window.h"

namespace {

using gfx_test::LogCapture;
using gfx_test::VideoFixture;

// Creation needs a window for the device to present into.
class VideoCreation : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (plat::video_available())
            plat::register_window_class(plat::WindowClass{"tsl-video-test", 0, nullptr});
    }
    static void TearDownTestSuite() { plat::unregister_window_class("tsl-video-test"); }

    void SetUp() override
    {
        // A skip here returns before the window and the log exist, and TearDown still runs, so it
        // has to work with both pointers null.
        if (!plat::video_available())
            GTEST_SKIP() << "no video driver";
        gfx_test::quiet_message_boxes();
        m_log = std::make_unique<LogCapture>();
        m_window = plat::Window::create("tsl-video-test", "", plat::WS_CAPTION, 0, 0, 640, 480);
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override
    {
        // The device presents into the window, so the video goes first.
        qref_release(g_qvideo);
        m_window.reset();
        m_log.reset();
    }

    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<plat::Window> m_window;
};

TEST_F(VideoCreation, EachAttemptIsTriedInTurnAndTheReportsComeFirst)
{
    using G = plat::Gpu;
    // The bits name the attempts that fail. In the second row hardware fails, software succeeds,
    // and the reference device, also set to fail, is not reached.
    const struct {
        uint32_t failures;
        bool created;
    } cases[] = {
        {0, true},
        {G::fail_hal_hardware_vp | G::fail_reference, true},       // only the software path works
        {G::fail_hal_hardware_vp | G::fail_hal_software_vp, true}, // only the reference device works
        {G::fail_hal_software_vp | G::fail_reference, true},       // hardware first
        {G::fail_hal_hardware_vp | G::fail_hal_software_vp | G::fail_reference, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failures);
        plat::GpuRef<plat::Gpu> gpu(plat::Gpu::create(32));
        gpu->set_creation_failures(c.failures);
        // The capture keeps growing through the loop, so only the text after this mark belongs to
        // the case.
        const size_t before = m_log->text().size();
        const int32_t reports = gfx_test::report_count();
        QVideo* video = QVideo::create(gpu.get(), m_window.get());
        EXPECT_EQ(video != nullptr, c.created);
        const std::string log = m_log->text().substr(before);
        const size_t windowed
            = log.find("[ウィンドウモードで生成できるデバイスをチェック]\n"
                       "\tCheckDeviceType : disp=X8R8G8B8(32), back=A8R8G8B8(32), win=1 --> OK\n"
                       "\tCheckDeviceType : disp=X8R8G8B8(32), back=A4R4G4B4(16), win=1 --> NOT AVAILABLED\n");
        const size_t full = log.find("[フルスクリーンモードで生成できるデバイスをチェック]\n"
                                     "\tCheckDeviceType : disp=X8R8G8B8(32), back=A8R8G8B8(32), win=0 --> OK\n");
        const size_t pp = log.find("[ビデオ設定 (D3DPRESENT_PARAMETERS)]\n\tBackBufferWidth       : 640\n"
                                   "\tBackBufferHeight      : 480\n\tBackBufferFormat      : 21\n");
        // find gives npos, the largest size_t, for missing text, and that would pass as the right
        // side of EXPECT_LT. The asserts therefore come first.
        ASSERT_NE(windowed, std::string::npos) << log;
        ASSERT_NE(full, std::string::npos);
        ASSERT_NE(pp, std::string::npos);
        EXPECT_LT(windowed, full);
        EXPECT_LT(full, pp);
        EXPECT_NE(log.find("\tPresentationInterval  : -2147483648 (0x80000000)\n"), std::string::npos);
        if (video) {
            EXPECT_EQ(g_d3ddev, video->m_device);
            EXPECT_TRUE(video->m_ready);
            EXPECT_EQ(g_qvideo_base, video);
            // The creation call left one reference, so this release destroys the video and its
            // destructor clears g_d3ddev.
            video->release();
            EXPECT_EQ(g_d3ddev, nullptr);
        } else {
            // One message after three failed attempts: the report waits until the last one.
            EXPECT_EQ(gfx_test::report_count(), reports + 1);
            EXPECT_NE(gfx_test::last_report().find(
                          "グラフィックデバイスの初期化に失敗しました\n"
                          "要求された画面サイズ、色フォーマットを使うことができません\n"
                          "グラフィックドライバがインストールされていないか、バージョンが古い可能性があります\n"),
                      std::string::npos)
                << gfx_test::last_report();
        }
    }
}

TEST_F(VideoCreation, FromTheWindowReportsTheCapabilitiesAndSetsTheInitialState)
{
    g_color = 0;
    g_specular = 0;
    g_qvideo = QVideo::create_from_windowsize(m_window.get());
    ASSERT_NE(g_qvideo, nullptr);
    EXPECT_EQ(g_color, 0xFFFFFFFFu);
    EXPECT_EQ(g_specular, 0xFFFFFFFFu);
    int w = 0;
    int h = 0;
    EXPECT_TRUE(g_qvideo->rendertarget_size(&w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    const std::string log = m_log->text();
    // The adjacent strings form one search text, so line order, column padding and the tab from
    // the log indent are all checked together.
    const size_t caps = log.find("[IDirect3D9_GetDeviceCaps(D3DDEVTYPE_HAL)]\nMaxTextureWidth  : 4096\n"
                                 "MaxTextureHeight : 4096\nStencilCaps      : 0xff(255)\nMaxStreams       : 1\n"
                                 "PrimitiveMiscCaps\n\tD3DPMISCCAPS_MASKZ             : Yes\n");
    ASSERT_NE(caps, std::string::npos) << log;
    EXPECT_NE(log.find("\tD3DPMISCCAPS_SEPARATEALPHABLEND: No\nSrcBlendCaps\n\tD3DPBLENDCAPS_BLENDFACTOR      : No\n"
                       "\tD3DPBLENDCAPS_BOTHINVSRCALPHA  : Yes\n"),
              std::string::npos);
    EXPECT_NE(log.find("DestBlendCaps\n\tD3DPBLENDCAPS_BLENDFACTOR      : No\n"), std::string::npos);
    // The capabilities are queried before create starts its own reports.
    EXPECT_LT(caps, log.find("[ウィンドウモードで生成できるデバイスをチェック]"));

    namespace rs = plat::rs;
    // Read back from the device, not from a record kept beside it. The alpha test stays off
    // although its comparison and its reference of 8 are set.
    const struct {
        uint32_t state;
        uint32_t value;
    } states[] = {
        {rs::z_enable, 0},
        {rs::cull_mode, plat::cull::none},
        {rs::shade_mode, plat::shade::gouraud},
        {rs::specular_enable, 1},
        {rs::lighting, 0},
        {rs::fill_mode, plat::fill::solid},
        {rs::alpha_blend_enable, 1},
        {rs::alpha_func, plat::cmp::greater_equal},
        {rs::alpha_ref, 8},
        {rs::alpha_test_enable, 0},
        {rs::blend_op, plat::blend_op::add},
        {rs::src_blend, plat::blend::src_alpha},
        {rs::dest_blend, plat::blend::inv_src_alpha},
    };
    for (const auto& s : states) {
        uint32_t v = 0;
        g_qvideo->m_device->get_render_state(s.state, &v);
        EXPECT_EQ(v, s.value) << "render state " << s.state;
    }
    uint32_t v = 0;
    g_qvideo->m_device->get_texture_stage_state(0, plat::tss::alpha_op, &v);
    EXPECT_EQ(v, plat::top::modulate);
    g_qvideo->m_device->get_texture_stage_state(0, plat::tss::color_arg2, &v);
    EXPECT_EQ(v, plat::ta::diffuse);
    g_qvideo->m_device->get_sampler_state(0, plat::samp::address_u, &v);
    EXPECT_EQ(v, plat::tex_address::clamp);
}

// Needs no window or device, as the label depends on the format number alone. An unknown format
// gets its number and no fixed width: "(D3DFORMAT)75" has 13 characters.
TEST(VideoReports, FormatLabelsAreTwelveCharactersWide)
{
    for (uint32_t f : {plat::fmt::a8r8g8b8, plat::fmt::x8r8g8b8, plat::fmt::r8g8b8, plat::fmt::r5g6b5,
                       plat::fmt::a4r4g4b4, plat::fmt::x4r4g4b4})
        EXPECT_EQ(d3dfmt_label(f).size(), 12u) << d3dfmt_label(f);
    EXPECT_EQ(d3dfmt_label(75), "(D3DFORMAT)75");
}

// ---------------------------------------------------------------------------------------------
// Reset and present

class VideoLife : public VideoFixture {
protected:
    void SetUp() override
    {
        // The capture starts before the base class sets up the video and ends after the base class
        // has torn it down, so messages from both can be caught.
        m_log = std::make_unique<LogCapture>();
        VideoFixture::SetUp();
    }
    void TearDown() override
    {
        VideoFixture::TearDown();
        m_log.reset();
    }
    std::unique_ptr<LogCapture> m_log;
};

TEST_F(VideoLife, ResetKeepingEverythingStillRebuildsRenderTargetsAndRestoresState)
{
    auto* target = new QTexRenderTarget(64, 32);
    ASSERT_NE(target->m_d3dtex, nullptr);
    // Each of these steps moves something that reset has to put back or drop: the blend mode, the
    // back-buffer count, a render state and the font.
    g_qvideo->setblend(9);
    // Written straight into m_pp because reset starts from a copy of it; the count must come out
    // as 1 although the call asks for no change.
    g_qvideo->m_pp->back_buffer_count = 3;
    g_qvideo->m_device->set_render_state(plat::rs::lighting, 1);
    qvideo_draw_debugtext(g_qvideo, "x", 0, 0);
    ASSERT_NE(g_qvideo->m_font, nullptr);
    const size_t mark = m_log->text().size();

    // The device refuses to reset while a default-pool texture is alive, so this also proves that
    // render-target textures are released first.
    ASSERT_EQ(g_qvideo->reset(0, 0, -1), 0);
    const std::string log = m_log->text().substr(mark);
    EXPECT_NE(log.find("[ビデオ設定 (D3DPRESENT_PARAMETERS)]\n\tBackBufferWidth       : 640\n"
                       "\tBackBufferHeight      : 480\n\tBackBufferFormat      : 21\n\tBackBufferCount       : 1\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("IDirect3DDevice9::Reset: 640 x 480: windowed=1\nデバイスをリセットしました\n"),
              std::string::npos);
    EXPECT_EQ(g_qvideo->m_pp->back_buffer_count, 1u);
    EXPECT_EQ(g_qvideo->m_font, nullptr);
    EXPECT_TRUE(g_qvideo->m_ready);
    EXPECT_EQ(g_qvideo->m_blend, 1);
    // m_blend alone could be right while the device still had the states of mode 9, so both are
    // compared.
    uint32_t v = 0;
    g_qvideo->m_device->get_render_state(plat::rs::blend_op, &v);
    EXPECT_EQ(v, plat::blend_op::add);
    g_qvideo->m_device->get_render_state(plat::rs::src_blend, &v);
    EXPECT_EQ(v, plat::blend::src_alpha);
    g_qvideo->m_device->get_render_state(plat::rs::dest_blend, &v);
    EXPECT_EQ(v, plat::blend::inv_src_alpha);
    g_qvideo->m_device->get_render_state(plat::rs::lighting, &v);
    EXPECT_EQ(v, 0u);
    // The object is the same, but its texture was released and made again; the description keeps
    // its width of 64.
    ASSERT_NE(target->m_d3dtex, nullptr);
    EXPECT_EQ(target->m_desc.width, 64u);
    target->release();
}

TEST_F(VideoLife, ResetChangesSizeAndWindowState)
{
    // Mode 0 asks for a window and 1 for full screen. The last call passes -1, which keeps the
    // full-screen mode set before it.
    ASSERT_EQ(g_qvideo->reset(1280, 960, 0), 0);
    int w = 0;
    int h = 0;
    g_qvideo->rendertarget_size(&w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 960);
    EXPECT_EQ(g_qvideo->m_width, 1280);
    EXPECT_EQ(g_qvideo->m_pp->windowed, 1);
    ASSERT_EQ(g_qvideo->reset(640, 480, 1), 0);
    EXPECT_EQ(g_qvideo->m_pp->windowed, 0);
    EXPECT_NE(m_log->text().find("IDirect3DDevice9::Reset: 640 x 480: windowed=0\n"), std::string::npos);
    ASSERT_EQ(g_qvideo->reset(0, 0, -1), 0);
    EXPECT_EQ(g_qvideo->m_pp->windowed, 0);
}

TEST_F(VideoLife, PresentReportsLossUntilTheDeviceCanBeReset)
{
    EXPECT_EQ(g_qvideo->present(), 0);
    // From here the device goes through two stages. While it is lost, present gives -2 and reset
    // fails; after allow_reset, present gives -1 and a reset works.
    g_qvideo->m_device->simulate_device_lost();
    EXPECT_EQ(g_qvideo->present(), -2);
    EXPECT_NE(m_log->text().find("デバイスロストが発生しました\n"), std::string::npos);
    EXPECT_TRUE(g_qvideo->m_ready); // present leaves the flag to the reset

    // A reset while still lost fails and keeps the stored parameters.
    EXPECT_EQ(g_qvideo->reset(800, 600, -1), -1);
    EXPECT_FALSE(g_qvideo->m_ready);
    // The refused 800 x 600 must not stick: the last reset passes 0 for both sizes and so falls
    // back on these stored values.
    EXPECT_EQ(g_qvideo->m_pp->back_buffer_width, 640u);

    g_qvideo->m_device->allow_reset();
    EXPECT_EQ(g_qvideo->present(), -1);
    EXPECT_EQ(g_qvideo->reset(0, 0, -1), 0);
    EXPECT_TRUE(g_qvideo->m_ready);
    EXPECT_EQ(g_qvideo->present(), 0);
}

TEST_F(VideoLife, DestructionUnbindsTheStacksAndTheDevice)
{
    // A live video has its stacks bound and one viewport as wide as the target. Checking this
    // first shows that the nulls below come from the release.
    ASSERT_NE(g_world_stack, nullptr);
    EXPECT_EQ(g_viewport_stack.size(), 1u);
    EXPECT_EQ(g_viewport_stack.back().width, 640u);
    EXPECT_EQ(g_d3ddev, g_qvideo->m_device);
    qref_release(g_qvideo);
    EXPECT_EQ(g_world_stack, nullptr);
    EXPECT_EQ(g_view_stack, nullptr);
    EXPECT_EQ(g_projection_stack, nullptr);
    EXPECT_TRUE(g_viewport_stack.empty());
    EXPECT_EQ(g_d3ddev, nullptr);
    EXPECT_EQ(g_qvideo_base, nullptr);
}

} // namespace
