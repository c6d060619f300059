/*
 * Checks the movie texture from the bare pixel conversion up to whole movies played through a
 * graph. The simpler tests call the converter or a renderer directly on the test's thread, while
 * the fixture's tests write a small AVI into a temporary directory, open it and wait for frames to
 * be counted. Frames differ only in the blue of their top row, so one texel tells which frame is
 * in the texture and which way up it lies. Other tests cover looping, unreadable files, memory
 * running out on the movie thread, and a texture handed between threads.
 */
#include "engine/movie/movtex.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>
#include <thread>

#include "engine/app/stop_test_support.h"
#include "engine/gfx/gfx_test_support.h"
#include "tools/datakit/movie_writer.h"

namespace {

// Polls every 2 ms and returns true as soon as the condition holds. The condition is tested before
// the deadline, so one that already holds succeeds whatever the time limit. The steady clock keeps
// changes to the system time from shortening or stretching the wait.
bool wait_for(const std::function<bool()>& a_done, int a_ms = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(a_ms);
    while (!a_done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Width 6 runs both loops of the X8R8G8B8 path, one group of four pixels and then two single ones.
TEST(MovTexConvert, SixPixelRowsConvertToBothFormatsRowForRow)
{
    // Two rows of a 6-pixel-wide frame: pitch 20, the last two bytes of each row are padding.
    const int32_t pitch = plat::movie_rgb24_pitch(6);
    ASSERT_EQ(pitch, 20);
    // The 0xEE filler stays only in the padding, so a converter that took row 1 to start at byte
    // 18 would bring it into the result.
    std::vector<uint8_t> src(static_cast<size_t>(pitch) * 2, 0xEE);
    for (int x = 0; x < 6; ++x) {
        const uint8_t row0[3] = {0x12, 0x34, 0x56};
        // Blue carries the column number, so a texel of this row also shows that its pixel came
        // from the right place.
        const uint8_t row1[3] = {static_cast<uint8_t>(x), 0x00, 0xFF};
        std::memcpy(&src[x * 3], row0, 3);
        std::memcpy(&src[pitch + x * 3], row1, 3);
    }
    struct Case {
        uint32_t format;
        int32_t bpp;
        uint32_t first_row;
        // Pixel 5 of the second row is blue 5, red 0xFF. In the 16-bit format 5 >> 3 is 0, so blue
        // vanishes and the texel is 0xFC00.
        uint32_t second_row_x5;
    };
    const Case cases[] = {
        {plat::fmt::x8r8g8b8, 4, 0xFF563412u, 0xFFFF0005u},
        // alpha bit 1, red 0x56 >> 3 = 10, green 0x34 >> 3 = 6, blue 0x12 >> 3 = 2
        {plat::fmt::a1r5g5b5, 2, 0x8000u | 10u << 10 | 6u << 5 | 2u, 0x8000u | 31u << 10 | 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const int32_t dpitch = 6 * c.bpp + 8; // a wider destination pitch: the gap stays untouched
        std::vector<uint8_t> dst(static_cast<size_t>(dpitch) * 2, 0xAB);
        qmovtex_convert_rows(dst.data(), dpitch, src.data(), pitch, 6, 2, c.format);
        auto texel = [&](int a_x, int a_y) {
            // Only bpp bytes are copied, so the upper half stays zero for 16-bit texels and the
            // value compares directly with the expected one.
            uint32_t v = 0;
            std::memcpy(&v, &dst[static_cast<size_t>(a_y) * dpitch + a_x * c.bpp], c.bpp);
            return v;
        };
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(texel(x, 0), c.first_row) << x; // the group of four and the two single pixels
        EXPECT_EQ(texel(5, 1), c.second_row_x5);
        // The first gap byte after row 0, which a row written one pixel too long would overwrite.
        EXPECT_EQ(dst[6 * c.bpp], 0xAB);
        // The very last byte of the buffer: with 4 bytes per pixel the pitch is 32, and 32 + 24 +
        // 7 = 63.
        EXPECT_EQ(dst[dpitch + 6 * c.bpp + 7], 0xAB);
    }
}

TEST(MovTexRenderer, MediaTypeChecks)
{
    using plat::MediaType;
    struct Case {
        const char* what;
        MediaType mt;
        plat::MovieResult expected;
    };
    // Each rejected case changes one property of the accepted one. A wrong subtype or major type
    // gives fail, while a wrong format block gives invalidarg although the rest would pass.
    const Case cases[] = {
        {"rgb24 video",
         {plat::media_major::video, plat::media_subtype::rgb24, plat::media_format::video_info, 6, 2, 24},
         plat::mov_ok},
        {"rgb32 video",
         {plat::media_major::video, plat::media_subtype::rgb32, plat::media_format::video_info, 6, 2, 32},
         plat::mov_e_fail},
        {"rgb24 audio",
         {plat::media_major::audio, plat::media_subtype::rgb24, plat::media_format::video_info, 6, 2, 24},
         plat::mov_e_fail},
        {"wave format",
         {plat::media_major::video, plat::media_subtype::rgb24, plat::media_format::wave_format, 6, 2, 24},
         plat::mov_e_invalidarg},
        {"no format",
         {plat::media_major::video, plat::media_subtype::rgb24, plat::media_format::none, 6, 2, 24},
         plat::mov_e_invalidarg},
    };
    // One renderer serves every case, since the check neither reads nor changes the renderer's
    // state.
    _DShowRenderer renderer;
    for (const Case& c : cases)
        EXPECT_EQ(renderer.check_media_type(&c.mt), c.expected) << c.what;
    EXPECT_EQ(renderer.check_media_type(nullptr), plat::mov_e_pointer);
}

// Gives each test a video device and a directory of its own, and supplies the movie writer and
// texel reader that the playing tests share.
class MovTexTest : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        VideoFixture::SetUp();
        // An array rather than a string literal, because mkdtemp writes the chosen name over the X
        // characters.
        char pattern[] = "/tmp/tsl-movtex-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        std::system(("rm -rf " + m_dir).c_str());
        VideoFixture::TearDown();
    }

    // Frame i: the top row (B 0x12 + i, G 0x34, R 0x56), the rows below blue.
    std::string make_movie(int a_width, int a_height, int a_frames, int a_fps)
    {
        std::vector<std::vector<uint32_t>> frames;
        for (int i = 0; i < a_frames; ++i) {
            // Pixels are given as 0xRRGGBB, so 0x0000FF is pure blue and the top row's 0x563412
            // has red 0x56 and blue 0x12.
            std::vector<uint32_t> px(static_cast<size_t>(a_width) * a_height, 0x0000FF);
            // The first a_width entries are the picture's top row. Adding i changes blue alone for
            // the short movies here: frame 2 has 0x563414.
            for (int x = 0; x < a_width; ++x)
                px[x] = 0x563412u + static_cast<uint32_t>(i);
            frames.push_back(px);
        }
        datakit::MovieSpec spec;
        spec.width = a_width;
        spec.height = a_height;
        spec.fps = a_fps;
        // The file carries a sound track as well, so the graph has to pick the video out of it.
        spec.with_sound = true;
        const std::string path = m_dir + "/movie.avi";
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(datakit::write_movie(path, spec, frames));
        return path;
    }

    // Texel (x, y) of the texture, read through the image interface.
    static uint32_t texel(QMovTex* a_tex, int a_x, int a_y)
    {
        int32_t pitch = 0;
        // QMovTex::lock updates first, so this reads the newest frame ready at the time of the
        // call, not the one last drawn.
        auto* bits = static_cast<uint8_t*>(a_tex->lock(QIMG_LOCK_READ, &pitch));
        uint32_t v = 0;
        // A failed lock leaves the value 0, which no frame made here contains, because converted
        // texels have alpha 0xFF. The step of 4 bytes relies on the 32-bit format.
        if (bits)
            std::memcpy(&v, bits + static_cast<size_t>(a_y) * pitch + a_x * 4, 4);
        a_tex->unlock();
        return v;
    }

    std::string m_dir;
};

TEST_F(MovTexTest, FramesReachTheTextureUpsideDownAtTheMovieSize)
{
    const std::string path = make_movie(6, 3, 3, 50);
    auto* tex = new QMovTex;
    ASSERT_TRUE(tex->open(path.c_str()));
    EXPECT_EQ(tex->getwidth(), 6);
    EXPECT_EQ(tex->getheight(), 3);
    EXPECT_EQ(tex->getfmt(), QFMT_XRGB32);
    // A row of 6 pixels takes 18 bytes, padded to a multiple of 4.
    EXPECT_EQ(tex->m_renderer->m_srcpitch, 20);
    EXPECT_EQ(tex->m_renderer->m_texformat, plat::fmt::x8r8g8b8);
    EXPECT_FALSE(tex->m_renderer->m_dynamic);
    EXPECT_EQ(tex->m_uscale, 1.0f);
    EXPECT_EQ(tex->m_vscale, 1.0f);
    // The count rises when a frame is converted, not when it is copied, so this wait works without
    // touching the texture. The movie is not looped, so the count rests at 3.
    ASSERT_TRUE(wait_for([&] { return tex->m_renderer->frames() == 3; }));
    // The picture's top row is the texture's bottom row.
    for (int x = 0; x < 6; ++x) {
        // The last of three frames has i = 2, so its blue is 0x12 + 2 = 0x14.
        EXPECT_EQ(texel(tex, x, 2), 0xFF563414u) << x;
        EXPECT_EQ(texel(tex, x, 0), 0xFF0000FFu) << x;
    }
    qref_release(tex);
}

// A bitmap header with a negative height (rows stored top-down) gives a texture of the same
// size, filled row for row like a positive one.
TEST_F(MovTexTest, ANegativeHeightGivesATextureOfItsSize)
{
    // Width 5 again leaves one pixel over after the group of four, and its 15 bytes are padded to
    // 16.
    constexpr int32_t kWidth = 5;
    const int32_t pitch = plat::movie_rgb24_pitch(kWidth);
    std::vector<uint8_t> rows(static_cast<size_t>(pitch) * 3, 0);
    // Each row is marked in its first pixel only: blue 0x10, 0x11 and 0x12 from first to last.
    for (int y = 0; y < 3; ++y)
        rows[static_cast<size_t>(y) * pitch] = static_cast<uint8_t>(0x10 + y); // blue of pixel 0
    for (const int32_t height : {3, -3}) {
        SCOPED_TRACE(height);
        _DShowRenderer renderer;
        const plat::MediaType mt{
            plat::media_major::video, plat::media_subtype::rgb24, plat::media_format::video_info, kWidth, height, 24};
        // The renderer is driven by hand here, in the order a graph must keep: media type, then
        // sample, then upload.
        ASSERT_EQ(renderer.set_media_type(&mt), plat::mov_ok);
        ASSERT_NE(renderer.m_tex, nullptr);
        plat::SurfaceDesc desc;
        ASSERT_EQ(renderer.m_tex->get_level_desc(0, &desc), plat::gpu_ok);
        EXPECT_EQ(desc.width, 5u);
        EXPECT_EQ(desc.height, 3u);
        // Three rows of 16 bytes, 48 in all, exactly the least that do_render_sample accepts for
        // this size.
        const plat::MovieSample sample{rows.data(), static_cast<int32_t>(rows.size()), 0.0};
        ASSERT_EQ(renderer.do_render_sample(&sample), plat::mov_ok);
        // True because one frame is ready and none has been copied; a false here would mean the
        // texels below were never filled.
        ASSERT_TRUE(renderer.upload());
        plat::LockedRect locked;
        ASSERT_EQ(renderer.m_tex->lock_rect(0, &locked, nullptr, 0), plat::gpu_ok);
        for (int y = 0; y < 3; ++y) {
            uint32_t texel = 0;
            std::memcpy(&texel, static_cast<const uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch, 4);
            // The same expectation holds for both signs: source row y lies in texture row y, and
            // the sign never flips the picture.
            EXPECT_EQ(texel, 0xFF000010u + static_cast<uint32_t>(y)) << y;
        }
        renderer.m_tex->unlock_rect(0);
    }
}

// However the texture is drawn, the newest frame is in it: the stage draws its movie through the
// ordinary image calls, not the texture's own draw methods.
TEST_F(MovTexTest, EveryWayOfDrawingShowsTheNewestFrame)
{
    const std::string path = make_movie(6, 3, 3, 50);
    struct Case {
        const char* how;
        std::function<void(QMovTex*)> draw; // puts the 6 x 3 texture's top left at (10, 20)
    };
    const Case cases[] = {
        {"its own draw", [](QMovTex* a_tex) { a_tex->draw(10, 20); }},
        {"qvideo_drawimage", [](QMovTex* a_tex) { qvideo_drawimage(a_tex, 10, 20); }},
        {"qvideo_drawimage_ex",
         [](QMovTex* a_tex) { qvideo_drawimage_ex(g_qvideo, a_tex, 10, 20, 16, 23, 0, 0, 6, 3); }},
        {"settexture and a quad",
         [](QMovTex* a_tex) {
             // The quad covers x 10 to 16 and y 20 to 23 with the whole 6 x 3 texture, one screen
             // pixel for each texel, so the same pixels can be compared as in the other cases.
             QVertex q[4];
             qvideo_make_quad(q, 10.0f, 20.0f, 16.0f, 23.0f, 0.0f, 0.0f, 6.0f, 3.0f, 6.0f, 3.0f);
             // A fatal assertion inside the lambda leaves only the lambda; the pixel checks after
             // the draw still run and fail on their own.
             ASSERT_TRUE(g_qvideo->settexture(a_tex));
             qvideo_draw_up(plat::prim::triangle_strip, 2, q);
         }},
    };
    qvideo_set_screen(640, 480);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // A new texture for each case, so the draw under test has to bring the frame in itself; a
        // shared one would already hold it from the case before.
        auto* tex = new QMovTex;
        ASSERT_TRUE(tex->open(path.c_str()));
        // Nothing has looked at the texture yet: every frame is still waiting in the renderer.
        ASSERT_TRUE(wait_for([&] { return tex->m_renderer->frames() == 3; }));
        // Cleared to black, so pixels left by the previous case cannot satisfy the checks.
        fill(0xFF000000);
        g_qvideo->setblend(0);
        c.draw(tex);
        for (int x = 0; x < 6; ++x) {
            // Screen row 22 is the texture's bottom row, 20 + 2.
            EXPECT_EQ(pixel(10 + x, 22), 0xFF563414u) << x; // the last frame's top row, upside down
            EXPECT_EQ(pixel(10 + x, 20), 0xFF0000FFu) << x;
        }
        qref_release(tex);
    }
}

TEST_F(MovTexTest, TheOwnerLoopsTheMovieByPosition)
{
    const std::string path = make_movie(4, 2, 4, 50);
    auto* tex = new QMovTex;
    ASSERT_TRUE(tex->open(path.c_str()));
    plat::MovieGraph& graph = *tex->m_graph;
    double stop = 0.0;
    graph.get_stop_time(&stop);
    int32_t code = 0;
    ASSERT_EQ(graph.get_event(&code, 5000), plat::mov_ok);
    // Reaching the stop time is the condition on which an owner rewinds, so the test waits for it
    // before doing the same.
    ASSERT_TRUE(wait_for([&] {
        double pos = 0.0;
        graph.get_current_position(&pos);
        return pos >= stop;
    }));
    tex->update();
    // Four frames were written, so the last has i = 3 and blue 0x15; row 1 is the bottom of the
    // two.
    EXPECT_EQ(texel(tex, 0, 1), 0xFF563415u); // the last frame
    graph.pause();
    ASSERT_EQ(graph.put_current_position(0.0), plat::mov_ok);
    graph.run();
    // Seeking does not reset the frame count. The first pass made 4, so a count of 5 means that
    // the first frame of the second pass has come.
    ASSERT_TRUE(wait_for([&] { return tex->m_renderer->frames() >= 5; }));
    graph.pause();
    // A frame already on its way when the pause came may still arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Read only after the pause has settled, so that the count and the texel read next belong to
    // the same frame.
    const uint64_t frames = tex->m_renderer->frames();
    // Count 5 is frame 0 with blue 0x12, count 6 is frame 1 with 0x13, and so on up to count 8 at
    // the end of the second pass.
    EXPECT_EQ(texel(tex, 0, 1) & 0xFF, 0x12u + (frames - 5)) << "played again from the start";
    qref_release(tex);
}

TEST_F(MovTexTest, AnUnreadableMovieIsReportedAndGivesNoTexture)
{
    gfx_test::LogCapture log;
    // A global setting, put back to 0 at the end so that it does not carry over into later tests.
    qerr_flags = 1;
    {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the movie is opened.
        std::ofstream(m_dir + "/broken.avi") << "RIFF but nothing that could be played";
    }
    for (const std::string& path : {m_dir + "/missing.avi", m_dir + "/broken.avi"}) {
        SCOPED_TRACE(path);
        const int32_t before = gfx_test::report_count();
        auto* tex = new QMovTex;
        EXPECT_FALSE(tex->open(path.c_str()));
        EXPECT_EQ(tex->m_d3dtex, nullptr);
        EXPECT_EQ(tex->getwidth(), 0);
        // Exactly one report: open returns at its first failure, so no later step adds another.
        EXPECT_EQ(gfx_test::report_count(), before + 1);
        // Both the missing and the broken file fail while the source is added, before anything is
        // connected, which is why no texture exists.
        EXPECT_NE(gfx_test::last_report().find("Builder::AddSourceFilterに失敗しました"), std::string::npos);
        qref_release(tex);
    }
    EXPECT_NE(log.text().find("VFW_E_NOT_FOUND"), std::string::npos);
    qerr_flags = 0;
}

using MovTexDeathTest = MovTexTest;

// Memory that runs out on the movie's own thread (here a renderer that finds no room for a
// frame) ends the program with the not-enough-memory stop, not with an abort.
TEST_F(MovTexDeathTest, MemoryThatRunsOutOnTheMovieThreadStopsSayingSo)
{
    // Accepts every format so that the graph connects and runs, then throws on the first frame it
    // is handed, on the movie's thread.
    class FullRenderer : public plat::MovieRenderer {
    public:
        plat::MovieResult check_media_type(const plat::MediaType*) override { return plat::mov_ok; }
        plat::MovieResult set_media_type(const plat::MediaType*) override { return plat::mov_ok; }
        plat::MovieResult do_render_sample(const plat::MovieSample*) override { throw std::bad_alloc(); }
    };
    const std::string path = make_movie(4, 2, 2, 50);
    const stop_test::Seen seen = stop_test::run_to_stop(
        [&] {
            // Declared before the graph, so it is destroyed after it, the same order that QMovTex
            // keeps by hand.
            FullRenderer renderer;
            plat::MovieGraph graph;
            graph.add_filter(&renderer, "TextureRenderer");
            graph.add_source_filter(path.c_str(), "SOURCE");
            graph.connect();
            graph.run();
            // Keeps the graph alive while the movie thread meets the exception. The stop is
            // expected to end the run long before the 20 seconds are over.
            std::this_thread::sleep_for(std::chrono::seconds(20));
        },
        m_dir, "a frame without room");
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // message begins with the text; what follows it is left open.
    EXPECT_EQ(seen.box.rfind("NOT ENOUGH MEMORY\n\nwhile playing a movie\n8(0x8) 'ERROR_NOT_ENOUGH_MEMORY' ", 0), 0u)
        << seen.box;
    EXPECT_NE(seen.log.find("[メッセージボックスを表示]\n"), std::string::npos) << seen.log;
}

TEST_F(MovTexTest, MadeOnOneThreadDrawnAndDeletedOnAnother)
{
    const std::string path = make_movie(8, 4, 25, 25); // 1 s: still playing when deleted
    QMovTex* tex = nullptr;
    std::thread maker([&] {
        tex = new QMovTex;
        EXPECT_TRUE(tex->open(path.c_str()));
    });
    // The join makes everything written by the maker thread, the pointer included, visible here
    // before it is used.
    maker.join();
    ASSERT_NE(tex, nullptr);
    // Twenty rounds of at least 5 ms span 100 ms or more, while a frame is due every 40 ms, so
    // copies and conversions overlap in time.
    for (int i = 0; i < 20; ++i) {
        tex->update();
        (void)texel(tex, 0, 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(tex->m_renderer->frames(), 1u);
    // Released with the movie normally still running, so the destructor has to end the movie
    // thread before the renderer goes.
    qref_release(tex);
}

} // namespace
