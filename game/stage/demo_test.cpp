// The demo: its settings from the demo script, the pulsing sign, and the sample demo played
// headless from its replay to the coming-soon scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/video.h"
#include "engine/input/input.h"
#include "engine/input/replay.h"
#include "engine/io/stream.h"
#include "game/core/chara_manager.h"
#include "game/core/core_test_support.h"
#include "game/core/game_flags.h"
#include "game/core/sound.h"
#include "game/core/sound_test_support.h"
#include "game/front/screens/coming_soon.h"
#include "game/front/screens/coming_soon_ad.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/demo.h"
#include "game/stage/mana.h"
#include "game/stage/stage.h"
#include "game/stage/stage_step.h"
#include "game/stage/stage_test_support.h"
#include "tools/datakit/keyscript.h"
#include "tools/datakit/replay_writer.h"

namespace {

class DemoScript : public core_test::DataTreeTest {
protected:
    // The settings loaded with a_script as "demo.lua" (none for null), from settings that hold
    // something else.
    tslDemoSettings Load(const char* a_script)
    {
        if (a_script)
            write({core_test::loose("demo.luabin", a_script)});
        tslDemoSettings settings{"old.rep", 7, 7, 7};
        tslStage_LoadDemo(&settings);
        tslData_ClearLuabinCache();
        return settings;
    }
};

TEST_F(DemoScript, TheScriptChoosesTheReplaySceneAndTimes)
{
    const std::string long_name(300, 'r');
    const struct {
        std::string script;
        std::string name;
        int32_t scene, fast_forward, end;
    } cases[] = {
        // Scenes 1 to 89 play as scene 0; seconds become 60 frames, truncated.
        {R"(function demo(n) return "a.rep", 45, 2.5, 30.0 end)", "a.rep", 0, 150, 1800},
        {R"(function demo(n) return "b.rep", 1, 0, 10.99 end)", "b.rep", 0, 0, 659},
        {R"(function demo(n) return "c.rep", 89, 0.01, 1 end)", "c.rep", 0, 0, 60},
        {R"(function demo(n) return "d.rep", 90, 1, 2 end)", "d.rep", 90, 60, 120},
        {R"(function demo(n) return "e.rep", 0, 0, 0 end)", "e.rep", 0, 0, 0},
        // The name is held whole, however long.
        {"function demo(n) return string.rep('r', 300), 0, 0, 5 end", long_name, 0, 0, 300},
    };
    for (const auto& c : cases) {
        const tslDemoSettings got = Load(c.script.c_str());
        EXPECT_EQ(got.replayName, c.name) << c.script;
        EXPECT_EQ(got.sceneId, c.scene) << c.script;
        EXPECT_EQ(got.fastForward, c.fast_forward) << c.script;
        EXPECT_EQ(got.endFrame, c.end) << c.script;
    }
}

TEST_F(DemoScript, NoScriptAFailingScriptOrCallGivesTheDefaults)
{
    core_test::ReportWatch reports;
    for (const char* script : {static_cast<const char*>(nullptr), "error('broken')", "x = 1",
                               "function demo(n) error('no demo') end", "this is not lua"}) {
        const tslDemoSettings got = Load(script);
        const std::string what = script ? script : "(no script)";
        EXPECT_EQ(got.replayName, "demo_1.rep") << what;
        EXPECT_EQ(got.sceneId, 0) << what;
        EXPECT_EQ(got.fastForward, 0) << what;
        EXPECT_EQ(got.endFrame, 1800) << what;
    }
}

TEST_F(DemoScript, EachLoadPassesTheNextCount)
{
    write({core_test::loose("demo.luabin", R"(function demo(n) return "demo_" .. n .. ".rep", 0, 0, 1 end)")});
    g_demoCounter = 4;
    for (const char* name : {"demo_4.rep", "demo_5.rep", "demo_6.rep"}) {
        tslDemoSettings settings;
        tslStage_LoadDemo(&settings);
        EXPECT_EQ(settings.replayName, name);
    }
    EXPECT_EQ(g_demoCounter, 7);
    // A load that falls back on the defaults counts too.
    tslData_ClearLuabinCache();
    write({core_test::loose("demo.luabin", "x = 1")});
    tslDemoSettings settings;
    tslStage_LoadDemo(&settings);
    EXPECT_EQ(g_demoCounter, 8);
    g_demoCounter = 0;
}

TEST(DemoSign, GreyPulsesOverTwoSecondsAndFollowsTheScreenTween)
{
    const struct {
        int32_t frame, tween, grey;
    } cases[] = {{0, 255, 0},    {60, 255, 255}, {120, 255, 0},  {180, 255, 255}, {240, 255, 0},
                 {30, 255, 127}, {90, 255, 127}, {60, 128, 128}, {60, 51, 51},    {30, 128, 63},
                 {60, 0, 0},     {-1, 255, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(tslStage_DemoSignGrey(c.frame, c.tween), c.grey) << c.frame << " " << c.tween;
}

// The sample demos: the first of a run plays scene 0 from "demo_1.rep" (636 recorded frames), the
// second the grove (scene 90) from "demo_2.rep"; both end at frame 720.
class SampleDemo : public stage_test::StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        g_demoCounter = 0;
    }
    void TearDown() override
    {
        g_keystate_live = QKeyState{};
        StageFixture::TearDown();
    }

    // The frame drawn as the game draws it.
    void DrawFrame()
    {
        qvideo_open_scene(g_qvideo);
        g_qvideo->clear(0xFF000000);
        m_stage->Draw();
        qvideo_close_scene(g_qvideo);
    }

    // The frame drawn as the game draws it, hashed (FNV-1a over the pixels).
    uint64_t DrawAndHash()
    {
        DrawFrame();
        plat::Surface* surface = target();
        uint64_t hash = 1469598103934665603ull;
        for (uint32_t y = 0; y < surface->height(); ++y)
            for (uint32_t x = 0; x < surface->width(); ++x) {
                hash ^= surface->row32(y)[x];
                hash *= 1099511628211ull;
            }
        return hash;
    }

    // The recorded frames of the sample's replay, read on their own: keys and user values.
    struct Recorded {
        std::vector<QKeyState> keys;
        std::vector<uint32_t> users;
    };
    static Recorded ReadReplay(const char* a_name = "demo_1.rep")
    {
        Recorded recorded;
        QStream* stream = tslData_OpenRequired(a_name);
        QReplayPlayer* player = QReplayPlayer::open(stream);
        stream->release();
        EXPECT_NE(player, nullptr);
        QKeyState keys{};
        uint32_t user = 0;
        while (player && player->read_frame(&keys, &user)) {
            recorded.keys.push_back(keys);
            recorded.users.push_back(user);
        }
        qref_release(player);
        return recorded;
    }

    // FNV-1a over the bytes of a_data, continuing a_hash.
    static void Mix(uint64_t* a_hash, const void* a_data, size_t a_size)
    {
        const auto* bytes = static_cast<const uint8_t*>(a_data);
        for (size_t i = 0; i < a_size; ++i) {
            *a_hash ^= bytes[i];
            *a_hash *= 1099511628211ull;
        }
    }
    template <class T>
    static void Mix(uint64_t* a_hash, const T& a_value)
    {
        Mix(a_hash, &a_value, sizeof a_value);
    }

    // What play holds after a frame, hashed: the stage's frame and tick counts, its generator's
    // draws, the mana density, the game flags, the view play reads, and every character but the
    // effects (type code 36, drawn with the engine's generator) by type, side, position,
    // velocity, life, facing, action and flags, in a fixed order.
    uint64_t PlayHash() const
    {
        struct Entry {
            int32_t type, group, life, facing, action;
            uint32_t flags;
            float x, y, vx, vy;
            bool operator<(const Entry& a_other) const
            {
                return std::tie(type, group, life, x, y, vx, vy, facing, action, flags)
                       < std::tie(a_other.type, a_other.group, a_other.life, a_other.x, a_other.y, a_other.vx,
                                  a_other.vy, a_other.facing, a_other.action, a_other.flags);
            }
        };
        std::vector<Entry> entries;
        for (tslCChara* c : g_charaManager->m_active)
            if (c->m_type != 36)
                entries.push_back({c->m_type, c->m_collGroup, c->m_life, c->m_facing, c->GetAction(), c->m_flags,
                                   c->m_pos.x, c->m_pos.y, c->m_vel.x, c->m_vel.y});
        std::sort(entries.begin(), entries.end());
        uint64_t hash = 1469598103934665603ull;
        Mix(&hash, m_stage->m_frameCount);
        Mix(&hash, m_stage->m_tickCount);
        Mix(&hash, g_stageRand ? g_stageRand->m_draws : -1);
        Mix(&hash, g_manaDensity);
        for (const int32_t flag : tslGameFlags)
            Mix(&hash, flag);
        const QRect view = tslCamera_GetViewRect();
        Mix(&hash, view.left);
        Mix(&hash, view.top);
        for (const Entry& e : entries) {
            for (const int32_t i : {e.type, e.group, e.life, e.facing, e.action})
                Mix(&hash, i);
            Mix(&hash, e.flags);
            for (const float f : {e.x, e.y, e.vx, e.vy})
                Mix(&hash, f);
        }
        return hash;
    }

    struct Run {
        std::vector<uint64_t> hashes;
        std::vector<uint64_t> play; // what play held after each frame
        std::vector<size_t> characters; // the characters but the effects after each frame
        std::vector<int32_t> draws; // the generator's draws when each frame's tick began
        std::vector<QKeyState> keys; // the key state each tick played
        std::vector<float> player_x; // the player's position after each frame
        std::vector<uint32_t> tick_draws; // the draws when each tick that played a record began
        int32_t shaking = 0; // the frames that began with the current camera shaking
    };
    int32_t m_sceneIdPlayed = -1; // the scene the last Play played
    static inline std::vector<uint32_t>* s_tickDraws = nullptr;
    static void NoteTick(uint32_t, int32_t a_draws) { s_tickDraws->push_back(static_cast<uint32_t>(a_draws)); }

    // A demo stage started and played for a_frames frames, each drawn; a_turn is the number of
    // demos played before it (0: the field, 1: the grove).
    Run Play(int32_t a_frames, uint32_t a_engineSeed = 5489, int32_t a_turn = 0)
    {
        return PlayScene(a_frames, a_engineSeed, a_turn, -1, {});
    }
    // Scene a_scene played as a game plays it (not a demo) for a_frames frames, each drawn, with
    // the keys of a_keys held frame by frame (none past its end).
    Run PlayKeys(int32_t a_scene, const std::string& a_keys, int32_t a_frames, uint32_t a_engineSeed)
    {
        return PlayScene(a_frames, a_engineSeed, 0, a_scene,
                         datakit::keyscript_frames(datakit::parse_keyscript(a_keys)));
    }
    // a_replay, when given, is the replay a demo plays in place of the one its script names.
    Run PlayScene(int32_t a_frames, uint32_t a_engineSeed, int32_t a_turn, int32_t a_scene,
                  const std::vector<datakit::KeyFrame>& a_keys, const char* a_replay = nullptr)
    {
        Run run;
        s_tickDraws = &run.tick_draws;
        tslStage_ReplayFrameHook = NoteTick;
        // Effects draw from the engine's generators, seeded from the clock when a program
        // starts: each run starts them alike, as two runs of the program with one seed would.
        qrand_init(&g_qrand, a_engineSeed);
        qcrt_srand(a_engineSeed);
        // A replay starts from a new game's flags: the score the last run earned would otherwise
        // show in the HUD's counter of this one.
        tslGameFlags_Reset();
        g_demoCounter = a_turn;
        m_stage = std::make_unique<tslCStage>(a_scene < 0 ? 5 : a_scene, a_scene < 0 ? 1 : 0);
        if (a_replay)
            g_demo->replayName = a_replay;
        m_stage->Start();
        m_sceneIdPlayed = m_stage->m_sceneId;
        for (int32_t frame = 0; frame < a_frames; ++frame) {
            run.draws.push_back(g_stageRand->m_draws);
            // The keys held on the devices, as the frame's poll leaves them.
            if (!a_keys.empty()) {
                static_assert(sizeof(datakit::KeyFrame) == sizeof(QKeyState));
                QKeyState keys{};
                if (static_cast<size_t>(frame) < a_keys.size())
                    std::memcpy(&keys, &a_keys[static_cast<size_t>(frame)], sizeof keys);
                g_keystate = keys;
            }
            const tslCCamera* camera = tslCamera_Current();
            run.shaking += camera && camera->shakeFrames > 0;
            tslCScene* next = m_stage->Step();
            EXPECT_EQ(next, m_stage.get()) << frame;
            run.keys.push_back(g_keystate);
            run.player_x.push_back(g_player ? g_player->m_pos.x : 0.0f);
            run.hashes.push_back(DrawAndHash());
            run.play.push_back(PlayHash());
            run.characters.push_back(static_cast<size_t>(std::count_if(
                g_charaManager->m_active.begin(), g_charaManager->m_active.end(),
                [](const tslCChara* a_chara) { return a_chara->m_type != 36; })));
        }
        EndStage();
        tslStage_ReplayFrameHook = nullptr;
        return run;
    }
};

TEST_F(SampleDemo, PlaysTheSameFramesEveryTimeFromTheReplay)
{
    const Recorded recorded = ReadReplay();
    ASSERT_EQ(recorded.keys.size(), 636u);
    const Run first = Play(700);
    const Run second = Play(700);
    EXPECT_EQ(first.hashes, second.hashes);
    EXPECT_EQ(first.draws, second.draws);
    EXPECT_EQ(first.player_x, second.player_x);
    // The replayed keys drive the player: it stands still until the first hold of right, then
    // runs right.
    const int32_t first_right = 90;
    EXPECT_EQ(first.player_x[first_right - 1], first.player_x.front());
    const float highest = *std::max_element(first.player_x.begin(), first.player_x.end());
    EXPECT_GT(highest - first.player_x.front(), 300.0f);

    for (size_t frame = 0; frame < first.keys.size(); ++frame) {
        if (frame < recorded.keys.size()) {
            // Each tick plays its record.
            EXPECT_EQ(0, std::memcmp(&first.keys[frame], &recorded.keys[frame], sizeof(QKeyState))) << frame;
        } else {
            // Past the replay's end the keys are empty.
            const QKeyState empty{};
            EXPECT_EQ(0, std::memcmp(&first.keys[frame], &empty, sizeof(QKeyState))) << frame;
        }
    }
    // Every record was played, and each stores the generator's draws when its tick began.
    EXPECT_EQ(first.tick_draws, recorded.users);
    EXPECT_GT(recorded.users.back(), 0u);
}

// A demo whose replay is refused at its start (empty, of another version, with another sign)
// plays empty keys, as past a replay's end: a direction held on the devices throughout does not
// move the player. The log names the replay and the check it failed, once.
TEST_F(SampleDemo, ARefusedReplayPlaysNoKeysAndIsNamedInTheLog)
{
    const struct {
        std::vector<uint8_t> bytes;
        const char* problem;
    } cases[] = {
        {{}, "the 12-byte header is cut short"},
        {datakit::ReplayWriter(1, 3).bytes(), "the version is not 2"},
        {datakit::ReplayWriter(1, 2, "REPY").bytes(), "the sign is not \"REPX\""},
    };
    const std::filesystem::path folder = std::filesystem::path(m_documents) / "replays";
    std::filesystem::create_directories(folder);
    qfs_add_path(folder.c_str());
    const std::vector<datakit::KeyFrame> held = datakit::keyscript_frames(datakit::parse_keyscript("right*150"));
    const QKeyState empty{};
    for (const auto& c : cases) {
        std::ofstream(folder / "refused.rep", std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        gfx_test::LogCapture log;
        const Run run = PlayScene(150, 5489, 0, -1, held, "refused.rep");
        for (size_t frame = 0; frame < run.keys.size(); ++frame) {
            EXPECT_EQ(0, std::memcmp(&run.keys[frame], &empty, sizeof(QKeyState))) << c.problem << " " << frame;
            EXPECT_EQ(run.player_x[frame], run.player_x.front()) << c.problem << " " << frame;
        }
        const std::string line
            = std::string("DEMO REPLAY REFUSED, the demo plays without keys: refused.rep: ") + c.problem + "\n";
        const std::string text = log.text();
        const size_t at = text.find(line);
        EXPECT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.find(line, at + 1), std::string::npos) << text;
    }
}

TEST_F(SampleDemo, TheStageDrawsDoNotHangOnTheEngineGenerators)
{
    // A program seeds the engine's generators from the clock, and the recorded draws of the
    // stage's generator must hold whatever they were seeded with.
    const Run first = Play(660, 5489);
    const Run second = Play(660, 123456789);
    EXPECT_EQ(first.tick_draws, second.tick_draws);
    EXPECT_EQ(first.player_x, second.player_x);
}

// The grove's enemies and companion choose as they go: the floating, shooting and cannon
// motions, the hive's throws, the windmill's waits and hops, Amavi's phases and her landing dust.
// Their choices are play and come from the stage's generator, which the replay seeds; so the
// replay repeats frame by frame whatever the engine's generator (the looks) was seeded with.
TEST_F(SampleDemo, TheGroveRepeatsItsChoicesWhateverTheEngineGeneratorHolds)
{
    const Recorded recorded = ReadReplay("demo_2.rep");
    const Run first = Play(700, 5489, 1);
    EXPECT_EQ(m_sceneIdPlayed, 90);
    const Run second = Play(700, 123456789, 1);
    const Run again = Play(700, 5489, 1);
    // The enemies and the companion are there and choose: many play draws.
    EXPECT_GT(*std::max_element(first.characters.begin(), first.characters.end()), 6u);
    EXPECT_GT(first.draws.back(), 200);
    EXPECT_EQ(first.draws, second.draws);
    EXPECT_EQ(first.play, second.play);
    EXPECT_EQ(first.player_x, second.player_x);
    EXPECT_EQ(first.tick_draws, second.tick_draws);
    EXPECT_EQ(first.tick_draws, recorded.users);
    // With the engine's generator seeded alike, the frames drawn are alike too.
    EXPECT_EQ(first.hashes, again.hashes);
}

// The enemy room played from the same keys with the engine's generator seeded two ways: the
// player runs right shooting, so that shots leave the view at its edge and enemies are held
// inside it, across the room's gallery, where the landing of a Balloon shakes the camera.
// The shake comes from the engine's generator; play reads the view without it.
TEST_F(SampleDemo, TheEnemyRoomRepeatsItsPlayWhileTheCameraShakes)
{
    std::string keys = "-*20";
    for (int32_t i = 0; i < 40; ++i)
        keys += " right*14 right+x*3 right+z*3";
    const Run first = PlayKeys(2, keys, 900, 5489);
    EXPECT_EQ(m_sceneIdPlayed, 2);
    const Run second = PlayKeys(2, keys, 900, 123456789);
    EXPECT_GT(first.shaking, 0);
    EXPECT_GT(*std::max_element(first.characters.begin(), first.characters.end()), 6u);
    EXPECT_EQ(first.draws, second.draws);
    EXPECT_EQ(first.player_x, second.player_x);
    ASSERT_EQ(first.play.size(), second.play.size());
    const auto diverged = std::mismatch(first.play.begin(), first.play.end(), second.play.begin());
    EXPECT_EQ(diverged.first - first.play.begin(), std::ssize(first.play)) << "the frame where play diverges";
}

// Each sample demo's play, hashed frame by frame into a running hash written every 10 frames, is
// kept in tests/golden beside the golden pictures: a change of play anywhere on the demo's map
// fails here and is looked at. TSL_UPDATE_GOLDEN=1 writes the records anew, as it does the
// pictures.
TEST_F(SampleDemo, EachDemoPlaysAsItsGoldenPlayRecord)
{
    constexpr int32_t kFrames = 700;
    constexpr int32_t kEvery = 10;
    const struct {
        int32_t turn;
        const char* record;
    } cases[] = {{0, "demo_1_play.txt"}, {1, "demo_2_play.txt"}};
    for (const auto& c : cases) {
        const Run run = Play(kFrames, 5489, c.turn);
        std::vector<std::string> lines;
        uint64_t running = 1469598103934665603ull;
        for (int32_t frame = 0; frame < kFrames; ++frame) {
            Mix(&running, run.play[static_cast<size_t>(frame)]);
            if ((frame + 1) % kEvery == 0) {
                char line[64];
                std::snprintf(line, sizeof line, "%d %016llx", frame, static_cast<unsigned long long>(running));
                lines.emplace_back(line);
            }
        }
        const std::string path = std::string(TSL_GOLDEN_DIR) + "/" + c.record;
        if (gfx_test::updating_goldens()) {
            std::ofstream out(path, std::ios::binary);
            out << "# The play of a sample demo: after each 10th frame, its number and a running hash of\n"
                   "# what play held after every frame so far. Written by TSL_UPDATE_GOLDEN=1.\n";
            for (const std::string& line : lines)
                out << line << "\n";
            ASSERT_TRUE(out.good()) << path;
            continue;
        }
        std::ifstream in(path);
        ASSERT_TRUE(in) << "missing golden play record " << path;
        std::vector<std::string> want;
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#')
                want.push_back(line);
        const auto diverged = std::mismatch(want.begin(), want.end(), lines.begin(), lines.end());
        EXPECT_TRUE(diverged.first == want.end() && diverged.second == lines.end())
            << c.record << ": play differs from \"" << (diverged.first == want.end() ? "" : *diverged.first)
            << "\" on: \"" << (diverged.second == lines.end() ? "" : *diverged.second) << "\"";
    }
}

TEST_F(SampleDemo, EndsAtItsEndFrameAndAButtonInTheFadeDoesNotRestartIt)
{
    StartStage(0, 1);
    ASSERT_EQ(g_demo->endFrame, 720);
    int32_t frame = 0;
    int32_t end_frame = -1;
    std::unique_ptr<tslCScene> next;
    for (; frame < 800 && !next; ++frame) {
        // Button 0 is pressed on the devices every frame once the end has begun.
        if (end_frame >= 0)
            g_keystate_live.counter[0] = 1;
        tslCScene* got = m_stage->Step();
        if (got != m_stage.get())
            next.reset(got);
        // Once ended, the demo never goes back to the start of its end.
        if (end_frame >= 0) {
            EXPECT_NE(m_stage->m_state, 31) << frame;
        }
        if (end_frame < 0 && (g_demoEnded || next))
            end_frame = m_stage->m_frameCount;
    }
    EXPECT_EQ(end_frame, 720);
    auto* soon = dynamic_cast<tslCComingSoon*>(next.get());
    ASSERT_NE(soon, nullptr);
    EXPECT_TRUE(soon->m_ad->m_variant);
    // The screen fades, then the coming-soon scene takes over.
    EXPECT_LE(m_stage->m_frameCount, 745);
}

TEST_F(SampleDemo, RunsHeadlessToItsEndAndHandsOverToComingSoon)
{
    // The opening, the player running right across the field, the end of the recorded keys, the
    // last frame of the demo and the fade out after it.
    const int32_t golden_frames[] = {20, 150, 400, 640, 719, 730};
    qrand_init(&g_qrand, 5489);
    qcrt_srand(1);
    StartStage(0, 1);
    std::unique_ptr<tslCScene> next;
    size_t checked = 0;
    for (int32_t frame = 0; frame < 800 && !next; ++frame) {
        tslCScene* got = m_stage->Step();
        if (got != m_stage.get()) {
            next.reset(got);
            break;
        }
        if (checked < std::size(golden_frames) && golden_frames[checked] == frame) {
            DrawFrame();
            gfx_test::expect_golden(target(), "demo_frame_" + std::to_string(frame) + ".png");
            ++checked;
        }
    }
    EXPECT_EQ(checked, std::size(golden_frames));
    ASSERT_NE(dynamic_cast<tslCComingSoon*>(next.get()), nullptr);
    EXPECT_TRUE(g_demoEnded);
}

TEST_F(SampleDemo, AFastForwardLongerThanThePlayStopsEarly)
{
    StartStage(0, 1);
    // The demo ends in its first frame, and the fast-forward of that frame asks for far more
    // ticks than the play has left.
    g_demo->endFrame = 0;
    g_demo->fastForward = 100000;
    std::unique_ptr<tslCScene> next(m_stage->Step());
    EXPECT_NE(dynamic_cast<tslCComingSoon*>(next.get()), nullptr);
    EXPECT_EQ(g_demo->fastForward, 0);
    EXPECT_LT(m_stage->m_tickCount, 100);
}

// The effects the fast-forwarded ticks ask for are not queued, so they do not all sound at once
// when the demo shows its first frame; effects are on again after it.
TEST_F(SampleDemo, AFastForwardQueuesNoEffects)
{
    sound_test::ScopedSoundManager sound;
    sound.manager.m_disabled = false;
    sound_test::SoundRecorder recorder;
    StartStage(0, 1);
    g_demo->fastForward = 240;
    recorder.clear();
    sound.manager.m_queue.clear();
    std::unique_ptr<tslCScene> next(m_stage->Step());
    ASSERT_EQ(next.release(), m_stage.get());
    int32_t effects = 0;
    for (const sound_test::PlayedSound& played : recorder.take())
        effects += played.kind == sound_test::kEffect;
    ASSERT_GT(effects, 0) << "the ticks asked for effects";
    EXPECT_TRUE(sound.manager.m_queue.empty());
    EXPECT_TRUE(tslSound_SEEnabled);
    tslSound_Play(sound_test::kEffect, "menu_ok");
    EXPECT_EQ(sound.manager.m_queue.count("menu_ok"), 1u);
}

} // namespace
