/*
 * Exercises the movie character through a test world and a real video device, comparing single
 * pixels of the drawn frame. The fixture writes small movies with known colours into a temporary
 * directory, and a helper clears the screen, draws layer 5 and counts the draw calls. Playback
 * runs on its own clock, so the tests poll for frames and positions before they draw or check.
 * They cover movies that fail to open, placement and looping, and a ready-made sample.
 */
#include "game/stage/movie_chara.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "engine/gfx/gfx_test_support.h"
#include "engine/movie/movtex.h"
#include "game/core/screen_draw.h"
#include "game/stage/world_test_support.h"
#include "tools/datakit/movie_writer.h"

namespace {

constexpr uint32_t kBackground = 0xFF102030;

// The condition is tested before the deadline, so one that already holds returns at once without
// sleeping. False means it still did not hold after a_ms milliseconds.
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

class MovieChara : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        VideoFixture::SetUp();
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/tsl-movchara-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_world = std::make_unique<TestWorld>();
    }
    void TearDown() override
    {
        // Takes down in reverse order of SetUp: the world goes while its files and the video
        // device still exist.
        m_world.reset();
        std::filesystem::remove_all(m_dir);
        VideoFixture::TearDown();
    }

    // A movie whose picture has its top two rows in a_top and the rest in a_rest.
    std::string make_movie(int a_width, int a_height, int a_frames, int a_fps, uint32_t a_top, uint32_t a_rest)
    {
        std::vector<std::vector<uint32_t>> frames;
        for (int i = 0; i < a_frames; ++i) {
            std::vector<uint32_t> px(static_cast<size_t>(a_width) * a_height, a_rest);
            // Needs a height of at least 2. For 16 x 8 this fills the first 32 of 128 pixels.
            std::fill(px.begin(), px.begin() + 2 * a_width, a_top);
            frames.push_back(px);
        }
        datakit::MovieSpec spec;
        spec.width = a_width;
        spec.height = a_height;
        spec.fps = a_fps;
        // Deep enough that the whole path is longer than 255 characters.
        const std::string folder = m_dir + "/" + std::string(120, 'd') + "/" + std::string(120, 'e');
        std::filesystem::create_directories(folder);
        // The loop test cuts off these nine characters to put another spelling in their place, so
        // the length of the file name matters there.
        const std::string path = folder + "/Movie.avi";
        EXPECT_TRUE(datakit::write_movie(path, spec, frames));
        return path;
    }
    uint64_t DrawLayer5()
    {
        fill(kBackground);
        tslDraw_SetScreenTransform();
        // The counter runs on across draws, so the result is the difference over this one scene.
        const uint64_t before = qvideo_draw_calls();
        qvideo_open_scene(g_qvideo);
        tslStage_DrawLayers(5, 5);
        qvideo_close_scene(g_qvideo);
        return qvideo_draw_calls() - before;
    }

    std::string m_dir;
    std::unique_ptr<TestWorld> m_world;
};

// The process's peak resident memory so far, in kilobytes.
long peak_memory_kb()
{
    // The peak does not go down again, so a difference between two readings shows new growth
    // beyond the earlier peak, not current use.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(MovieChara, AMovieThatDoesNotOpenLeavesTheCharacterWithoutAndTheLogNamesIt)
{
    {
        // The inner block and the unnamed stream make sure that the file is closed and written out
        // before it is opened as a movie.
        std::ofstream(m_dir + "/broken.avi") << "RIFF and nothing more";
    }
    // A few kilobytes whose headers declare a frame of 16000 x 16000, more than the device shows.
    datakit::MovieSpec spec;
    spec.width = 4;
    spec.height = 2;
    spec.codec = "rawvideo";
    // At four bytes a pixel such a frame would take 1,024,000,000 bytes, far above the 64 MB of
    // growth allowed below, so allocating and filling it before the size is refused would show.
    spec.declared_width = spec.declared_height = 16000;
    ASSERT_TRUE(datakit::write_movie(m_dir + "/huge.avi", spec, {std::vector<uint32_t>(8, 0x123456)}));
    gfx_test::LogCapture log;
    for (const std::string& name :
         {m_dir + "/missing.avi", m_dir + "/broken.avi", m_dir + "/huge.avi", std::string()}) {
        SCOPED_TRACE(name);
        const int32_t before = gfx_test::report_count();
        const long peak = peak_memory_kb();
        const auto start = std::chrono::steady_clock::now();
        auto* chara = static_cast<tslCMovieChara*>(m_world->Join(tslMovieChara_Create(10.0f, 20.0f, name)));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_LT(peak_memory_kb() - peak, 64 * 1024) << "kB more at the peak";
        EXPECT_EQ(chara->m_movie, nullptr);
        EXPECT_EQ(gfx_test::report_count(), before + 1);
        // The line must name the path exactly as given. For the empty name the comparison turns
        // round: one report is still counted, but this line must be absent.
        EXPECT_EQ(log.text().find("DATA FILE NOT READABLE, going on without it: " + name + "\n") != std::string::npos,
                  !name.empty())
            << log.text();
        EXPECT_EQ(DrawLayer5(), 0u);
        EXPECT_EQ(pixel(10, 10), kBackground);
        // Removes the character so that the next name is drawn on an otherwise empty layer.
        chara->Kill();
        m_world->Step();
    }
}

TEST_F(MovieChara, TheMovieIsDrawnUprightAboveItsPointAndLoops)
{
    // One second, so the loop's seek is seen before the movie ends again.
    const std::string path = make_movie(16, 8, 25, 25, 0x563412, 0x0000FF);
    // The name is looked up ignoring case, as data written on a case-insensitive system names it.
    const std::string name = path.substr(0, path.size() - 9) + "movie.AVI";
    ASSERT_GT(name.size(), 255u);
    auto* chara = static_cast<tslCMovieChara*>(m_world->Join(tslMovieChara_Create(200.0f, 300.0f, name)));
    // The name stays as it was given; the spelling found on disk is used just for opening.
    EXPECT_EQ(chara->m_file, name);
    EXPECT_EQ(chara->m_drawLayer, 5);
    EXPECT_EQ(chara->m_updateGroup, 1);
    EXPECT_EQ(chara->m_flags, TSL_CHARA_MAP_BOUND);
    ASSERT_NE(chara->m_movie, nullptr);
    // Without a decoded frame the pixel checks below would have no picture to look at.
    ASSERT_TRUE(wait_for([&] { return chara->m_movie->m_renderer->frames() >= 1; }));
    EXPECT_EQ(DrawLayer5(), 1u);
    // The picture stands on the point: its top rows at y 292 and 293, its bottom row at 299.
    EXPECT_EQ(pixel(200, 292), 0xFF563412u);
    // The right column is 200 + 16 - 1 = 215.
    EXPECT_EQ(pixel(215, 293), 0xFF563412u);
    EXPECT_EQ(pixel(200, 294), 0xFF0000FFu);
    EXPECT_EQ(pixel(215, 299), 0xFF0000FFu);
    // One probe just outside each side: left, right, above and below.
    for (auto [x, y] : {std::pair{199, 295}, {216, 295}, {205, 291}, {205, 300}})
        EXPECT_EQ(pixel(x, y), kBackground) << x << "," << y;

    plat::MovieGraph& graph = *chara->m_movie->m_graph;
    double stop = 0.0;
    ASSERT_EQ(graph.get_stop_time(&stop), plat::mov_ok);
    // Nothing is drawn while waiting, because it is Draw that rewinds the movie.
    ASSERT_TRUE(wait_for([&] {
        double position = 0.0;
        graph.get_current_position(&position);
        return position >= stop;
    }));
    DrawLayer5();
    // Starts at stop so that a failed query fails the check below instead of passing with 0.
    double position = stop;
    graph.get_current_position(&position);
    // The movie plays on after the seek, so the position need not be exactly 0; half of its one
    // second is the leeway.
    EXPECT_LT(position, stop / 2) << "the draw sent the movie back to its start";
}

TEST_F(MovieChara, TheSampleMoviePlays)
{
    auto* chara = static_cast<tslCMovieChara*>(
        m_world->Join(tslMovieChara_Create(100.0f, 400.0f, TSL_SAMPLE_DIR "/sample.avi")));
    ASSERT_NE(chara->m_movie, nullptr);
    // A second frame shows that playback moves on past the first.
    ASSERT_TRUE(wait_for([&] { return chara->m_movie->m_renderer->frames() >= 2; }));
    EXPECT_EQ(DrawLayer5(), 1u);
    // 160 x 120 standing on (100, 400).
    EXPECT_NE(pixel(100, 280), kBackground);
    // The far corner is 100 + 160 - 1 = 259 and 400 - 1 = 399. The picture's colours are not fixed
    // here, so it just has to differ from the background.
    EXPECT_NE(pixel(259, 399), kBackground);
    EXPECT_EQ(pixel(99, 399), kBackground);
    EXPECT_EQ(pixel(260, 399), kBackground);
    EXPECT_EQ(pixel(100, 279), kBackground);
}

} // namespace
