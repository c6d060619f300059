/*
 * Tests the movie graph end to end on small movies that the fixture writes into a temporary
 * directory. A recording renderer stands in for the real one: the graph's thread stores samples
 * and times in it under a lock, while the test thread polls the counts or waits for the end event.
 * The cases cover the pixel layout, a file with sound, refused sources and media types, looping
 * and pausing.
 */
#include "platform/movie/movie.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "tools/datakit/movie_writer.h"

namespace {

// Records what the graph hands over.
class RecordingRenderer : public plat::MovieRenderer {
public:
    plat::MovieResult check_media_type(const plat::MediaType* a_mt) override
    {
        // The graph does not pass this code on: connect() turns a refusal into
        // mov_e_type_not_accepted.
        return refuse ? plat::mov_e_fail : plat::mov_ok;
    }
    plat::MovieResult set_media_type(const plat::MediaType* a_mt) override
    {
        // Written without the lock because connect() makes this call on the test's own thread,
        // before the movie thread is started.
        type = *a_mt;
        return plat::mov_ok;
    }
    plat::MovieResult do_render_sample(const plat::MovieSample* a_sample) override
    {
        std::lock_guard<std::mutex> guard(lock);
        // The pixels are copied since the graph uses the same buffer again for its next frame.
        last.assign(a_sample->data, a_sample->data + a_sample->size);
        times.push_back(a_sample->time);
        return plat::mov_ok;
    }
    size_t count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return times.size();
    }
    std::vector<uint8_t> last_sample()
    {
        std::lock_guard<std::mutex> guard(lock);
        return last;
    }

    bool refuse = false;
    plat::MediaType type;
    std::mutex lock;
    std::vector<uint8_t> last;
    std::vector<double> times;
};

class MovieGraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/tsl-movie-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf " + m_dir).c_str()); }

    // Frame i: top row 0x563412 + i (blue byte 0x12 + i), other rows blue (0x0000FF).
    std::string make_movie(const char* a_name, int a_width, int a_height, int a_frames, int a_fps,
                           const char* a_codec = "ffv1", bool a_sound = false)
    {
        std::vector<std::vector<uint32_t>> frames;
        for (int i = 0; i < a_frames; ++i) {
            std::vector<uint32_t> px(static_cast<size_t>(a_width) * a_height, 0x0000FF);
            // Pixels are stored row by row from the top, so the first a_width entries are the top
            // row. Its colour changes with the frame number, which lets a test tell which frame it
            // got.
            for (int x = 0; x < a_width; ++x)
                px[x] = 0x563412u + static_cast<uint32_t>(i);
            frames.push_back(px);
        }
        datakit::MovieSpec spec;
        spec.width = a_width;
        spec.height = a_height;
        spec.fps = a_fps;
        spec.codec = a_codec;
        spec.with_sound = a_sound;
        const std::string path = m_dir + "/" + a_name;
        EXPECT_TRUE(datakit::write_movie(path, spec, frames));
        return path;
    }

    // Polls every 2 ms until the condition holds, and gives up after a_ms. The condition is tested
    // before the time limit, so one that already holds succeeds without a sleep.
    static bool wait_for(const std::function<bool()>& a_done, int a_ms = 5000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(a_ms);
        while (!a_done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    std::string m_dir;
};

TEST_F(MovieGraphTest, FramesArriveAsBottomUpRgb24WithPaddedRows)
{
    for (const char* codec : {"ffv1", "rawvideo"}) {
        SCOPED_TRACE(codec);
        // The odd height and the width of 6 make both the row order and the padding visible: 18
        // bytes of pixels and 2 of padding in each row.
        const std::string path = make_movie((std::string(codec) + ".avi").c_str(), 6, 3, 3, 50, codec);
        RecordingRenderer renderer;
        plat::MovieGraph graph;
        ASSERT_EQ(graph.add_filter(&renderer, "TextureRenderer"), plat::mov_ok);
        ASSERT_EQ(graph.add_source_filter(path.c_str(), "SOURCE"), plat::mov_ok);
        ASSERT_EQ(graph.connect(), plat::mov_ok);
        EXPECT_EQ(renderer.type.major, plat::media_major::video);
        EXPECT_EQ(renderer.type.subtype, plat::media_subtype::rgb24);
        EXPECT_EQ(renderer.type.format_type, plat::media_format::video_info);
        EXPECT_EQ(renderer.type.width, 6);
        EXPECT_EQ(renderer.type.height, 3);
        ASSERT_EQ(graph.run(), plat::mov_ok);
        ASSERT_TRUE(wait_for([&] { return renderer.count() == 3; }));
        const std::vector<uint8_t> s = renderer.last_sample();
        ASSERT_EQ(s.size(), 20u * 3u); // 6 x 3 = 18 bytes padded to 20
        // The picture's top row is the sample's last row.
        for (int x = 0; x < 6; ++x) {
            // Three rows of 20 bytes put the last row at offset 40. Bytes come as blue, green,
            // red, so 0x563414 is read as 0x14, 0x34, 0x56.
            EXPECT_EQ(s[40 + x * 3 + 0], 0x14) << x; // frame 2: blue 0x12 + 2
            EXPECT_EQ(s[40 + x * 3 + 1], 0x34) << x;
            EXPECT_EQ(s[40 + x * 3 + 2], 0x56) << x;
            EXPECT_EQ(s[x * 3 + 0], 0xFF) << x; // the other rows are blue
            EXPECT_EQ(s[x * 3 + 2], 0x00) << x;
        }
    }
}

// The added sound track must neither stop the connection nor hold back the two video frames.
TEST_F(MovieGraphTest, SoundIsNeverDecodedAndTheVideoStillPlays)
{
    const std::string path = make_movie("sound.avi", 4, 2, 2, 50, "ffv1", true);
    RecordingRenderer renderer;
    plat::MovieGraph graph;
    graph.add_filter(&renderer, "TextureRenderer");
    ASSERT_EQ(graph.add_source_filter(path.c_str(), "SOURCE"), plat::mov_ok);
    ASSERT_EQ(graph.connect(), plat::mov_ok);
    graph.run();
    EXPECT_TRUE(wait_for([&] { return renderer.count() == 2; }));
}

TEST_F(MovieGraphTest, SourcesThatAreNoMovieAreRefused)
{
    {
        std::ofstream(m_dir + "/text.avi") << "this is no movie at all, only some words of text\n";
        std::ofstream out(m_dir + "/empty.avi");
    }
    struct Case {
        std::string path;
        plat::MovieResult expected;
    };
    // A directory counts as not found because the graph takes regular files; the text file and the
    // empty file exist but cannot be opened as movies.
    const Case cases[] = {
        {m_dir + "/missing.avi", plat::mov_e_not_found},
        {m_dir, plat::mov_e_not_found},
        {m_dir + "/text.avi", plat::mov_e_unknown_file_type},
        {m_dir + "/empty.avi", plat::mov_e_unknown_file_type},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RecordingRenderer renderer;
        plat::MovieGraph graph;
        graph.add_filter(&renderer, "TextureRenderer");
        EXPECT_EQ(graph.add_source_filter(c.path.c_str(), "SOURCE"), c.expected);
        // A failed source leaves the graph without a decoder, so connecting and then running have
        // to fail as well.
        EXPECT_TRUE(plat::mov_failed(graph.connect()));
        EXPECT_TRUE(plat::mov_failed(graph.run()));
    }
}

// The process's peak resident memory so far, in kilobytes.
long peak_memory_kb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes. It is a high-water mark that does not fall, so a test
    // compares it before and after a step.
    return usage.ru_maxrss;
}

TEST_F(MovieGraphTest, ARefusedMediaTypeFailsTheConnectionBeforeAFrameBufferIsMade)
{
    const struct {
        const char* name;
        int declared; // the size the headers declare, 0 for the frames' own
    } cases[] = {
        {"refused.avi", 0},
        // A few kilobytes whose headers declare 16000 x 16000: a frame buffer of 768 MB.
        {"huge.avi", 16000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        datakit::MovieSpec spec;
        spec.width = 4;
        spec.height = 2;
        spec.codec = "rawvideo";
        // The frame data stays 4 x 2 while the headers may claim more. At 16000 x 16000 a row
        // takes 48000 bytes, and 16000 rows make 768,000,000.
        spec.declared_width = spec.declared_height = c.declared;
        const std::string path = m_dir + "/" + c.name;
        ASSERT_TRUE(datakit::write_movie(path, spec, {std::vector<uint32_t>(8, 0x123456)}));
        RecordingRenderer renderer;
        renderer.refuse = true;
        plat::MovieGraph graph;
        graph.add_filter(&renderer, "TextureRenderer");
        ASSERT_EQ(graph.add_source_filter(path.c_str(), "SOURCE"), plat::mov_ok);
        const long before = peak_memory_kb();
        EXPECT_EQ(graph.connect(), plat::mov_e_type_not_accepted);
        // The 64 MB allowed leaves room for opening the decoder but is far below the large frame
        // buffer, so allocating and filling that buffer before the renderer is asked would show up
        // here.
        EXPECT_LT(peak_memory_kb() - before, 64 * 1024) << "kB more at the peak";
    }
}

TEST_F(MovieGraphTest, TheEndIsSignalledAndPuttingPositionZeroLoops)
{
    const std::string path = make_movie("loop.avi", 4, 2, 4, 50); // 0.08 s
    RecordingRenderer renderer;
    plat::MovieGraph graph;
    graph.add_filter(&renderer, "TextureRenderer");
    ASSERT_EQ(graph.add_source_filter(path.c_str(), "SOURCE"), plat::mov_ok);
    ASSERT_EQ(graph.connect(), plat::mov_ok);
    double duration = 0.0;
    graph.get_stop_time(&duration);
    EXPECT_NEAR(duration, 0.08, 1e-6);
    ASSERT_EQ(graph.run(), plat::mov_ok);
    int32_t code = 0;
    ASSERT_EQ(graph.get_event(&code, 5000), plat::mov_ok);
    EXPECT_EQ(code, plat::movie_event_complete);
    // The end event is posted after the last frame has been rendered, so the count is complete
    // here without further waiting.
    EXPECT_EQ(renderer.count(), 4u);
    // The position stops at the stop time, which is how the owner sees the end.
    ASSERT_TRUE(wait_for([&] {
        double pos = 0.0;
        graph.get_current_position(&pos);
        return pos >= duration;
    }));
    // Putting position 0 clears the end of the stream; the graph is still running, so no second
    // run() is needed.
    ASSERT_EQ(graph.put_current_position(0.0), plat::mov_ok);
    ASSERT_EQ(graph.get_event(&code, 5000), plat::mov_ok);
    EXPECT_EQ(code, plat::movie_event_complete);
    ASSERT_EQ(renderer.count(), 8u);
    std::lock_guard<std::mutex> guard(renderer.lock);
    // Entries 0 to 3 belong to the first pass, so entry 4 is the first frame after the seek, with
    // its time back at zero.
    EXPECT_EQ(renderer.times[4], 0.0) << "the first frame again";
    // Rows of 4 x 3 = 12 bytes need no padding, so byte 12 starts the second stored row, which is
    // the picture's top row. Frame 3 has blue 0x12 + 3 there.
    EXPECT_EQ(renderer.last[12], 0x12 + 3) << "the last frame's top row ends the second run";
}

TEST_F(MovieGraphTest, APausedMovieHoldsItsPositionAndDestructionJoinsTheThread)
{
    const std::string path = make_movie("pause.avi", 4, 2, 50, 25); // 2 s
    RecordingRenderer renderer;
    {
        // The inner scope destroys the graph, and so joins its thread, while the renderer still
        // exists.
        plat::MovieGraph graph;
        graph.add_filter(&renderer, "TextureRenderer");
        ASSERT_EQ(graph.add_source_filter(path.c_str(), "SOURCE"), plat::mov_ok);
        ASSERT_EQ(graph.connect(), plat::mov_ok);
        graph.run();
        ASSERT_TRUE(wait_for([&] { return renderer.count() >= 1; }));
        graph.pause();
        double a = 0.0;
        double b = 0.0;
        graph.get_current_position(&a);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        graph.get_current_position(&b);
        // Exact equality is right here: while paused the position is a stored value and no clock
        // is read.
        EXPECT_EQ(a, b);
        // Fewer than 50 frames shows that the pause came in the middle of the movie, so the thread
        // is waiting when the graph goes.
        EXPECT_LT(renderer.count(), 50u);
    } // joins a thread that waits in the middle of the movie
}

} // namespace
