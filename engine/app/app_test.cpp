#include "engine/app/app.h"

#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/diag.h"
#include "engine/app/video_base.h"
#include "platform/sys/clock.h"

namespace {

class FakeVideo : public QVideoBase {
public:
    int reset(int a_width, int a_height, int a_mode) override
    {
        ++resets;
        if (fail_resets > 0) {
            --fail_resets;
            return -1;
        }
        if (a_width > 0) {
            width = a_width;
            height = a_height;
        }
        return 0;
    }
    bool rendertarget_size(int* a_width, int* a_height) const override
    {
        *a_width = width;
        *a_height = height;
        return true;
    }
    int width = 640;
    int height = 480;
    int resets = 0;
    int fail_resets = 0;
};

// Records the frame operations in order; a step can take time on the manual clock.
class RecordingApp : public QApp {
public:
    bool init(int, int) override { return true; }
    void step() override
    {
        ++steps;
        if (!step_costs.empty()) {
            plat::advance_manual_clock(step_costs.front());
            step_costs.erase(step_costs.begin());
        }
    }
    void draw() override { events += 'D'; }
    void skip_frame() override { events += 'S'; }
    void video_not_ready() override { ++not_ready; }

    std::string events; // one letter per frame that ran: D drawn, S skipped
    std::vector<uint32_t> step_costs;
    int steps = 0;
    int not_ready = 0;
};

class FrameLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::install_manual_clock(100000);
        m_video.m_ready = true;
        g_qvideo_base = &m_video;
        m_app = std::make_unique<RecordingApp>();
        m_app->m_frametimer->restart(60);
    }
    void TearDown() override
    {
        m_app.reset();
        g_qvideo_base = nullptr;
        plat::remove_manual_clock();
    }
    // Runs the loop for a span of manual time; every pass of the pump costs one millisecond.
    void run_for(uint32_t a_ms)
    {
        const uint32_t end = plat::time_ms() + a_ms;
        while (static_cast<int32_t>(plat::time_ms() - end) < 0) {
            m_app->frame();
            plat::advance_manual_clock(1);
        }
    }

    FakeVideo m_video;
    std::unique_ptr<RecordingApp> m_app;
};

TEST_F(FrameLoop, SixtyFramesASecondNeverSkip)
{
    run_for(5000);
    EXPECT_EQ(m_app->steps, 300);
    EXPECT_EQ(m_app->events, std::string(300, 'D'));
}

TEST_F(FrameLoop, OneStallSkipsOneDrawAndRestartsTheSecond)
{
    m_app->step_costs = {0, 0, 0, 100};
    run_for(1000);
    const std::string& events = m_app->events;
    ASSERT_GT(events.size(), 6u);
    EXPECT_EQ(events.substr(0, 6), "DDDDSD");
    EXPECT_EQ(events.find('S', 5), std::string::npos);
    // The frame after the stall restarted the second; frames come 1000/60 ms apart again.
    EXPECT_EQ(m_app->m_skipcount, 0);
}

TEST_F(FrameLoop, FiveLateFramesSkipFourDrawsAndDrawTheFifth)
{
    m_app->step_costs = {0, 50, 50, 50, 50, 50, 0};
    run_for(500);
    EXPECT_EQ(m_app->events.substr(0, 8), "DDSSSSDD");
}

// An early pass sleeps until its frame is due (on the manual clock: moves it there) instead of
// returning to spin through the pump.
TEST_F(FrameLoop, AnEarlyPassSleepsUntilTheFrameIsDue)
{
    m_app->frame();
    EXPECT_EQ(m_app->steps, 1);
    const uint32_t start = plat::time_ms();
    m_app->frame(); // frame 1 is due 16 ms later
    EXPECT_EQ(plat::time_ms() - start, 16u);
    EXPECT_EQ(m_app->steps, 1);
    m_app->frame();
    EXPECT_EQ(m_app->steps, 2);
    // Without the wait switch an early pass returns at once.
    m_app->m_busywait = false;
    const uint32_t before = plat::time_ms();
    m_app->frame();
    EXPECT_EQ(plat::time_ms(), before);
    EXPECT_EQ(m_app->steps, 2);
}

TEST_F(FrameLoop, WithoutAReadyDeviceNothingSteps)
{
    m_video.m_ready = false;
    run_for(100);
    EXPECT_EQ(m_app->steps, 0);
    EXPECT_GT(m_app->not_ready, 0);
}

TEST_F(FrameLoop, FailedResetStaysPendingUntilItSucceeds)
{
    m_video.fail_resets = 2;
    m_app->m_moderequest = 4;
    run_for(100);
    EXPECT_EQ(m_video.resets, 3);
    EXPECT_EQ(m_app->m_moderequest, 0);
    EXPECT_TRUE(m_app->m_fullscreen);
    EXPECT_TRUE(m_app->change_video_mode(4));
    EXPECT_FALSE(m_app->m_fullscreen);
}

TEST(FrameTimer, SchedulesFramesOnTheSixtiethsOfASecond)
{
    plat::install_manual_clock(5000);
    QFrameTimer timer;
    timer.restart(60);
    // Frame 0 is due at once, frame 1 at 16 ms, frame 2 at 33 ms, the next second at 1000 ms.
    EXPECT_EQ(timer.wait(), 0);
    EXPECT_EQ(timer.wait(), 16);
    plat::advance_manual_clock(16);
    EXPECT_EQ(timer.wait(), 0);
    EXPECT_EQ(timer.wait(), 17);
    for (int frame = 2; frame < 60; ++frame) {
        const int early = timer.wait();
        if (early > 0)
            plat::advance_manual_clock(static_cast<uint32_t>(early));
        EXPECT_EQ(timer.wait(), 0) << frame;
    }
    EXPECT_EQ(timer.wait(), 1000 - 983);
    plat::remove_manual_clock();
}

// The meter's second is a second of the clock, not of its own sleeps: what it reads does not
// depend on how long the thread took to wake.
TEST(FpsMeter, CountsTheFramesOfEachSecondOfTheClock)
{
    plat::install_manual_clock(7000);
    {
        QFpsMeter meter;
        auto last_becomes = [&](int a_expected) {
            for (int i = 0; i < 500 && meter.last() != a_expected; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return meter.last();
        };
        for (int i = 0; i < 30; ++i)
            meter.count_frame();
        plat::advance_manual_clock(500);
        // More than a second of real time, half a second of the clock: no second has ended.
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));
        EXPECT_EQ(meter.last(), 0);
        for (int i = 0; i < 30; ++i)
            meter.count_frame();
        plat::advance_manual_clock(500);
        EXPECT_EQ(last_becomes(60), 60);
        // The next second ends exactly 1000 ms after the first one.
        for (int i = 0; i < 45; ++i)
            meter.count_frame();
        plat::advance_manual_clock(999);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(meter.last(), 60);
        plat::advance_manual_clock(1);
        EXPECT_EQ(last_becomes(45), 45);
    }
    plat::remove_manual_clock();
}

TEST(FrameClock, SleepingUntilADueTimeIsPreciseAndLeavesTheProcessorAlone)
{
    auto thread_cpu_ns = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
    };
    const uint32_t due = qtime_get_ms() + 40;
    const int64_t cpu_before = thread_cpu_ns();
    qtime_sleep_until_ms(due);
    const int64_t cpu = thread_cpu_ns() - cpu_before;
    const uint32_t woke = qtime_get_ms();
    EXPECT_GE(static_cast<int32_t>(woke - due), 0);
    EXPECT_LT(cpu, 10000000) << "ns of processor time while waiting 40 ms";
    // A time that has come returns at once: it is not read as one a wrap-around of the millisecond
    // counter away. (The bound leaves room for the scheduler on a loaded machine.)
    const uint32_t now = qtime_get_ms();
    qtime_sleep_until_ms(now - 5);
    EXPECT_LT(qtime_get_ms() - now, 500u);
    EXPECT_EQ(qtime_ns_until_ms(now - 5), 0);
}

struct DrawAreaCase {
    int width;
    int height;
    bool fullscreen;
    bool keepaspect;
    QRect expected;
};

class DrawArea : public ::testing::TestWithParam<DrawAreaCase> {};

TEST_P(DrawArea, IsCentredInTheBackBuffer)
{
    const DrawAreaCase& c = GetParam();
    FakeVideo video;
    video.width = c.width;
    video.height = c.height;
    g_qvideo_base = &video;
    RecordingApp app;
    app.m_fullscreen = c.fullscreen;
    app.m_keepaspect = c.keepaspect;
    app.update_draw_area();
    QRect rect;
    app.get_draw_rect(&rect);
    g_qvideo_base = nullptr;
    EXPECT_EQ(rect.left, c.expected.left);
    EXPECT_EQ(rect.top, c.expected.top);
    EXPECT_EQ(rect.right, c.expected.right);
    EXPECT_EQ(rect.bottom, c.expected.bottom);
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawArea,
                         ::testing::Values(DrawAreaCase{1920, 1080, true, true, {240, 0, 1680, 1080}},
                                           DrawAreaCase{1280, 1024, true, true, {0, 32, 1280, 992}},
                                           DrawAreaCase{1920, 1080, true, false, {0, 0, 1920, 1080}},
                                           DrawAreaCase{1920, 1080, false, true, {0, 0, 1920, 1080}},
                                           DrawAreaCase{640, 480, false, true, {0, 0, 640, 480}}));

TEST(DrawAreaWithoutDevice, IsCentredOnTheOrigin)
{
    RecordingApp app;
    QRect rect;
    app.get_draw_rect(&rect);
    EXPECT_EQ(rect.left, -320);
    EXPECT_EQ(rect.top, -240);
    EXPECT_EQ(rect.right, 320);
    EXPECT_EQ(rect.bottom, 240);
}

} // namespace
