#include "game/core/loading.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <tuple>
#include <utility>

#include "engine/anim/edge.h"
#include "engine/app/random.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/input/keystate.h"
#include "engine/io/search_paths.h"
#include "game/core/app.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/core/sample_test_support.h"
#include "game/hud/cutin_program_code.h"
#include "game/stage/stage.h"
#include "platform/sys/files.h"
#include "tools/datakit/anim_writer.h"
#include "tools/datakit/data_tree.h"
#include "tools/datakit/img1_writer.h"
#include "tools/datakit/imgpack_writer.h"

namespace {

// A scene that wants loading; its start runs a test's load and records where it ran.
class LoadScene : public tslCScene {
public:
    explicit LoadScene(std::function<void(LoadScene*)> a_load)
        : m_load(std::move(a_load))
    {
        m_wantsloading = true;
    }
    ~LoadScene() override
    {
        if (m_deleted)
            *m_deleted = true;
    }
    tslCScene* Step() override { return this; }
    void Draw() override {}
    void Start() override
    {
        m_idle_in_start = tslLoadIdle.load();
        m_start_thread = std::this_thread::get_id();
        if (m_load)
            m_load(this);
        ++m_starts;
    }
    void End() override { ++m_ends; }
    void OnDisplayChange() override { ++m_display_changes; }

    std::function<void(LoadScene*)> m_load;
    int m_display_changes = 0;
    std::atomic<int> m_starts{0};
    std::atomic<int> m_ends{0};
    std::atomic<int> m_idle_in_start{-1};
    std::thread::id m_start_thread;
    bool* m_deleted = nullptr;
};

// A load that raises the progress in steps, waiting for the gate before the last one.
struct Gate {
    std::atomic<bool> open{true};
    void wait() const
    {
        while (!open.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

std::function<void(LoadScene*)> raising_load(Gate* a_gate, int32_t a_last = 100)
{
    return [a_gate, a_last](LoadScene* a_scene) {
        for (int32_t p = 0; p < a_last; p += 25)
            a_scene->SetProgress(p);
        a_gate->wait();
        a_scene->SetProgress(a_last);
    };
}

// A 24-bit page of one-colour layers (each colour 0xRRGGBB).
datakit::EdgeRawPage solid_page(uint16_t a_width, uint16_t a_height, std::vector<uint32_t> a_colors)
{
    datakit::EdgeRawPage page;
    page.width = a_width;
    page.height = a_height;
    for (uint32_t c : a_colors) {
        datakit::EdgeRawLayer layer;
        layer.name = "l";
        for (size_t i = 0; i < size_t{a_width} * a_height; ++i)
            layer.pixels.insert(layer.pixels.end(),
                                {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16)});
        page.layers.push_back(layer);
    }
    return page;
}

void write_edge(const std::filesystem::path& a_file, std::vector<datakit::EdgeRawPage> a_pages)
{
    datakit::EdgeRawDoc doc;
    doc.bpp = 24;
    doc.pages = std::move(a_pages);
    const std::vector<uint8_t> bytes = datakit::edge2_file(doc);
    std::ofstream(a_file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The loading screen's shared animations: the disc's four layers, seven white 8 x 8 tips, the
// prompt text (layer 2 of page 4 of the gauge, red) and a green and a blue 32 x 32 button.
constexpr uint32_t kDiscColors[4] = {0x332211, 0x665544, 0x302010, 0x800000};
void write_loading_animations(const std::filesystem::path& a_dir)
{
    write_edge(a_dir / "cd.edgex",
               {solid_page(8, 8, {kDiscColors[0], kDiscColors[1], kDiscColors[2], kDiscColors[3]})});
    write_edge(a_dir / "tips.edgex", std::vector<datakit::EdgeRawPage>(7, solid_page(8, 8, {0xFFFFFF})));
    std::vector<datakit::EdgeRawPage> gauge(4, solid_page(1, 1, {0x010101}));
    gauge.push_back(solid_page(256, 160, {0x010101, 0x010101, 0xFF0000}));
    write_edge(a_dir / "gauge.edgex", gauge);
    write_edge(a_dir / "button.edgex", {solid_page(32, 32, {0x00FF00}), solid_page(32, 32, {0x0000FF})});
}

// A 254 x 254 disc whose layers show which way it is turned and how each is blended: layer 0
// (multiplied, turning) darkens the top-left quarter; layer 1 (added, still) a green band on the
// right; layer 2 (turning) a disc of orange on its left half and blue on its right, with layer 3's
// red as its alpha: opaque on the top half, half-transparent below, clear outside the disc.
datakit::EdgeRawPage structured_disc_page()
{
    constexpr int kSize = 254;
    datakit::EdgeRawPage page;
    page.width = kSize;
    page.height = kSize;
    for (int l = 0; l < 4; ++l) {
        datakit::EdgeRawLayer layer;
        layer.name = "l";
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const int dx = x - 127;
                const int dy = y - 127;
                const bool inside = dx * dx + dy * dy < 120 * 120;
                uint32_t c = 0;
                switch (l) {
                case 0: c = x < 127 && y < 127 ? 0x606060 : 0xFFFFFF; break;
                case 1: c = x >= 190 ? 0x006000 : 0x000000; break;
                case 2: c = !inside ? 0x000000 : x < 127 ? 0xE08020 : 0x2040E0; break;
                default: c = !inside ? 0x000000 : y < 127 ? 0xFF0000 : 0x800000; break;
                }
                layer.pixels.insert(layer.pixels.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                                                         static_cast<uint8_t>(c >> 16)});
            }
        }
        page.layers.push_back(layer);
    }
    return page;
}

// The texel at (0, 0) of a texture, 0xAARRGGBB.
uint32_t first_texel(QTex* a_tex)
{
    int32_t pitch = 0;
    const auto* bits = static_cast<const uint32_t*>(a_tex->lock(QIMG_LOCK_READ, &pitch));
    const uint32_t texel = bits ? bits[0] : 0;
    a_tex->unlock();
    return texel;
}

void wait_for_worker()
{
    while (tslLoading_Running.load() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class Loading : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        VideoFixture::SetUp();
        // The data folder holds the wallpaper: one colour over the whole screen.
        m_dir = std::filesystem::temp_directory_path()
                / ("tsl_loading_" + std::to_string(getpid()) + "_"
                   + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        datakit::Img1Image wallpaper = datakit::img1_blank(640, 480, 0);
        for (size_t i = 0; i + 4 <= wallpaper.rows.size(); i += 4) {
            const uint8_t px[4] = {0x60, 0x40, 0x20, 0xFF}; // 0xFF204060
            std::memcpy(&wallpaper.rows[i], px, 4);
        }
        const std::vector<uint8_t> bytes = datakit::img1_file(wallpaper);
        write_file("tsl_wallpaper.tex", bytes);
        write_loading_animations(m_dir);
        // The program-code decorations' shared animation, two clear pages so they show nothing.
        datakit::EdgeRawDoc code;
        code.palettes.push_back({});
        for (int page = 0; page < 2; ++page) {
            datakit::EdgeRawPage p;
            p.width = 8;
            p.height = 8;
            p.layers.push_back(datakit::EdgeRawLayer{"code", false, 0, 0xFFFFFFFF, 100, std::vector<uint8_t>(64, 0)});
            code.pages.push_back(p);
        }
        const std::vector<uint8_t> code_bytes = datakit::edge2_file(code);
        write_file("effect16.edgex", code_bytes);
        qfs_clear_paths();
        qfs_add_path(m_dir.c_str());
        tslGameFlags_Reset();
        tslGameFlags[8] = 1;
        g_keystate = QKeyState{};
        g_demo = nullptr;
    }
    void TearDown() override
    {
        g_demo = nullptr;
        g_keystate = QKeyState{};
        if (tslLoading_Thread.joinable())
            tslLoading_Thread.join();
        tslEdgeRes_Clear();
        qfs_clear_paths();
        std::filesystem::remove_all(m_dir);
        VideoFixture::TearDown();
    }

    // Steps until the loading scene hands something else back; the number of steps taken.
    static int steps_until_handover(tslCLoading* a_loading, tslCScene** a_next, int a_max = 5000)
    {
        for (int i = 1; i <= a_max; ++i) {
            tslCScene* next = a_loading->Step();
            if (next != a_loading) {
                *a_next = next;
                return i;
            }
        }
        *a_next = nullptr;
        return -1;
    }

    // Ends and deletes the loading scene as the application does after a hand-over.
    static void finish(tslCLoading* a_loading)
    {
        a_loading->End();
        a_loading->m_started = false;
        delete a_loading;
    }

    // Starts a loading screen over a scene whose load raises its progress to a_last, waiting for
    // the fixture's gate (open or shut to begin with) before the last step.
    tslCLoading* start_loading(bool a_open = true, int32_t a_last = 100)
    {
        m_gate.open = a_open;
        m_scene = new LoadScene(raising_load(&m_gate, a_last));
        auto* loading = new tslCLoading(m_scene);
        loading->Start();
        return loading;
    }

    // Waits for the worker, then steps the screen out of its loading state.
    static void step_past_the_load(tslCLoading* a_loading)
    {
        wait_for_worker();
        while (a_loading->m_state == 10)
            a_loading->Step();
    }

    // A screen whose load is done, a_frames into the wait for the button.
    tslCLoading* waiting_after_the_load(int32_t a_frames)
    {
        auto* loading = start_loading();
        loading->Step();
        step_past_the_load(loading);
        for (int32_t i = 0; i < a_frames; ++i)
            loading->Step();
        return loading;
    }
    tslDemoSettings* some_demo() { return reinterpret_cast<tslDemoSettings*>(&m_demo_storage); }
    int m_demo_storage = 0;
    // Writes a file of the data folder.
    void write_file(const char* a_name, const std::vector<uint8_t>& a_bytes) const
    {
        std::ofstream(m_dir / a_name, std::ios::binary)
            .write(reinterpret_cast<const char*>(a_bytes.data()), static_cast<std::streamsize>(a_bytes.size()));
    }

    std::filesystem::path m_dir;
    Gate m_gate;
    LoadScene* m_scene = nullptr;
};

TEST_F(Loading, AnInstantLoadStillCreepsTheBarToFullAndThenWaitsAtMost1200Frames)
{
    auto* loading = start_loading();
    EXPECT_EQ(tslGameFlags[8], 0) << "display changes are held off during the load";
    EXPECT_EQ(loading->Step(), loading);
    EXPECT_EQ(loading->m_state, 10);
    wait_for_worker();
    EXPECT_TRUE(m_scene->m_started);
    EXPECT_EQ(m_scene->m_idle_in_start, 0) << "the load-idle flag is down while the start runs";
    EXPECT_EQ(tslLoadIdle.load(), 1);
    EXPECT_NE(m_scene->m_start_thread, std::this_thread::get_id());

    // Each change of the shown progress takes 5 frames: 0 -> 100 after the start was seen done.
    std::vector<int32_t> shown;
    while (loading->m_state == 10) {
        ASSERT_EQ(loading->Step(), loading);
        shown.push_back(loading->m_progress.m_current);
        ASSERT_LT(shown.size(), 100u);
    }
    const std::vector<int32_t> expected{0, 20, 40, 60, 80, 100};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(loading->m_state, 40);
    EXPECT_FALSE(tslLoading_Thread.joinable()) << "the worker is joined as soon as the load is over";

    tslCScene* next = nullptr;
    EXPECT_EQ(steps_until_handover(loading, &next), 1200 + 1 + 20) << "1200 frames of waiting, then 20 of fade";
    EXPECT_EQ(next, m_scene);
    EXPECT_EQ(m_scene->m_starts, 1);
    finish(loading);
    EXPECT_EQ(tslGameFlags[8], 1);
    EXPECT_EQ(m_scene->m_ends, 0) << "the handed-over scene is not ended with the loading screen";
    delete m_scene;
}

TEST_F(Loading, AButtonCountsOnlyOnceTheLoadIsOverAndOnlyOnTheFrameItGoesDown)
{
    auto* loading = start_loading(false);
    loading->Step();
    while (m_scene->GetProgress() != 75)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g_keystate.counter[1] = 1;
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(loading->Step(), loading);
    EXPECT_EQ(loading->m_state, 10) << "a press during the load is ignored";
    EXPECT_EQ(loading->m_progress.m_current, 75);
    m_gate.open = true;
    step_past_the_load(loading);
    // Held from before: not a fresh press.
    g_keystate.counter[1] = 2;
    for (int i = 0; i < 5; ++i)
        loading->Step();
    EXPECT_EQ(loading->m_state, 40);
    // A fresh press during the 30-frame fade of the bar is taken.
    g_keystate.counter[2] = 1;
    loading->Step();
    EXPECT_EQ(loading->m_state, 50);
    EXPECT_EQ(loading->m_timer, 20);
    tslCScene* next = nullptr;
    EXPECT_EQ(steps_until_handover(loading, &next), 20);
    EXPECT_EQ(next, m_scene);
    finish(loading);
    delete m_scene;
}

// A reset of a lost device while the screen shows (requested changes wait for the load's end, a
// lost device does not) reaches the scene it holds, which has its own pictures to make again.
TEST_F(Loading, ADeviceResetReachesTheHeldScene)
{
    auto* loading = waiting_after_the_load(1);
    loading->OnDisplayChange();
    EXPECT_EQ(m_scene->m_display_changes, 1);
    finish(loading);
}

TEST_F(Loading, InADemoTheSceneIsHandedOverInTheFrameTheLoadIsSeenOver)
{
    g_demo = some_demo();
    auto* loading = start_loading();
    loading->Step();
    wait_for_worker();
    tslCScene* next = nullptr;
    EXPECT_EQ(steps_until_handover(loading, &next), 6) << "the bar's 5-frame creep, then at once";
    EXPECT_EQ(next, m_scene);
    EXPECT_EQ(loading->m_state, 10) << "no waiting state";
    finish(loading);
    delete m_scene;
}

// The tip page is drawn once, when the screen is made, as a number below 7 from the engine's
// generator. Seeded with 5489, the generator's first outputs 3499211612, 581869302 and
// 3890346734 give pages 5, 0 and 6.
TEST_F(Loading, EachScreenDrawsItsTipPageOnceWhenMade)
{
    qrand_init(&g_qrand, 5489);
    for (const int32_t page : {5, 0, 6}) {
        const int32_t draws = g_qrand.m_draws;
        auto* loading = new tslCLoading(nullptr);
        EXPECT_EQ(loading->m_tippage, page);
        EXPECT_EQ(g_qrand.m_draws - draws, 1);
        delete loading;
    }
}

TEST_F(Loading, TheTipIsDrawnOutsideADemoOnly)
{
    for (bool demo : {false, true}) {
        SCOPED_TRACE(demo);
        g_demo = demo ? some_demo() : nullptr;
        auto* loading = start_loading(false);
        for (int i = 0; i < 25; ++i) // the tip has faded in
            loading->Step();
        fill(0xFF000000);
        qvideo_set_screen(640, 480); // as the application sets up every frame
        qvideo_open_scene(g_qvideo);
        loading->Draw();
        qvideo_close_scene(g_qvideo);
        // The tip's top edge stands at the tip position (160 moving up to 10).
        const int y = static_cast<int>(loading->m_tippos.m_current) + 2;
        EXPECT_EQ(pixel(2, y) & 0xFFFFFF, demo ? 0x204060u : 0xFFFFFFu) << "the tip adds white over the wallpaper";
        m_gate.open = true;
        finish(loading); // joins the worker and deletes the scene it never handed over
    }
}

// The tip fades in over the screen's first 20 frames, added in white to the wallpaper.
TEST_F(Loading, TheTipFadesInOverTwentyFrames)
{
    auto* loading = start_loading(false);
    int32_t steps = 0;
    for (const auto& [frames, red] : {std::pair{0, 0x20u}, {10, 0x20u + 127}, {20, 0xFFu}}) {
        SCOPED_TRACE(frames);
        for (; steps < frames; ++steps)
            loading->Step();
        fill(0xFF000000);
        qvideo_set_screen(640, 480);
        qvideo_open_scene(g_qvideo);
        // The draw hands the transform stacks back as it found them, their tops too.
        const size_t depths[] = {g_world_stack->depth(), g_view_stack->depth(), g_projection_stack->depth()};
        const plat::Matrix world = *g_world_stack->get_top();
        loading->Draw();
        EXPECT_EQ(g_world_stack->depth(), depths[0]);
        EXPECT_EQ(g_view_stack->depth(), depths[1]);
        EXPECT_EQ(g_projection_stack->depth(), depths[2]);
        EXPECT_EQ(std::memcmp(g_world_stack->get_top(), &world, sizeof world), 0);
        qvideo_close_scene(g_qvideo);
        const int y = static_cast<int>(loading->m_tippos.m_current) + 2;
        EXPECT_EQ(pixel(2, y) >> 16 & 0xFF, red);
    }
    m_gate.open = true;
    finish(loading);
}

TEST_F(Loading, TheBarShowsTheProgressOverItsDimBackground)
{
    auto* loading = start_loading(false);
    loading->Step();
    while (m_scene->GetProgress() != 75)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < 10; ++i)
        loading->Step();
    ASSERT_EQ(loading->m_progress.m_current, 75);
    fill(0xFF000000);
    qvideo_open_scene(g_qvideo);
    tslLoading_DrawBar(loading);
    qvideo_close_scene(g_qvideo);
    const int32_t filled_end = 140 + 360 * 75 / 100;
    EXPECT_EQ(pixel(140, 400), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(filled_end - 1, 415), 0xFFFFFFFFu);
    const uint32_t dim = pixel(filled_end, 408) & 0xFF;
    EXPECT_NEAR(static_cast<int>(dim), 80, 2) << "the background is white at alpha 80";
    EXPECT_EQ(pixel(500, 408), 0xFF000000u);
    EXPECT_EQ(pixel(140, 416), 0xFF000000u);
    m_gate.open = true;
    finish(loading);
}

TEST_F(Loading, AStartThatNeverReportsFullStillEndsTheLoad)
{
    auto* loading = start_loading(true, 30);
    loading->Step();
    wait_for_worker();
    EXPECT_EQ(m_scene->GetProgress(), 30);
    for (int i = 0; i < 20 && loading->m_state == 10; ++i)
        loading->Step();
    EXPECT_EQ(loading->m_state, 40);
    EXPECT_EQ(loading->m_progress.m_current, 100);
    finish(loading);
}

TEST_F(Loading, EndingDuringTheLoadWaitsForTheWorkerAndReleasesTheScene)
{
    gfx_test::LogCapture log;
    Gate gate;
    gate.open = false;
    bool deleted = false;
    auto* scene = new LoadScene(raising_load(&gate));
    scene->m_deleted = &deleted;
    auto* loading = new tslCLoading(scene);
    loading->Start();
    loading->Step();
    // The worker is let go only once End has said that it waits for it: a fixed delay could pass
    // before End, on a busy machine, and End would then find the load already over.
    std::thread opener([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (log.text().find("ロードスレッドの終了を待っています") == std::string::npos
               && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        gate.open = true;
    });
    // As the application's exit does when the window closes mid-load.
    loading->End();
    EXPECT_TRUE(scene->m_started) << "End came back only after the worker had finished the start";
    EXPECT_EQ(tslLoading_Running.load(), 0);
    EXPECT_FALSE(tslLoading_Thread.joinable());
    EXPECT_EQ(tslGameFlags[8], 1);
    delete loading;
    opener.join();
    EXPECT_TRUE(deleted) << "a scene never handed over is ended and deleted with the loading screen";
    const std::string text = log.text();
    const size_t waiting = text.find("ロード中にアプリケーションを終了しました. ロードスレッドの終了を待っています\n");
    const size_t done = text.find("ロードスレッドを終了しました\n");
    ASSERT_NE(waiting, std::string::npos);
    ASSERT_NE(done, std::string::npos);
    EXPECT_LT(waiting, done);
}

TEST_F(Loading, DecorationsFadeInAtStartAndOutWhenTheLoadIsOver)
{
    auto* loading = start_loading(false);
    ASSERT_NE(loading->m_deco, nullptr);
    tslCCutinProgramCode* first = loading->m_deco->m_deco[0];
    tslCCutinProgramCode* second = loading->m_deco->m_deco[1];
    EXPECT_EQ(first->m_kind, 2);
    EXPECT_EQ(first->m_speed, -10.0f);
    EXPECT_EQ(second->m_kind, 3);
    EXPECT_EQ(second->m_speed, -6.0f);
    EXPECT_EQ(first->m_page, 0);
    EXPECT_EQ(second->m_page, 1);
    for (int i = 0; i < 31; ++i) {
        // The pair fades with the screen's own alpha and never runs phases of its own.
        EXPECT_EQ(first->GetAlpha(), i * 255 / 30) << i;
        loading->Step();
    }
    EXPECT_EQ(first->GetAlpha(), 255);
    EXPECT_EQ(second->GetAlpha(), 255);
    EXPECT_FALSE((first->m_flags | second->m_flags) & TSL_CHARA_KILLED);
    m_gate.open = true;
    step_past_the_load(loading);
    for (int i = 0; i < 31; ++i)
        loading->Step();
    EXPECT_EQ(first->GetAlpha(), 0);
    EXPECT_EQ(second->GetAlpha(), 0);
    EXPECT_FALSE((first->m_flags | second->m_flags) & TSL_CHARA_KILLED);
    EXPECT_EQ(loading->m_baralpha.m_current, 0);
    EXPECT_EQ(loading->m_promptalpha.m_current, 255);
    EXPECT_FLOAT_EQ(loading->m_disczoom.m_current, 1.8f);
    finish(loading);
}

TEST_F(Loading, TheApplicationWrapsASceneThatWantsLoadingAndTakesItBackStarted)
{
    // A scene whose step switches to one that wants loading.
    class Switcher : public tslCScene {
    public:
        tslCScene* Step() override { return m_next; }
        void Draw() override {}
        void Start() override {}
        void End() override {}
        void OnDisplayChange() override {}
        tslCScene* m_next = nullptr;
    };
    Gate gate;
    auto* target = new LoadScene(raising_load(&gate));
    auto* first = new Switcher;
    first->m_next = target;
    first->m_started = true;
    tslCApp app;
    app.m_scene = first;
    app.m_next = app.m_scene->Step();
    app.end_frame();
    auto* loading = dynamic_cast<tslCLoading*>(app.m_scene);
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->m_scene, target);
    EXPECT_TRUE(loading->m_started);
    EXPECT_EQ(tslGameFlags[8], 0);
    g_keystate.counter[0] = 1;
    for (int frame = 0; frame < 2000 && app.m_scene != target; ++frame) {
        app.m_next = app.m_scene->Step();
        app.end_frame();
        if (tslLoading_Running.load() == 1)
            wait_for_worker();
    }
    ASSERT_EQ(app.m_scene, target);
    EXPECT_EQ(target->m_starts, 1) << "the application does not start a handed-over scene again";
    EXPECT_EQ(tslGameFlags[8], 1);
    app.m_scene = nullptr;
    target->End();
    delete target;
}

// The wallpaper is drawn in its own colours, whatever colour the draw before left: a white one
// stays white.
TEST_F(Loading, TheWallpaperCoversTheScreenAndSlowlyGrowsAndTurns)
{
    datakit::Img1Image white = datakit::img1_blank(640, 480, 0);
    std::fill(white.rows.begin(), white.rows.end(), uint8_t{0xFF});
    const std::vector<uint8_t> bytes = datakit::img1_file(white);
    write_file("tsl_wallpaper.tex", bytes);
    auto* loading = start_loading(false);
    ASSERT_NE(loading->m_wallpaper, nullptr);
    ASSERT_NE(loading->m_wallpaper->m_tex, nullptr);
    fill(0xFF000000);
    g_color = 0x80402010;
    qvideo_open_scene(g_qvideo);
    tslWallpaper_Draw(loading->m_wallpaper);
    qvideo_close_scene(g_qvideo);
    for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}, {320, 240}})
        EXPECT_EQ(pixel(x, y), 0xFFFFFFFFu) << x << "," << y;
    for (int i = 0; i < 100; ++i)
        loading->Step();
    EXPECT_NEAR(loading->m_wallpaper->m_scale, 1.2f, 1e-4f);
    EXPECT_NEAR(loading->m_wallpaper->m_angle, 0.2f, 1e-4f);
    m_gate.open = true;
    finish(loading);
}

// The disc's turning texture is layer 2's colours with layer 3's red as its alpha, opaque where
// the page has no layer 3 or an empty one (a texture-pack image of no width), and none where
// layer 2 is empty. One-pixel layers, so that the smallest picture still counts as one. A disc
// document without pages (damaged data) gives no disc textures at all, and nothing is read.
TEST_F(Loading, TheDiscsTurningLayerTakesItsAlphaFromLayer3sRedOrIsOpaqueWithoutIt)
{
    constexpr uint32_t kTurning = 0x302010;
    auto picture = [](uint32_t a_rgb) {
        datakit::QedgLayer layer;
        layer.image = datakit::img1_solid(1, 1, a_rgb);
        return layer;
    };
    datakit::QedgLayer empty;
    empty.stored = datakit::imgp_record(0, 0, 1, 0, 0);
    struct Case {
        const char* what;
        std::vector<datakit::QedgLayer> layers23;
        bool made;
        uint32_t texel;
        bool has_page = true;
    };
    for (const Case& c : {Case{"layer 3 present", {picture(kTurning), picture(0x40C0E0)}, true, 0x40000000u | kTurning},
                          Case{"layer 3 empty", {picture(kTurning), empty}, true, 0xFF000000u | kTurning},
                          Case{"no layer 3", {picture(kTurning)}, true, 0xFF000000u | kTurning},
                          Case{"layer 2 empty", {empty, picture(0x40C0E0)}, false, 0},
                          Case{"no pages", {}, false, 0, false}}) {
        datakit::QedgPage page;
        page.width = 1;
        page.height = 1;
        page.layers = {picture(kDiscColors[0]), picture(kDiscColors[1])};
        page.layers.insert(page.layers.end(), c.layers23.begin(), c.layers23.end());
        datakit::QedgDoc doc;
        doc.name = "cd.edg";
        if (c.has_page)
            doc.pages.push_back(page);
        const std::vector<uint8_t> bytes = datakit::qedg_file(doc);
        write_file("cd.edgex", bytes);
        tslEdgeRes_Clear();
        tslLoading_MakeDiscTextures();
        if (!c.has_page) {
            ASSERT_NE(tslEdgeRes_Get(tslLoading_DiscEdge), nullptr) << "a document without pages still loads";
            for (QTex* tex : tslLoading_DiscTex)
                EXPECT_EQ(tex, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(tslLoading_DiscTex[0], nullptr) << c.what;
        EXPECT_EQ(first_texel(tslLoading_DiscTex[0]), 0xFF000000u | kDiscColors[0]) << c.what;
        ASSERT_NE(tslLoading_DiscTex[1], nullptr) << c.what;
        EXPECT_EQ(first_texel(tslLoading_DiscTex[1]), 0xFF000000u | kDiscColors[1]) << c.what;
        if (!c.made) {
            EXPECT_EQ(tslLoading_DiscTex[2], nullptr) << c.what;
            continue;
        }
        ASSERT_NE(tslLoading_DiscTex[2], nullptr) << c.what;
        EXPECT_EQ(tslLoading_DiscTex[2]->m_imgwidth, 1) << c.what;
        EXPECT_EQ(first_texel(tslLoading_DiscTex[2]), c.texel) << c.what;
    }
    for (QTex*& tex : tslLoading_DiscTex)
        qref_release(tex);
}

// The disc's two plain layers are copied whole, each at its own width and height, also when
// they are not square.
TEST_F(Loading, TheDiscsPlainLayersAreCopiedAtTheirOwnSize)
{
    datakit::QedgPage page;
    page.width = 8;
    page.height = 8;
    for (const auto& [w, h, rgb] : {std::tuple{8u, 2u, kDiscColors[0]}, std::tuple{2u, 4u, kDiscColors[1]}}) {
        datakit::QedgLayer layer;
        layer.image = datakit::img1_solid(w, h, rgb);
        page.layers.push_back(layer);
    }
    datakit::QedgDoc doc;
    doc.name = "cd.edg";
    doc.pages.push_back(page);
    write_file("cd.edgex", datakit::qedg_file(doc));
    tslEdgeRes_Clear();
    tslLoading_MakeDiscTextures();
    ASSERT_NE(tslLoading_DiscTex[0], nullptr);
    ASSERT_NE(tslLoading_DiscTex[1], nullptr);
    EXPECT_EQ(tslLoading_DiscTex[0]->m_imgwidth, 8);
    EXPECT_EQ(tslLoading_DiscTex[0]->m_imgheight, 2);
    EXPECT_EQ(tslLoading_DiscTex[1]->m_imgwidth, 2);
    EXPECT_EQ(tslLoading_DiscTex[1]->m_imgheight, 4);
    EXPECT_EQ(tslLoading_DiscTex[2], nullptr); // no turning layer
    for (QTex*& tex : tslLoading_DiscTex)
        qref_release(tex);
}

TEST_F(Loading, TheScreensPicturesAreTakenBeforeTheWorkerStarts)
{
    auto* loading = start_loading(false);
    EXPECT_FALSE(tslLoading_Thread.joinable());
    // The disc: copies of layers 0 and 1, and layer 2's colours with layer 3's red as alpha.
    ASSERT_NE(tslLoading_DiscTex[0], nullptr);
    ASSERT_NE(tslLoading_DiscTex[1], nullptr);
    ASSERT_NE(tslLoading_DiscTex[2], nullptr);
    EXPECT_EQ(first_texel(tslLoading_DiscTex[0]), 0xFF000000u | kDiscColors[0]);
    EXPECT_EQ(first_texel(tslLoading_DiscTex[1]), 0xFF000000u | kDiscColors[1]);
    EXPECT_EQ(first_texel(tslLoading_DiscTex[2]), 0x80000000u | kDiscColors[2]);
    // The tip of the drawn page, the prompt text and both button pages, held by the screen.
    QEdge* tips = tslEdgeRes_Get(tslLoading_TipsEdge);
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(loading->m_edges[0], tips);
    EXPECT_EQ(tips->refcount(), 2) << "the table's reference and the screen's";
    EXPECT_EQ(loading->m_tipimg, tips->m_pages[static_cast<size_t>(loading->m_tippage)]->m_layers[0]->m_img);
    EXPECT_EQ(loading->m_gaugeimg, tslEdgeRes_Get(tslLoading_GaugeEdge)->m_pages[4]->m_layers[2]->m_img);
    QEdge* button = tslEdgeRes_Get(tslLoading_ButtonEdge);
    EXPECT_EQ(loading->m_buttonimg[0], button->m_pages[0]->m_layers[0]->m_img);
    EXPECT_EQ(loading->m_buttonimg[1], button->m_pages[1]->m_layers[0]->m_img);
    m_gate.open = true;
    finish(loading);
    EXPECT_EQ(tips->refcount(), 1) << "released at the end of the screen";
    EXPECT_EQ(tslLoading_DiscTex[0], nullptr);
}

TEST_F(Loading, APromptAndButtonAreDrawnFromTheScreensOwnPicturesWhileTheLoadEmptiesTheTable)
{
    // The load empties the shared table, as a stage opening its map does.
    auto* scene = new LoadScene([](LoadScene* a_scene) {
        tslEdgeRes_Clear();
        a_scene->SetProgress(100);
    });
    auto* loading = new tslCLoading(scene);
    loading->Start();
    loading->Step();
    step_past_the_load(loading);
    EXPECT_EQ(loading->m_edges[1]->refcount(), 1) << "only the screen holds the gauge now";
    auto draw = [&] {
        fill(0xFF000000);
        qvideo_set_screen(640, 480);
        qvideo_open_scene(g_qvideo);
        loading->Draw();
        qvideo_close_scene(g_qvideo);
    };
    // 35 frames into the wait: the bar and disc have faded, the prompt is in, button page 1.
    for (int i = 0; i < 35; ++i)
        loading->Step();
    draw();
    // The prompt text (source rows 144..160) lands at (200, 382)-(456, 398), added to the
    // wallpaper 0x204060; the button at (440, 382)-(472, 414).
    EXPECT_EQ(pixel(300, 390), 0xFFFF4060u);
    EXPECT_EQ(pixel(300, 399), 0xFF204060u);
    EXPECT_EQ(pixel(465, 405), 0xFF2040FFu);
    EXPECT_EQ(pixel(475, 405), 0xFF204060u);
    // Ten frames later the other button page.
    for (int i = 0; i < 10; ++i)
        loading->Step();
    draw();
    EXPECT_EQ(pixel(465, 405), 0xFF20FF60u);
    finish(loading); // and the scene it never handed over
}

// The screen's fades, each in its own number of frames: once the load is over the bar and the
// disc fade out and the disc zooms to 1.8 while the prompt fades in, over 30 frames; once a
// button is taken the tip zooms to 2.0 and fades out with the prompt over 10. The tip scrolls up
// from 160 to 10 over 1320 frames from the start.
TEST_F(Loading, EachFadeRunsItsFrames)
{
    auto* loading = start_loading();
    loading->Step();
    wait_for_worker();
    int32_t steps = 1;
    for (; loading->m_state == 10; ++steps)
        loading->Step();
    ASSERT_EQ(loading->m_state, 40);
    struct Fade {
        const char* name;
        std::function<float()> value;
        float target;
        int32_t frames;
    };
    const auto run = [&](const std::vector<Fade>& a_fades) {
        std::vector<float> before(a_fades.size());
        for (int32_t frame = 1; frame <= 30; ++frame, ++steps) {
            for (size_t i = 0; i < a_fades.size(); ++i)
                before[i] = a_fades[i].value();
            loading->Step();
            for (size_t i = 0; i < a_fades.size(); ++i) {
                SCOPED_TRACE(a_fades[i].name);
                if (frame < a_fades[i].frames) {
                    EXPECT_NE(a_fades[i].value(), a_fades[i].target) << frame;
                } else {
                    EXPECT_FLOAT_EQ(a_fades[i].value(), a_fades[i].target) << frame;
                }
                if (frame == a_fades[i].frames) {
                    EXPECT_NE(before[i], a_fades[i].target);
                }
            }
        }
    };
    run({{"bar alpha", [&] { return static_cast<float>(loading->m_baralpha.m_current); }, 0.0f, 30},
         {"disc alpha", [&] { return static_cast<float>(loading->m_discalpha.m_current); }, 0.0f, 30},
         {"disc zoom", [&] { return loading->m_disczoom.m_current; }, 1.8f, 30},
         {"prompt alpha in", [&] { return static_cast<float>(loading->m_promptalpha.m_current); }, 255.0f, 30}});
    for (; steps < 660; ++steps)
        loading->Step();
    EXPECT_FLOAT_EQ(loading->m_tippos.m_current, 160.0f - 150.0f * 660.0f / 1320.0f);
    g_keystate.counter[1] = 1;
    ASSERT_EQ(loading->Step(), loading);
    g_keystate.counter[1] = 2;
    ASSERT_EQ(loading->m_state, 50);
    run({{"tip zoom", [&] { return loading->m_tipzoom.m_current; }, 2.0f, 10},
         {"tip alpha", [&] { return static_cast<float>(loading->m_tipalpha.m_current); }, 0.0f, 10},
         {"prompt alpha out", [&] { return static_cast<float>(loading->m_promptalpha.m_current); }, 0.0f, 10}});
    ASSERT_TRUE(loading->m_handedover);
    finish(loading);
    delete m_scene;
}

// The button picture of the prompt turns over every 20 frames of the wait.
TEST_F(Loading, TheButtonTurnsEveryTwentyFrames)
{
    auto* loading = waiting_after_the_load(30);
    ASSERT_EQ(loading->m_promptalpha.m_current, 255);
    const uint32_t green = 0xFF20FF60u; // page 0 added to the wallpaper
    const uint32_t blue = 0xFF2040FFu;  // page 1
    for (const auto& [frame, colour] : {std::pair{19, green}, {20, blue}, {39, blue}, {40, green}, {60, blue}}) {
        SCOPED_TRACE(frame);
        loading->m_frame = frame;
        fill(0xFF000000);
        qvideo_set_screen(640, 480);
        qvideo_open_scene(g_qvideo);
        loading->Draw();
        qvideo_close_scene(g_qvideo);
        EXPECT_EQ(pixel(465, 405), colour);
    }
    finish(loading);
}

// The disc stands still until the load runs, then turns half a degree a frame faster each frame
// up to twenty degrees a frame, and turns on while the screen waits for the player; once a
// button is taken it stops. A screen starts with the disc at rest whatever the last one left.
TEST_F(Loading, TheDiscSpinsUpToTwentyDegreesAFrame)
{
    constexpr float kDeg = 180.0f / 3.14159265f;
    tslLoading_Disc.angle = 3.0f;
    tslLoading_Disc.speed = 0.2f;
    auto* loading = start_loading(false);
    EXPECT_EQ(tslLoading_Disc.angle, 0.0f);
    EXPECT_EQ(tslLoading_Disc.speed, 0.0f);
    loading->Step(); // starts the worker
    EXPECT_EQ(tslLoading_Disc.angle, 0.0f);
    EXPECT_EQ(tslLoading_Disc.speed, 0.0f);
    struct Row {
        int32_t frames; // frames of loading
        float angle;    // degrees
        float speed;    // degrees a frame
    };
    const Row rows[] = {{1, 0.0f, 0.5f},      {2, 0.5f, 1.0f},      {10, 22.5f, 5.0f},
                        {40, 390.0f, 20.0f}, {41, 410.0f, 20.0f}, {100, 1590.0f, 20.0f}};
    int32_t frames = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.frames);
        for (; frames < row.frames; ++frames)
            ASSERT_EQ(loading->Step(), loading);
        ASSERT_EQ(loading->m_state, 10);
        EXPECT_NEAR(tslLoading_Disc.angle * kDeg, row.angle, 0.05f);
        EXPECT_NEAR(tslLoading_Disc.speed * kDeg, row.speed, 0.01f);
    }
    m_gate.open = true;
    step_past_the_load(loading);
    float before = tslLoading_Disc.angle;
    loading->Step();
    EXPECT_EQ(loading->m_state, 40);
    EXPECT_NEAR((tslLoading_Disc.angle - before) * kDeg, 20.0f, 0.01f) << "it turns on while the screen waits";
    g_keystate.counter[0] = 1;
    loading->Step();
    ASSERT_EQ(loading->m_state, 50);
    before = tslLoading_Disc.angle;
    loading->Step();
    EXPECT_EQ(tslLoading_Disc.angle, before) << "it stops with the fade-out";
    finish(loading);
}

// The prompt's text pulses over 120 frames of the wait, from clear to the prompt's alpha (the
// product truncated), added to what is below it.
TEST_F(Loading, ThePromptPulsesEveryTwoSeconds)
{
    auto* loading = waiting_after_the_load(30);
    ASSERT_EQ(loading->m_promptalpha.m_current, 255);
    const std::pair<int32_t, uint32_t> rows[] = {{0, 127}, {10, 191}, {20, 237}, {30, 255},
                                                 {45, 217}, {90, 0},   {100, 17},  {120, 127}};
    for (const auto& [frame, red] : rows) {
        SCOPED_TRACE(frame);
        loading->m_frame = frame;
        fill(0xFF000000);
        qvideo_set_screen(640, 480);
        qvideo_open_scene(g_qvideo);
        tslLoading_DrawTipAndPrompt(loading);
        qvideo_close_scene(g_qvideo);
        EXPECT_EQ(pixel(300, 390) & 0xFFFFFF, red << 16);
    }
    finish(loading);
}

// Once a button is taken the tip and the prompt zoom out from the screen's centre while they
// fade: five frames in, at 1.5 times their size, the prompt's text lies below its place and the
// tip has left the screen's left edge.
TEST_F(Loading, TheTipAndThePromptZoomOutAsTheScreenLeaves)
{
    auto* loading = waiting_after_the_load(30);
    loading->m_frame = 29; // the pulse near its height when the fade begins
    g_keystate.counter[0] = 1;
    loading->Step();
    g_keystate.counter[0] = 2;
    ASSERT_EQ(loading->m_state, 50);
    for (int i = 0; i < 5; ++i)
        loading->Step();
    ASSERT_FLOAT_EQ(loading->m_tipzoom.m_current, 1.5f);
    fill(0xFF000000);
    qvideo_set_screen(640, 480);
    qvideo_open_scene(g_qvideo);
    loading->Draw();
    qvideo_close_scene(g_qvideo);
    // The text's rows 142..158 about the centre: 453..477 at 1.5, from x 140 to 524.
    EXPECT_GT(pixel(150, 465) >> 16 & 0xFF, 0x60u) << "the text, added to the wallpaper";
    EXPECT_GT(pixel(515, 475) >> 16 & 0xFF, 0x60u);
    EXPECT_EQ(pixel(300, 390) & 0xFFFFFF, 0x204060u) << "nothing where the text stood";
    const int y = static_cast<int>(loading->m_tippos.m_current) + 2;
    EXPECT_EQ(pixel(2, y) & 0xFFFFFF, 0x204060u) << "the tip has gone off the left edge";
    finish(loading);
}

// A whole frame of the screen half way through the fades that follow the load: the tilted disc
// 80 frames into its spin, each layer blended its own way, zoomed and faded half way; the bar
// fading out and the prompt fading in; the wallpaper grown and turned.
TEST_F(Loading, AFrameOfTheScreenAfterTheLoad)
{
    write_edge(m_dir / "cd.edgex", {structured_disc_page()});
    qrand_init(&g_qrand, 5489);
    auto* loading = start_loading(false);
    loading->Step();
    while (m_scene->GetProgress() != 75)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < 60; ++i)
        loading->Step();
    ASSERT_EQ(loading->m_progress.m_current, 75);
    m_gate.open = true;
    wait_for_worker();
    int32_t steps = 0;
    for (; loading->m_state == 10; ++steps)
        loading->Step();
    ASSERT_EQ(steps, 6);
    for (int i = 0; i < 15; ++i)
        loading->Step();
    ASSERT_EQ(loading->m_frame, 15);
    fill(0xFF000000);
    qvideo_set_screen(640, 480);
    qvideo_open_scene(g_qvideo);
    loading->Draw();
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "loading_frame.png");
    finish(loading);
}

// A script the worker loads from an archive that fails to read stops the game there, as the
// start-up does: naming the script, the archive and the cause, not the script as missing.
TEST_F(Loading, AScriptThatFailsToReadOnTheWorkerStopsTheGameNamingIt)
{
    datakit::write_data_tree(m_dir, {{"stagelib.luabin", datakit::text_bytes("x = 1"), true}},
                             datakit::test_name_key());
    static std::filesystem::path s_log;
    s_log = m_dir / "worker.log";
    static std::thread::id s_main;
    s_main = std::this_thread::get_id();
    EXPECT_EXIT(
        {
            // A stop that does not come is ended as a failure, never waited for.
            alarm(20);
            qfs_add_path((m_dir / "data_t.dat").c_str());
            plat::set_file_fault_hook([](plat::FileStep a_step, const std::string& a_path) {
                return a_step == plat::FileStep::Read && a_path.ends_with("/data_t.dat") ? EIO : 0;
            });
            qlog_open(s_log.c_str());
            // As the application's handler ends the process from the worker, without running the
            // static clean-up under the main thread.
            tslData_SetExitHandler([](int32_t a_code) {
                std::fflush(nullptr);
                std::_Exit(a_code);
            });
            auto* loading = new tslCLoading(new LoadScene([](LoadScene*) {
                if (std::this_thread::get_id() != s_main)
                    std::fputs("loading on the worker\n", stderr);
                tslData_OpenLuabin("stagelib.lua");
            }));
            loading->Start();
            loading->Step();
            // The main thread touches nothing while the worker ends the process.
            for (;;)
                pause();
        },
        ::testing::ExitedWithCode(tslData_MissingFileExitCode), "loading on the worker");
    std::ifstream in(s_log, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("DATA FILE CANNOT BE READ\n"), std::string::npos) << text;
    EXPECT_NE(text.find("file: stagelib.luabin\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"" + (m_dir / "data_t.dat").string()
                        + "\" cannot be read: The system cannot read from the specified device. (ERROR_READ_FAULT)\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("NOT FOUND"), std::string::npos) << text;
}

TEST_F(Loading, TheSampleDataHoldsTheWallpaper)
{
    core_test::MountSampleData();
    tslWallpaper wallpaper;
    tslWallpaper_Create(&wallpaper);
    ASSERT_NE(wallpaper.m_tex, nullptr);
    EXPECT_EQ(wallpaper.m_tex->m_imgwidth, 640);
    EXPECT_EQ(wallpaper.m_tex->m_imgheight, 480);
    qref_release(wallpaper.m_tex);
}

TEST(LoadingWallpaper, AMissingWallpaperEndsTheProgram)
{
    EXPECT_EXIT(
        {
            qfs_clear_paths();
            tslWallpaper wallpaper;
            tslWallpaper_Create(&wallpaper);
        },
        ::testing::ExitedWithCode(tslData_MissingFileExitCode), "");
}

} // namespace
