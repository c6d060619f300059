/*
 * These tests drive the input module through virtual pads plugged into the platform layer, once as
 * device pads and once as numbered joysticks. A test sets up its pads, calls qin_load, changes raw
 * buttons or axes, and runs qin_update so that the result shows in g_keystate. Since a load builds
 * the pad list, pads and the exclusive flag have to be in place before it. Vibration is checked
 * through the rumble requests a virtual pad records, and failures through the captured message
 * boxes and the thread's last error report.
 */
#include "engine/input/dxpad.h"

#include <gtest/gtest.h>

#include <ctime>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "engine/app/log.h"
#include "engine/input/input.h"
#include "platform/pad/pad.h"
#include "platform/sys/debug.h"
#include "platform/sys/window.h"

namespace {

// Controller buttons and axes of a virtual game-controller pad.
constexpr int kButtonA = 0;
constexpr int kAxisLeftX = 0;

// A headless window and virtual pads; the test loads the input itself.
class PadInputFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        qerr_flags = 0;
        plat::set_message_box_hook(
            [this](const std::string&, const std::string& a_text) { m_boxes.push_back(a_text); });
        plat::WindowClass wc;
        wc.name = "pad_input_test";
        plat::register_window_class(wc);
        m_window = plat::Window::create("pad_input_test", "pads", plat::WS_OVERLAPPED, 0, 0, 640, 480);
        ASSERT_TRUE(m_window);
        plat::set_active_window(m_window.get());
        // Set before a test calls qin_load, because device pads are acquired with the mode in
        // force at load time. A test of shared use clears it again before loading.
        g_dinput_exclusive = true;
    }
    // Input is unloaded while its window still exists, and the flags and the failure step go back
    // to their defaults so the next test starts clear of them. The message box hook captures this
    // fixture, so it has to be removed before the fixture dies. A test that has already unloaded
    // is fine here, as qin_unload then only deletes null pointers.
    void TearDown() override
    {
        qin_unload();
        g_dinput_exclusive = false;
        g_use_all_pads = false;
        plat::pad_fail_step(0);
        plat::set_active_window(nullptr);
        m_window.reset();
        plat::set_message_box_hook(nullptr);
    }

    // The returned string is built while the lock is still held, so the caller can read it without
    // locking.
    std::string last_report()
    {
        std::lock_guard<std::recursive_mutex> hold(qerr_lock());
        return qerr_get_thread_record()->m_last;
    }

    // Waits (bounded) until the pad has seen a_count rumble requests.
    static std::vector<plat::VirtualPad::Rumble> rumbles_after(const plat::VirtualPad& a_pad, size_t a_count)
    {
        // Gives up after 5000 sleeps of at least 1 ms, about five seconds. The list is returned
        // even when it is too short, so callers assert its size before indexing it.
        for (int i = 0; i < 5000 && a_pad.rumbles().size() < a_count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return a_pad.rumbles();
    }

    std::unique_ptr<plat::Window> m_window;
    std::vector<std::string> m_boxes;
};

TEST_F(PadInputFixture, DevicePadsAreDetectedWithTheirLogSections)
{
    // Named after the process: another run of these tests may be writing its own log meanwhile.
    const std::filesystem::path log
        = std::filesystem::temp_directory_path() / ("tsl_input_pads_" + std::to_string(getpid()) + ".log");
    // Opened before the load and closed after the unload, because the expected lines cover both
    // the start and the release of the interface.
    qlog_open(log.string().c_str());
    plat::VirtualPad one("Pad One", false, 2, 8, 1);
    plat::VirtualPad two("Pad Two", true);
    qin_load(m_window.get(), true);
    ASSERT_NE(g_pads, nullptr);
    EXPECT_EQ(g_pads->getcount(), 2);
    EXPECT_EQ(g_pad, g_pads->get(0));
    EXPECT_EQ(g_pads->get(2), nullptr);
    EXPECT_TRUE(g_pad->has_axis(1));
    EXPECT_FALSE(g_pad->has_axis(2));
    EXPECT_TRUE(g_pads->get(1)->has_forcefeedback());
    qin_unload();
    qlog_close(g_qlog);
    delete g_qlog;
    // Nulled so that later code cannot reach the deleted log.
    g_qlog = nullptr;

    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    const std::string lines = text.str();
    const char* expected[] = {
        "DirectInputを初期化します\n",
        "DirectInput の初期化を完了しました\n",
        "接続されているパッドを検出します\n",
        "パッドを検出しました\n",
        "\t[パッドの機能チェック]\n",
        "\t\tInstanceName : Pad One\n",
        "\t\tAxis-X       : OK\n",
        "\t\tAxis-Z       : N/A\n",
        "\t\tAxis-Rz      : OK\n",
        "\t\tForceFeedback: OK\n",
        "\t[パッドの軸の有効範囲を設定]\n",
        "\t\tY-axis range: OK\n",
        "\t\tZ-axis range: Failed\n",
        "\t[パッドの軸の遊びを設定]\n",
        "\t\tRx-axis deadzone: Failed\n",
        "\t\tX-axis deadzone: OK\n",
        "パッドの検出を完了しました (検出したパッド 2 個)\n",
        "DirectInputを解放しました\n",
        "DirectInputによるパッドの管理を終了しました\n",
    };
    // Each line only has to occur somewhere in the log: order is not checked, and either pad may
    // have produced it.
    for (const char* line : expected)
        EXPECT_NE(lines.find(line), std::string::npos) << line;
    // This text belongs to non-exclusive use, and the fixture asked for exclusive use.
    EXPECT_EQ(lines.find("排他モードでないため"), std::string::npos);
    std::filesystem::remove(log);
}

TEST_F(PadInputFixture, PadsPluggedInLaterAreSeenAtTheNextLoad)
{
    plat::VirtualPad first("First", true);
    qin_load(m_window.get(), true);
    ASSERT_EQ(g_pads->getcount(), 1);
    plat::VirtualPad later("Later", true);
    later.set_button(kButtonA, true);
    g_use_all_pads = true;
    // Even with all pads merged, the held button of the later pad counts nothing, because the list
    // still holds only the pad found at load.
    qin_update();
    EXPECT_EQ(g_pads->getcount(), 1);
    EXPECT_EQ(g_keystate.counter[0], 0);
    // The unload is required: qin_load asserts that no pad list exists.
    qin_unload();
    qin_load(m_window.get(), true);
    EXPECT_EQ(g_pads->getcount(), 2);
    qin_update();
    EXPECT_EQ(g_keystate.counter[0], 1);
    g_use_all_pads = false;
}

TEST_F(PadInputFixture, DeviceAxisBeyondHalfTheRangeIsADirection)
{
    plat::VirtualPad stick("Stick", false, 2, 8, 1);
    qin_load(m_window.get(), true);
    ASSERT_NE(g_pad, nullptr);
    struct Case {
        int16_t raw; // reads as: 20491 -> 512, 20492 -> 513 on the -1024..1024 range
        int16_t x;
    };
    // The value has to exceed 512, half of 1024: 20491 reads as 512 and gives 0, 20492 reads as
    // 513 and gives 1. The negative side mirrors this.
    const Case cases[] = {{0, 0}, {20491, 0}, {20492, 1}, {-20491, 0}, {-20492, -1}, {32767, 1}};
    for (const Case& c : cases) {
        // The reset makes each case start from zero, so a direction shows as exactly 1 or -1 after
        // one update and not as a longer hold.
        qin_reset();
        stick.set_axis(0, c.raw);
        stick.set_axis(1, c.raw);
        qin_update();
        EXPECT_EQ(g_keystate.x, c.x) << c.raw;
        EXPECT_EQ(g_keystate.y, c.x) << c.raw;
    }
    // The hat and the buttons past 15 do not feed the key state; the first 16 buttons do.
    qin_reset();
    stick.set_axis(0, 0);
    stick.set_axis(1, 0);
    // Two updates with button 7 down give a count of 2, while the hat leaves x at 0.
    stick.set_hat(0, 2);
    stick.set_button(7, true);
    qin_update();
    qin_update();
    EXPECT_EQ(g_keystate.x, 0);
    EXPECT_EQ(g_keystate.counter[7], 2);
    EXPECT_EQ(g_pad->getbuttons(), 1u << 7);
    EXPECT_EQ(qin_pad_counter(7), 2);
}

TEST_F(PadInputFixture, JoystickPositionsHaveTheirOwnThresholds)
{
    plat::VirtualPad stick("Stick", false, 2, 8, 0);
    qin_load(m_window.get(), false);
    ASSERT_NE(g_pad, nullptr);
    ASSERT_NE(dynamic_cast<QWinPad*>(g_pad), nullptr);
    struct Case {
        int32_t position; // 0..65535
        int16_t x;
    };
    // Positions 16383 to 49151 are neutral, both ends included; 16382 is already left and 49152
    // already right.
    const Case cases[] = {{0, -1}, {16382, -1}, {16383, 0}, {32767, 0}, {49151, 0}, {49152, 1}, {65535, 1}};
    for (const Case& c : cases) {
        qin_reset();
        // Shifts the unsigned position into the signed raw range: 0 becomes -32768 and 65535
        // becomes 32767.
        stick.set_axis(0, static_cast<int16_t>(c.position - 32768));
        qin_update();
        EXPECT_EQ(g_keystate.x, c.x) << c.position;
        // The axis is measured from 32767, so position 0 reads -32767 and 65535 reads 32768, one
        // more than an int16_t holds.
        EXPECT_EQ(g_pad->getaxis(0), c.position - 32767);
    }
    stick.set_button(2, true);
    qin_update();
    EXPECT_EQ(g_keystate.counter[2], 1);
    EXPECT_FALSE(g_pad->has_forcefeedback());

    // An unplugged joystick lets go of its buttons.
    stick.unplug();
    qin_update();
    EXPECT_EQ(g_keystate.counter[2], 0);
}

TEST_F(PadInputFixture, UnpluggedPadRecoversWithCountersRestarted)
{
    plat::VirtualPad pad("Pad", true);
    qin_load(m_window.get(), true);
    ASSERT_NE(g_pad, nullptr);
    pad.set_button(kButtonA, true);
    for (int i = 0; i < 3; ++i)
        qin_update();
    EXPECT_EQ(g_keystate.counter[0], 3);

    pad.unplug();
    // Losing the device drops the count from 3 straight to 0, so a button held at that moment does
    // not stick.
    qin_update();
    EXPECT_EQ(g_keystate.counter[0], 0);
    qin_update();
    EXPECT_EQ(g_keystate.counter[0], 0);

    ASSERT_TRUE(pad.plug());
    qin_update(); // re-acquired; the pad starts again from a cleared state
    EXPECT_EQ(g_keystate.counter[0], 0);
    qin_update();
    EXPECT_EQ(g_keystate.counter[0], 1);
    pad.set_axis(kAxisLeftX, -32768);
    qin_update();
    EXPECT_EQ(g_keystate.x, -1);
}

TEST_F(PadInputFixture, VibrationPlaysForItsTimeAndReplacesARunningOne)
{
    plat::VirtualPad pad("Pad", true);
    qin_load(m_window.get(), true);
    ASSERT_NE(g_pad, nullptr);
    ASSERT_TRUE(g_pad->has_forcefeedback());

    // A negative time starts and stops at once.
    g_pad->vibrate(0.5f, -1.0f);
    auto seen = rumbles_after(pad, 2);
    ASSERT_EQ(seen.size(), 2u);
    // Strength scales to 65535 and drops the fraction: 0.5 gives 32767.5, seen as 32767, and 0.25
    // below gives 16383.
    EXPECT_EQ(seen[0].low, 32767);
    EXPECT_EQ(seen[1].low, 0);

    // A long vibration is stopped by the next request before it starts.
    g_pad->vibrate(1.0f, 3600.0f);
    g_pad->vibrate(0.25f, 0.0f);
    // Two requests remain from the first vibration; the next two calls add a start and a stop
    // each, making six. The stop at index 3 must precede the start at index 4.
    seen = rumbles_after(pad, 6);
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[2].low, 65535);
    EXPECT_EQ(seen[3].low, 0);
    EXPECT_EQ(seen[4].low, 16383);
    EXPECT_EQ(seen[5].low, 0);

    // Unloading stops a running vibration and waits for its thread.
    g_pad->vibrate(1.0f, 3600.0f);
    qin_unload();
    // Read directly instead of through rumbles_after: the final stop must already be recorded when
    // qin_unload returns.
    seen = pad.rumbles();
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen[7].low, 0);
}

TEST_F(PadInputFixture, VibrationSleepsWhileItRuns)
{
    plat::VirtualPad pad("Pad", true);
    qin_load(m_window.get(), true);
    ASSERT_NE(g_pad, nullptr);
    // This clock adds up the processor time of all threads in the process, so work done by a
    // vibration thread is included.
    auto cpu_ms = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
    };
    const double before = cpu_ms();
    g_pad->vibrate(1.0f, 0.4f);
    // Shorter than the 0.4 s vibration, so the measurement ends while the rumble is still running.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double used = cpu_ms() - before;
    // A thread spinning for the rumble would use the whole 300 ms; a sleeping one a few.
    EXPECT_LT(used, 100.0);
    const auto seen = rumbles_after(pad, 2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].low, 0); // and it still ends by itself
    qin_unload();
}

TEST_F(PadInputFixture, VibrationNeedsForceFeedbackAndExclusiveUse)
{
    plat::VirtualPad quiet("Quiet", true, 6, 15, 0, false);
    // Cleared before the load, so both pads are opened for shared use.
    g_dinput_exclusive = false;
    plat::VirtualPad shared("Shared", true);
    qin_load(m_window.get(), true);
    ASSERT_EQ(g_pads->getcount(), 2);

    QPad* no_ff = g_pads->get(0);
    EXPECT_FALSE(no_ff->has_forcefeedback());
    no_ff->vibrate(1.0f, 1.0f);
    EXPECT_TRUE(quiet.rumbles().empty());

    QPad* not_exclusive = g_pads->get(1);
    // The pad can rumble, but without exclusive use its effect cannot be created: the request
    // leaves an error report and no rumble.
    not_exclusive->vibrate(1.0f, 1.0f);
    EXPECT_TRUE(shared.rumbles().empty());
    EXPECT_NE(last_report().find("左フォースフィードバック用のエフェクトを生成できません"), std::string::npos);
}

TEST_F(PadInputFixture, FailingInterfaceFallsBackToJoysticksWithAMessage)
{
    struct Case {
        int32_t step;
        const char* log_text;
    };
    const Case cases[] = {{1, "COMの初期化に失敗しました"},
                          {2, "DirectInputのインスタンスを取得できません"},
                          {3, "DirectInputの初期化に失敗しました"}};
    for (const Case& c : cases) {
        // Emptied for each case, so the size check below proves that this load showed exactly one
        // box.
        m_boxes.clear();
        plat::pad_fail_step(c.step);
        qin_load(m_window.get(), true);
        ASSERT_NE(g_pads, nullptr);
        EXPECT_NE(dynamic_cast<QWinPads*>(g_pads), nullptr);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0], "DirectInputの取得に失敗したため、WindowsMultiMediaでパッドを管理します。\n"
                              "フォースフィードバック (振動機能) を使う事はできません。\n"
                              "(詳しいエラー内容はログを参照してください)");
        EXPECT_EQ(last_report(), "DirectInput の初期化に失敗したため、パッドを検出することができません\n");
        qin_unload();
    }
    // Without pads the keyboard alone feeds the key state.
    qin_load(m_window.get(), true);
    // No virtual pad exists here, so pad 0 is null and the pad counter has to answer 0 without
    // one.
    EXPECT_EQ(g_pad, nullptr);
    EXPECT_EQ(qin_pad_counter(0), 0);
}

} // namespace
