#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/tex.h"
#include "engine/io/le_bytes.h"
#include "engine/io/search_paths.h"
#include "platform/gpu/device.h"
#include "game/core/app.h"
#include "game/core/game_flags.h"
#include "game/core/scene.h"
#include "game/core/screen_draw.h"
#include "game/core/snapshot.h"
#include "tools/datakit/img1_writer.h"

namespace {

using AppDraw = gfx_test::VideoFixture;

// A scene that fills its whole screen with one colour.
class FillScene : public tslCScene {
public:
    tslCScene* Step() override { return this; }
    void Draw() override
    {
        g_color = 0xFFFFFFFF;
        g_qvideo->setblend(0);
        qvideo_fill_rect(QRect{0, 0, 640, 480});
    }
    void Start() override {}
    void End() override {}
    void OnDisplayChange() override {}
};

TEST_F(AppDraw, ScreenTransformPutsPixelsOnTheGrid)
{
    fill(0xFF000000);
    tslDraw_SetScreenTransform();
    g_color = 0xFFFF0000;
    g_qvideo->setblend(0);
    qvideo_open_scene(g_qvideo);
    qvideo_fill_rect(QRect{10, 20, 11, 21});
    qvideo_fill_rect(QRect{600, 400, 640, 480});
    qvideo_close_scene(g_qvideo);
    EXPECT_EQ(pixel(10, 20), 0xFFFF0000u);
    for (auto [x, y] : {std::pair{9, 20}, {11, 20}, {10, 19}, {10, 21}, {599, 400}, {600, 399}})
        EXPECT_EQ(pixel(x, y), 0xFF000000u) << x << "," << y;
    EXPECT_EQ(pixel(600, 400), 0xFFFF0000u);
    EXPECT_EQ(pixel(639, 479), 0xFFFF0000u);
}

// A scene of four quarters (red, green / blue, white) with a yellow bottom-right pixel.
class QuarterScene : public tslCScene {
public:
    tslCScene* Step() override { return this; }
    void Draw() override
    {
        g_qvideo->setblend(0);
        const struct {
            QRect rect;
            uint32_t color;
        } parts[] = {{{0, 0, 320, 240}, 0xFFFF0000},
                     {{320, 0, 640, 240}, 0xFF00FF00},
                     {{0, 240, 320, 480}, 0xFF0000FF},
                     {{320, 240, 640, 480}, 0xFFFFFFFF},
                     {{639, 479, 640, 480}, 0xFFFFFF00}};
        for (const auto& part : parts) {
            g_color = part.color;
            qvideo_fill_rect(part.rect);
        }
    }
    void Start() override {}
    void End() override {}
    void OnDisplayChange() override {}
};

// The scene draws in 640 x 480 pixels into the application's target, which is scaled into the
// draw area of the back buffer: here doubled.
TEST_F(AppDraw, FrameIsDrawnAt640x480AndScaledIntoTheDrawArea)
{
    make_video(1280, 960);
    tslCApp app;
    app.m_rendertarget = new QTexRenderTarget(640, 480);
    app.m_scene = new QuarterScene;
    app.m_drawsize[0] = 1280;
    app.m_drawsize[1] = 960;
    app.DrawFrame();
    const struct {
        int x, y;
        uint32_t color;
    } expected[] = {{0, 0, 0xFFFF0000},      {639, 479, 0xFFFF0000}, {640, 0, 0xFF00FF00},   {1279, 0, 0xFF00FF00},
                    {0, 480, 0xFF0000FF},    {639, 959, 0xFF0000FF}, {640, 480, 0xFFFFFFFF}, {1277, 957, 0xFFFFFFFF},
                    {1278, 958, 0xFFFFFF00}, {1279, 959, 0xFFFFFF00}};
    for (const auto& e : expected)
        EXPECT_EQ(pixel(e.x, e.y) | 0xFF000000u, e.color) << e.x << "," << e.y;
    delete app.m_scene;
    app.m_scene = nullptr;
    qref_release(app.m_rendertarget);
}

TEST_F(AppDraw, LetterboxBarsBesideANarrowerDrawArea)
{
    tslCApp app;
    app.m_rendertarget = new QTexRenderTarget(640, 480);
    app.m_scene = new FillScene;
    app.m_drawsize[0] = 560;
    app.m_drawsize[1] = 480;
    app.m_bars = true;
    app.DrawFrame();
    for (int x : {0, 39, 600, 639})
        EXPECT_EQ(pixel(x, 240), 0xFF000000u) << x;
    for (int x : {40, 320, 599})
        EXPECT_EQ(pixel(x, 240), 0xFFFFFFFFu) << x;
    app.m_drawsize[0] = 640;
    app.m_drawsize[1] = 400;
    app.DrawFrame();
    for (int y : {0, 39, 440, 479})
        EXPECT_EQ(pixel(320, y), 0xFF000000u) << y;
    EXPECT_EQ(pixel(320, 40), 0xFFFFFFFFu);
    delete app.m_scene;
    app.m_scene = nullptr;
    qref_release(app.m_rendertarget);
}

// A snapshot composes the frame into a surface of its own, stamps the logo when asked and saves
// it; the back buffer keeps what it held.
class SnapshotDraw : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        gfx_test::VideoFixture::SetUp();
        char pattern[] = "/tmp/tsl-snapdraw-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_oldcwd = cwd;
        ASSERT_EQ(chdir(m_dir.c_str()), 0);
        // A 16 x 8 logo: opaque magenta, its right half transparent.
        datakit::Img1Image logo = datakit::img1_blank(16, 8, 0);
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x)
                qio_set_le32(&logo.rows[y * 64 + x * 4], 0xFFFF00FFu);
        const std::vector<uint8_t> bytes = datakit::img1_file(logo);
        std::ofstream(m_dir / "logo.tex", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        qfs_clear_paths();
        qfs_add_path(m_dir.c_str());
        tslSnapshot_Count = 0;
        m_app.m_rendertarget = new QTexRenderTarget(640, 480);
        m_app.m_scene = new QuarterScene;
    }
    void TearDown() override
    {
        delete m_app.m_scene;
        m_app.m_scene = nullptr;
        qref_release(m_app.m_rendertarget);
        qfs_clear_paths();
        tslSnapshot_Flash = 0;
        ASSERT_EQ(chdir(m_oldcwd.c_str()), 0);
        std::filesystem::remove_all(m_dir);
        gfx_test::VideoFixture::TearDown();
    }
    // Pixel (x, y) of a saved 640 x 480 snapshot as 0xRRGGBB.
    uint32_t snapshot_pixel(int32_t a_number, int a_x, int a_y) const
    {
        std::ifstream in(m_dir / tslSnapshot_Folder / ("snapshot_" + std::to_string(a_number) + ".bmp"),
                         std::ios::binary);
        std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bmp.size() != 54u + 640u * 480u * 3u)
            return 0xDEAD;
        const uint8_t* px = &bmp[54 + static_cast<size_t>(479 - a_y) * 640 * 3 + static_cast<size_t>(a_x) * 3];
        return static_cast<uint32_t>(px[2]) << 16 | static_cast<uint32_t>(px[1]) << 8 | px[0];
    }

    std::filesystem::path m_dir;
    std::string m_oldcwd;
    tslCApp m_app;
};

TEST_F(SnapshotDraw, FrameWithTheLogoAtItsPlaceUnlessLeftOut)
{
    for (const int bits : {3, 1}) {
        SCOPED_TRACE(bits);
        fill(0xFF123456);
        m_app.m_snapshot = bits;
        m_app.DrawSnapshotFrame();
        EXPECT_EQ(m_app.m_snapshot, 0);
        EXPECT_EQ(tslSnapshot_Flash, tslSnapshot_FlashFrames);
        const int32_t number = tslSnapshot_Count - 1;
        EXPECT_EQ(snapshot_pixel(number, 0, 0), 0xFF0000u);
        EXPECT_EQ(snapshot_pixel(number, 639, 479), 0xFFFF00u);
        EXPECT_EQ(snapshot_pixel(number, 400, 300), 0xFFFFFFu);
        // The logo's opaque half at (413, 379) - (421, 387); its transparent half shows the frame.
        const uint32_t stamped = bits & 2 ? 0xFF00FFu : 0xFFFFFFu;
        EXPECT_EQ(snapshot_pixel(number, 413, 379), stamped);
        EXPECT_EQ(snapshot_pixel(number, 420, 386), stamped);
        EXPECT_EQ(snapshot_pixel(number, 412, 379), 0xFFFFFFu);
        EXPECT_EQ(snapshot_pixel(number, 421, 379), 0xFFFFFFu);
        EXPECT_EQ(snapshot_pixel(number, 413, 387), 0xFFFFFFu);
        // The back buffer was not drawn.
        EXPECT_EQ(pixel(0, 0), 0xFF123456u);
        EXPECT_EQ(pixel(413, 379), 0xFF123456u);
        tslSnapshot_Flash = 0;
    }
}

// A device that cannot make a surface of the back buffer's size takes no snapshot: the frame is
// drawn to the back buffer as any other and the request is dropped, not tried again.
TEST_F(SnapshotDraw, NoSurfaceForTheSnapshotDrawsTheFrameAsUsual)
{
    fill(0xFF123456);
    plat::DeviceCaps caps;
    ASSERT_EQ(dev()->get_device_caps(&caps), plat::gpu_ok);
    caps.max_texture_width = 320;
    dev()->set_caps(caps);
    m_app.m_snapshot = 3;
    m_app.DrawSnapshotFrame();
    EXPECT_EQ(m_app.m_snapshot, 0);
    EXPECT_EQ(tslSnapshot_Flash, 0);
    EXPECT_EQ(tslSnapshot_Count, 0);
    EXPECT_EQ(pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(pixel(639, 479) | 0xFF000000u, 0xFFFFFF00u);
}

// A present that fails asks the frame loop for a reset of the device, but only while display
// changes are allowed (flag 8); during a load nothing is asked for.
TEST_F(AppDraw, AFailedPresentAsksForAResetOnlyWhileDisplayChangesAreAllowed)
{
    tslCApp app;
    app.m_rendertarget = new QTexRenderTarget(640, 480);
    app.m_scene = new FillScene;
    const struct {
        bool lost;
        int32_t flag8;
        int request;
    } cases[] = {{false, 1, 0}, {true, 1, 1}, {true, 0, 0}};
    for (const auto& c : cases) {
        make_video(640, 480);
        if (c.lost)
            dev()->simulate_device_lost();
        tslGameFlags[8] = c.flag8;
        app.m_moderequest = 0;
        app.draw();
        EXPECT_EQ(app.m_moderequest, c.request) << c.lost << " " << c.flag8;
    }
    tslGameFlags[8] = 0;
    delete app.m_scene;
    app.m_scene = nullptr;
    qref_release(app.m_rendertarget);
}

// The application's frame ends with the snapshot's flash over the whole screen.
TEST_F(AppDraw, FlashAddsWhiteAtItsAlpha)
{
    make_video(640, 480);
    tslCApp app;
    app.m_rendertarget = new QTexRenderTarget(640, 480);
    app.m_drawsize[0] = 640;
    app.m_drawsize[1] = 480;
    for (int frames : {20, 10, 1, 0}) {
        tslSnapshot_Flash = frames;
        app.draw();
        const uint32_t level = static_cast<uint32_t>(frames * 255 / 20);
        EXPECT_EQ(pixel(0, 0) & 0xFFFFFF, level * 0x010101u) << frames;
        EXPECT_EQ(pixel(639, 479) & 0xFFFFFF, level * 0x010101u) << frames;
    }
    tslSnapshot_Flash = 0;
    qref_release(app.m_rendertarget);
}

} // namespace
