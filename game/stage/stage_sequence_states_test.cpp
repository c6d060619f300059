// The stage's state machine on the sample data: the opening, the map change, the game over with
// its continue, the stage clear with and without its screen and intermission, the end of a demo.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/transition.h"
#include "engine/input/keystate.h"
#include "game/core/chara_test_support.h"
#include "game/core/game_flags.h"
#include "game/core/save_store.h"
#include "game/core/sound_test_support.h"
#include "game/enemy/enemy_stats.h"
#include "game/front/pause/pause.h"
#include "game/front/screens/coming_soon.h"
#include "game/front/screens/coming_soon_ad.h"
#include "game/front/screens/intermission.h"
#include "game/front/title/title.h"
#include "game/hud/gauge.h"
#include "game/hud/gauge_radar.h"
#include "game/hud/gauge_timer.h"
#include "game/hud/items/mana_particle.h"
#include "game/hud/message/message.h"
#include "game/hud/noise.h"
#include "game/hud/rain.h"
#include "game/player/action_codes.h"
#include "game/player/barrier.h"
#include "game/player/partner_follow.h"
#include "game/player/player.h"
#include "game/stage/demo.h"
#include "game/stage/fade_screen.h"
#include "game/stage/holds.h"
#include "game/stage/mana.h"
#include "game/stage/map_objects.h"
#include "game/stage/stage_clear.h"
#include "game/stage/stage_fade.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_sequence_states.h"
#include "game/stage/stage_start.h"
#include "game/stage/stage_step.h"
#include "game/stage/stage_test_support.h"

namespace {

using stage_test::AnsweringGameover;

// Scene 0 without the stage-start screen; scene 1 on the second map.
constexpr const char* kSequence = R"(<stageseq><seq>
  <scene id="0" map="field_a" script="t01" level="2" hasstart="0"/>
  <scene id="100"/>
  <scene id="1" map="works_a" script="t01" level="5" hasstart="0"/>
</seq></stageseq>)";

std::vector<int32_t> all_holds()
{
    const tslStageHolds& h = g_holds;
    return {h.keyLock, h.eventHold, h.cutinHold, h.paused, h.gameOver,
            h.timerStopped, h.cutinRunning, h.messageOpen, h.worldHold, h.cutinWorldHold};
}

class StageSequence : public stage_test::StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        UseSequence(kSequence);
    }

    // Steps the machine until the state is a_until (at most a_max steps); the states it passed
    // through. A step that leaves the state as it was lets the rest of the tick run (the HUD
    // slides in update group 5, waiting characters join).
    std::vector<int32_t> RunTo(int32_t a_until, int32_t a_max = 200)
    {
        std::vector<int32_t> trace;
        for (int32_t i = 0; i < a_max && m_stage->m_state != a_until; ++i) {
            const int32_t before = m_stage->m_state;
            tslCScene* next = tslStage_Sequence(m_stage.get());
            EXPECT_EQ(next, m_stage.get()) << "state " << before;
            if (m_stage->m_state != before)
                trace.push_back(m_stage->m_state);
            else
                tslStage_Tick(nullptr);
        }
        return trace;
    }
    // Steps the machine until it hands over another scene (at most a_max steps); the scene, and
    // the steps taken in *a_steps.
    tslCScene* HandOver(int32_t* a_steps, int32_t a_max = 100)
    {
        for (*a_steps = 1; *a_steps <= a_max; ++*a_steps) {
            tslCScene* next = tslStage_Sequence(m_stage.get());
            if (next != m_stage.get())
                return next;
        }
        return nullptr;
    }
    // A started stage of scene 0 in play, its script recorded from here on.
    void Play()
    {
        StartStage(0);
        RecordScript();
        RunTo(24);
        ASSERT_EQ(m_stage->m_state, 24);
        m_calls.clear();
    }
    // A sample map with its text changed, found before the sample's own.
    void EditMap(const std::string& a_map, const std::function<void(std::string&)>& a_edit)
    {
        const std::filesystem::path dir = OwnFolder();
        const std::string file = a_map + ".xmlbin";
        std::filesystem::remove(dir / file);
        QStream* stream = nullptr;
        ASSERT_TRUE(qfs_open(file.c_str(), "rb", &stream) && stream);
        std::string text(static_cast<size_t>(stream->getsize()), '\0');
        stream->read(text.data(), static_cast<int32_t>(text.size()));
        stream->release();
        a_edit(text);
        std::ofstream(dir / file, std::ios::binary) << text;
        tslData_ClearXmlCache();
    }
    // A folder of the test's own data files, searched before the sample's.
    std::filesystem::path OwnFolder()
    {
        const std::filesystem::path dir = std::filesystem::path(m_documents) / "maps";
        if (!std::filesystem::exists(dir)) {
            std::filesystem::create_directories(dir);
            const std::vector<std::string> paths = qfs_get_paths();
            qfs_clear_paths();
            qfs_add_path(dir.c_str());
            for (const std::string& path : paths)
                qfs_add_path(path.c_str());
        }
        return dir;
    }
};

// A character of a collision group that only has to be seen killed or not.
class Marker : public tslCChara {
public:
    explicit Marker(int32_t a_group) { m_collGroup = a_group; }
};

// The opening also starts the map's music, ends the fade and shows the HUD's mana density
// meter at once when play begins.
TEST_F(StageSequence, TheOpeningRunsToPlayWithItsCallbacks)
{
    StartStage(0);
    RecordScript();
    sound_test::SoundRecorder played;
    EXPECT_EQ(RunTo(21), (std::vector<int32_t>{17, 18, 19, 20, 21}));
    // The screen comes up once the HUD has slid in.
    ASSERT_NE(g_gauge, nullptr);
    EXPECT_TRUE(g_gauge->m_shown);
    EXPECT_TRUE(tslGauge_SlidesDone());
    EXPECT_EQ(g_gauge->m_top.current, 0.0f);
    EXPECT_EQ(RunTo(24), (std::vector<int32_t>{22, 23, 24}));
    EXPECT_EQ(m_calls, (std::vector<std::string>{"onMapOpen('field_a')", "onMapStart('field_a')"}));
    EXPECT_EQ(all_holds(), std::vector<int32_t>(10, 0));
    EXPECT_EQ(m_stage->m_screenTween.m_target, 255);
    std::vector<sound_test::PlayedSound> music;
    for (const sound_test::PlayedSound& sound : played.take())
        if (sound.kind == 0)
            music.push_back(sound);
    EXPECT_EQ(music, (std::vector<sound_test::PlayedSound>{{0, "stage1"}}));
    EXPECT_EQ(g_qtransition_active, nullptr);
    ASSERT_NE(g_gauge, nullptr);
    EXPECT_EQ(g_gauge->m_densityHide.m_current, 0);
}

TEST_F(StageSequence, TheStageStartScreenHoldsTheWorldWhileItRuns)
{
    UseSequence(R"(<stageseq><seq><scene id="0" map="field_a" script="t01"/></seq></stageseq>)");
    StartStage(0);
    RunTo(18, 2);
    EXPECT_TRUE(g_holds.eventHold);
    EXPECT_TRUE(g_holds.worldHold);
    EXPECT_TRUE(g_holds.gameOver);
    ASSERT_NE(g_stageStart, nullptr);
    EXPECT_EQ(g_stageStart->m_sceneId, 0);
    RunTo(24);
    EXPECT_EQ(g_stageStart, nullptr);
    EXPECT_EQ(all_holds(), std::vector<int32_t>(10, 0));
    // The screen ends once the player has left its opening action: play starts with it standing.
    ASSERT_NE(g_player, nullptr);
    EXPECT_EQ(g_player->GetAction(), ACT_STAND);
}

TEST_F(StageSequence, AMapChangeClosesAndReopensWithItsCallbacks)
{
    Play();
    tslGauge_Hide(); // as a script may have hidden it
    tslStage_RequestMapChange("field_a", "goal", false, false);
    m_stage->m_state = 13;
    EXPECT_EQ(RunTo(24), (std::vector<int32_t>{14, 15, 16, 21, 22, 23, 24}));
    EXPECT_TRUE(g_gauge->m_shown) << "play begins with the HUD shown";
    EXPECT_EQ(m_calls, (std::vector<std::string>{"onMapCloseBegin('field_a')", "onMapCloseEnd('field_a')",
                                                 "onMapOpen('field_a')", "onMapStart('field_a')"}));
    EXPECT_FALSE(g_mapChange.pending);
    EXPECT_EQ(g_stageMap->anchorName, "goal");
    EXPECT_EQ(m_stage->m_sceneId, 0);
}

// In play the map's ambient sound follows the player: the sample's brook at x 800 is heard at
// its loudest beside it and not at all 500 away.
TEST_F(StageSequence, InPlayTheAmbientSoundFollowsThePlayer)
{
    Play();
    sound_test::CapturedSoundManager sound;
    // Its "vol_max" of 80 percent is 204 of 255.
    const struct {
        float x;
        int32_t volume;
    } steps[] = {{800.0f, 204}, {1400.0f, 0}, {800.0f, 204}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.x);
        for (int32_t frame = 0; frame < 3; ++frame) { // the player's own step moves her the first time
            g_player->m_pos.x = step.x;
            tslStage_Sequence(m_stage.get());
        }
        ASSERT_EQ(g_player->m_pos.x, step.x);
        EXPECT_EQ(tslSound_GetGroupVolume(3), step.volume);
    }
}

TEST_F(StageSequence, AMapChangeDropsTheHudsBottomPanelAtOnce)
{
    Play();
    ASSERT_NE(g_gauge, nullptr);
    ASSERT_TRUE(g_gauge->m_bottomIn);
    tslStage_RequestMapChange("field_a", "", false, false);
    tslStage_OpenMap(m_stage.get());
    EXPECT_FALSE(g_gauge->m_bottomIn);
    tslGaugeSlide_Step(&g_gauge->m_bottom);
    EXPECT_EQ(g_gauge->m_bottom.current, 480.0f);
}

TEST_F(StageSequence, AMapOfAnotherSceneSwitchesTheScene)
{
    Play();
    tslMap_SetAmbientSoundsOn(false); // as the script may have done
    tslStage_RequestMapChange("works_a", "", false, false);
    tslStage_OpenMap(m_stage.get());
    EXPECT_TRUE(tslMap_AmbientSoundsOn()) << "the new map's ambient sounds play";
    EXPECT_EQ(m_stage->m_sceneId, 1);
    EXPECT_EQ(tslStageSeq_GetSceneId(&m_sequence), 1);
    EXPECT_NE(g_stageScript, nullptr);
    EXPECT_EQ(g_stageMap->mapName, "works_a");
    EXPECT_EQ(g_player->m_flags & (TSL_CHARA_FROZEN | TSL_CHARA_HIDDEN), 0u);
    // The HUD's radar shows the new map's lines.
    ASSERT_NE(g_gauge, nullptr);
    const std::vector<QMapLine>& lines = tslStageMap_World()->lines();
    const std::vector<QVertex>& shown = g_gauge->m_radar->lines;
    ASSERT_EQ(shown.size(), 2 * lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(shown[2 * i].x, static_cast<float>(lines[i].x1)) << i;
        EXPECT_EQ(shown[2 * i].y, static_cast<float>(lines[i].y1)) << i;
        EXPECT_EQ(shown[2 * i + 1].x, static_cast<float>(lines[i].x2)) << i;
        EXPECT_EQ(shown[2 * i + 1].y, static_cast<float>(lines[i].y2)) << i;
    }
}

// A map with the mana effect tops its stage particles up every running frame, the kind-1
// sparkles before the kind-0 ones: the kinds take the cosmetic generator's draws in that order.
TEST_F(StageSequence, TheManaEffectFillsKindOneBeforeKindZero)
{
    Play();
    tslGameFlags[16] = 1;
    const size_t before = g_charaManager->m_pending.size();
    auto missing = [](int32_t a_kind) {
        const int32_t target = static_cast<unsigned char>(tslStageManaParticle_Letter(a_kind));
        return static_cast<size_t>(target - tslStageManaParticle_Live[a_kind]);
    };
    std::vector<int32_t> expected(missing(1), 1);
    expected.insert(expected.end(), missing(0), 0);
    ASSERT_FALSE(expected.empty());
    tslStage_Sequence(m_stage.get());
    std::vector<int32_t> kinds;
    for (size_t i = before; i < g_charaManager->m_pending.size(); ++i)
        if (const auto* particle = dynamic_cast<const CStageManaParticle*>(g_charaManager->m_pending[i]))
            kinds.push_back(particle->m_particleKind);
    EXPECT_EQ(kinds, expected);
}

TEST_F(StageSequence, AChangeRequestedInPlayBecomesState13BeforeAnyCollision)
{
    Play();
    tslStage_RequestMapChange("field_a", "goal", false, false);
    tslStage_Sequence(m_stage.get());
    EXPECT_EQ(m_stage->m_state, 13);
    EXPECT_EQ(m_stage->m_worldTick, -1);
}

TEST_F(StageSequence, AContinueRetriesTheMapWithTheCheckpoints)
{
    Play();
    // Score and coins at the map's entry, then more gained before the player went down.
    tslGameFlags[37] = 100;
    tslGameFlags[38] = 3;
    tslGameFlags[35] = 900;
    tslGameFlags[36] = 9;
    const int32_t retries = tslStageClearStats.retries[0];
    // The gun's store ran dry: emptied, and waiting its longer delay before any refill.
    tslManaMeter* mana = g_player->m_mana.get();
    ASSERT_GT(mana->maximum, 0);
    tslMana_Consume(mana, mana->amount);
    ASSERT_TRUE(mana->emptied);
    AnsweringGameover::answer = 1;
    tslStage_StartGameOver(m_stage.get(), 0);
    EXPECT_EQ(m_stage->m_state, 26);
    EXPECT_FALSE(g_holds.messageOpen); // cause 0 opens no conversation
    EXPECT_EQ(tslGameFlags[17], 1);

    EXPECT_EQ(RunTo(13), (std::vector<int32_t>{27, 28, 13}));
    // The retry refills the store and clears its emptied flag.
    EXPECT_EQ(mana->amount, mana->maximum);
    EXPECT_FALSE(mana->emptied);
    EXPECT_EQ(tslStageClearStats.retries[0], retries + 1);
    EXPECT_EQ(tslGameFlags[17], 0);
    EXPECT_EQ(tslGameFlags[35], 100);
    EXPECT_EQ(tslGameFlags[36], 3);
    EXPECT_EQ(g_gauge->m_score->roll.m_current, 100);
    EXPECT_EQ(g_gauge->m_coins->roll.m_current, 3);
    EXPECT_TRUE(g_mapChange.pending);
    EXPECT_EQ(g_mapChange.mapName, "field_a");
    EXPECT_EQ(g_mapChange.anchorName, "");
    EXPECT_FALSE(g_mapChange.reset);
    EXPECT_FALSE(g_mapChange.backgroundOnly);
    ASSERT_NE(g_player->m_gun, nullptr);
    EXPECT_EQ(g_player->m_gun->m_weapon, 0);
    RunTo(24);
    EXPECT_EQ(m_stage->m_gameover, nullptr);
    EXPECT_EQ(AnsweringGameover::alive, 0);
}

// The continue stops the HUD's download rings and takes away the barriers the player went down
// with; it gives a new repulsion barrier to a player who has bought one (game flag 13), outside
// a demo.
TEST_F(StageSequence, AContinueGivesTheRepulsionBarrierOnlyWhenBought)
{
    for (const bool bought : {false, true}) {
        SCOPED_TRACE(bought);
        Play();
        tslGameFlags[13] = bought ? 1 : 0;
        g_gauge->m_downloadRings = true;
        g_player->GiveRepulsionBarrier();
        qref_release(g_player->m_protectionBarrier);
        g_player->m_protectionBarrier = new CProtectionBarrier;
        AnsweringGameover::answer = 1;
        tslStage_StartGameOver(m_stage.get(), 0);
        EXPECT_EQ(RunTo(13), (std::vector<int32_t>{27, 28, 13}));
        EXPECT_EQ(tslPlayer_HasRepulsionBarrier(), bought);
        EXPECT_EQ(g_player->m_protectionBarrier, nullptr);
        EXPECT_FALSE(g_gauge->m_downloadRings);
        EndStage();
    }
    tslGameFlags[13] = 0;
}

// A map change fades the screen out while the world and the player are held, and opens the new
// map only once the fade-out has ended; the new map then fades in.
TEST_F(StageSequence, AMapChangeFadesOutHoldingTheWorldBeforeTheMapOpens)
{
    Play();
    // The screen's noise as the map closes: a pulse running over a base; the new map opens
    // without either, at full brightness.
    ASSERT_NE(m_stage->m_noise, nullptr);
    m_stage->m_noise->SetAlpha(100);
    m_stage->m_noise->Pulse(200, 300);
    m_stage->m_noise->m_brightness.start(40, 0);
    // The block rain's next blocks, far off in the old map's ticks: the new map's come at once.
    m_stage->m_nextBackBlockTick = 500;
    m_stage->m_nextFrontBlockTick = 500;
    tslStage_RequestMapChange("field_a", "goal", false, false);
    m_stage->m_state = 13;
    tslStage_Sequence(m_stage.get());
    ASSERT_EQ(m_stage->m_state, 14);
    EXPECT_TRUE(g_holds.worldHold);
    EXPECT_TRUE(g_holds.gameOver);
    EXPECT_EQ(g_qtransition_active, &g_stageTransition);
    EXPECT_EQ(g_stageTransition.m_to, 1.0f);
    int32_t fading = 0;
    for (; m_stage->m_state == 14 && fading < 100; ++fading) {
        EXPECT_EQ(g_stageMap->anchorName, "");
        tslStage_Sequence(m_stage.get());
    }
    EXPECT_GE(fading, 20);
    ASSERT_EQ(m_stage->m_state, 15);
    tslStage_Sequence(m_stage.get());
    EXPECT_EQ(m_stage->m_state, 16);
    EXPECT_EQ(g_stageMap->anchorName, "goal");
    EXPECT_EQ(g_stageTransition.m_to, 0.0f);
    EXPECT_EQ(m_stage->m_noise->m_base.m_current, 0);
    EXPECT_EQ(m_stage->m_noise->m_pulse.m_current, 0);
    EXPECT_EQ(m_stage->m_noise->m_brightness.m_current, 255);
    EXPECT_EQ(m_stage->m_nextBackBlockTick, 0);
    EXPECT_EQ(m_stage->m_nextFrontBlockTick, 0);
}

// A partner double that keeps the actions it is given.
class PartnerDouble : public tslCChara {
public:
    void SetAction(int32_t a_action) override { actions.push_back(a_action); }
    std::vector<int32_t> actions;
};

// A new map puts the partner on its anchor "anc-rie" (the sample's field_a has it at 200, 400)
// standing; a map without one puts it 10 behind the player with its follow controller reset.
TEST_F(StageSequence, AMapChangePutsThePartnerOnItsAnchorOrBehindThePlayer)
{
    Play();
    Held<PartnerDouble> partner;
    g_partner = partner.p;
    for (const bool anchored : {true, false}) {
        SCOPED_TRACE(anchored ? "anchored" : "behind the player");
        if (!anchored)
            EditMap("field_a", [](std::string& a_text) {
                const size_t at = a_text.find(R"(name="anc-rie")");
                ASSERT_NE(at, std::string::npos);
                a_text.replace(at, 14, R"(name="anc-elsewhere")");
            });
        partner->actions.clear();
        partner->m_pos = {-50.0f, -50.0f};
        tslPartner_FollowState = 3;
        tslPartner_FollowFrames = 40;
        tslStage_RequestMapChange("field_a", "goal", false, false);
        tslStage_OpenMap(m_stage.get());
        ASSERT_EQ(g_partner, partner.p);
        const tslCPlayer* player = g_player;
        if (anchored) {
            EXPECT_EQ(partner->m_pos.x, 200.0f);
            EXPECT_EQ(partner->m_pos.y, 400.0f);
            EXPECT_EQ(partner->actions, (std::vector<int32_t>{0}));
            EXPECT_EQ(tslPartner_FollowState, 3) << "the follow controller is left alone";
        } else {
            EXPECT_EQ(partner->m_pos.x, player->m_pos.x - static_cast<float>(10 * player->m_facing));
            EXPECT_EQ(partner->m_pos.y, player->m_pos.y);
            EXPECT_TRUE(partner->actions.empty());
            EXPECT_EQ(tslPartner_FollowState, 0);
            EXPECT_EQ(tslPartner_FollowFrames, 0);
        }
    }
    g_partner = nullptr;
}

// Without the stage-start screen the opening's fade-in ends with the partner standing, as the
// player does.
TEST_F(StageSequence, TheOpeningStandsThePartnerUp)
{
    StartStage(0);
    Held<PartnerDouble> partner;
    g_partner = partner.p;
    RunTo(19);
    EXPECT_EQ(partner->actions, (std::vector<int32_t>{ACT_STAND}));
    EXPECT_EQ(g_player->GetAction(), ACT_STAND);
    g_partner = nullptr;
}

// A map with rain opens with its rain already falling: the drops of 20 frames at the map's rate
// (180 a second, 3 a frame) are on the screen as it fades in.
TEST_F(StageSequence, ARainyMapOpensWithItsRainFalling)
{
    Play();
    EditMap("field_a", [](std::string& a_text) {
        const size_t at = a_text.find("<proj ");
        ASSERT_NE(at, std::string::npos);
        a_text.insert(at + 6, R"(rain="1" rain_per_second="180" )");
    });
    tslStage_RequestMapChange("field_a", "", false, false);
    m_stage->m_state = 13;
    for (int i = 0; i < 100 && m_stage->m_state != 16; ++i)
        tslStage_Sequence(m_stage.get());
    ASSERT_EQ(m_stage->m_state, 16);
    ASSERT_TRUE(g_rain.on);
    int32_t drops = 0;
    for (const int32_t layer : {4, 5, 23})
        drops += tslRain_GetLayer(layer)->m_dropCount;
    EXPECT_EQ(drops, 60);
    EndStage();
    g_rain = tslRainState{};
}

// With sound on, the game over fades every sound group out over 60 frames and the continue over
// 30, each forgetting the music's name, so that the retried map's music starts again.
TEST_F(StageSequence, TheGameOverAndItsContinueFadeOutTheSoundAndForgetTheMusic)
{
    Play();
    sound_test::ScopedSoundManager sound;
    sound.manager.m_disabled = false;
    AnsweringGameover::answer = 1;
    {
        sound_test::GroupSounds groups;
        sound.manager.m_music = "bgm/stage.ogg";
        tslStage_StartGameOver(m_stage.get(), 0);
        EXPECT_EQ(groups.fadeouts(), std::vector<int32_t>(6, 60));
        EXPECT_TRUE(sound.manager.m_music.empty());
    }
    tslStage_Sequence(m_stage.get());
    ASSERT_EQ(m_stage->m_state, 27);
    sound_test::GroupSounds groups;
    sound.manager.m_music = "bgm/stage.ogg";
    tslStage_Sequence(m_stage.get());
    EXPECT_EQ(m_stage->m_state, 28);
    EXPECT_EQ(groups.fadeouts(), std::vector<int32_t>(6, 30));
    EXPECT_TRUE(sound.manager.m_music.empty());
}

// A scripted change of the rain's rate with a fade time fades in frame by frame in play, and only
// while the rain is on.
TEST_F(StageSequence, TheRainFadesToAScriptedRateWhileItIsOn)
{
    Play();
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        g_rain.on = on ? 1 : 0;
        tslRain_SetRate(0, 0);
        tslRain_SetRate(600, 1);
        for (int frame = 1; frame <= 60; ++frame) {
            tslStage_Sequence(m_stage.get());
            if (frame == 30) {
                EXPECT_EQ(g_rain.rate.m_current, on ? 300 : 0);
            }
        }
        EXPECT_EQ(g_rain.rate.m_current, on ? 600 : 0);
    }
    g_rain = tslRainState{};
}

// While the map asks for its mana particles, every frame of play tops up kind 1 and then kind 0
// and clears the drift that a boss's wind left behind; without them the drift is left alone.
TEST_F(StageSequence, TheMapsManaParticlesClearABossesDriftEveryFrame)
{
    Play();
    for (bool particles : {false, true}) {
        SCOPED_TRACE(particles);
        tslGameFlags[16] = particles ? 1 : 0;
        tslStageManaWindB = -1;
        tslStage_Sequence(m_stage.get());
        EXPECT_EQ(tslStageManaWindB, particles ? 0 : -1);
        EXPECT_EQ(tslStageManaParticle_Live[1] > 0, particles);
        EXPECT_EQ(tslStageManaParticle_Live[0] > 0, particles);
    }
    // The first particle made is one of kind 1.
    const CStageManaParticle* first = nullptr;
    for (const std::vector<tslCChara*>* list : {&g_charaManager->m_active, &g_charaManager->m_pending})
        for (tslCChara* chara : *list)
            if (auto* particle = dynamic_cast<CStageManaParticle*>(chara))
                if (!first || particle->m_id < first->m_id)
                    first = particle;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_particleKind, 1);
    tslGameFlags[16] = 0;
    tslStageManaWindB = 0;
}

// The countdown runs on across the maps of a stage, so that the time the stage took is the time
// limit less what is left at its end; only a retry and a change that asks for it start it again.
TEST_F(StageSequence, TheCountdownRunsOnAcrossMapsUntilARetryOrAResetChange)
{
    Play();
    ASSERT_NE(g_gauge, nullptr);
    tslGauge_ResetTimer();
    const int32_t full = g_gauge->m_timer->total;
    ASSERT_GT(full, 1234);
    const struct {
        const char* path;
        bool reset;
    } cases[] = {{"change", false}, {"change with reset", true}, {"retry", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        g_gauge->m_timer->framesLeft = g_gauge->m_timer->total = 1234;
        if (std::string(c.path) == "retry") {
            AnsweringGameover::answer = 1;
            tslStage_StartGameOver(m_stage.get(), 0);
        } else {
            tslStage_RequestMapChange("field_a", "", c.reset, false);
            m_stage->m_state = 13;
        }
        RunTo(24, 400);
        ASSERT_EQ(m_stage->m_state, 24);
        EXPECT_EQ(g_gauge->m_timer->total, c.reset ? full : 1234);
        // It has run on while the map opened, for less than a second.
        EXPECT_LE(tslGauge_GetTimeLeft(), c.reset ? full : 1234);
        EXPECT_GT(tslGauge_GetTimeLeft(), (c.reset ? full : 1234) - 60);
    }
}

TEST_F(StageSequence, QuittingTheGameOverGoesToTheTitle)
{
    Play();
    AnsweringGameover::answer = 2;
    tslStage_StartGameOver(m_stage.get(), 2);
    std::unique_ptr<tslCScene> next(tslStage_Sequence(m_stage.get()));
    EXPECT_NE(dynamic_cast<tslCTitle*>(next.get()), nullptr);
}

TEST_F(StageSequence, SeveralCausesInOneFrameShowTheLastAndCountTheTimeOnce)
{
    Play();
    const int32_t frames = tslStageClearStats.frames[0];
    const int32_t left = tslGauge_GetTimeLeft();
    for (int32_t cause : {0, 2, 1})
        tslStage_StartGameOver(m_stage.get(), cause);
    ASSERT_NE(m_stage->m_gameover, nullptr);
    EXPECT_EQ(m_stage->m_gameover->m_cause, 1);
    EXPECT_EQ(AnsweringGameover::alive, 1);
    EXPECT_EQ(tslStageClearStats.frames[0], frames + 36000 - left);
}

TEST_F(StageSequence, TheMapResetClearsEveryHoldAndTheGameOver)
{
    Play();
    tslStage_StartGameOver(m_stage.get(), 1);
    // The conversation as the game-over screen opens it: held, replacing.
    tslMessage_OpenFile("manaover.txt", tslMessage_StageHost(), TSL_MSG_HOLD | TSL_MSG_REPLACE);
    ASSERT_EQ(tslGameFlags[34], 2);
    g_holds = tslStageHolds{true, true, true, true, true, true, true, true, true, true};
    tslGameFlags[11] = 1;
    tslGameFlags[12] = 1;
    tslGameFlags[35] = 40;
    tslStage_ResetForMapChange(m_stage.get());
    EXPECT_EQ(all_holds(), std::vector<int32_t>(10, 0));
    EXPECT_EQ(m_stage->m_gameover, nullptr);
    EXPECT_EQ(AnsweringGameover::alive, 0);
    EXPECT_EQ(tslMessage_StageHost()->window, nullptr);
    EXPECT_EQ(tslGameFlags[11], 0);
    EXPECT_EQ(tslGameFlags[12], 0);
    EXPECT_EQ(tslGameFlags[17], 0);
    EXPECT_EQ(tslGameFlags[34], 0);
    EXPECT_EQ(tslGameFlags[37], 40);
}

TEST_F(StageSequence, AClearOnlyCountsInPlay)
{
    StartStage(0);
    for (int32_t state : {0, 18, 22, 26, 29}) {
        m_stage->m_state = state;
        tslStage_StartClear(m_stage.get());
        EXPECT_EQ(m_stage->m_state, state);
        EXPECT_EQ(g_stageClear, nullptr);
        EXPECT_FALSE(g_holds.worldHold);
    }
}

TEST_F(StageSequence, TheClearScreenGetsTheDefeatRate)
{
    struct Case {
        int32_t created;
        int32_t defeated;
        float rate;
    };
    for (const Case c : {Case{0, 0, 0.0f}, Case{4, 3, 0.75f}, Case{2, 2, 1.0f}}) {
        Play();
        tslEnemyCounts = tslEnemyCountsRecord{c.created, c.defeated};
        tslStage_StartClear(m_stage.get());
        EXPECT_EQ(m_stage->m_state, 29);
        ASSERT_NE(g_stageClear, nullptr);
        EXPECT_FLOAT_EQ(g_stageClear->m_defeatRate, c.rate);
        EXPECT_FALSE(g_stageClear->m_intermission);
        EXPECT_EQ(tslGameFlags[10], 2);
        EXPECT_TRUE(g_holds.worldHold);
        // The sample screen plays its timeline and closes; then the fade-out's 20 frames and the
        // coming-soon scene with argument 0.
        tslStage_Sequence(m_stage.get());
        EXPECT_EQ(m_stage->m_state, 29) << "the stage waits while the screen runs";
        EXPECT_EQ(RunTo(30, 400), (std::vector<int32_t>{30}));
        int32_t steps = 0;
        std::unique_ptr<tslCScene> next(HandOver(&steps));
        EXPECT_EQ(steps, 21);
        auto* soon = dynamic_cast<tslCComingSoon*>(next.get());
        ASSERT_NE(soon, nullptr);
        EXPECT_FALSE(soon->m_ad->m_variant);
        EXPECT_EQ(g_stageClear, nullptr);
        EndStage();
    }
}

TEST_F(StageSequence, WithoutAClearScreenTheStageGoesOnOrToItsIntermission)
{
    struct Case {
        const char* scene;
        int32_t first;
    };
    const Case cases[] = {
        {R"(<scene id="0" map="field_a" script="t01" hasstart="0" hasclear="0"/>)", 3},
        {R"(<scene id="0" map="field_a" script="t01" hasstart="0" hasclear="0" intermission="intermission0.txt"
                   intermission_bg="works_a"/>)",
         11},
    };
    for (const Case& c : cases) {
        UseSequence((std::string("<stageseq><seq>") + c.scene + R"(<scene id="100"/></seq></stageseq>)").c_str());
        Play();
        const int32_t frames = tslStageClearStats.frames[0];
        const int32_t left = tslGauge_GetTimeLeft();
        tslStage_StartClear(m_stage.get());
        EXPECT_EQ(m_stage->m_state, c.first) << c.scene;
        EXPECT_EQ(g_stageClear, nullptr);
        // Without its screen the scene's time is still recorded.
        EXPECT_EQ(tslStageClearStats.frames[0], frames + 36000 - left) << c.scene;
        if (c.first == 3) {
            // The events let go, the screen fades out for 20 frames and then the next scene of
            // the sequence follows: the intermission of id 100.
            RunTo(4);
            EXPECT_FALSE(g_holds.eventHold);
            EXPECT_EQ(g_qtransition_active, &g_stageTransition);
            EXPECT_EQ(g_stageTransition.m_to, 1.0f);
            int32_t steps = 0;
            std::unique_ptr<tslCScene> next(HandOver(&steps));
            EXPECT_EQ(steps, 21);
            EXPECT_NE(dynamic_cast<tslCIntermission*>(next.get()), nullptr);
            EXPECT_EQ(tslStageSeq_GetSceneId(&m_sequence), 100);
        } else {
            // The screen fades out over the stage's map; then the backdrop opens, cleared of what
            // a script left on the fade screen, and fades in.
            ASSERT_NE(g_stageFadeScreen, nullptr);
            g_stageFadeScreen->Start(0xFF000000, 255, 0);
            tslStage_Sequence(m_stage.get());
            ASSERT_EQ(m_stage->m_state, 12);
            EXPECT_EQ(g_stageTransition.m_to, 1.0f);
            int32_t fading = 0;
            for (; m_stage->m_state == 12 && fading < 100; ++fading) {
                EXPECT_EQ(g_stageMap->mapName, "field_a");
                tslStage_Sequence(m_stage.get());
            }
            EXPECT_GE(fading, 20);
            EXPECT_EQ(m_stage->m_state, 9);
            tslStage_Sequence(m_stage.get());
            ASSERT_EQ(m_stage->m_state, 10);
            EXPECT_EQ(g_stageTransition.m_to, 0.0f);
            EXPECT_EQ(g_stageFadeScreen->GetAlpha(), 0);
            // The intermission plays its conversation over its backdrop map, the player hidden.
            EXPECT_EQ(g_stageMap->mapName, "works_a");
            EXPECT_EQ(m_stage->m_sceneId, 0);
            EXPECT_NE(tslMessage_StageHost()->window, nullptr);
            EXPECT_EQ(g_player->m_flags & (TSL_CHARA_FROZEN | TSL_CHARA_HIDDEN),
                      TSL_CHARA_FROZEN | TSL_CHARA_HIDDEN);
            // It counts 15 frames before it looks at the fade, then waits out the fade-in's 20
            // frames; state 5 then waits for the conversation.
            int32_t waited = 0;
            for (; m_stage->m_state == 10 && waited < 100; ++waited)
                tslStage_Sequence(m_stage.get());
            EXPECT_EQ(waited, 15 + 20 + 1);
            EXPECT_EQ(m_stage->m_state, 5);
        }
        EndStage();
    }
}

// Once the clear screen closes towards the intermission, state 7 sets the intermission up: over
// its backdrop map, opened at once without objects, the player frozen and hidden, the clear
// screen left to finish; or, without a backdrop, over the current map with every character but
// the player side's killed. Its conversation opens without holding the stage. State 8 holds the
// events while the clear screen finishes, and state 5 then waits for the conversation.
TEST_F(StageSequence, TheClearScreenHandsOverToTheIntermission)
{
    struct Case {
        const char* name;
        const char* backdrop; // the scene's attribute
        const char* map;      // the map the intermission plays over
    };
    const Case cases[] = {{"over its backdrop", R"( intermission_bg="works_a")", "works_a"},
                          {"over the current map", "", "field_a"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseSequence((std::string(R"(<stageseq><seq><scene id="0" map="field_a" script="t01" hasstart="0")")
                     + R"( intermission="intermission0.txt")" + c.backdrop
                     + R"(/><scene id="100"/></seq></stageseq>)")
                        .c_str());
        Play();
        // Read before: the window keeps the flags it is opened with.
        tslSaveStore_Set("intermission0.txt", 1);
        std::vector<Marker*> markers;
        for (int32_t group = 0; group < 8; ++group) {
            markers.push_back(new Marker(group));
            markers.back()->addref(); // the test's own, whatever the stage does with the lists
            g_charaManager->Add(markers.back());
        }
        g_charaManager->FlushPending();
        tslStage_StartClear(m_stage.get());
        ASSERT_EQ(m_stage->m_state, 29);
        ASSERT_NE(g_stageClear, nullptr);
        ASSERT_TRUE(g_stageClear->m_intermission);
        g_stageClear->m_state = 8; // the player has closed the tally
        EXPECT_EQ(RunTo(8, 3), (std::vector<int32_t>{7, 8}));
        EXPECT_EQ(g_stageMap->mapName, c.map);
        EXPECT_EQ(m_stage->m_sceneId, 0);
        EXPECT_FALSE(g_mapChange.pending);
        EXPECT_EQ(g_player->m_flags & (TSL_CHARA_FROZEN | TSL_CHARA_HIDDEN), TSL_CHARA_FROZEN | TSL_CHARA_HIDDEN);
        EXPECT_FALSE(g_gauge->m_shown);
        ASSERT_NE(g_stageClear, nullptr) << "the clear screen finishes over the intermission";
        if (!*c.backdrop) {
            EXPECT_EQ(g_player->m_flags, TSL_CHARA_FROZEN | TSL_CHARA_HIDDEN);
            for (Marker* marker : markers)
                EXPECT_EQ((marker->m_flags & TSL_CHARA_KILLED) != 0, marker->m_collGroup != 1)
                    << "group " << marker->m_collGroup;
        }
        const tslCMessage* talk = tslMessage_StageHost()->window;
        ASSERT_NE(talk, nullptr);
        EXPECT_TRUE(talk->hurry);
        EXPECT_TRUE(talk->compact);
        EXPECT_FALSE(g_holds.messageOpen);
        EXPECT_EQ(tslGameFlags[34], 1);

        tslStage_Sequence(m_stage.get());
        EXPECT_EQ(m_stage->m_state, 8) << "the clear screen is still closing";
        EXPECT_TRUE(g_holds.eventHold);
        EXPECT_EQ(RunTo(5, 400), (std::vector<int32_t>{5}));
        ASSERT_NE(g_stageClear, nullptr);
        EXPECT_EQ(g_stageClear->m_state, 10) << "state 8 ends when the clear screen has finished";
        for (int i = 0; i < 5; ++i)
            tslStage_Sequence(m_stage.get());
        EXPECT_EQ(m_stage->m_state, 5) << "the conversation is still open";
        tslMessage_Close(tslMessage_StageHost());
        tslStage_Sequence(m_stage.get());
        EXPECT_EQ(m_stage->m_state, 3);
        EXPECT_EQ(g_stageClear, nullptr);
        EndStage();
        for (Marker* marker : markers)
            marker->release();
    }
}

// The anchor the player enters a map at may carry a conversation: state 21 opens it holding the
// stage, and the world stays held until it closes; at the opening and after a map change alike.
// An anchor without one opens none.
TEST_F(StageSequence, TheEntryAnchorsConversationOpensBeforePlay)
{
    std::ofstream(OwnFolder() / "entry_talk.txt", std::ios::binary) << "<open>\nWelcome.<p key>\n<close>\n";
    EditMap("field_a", [](std::string& a_text) {
        const std::string entry = R"(<obj type="ANCHER" x="120" y="400")";
        const size_t at = a_text.find(entry);
        ASSERT_NE(at, std::string::npos);
        a_text.insert(at + entry.size(), R"( message="entry_talk.txt")");
    });
    tslSaveStore_Set("entry_talk.txt", 1);
    StartStage(0);
    RecordScript();
    EXPECT_EQ(RunTo(22), (std::vector<int32_t>{17, 18, 19, 20, 21, 22}));
    struct Case {
        const char* anchor; // where the player enters; "" at the start
        bool talk;
    };
    const Case cases[] = {{"", true}, {"goal", false}, {"", true}};
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("anchor '") + c.anchor + "'" + (first ? " at the opening" : ""));
        if (!first) {
            tslStage_RequestMapChange("field_a", c.anchor, false, false);
            m_stage->m_state = 13;
            RunTo(22);
        }
        first = false;
        ASSERT_EQ(m_stage->m_state, 22);
        const tslCMessage* talk = tslMessage_StageHost()->window;
        ASSERT_EQ(talk != nullptr, c.talk);
        if (talk) {
            EXPECT_TRUE(talk->hurry);
            EXPECT_TRUE(talk->compact);
            EXPECT_TRUE(g_holds.messageOpen);
            EXPECT_EQ(tslGameFlags[34], 2);
            for (int i = 0; i < 5; ++i)
                tslStage_Sequence(m_stage.get());
            EXPECT_EQ(m_stage->m_state, 22) << "play waits for the conversation";
            EXPECT_TRUE(g_holds.worldHold);
            // The player skips the conversation (button 7 of a window read before): it runs to
            // its end and closes in the steps of state 22.
            g_keystate.counter[7] = 1;
            tslStage_Sequence(m_stage.get());
            g_keystate.counter[7] = 0;
            EXPECT_EQ(RunTo(23, 5), (std::vector<int32_t>{23}));
        }
        RunTo(24);
        EXPECT_EQ(m_stage->m_state, 24);
        EXPECT_FALSE(g_holds.worldHold);
    }
}

// Once the fade-in after a map change has ended, the map's music starts: its "bgm" by name; with
// sound on, a map that names none fades the music out over 30 frames and forgets it; a map
// without its "proj" element leaves the music as it is.
TEST_F(StageSequence, AMapChangeStartsTheNewMapsMusicOnceTheFadeHasEnded)
{
    struct Case {
        const char* name;
        const char* proj; // the map's "proj" element
        const char* played;
        int32_t fade;      // frames of the music group's fade-out, -1 none
        bool forgotten;    // the current music's name
    };
    const Case cases[] = {
        {"a map's own music", R"(<proj muki="1" bgm="stage2"/>)", "stage2", -1, false},
        {"a map without music", R"(<proj muki="1" bgm=""/>)", "", 30, true},
        {"a map without its proj element", "", "", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Play();
        EditMap("field_a", [&](std::string& a_text) {
            const size_t at = a_text.find("<proj ");
            ASSERT_NE(at, std::string::npos);
            a_text.replace(at, a_text.find("/>", at) + 2 - at, c.proj);
        });
        sound_test::ScopedSoundManager sound;
        sound.manager.m_disabled = false;
        sound.manager.m_music = "bgm/before.ogg";
        sound_test::GroupSounds groups;
        sound_test::SoundRecorder played;
        tslStage_RequestMapChange("field_a", "", false, false);
        m_stage->m_state = 13;
        int32_t fading = 0; // frames of state 16
        while (m_stage->m_state != 21) {
            const int32_t state = m_stage->m_state;
            ASSERT_EQ(played.take_names(), "") << "state " << state;
            ASSERT_EQ(groups.fadeouts()[0], -1) << "state " << state;
            fading += state == 16;
            ASSERT_LT(fading, 200);
            tslStage_Sequence(m_stage.get());
        }
        EXPECT_GT(fading, 10) << "the fade-in runs first";
        EXPECT_EQ(g_qtransition_active, nullptr) << "the fade is ended";
        const std::vector<sound_test::PlayedSound> music = played.take();
        EXPECT_EQ(music.size(), *c.played ? 1u : 0u);
        for (const sound_test::PlayedSound& sound : music)
            EXPECT_EQ(sound, (sound_test::PlayedSound{0, c.played}));
        EXPECT_EQ(groups.fadeouts()[0], c.fade);
        EXPECT_EQ(sound.manager.m_music.empty(), c.forgotten);
        EXPECT_EQ(g_player->GetAction(), ACT_STAND);
        EndStage();
    }
}

TEST_F(StageSequence, TheEndOfADemoHandsOverTheComingSoonScene)
{
    Play();
    m_stage->m_state = 31;
    EXPECT_EQ(RunTo(25), (std::vector<int32_t>{32, 25}));
    EXPECT_TRUE(g_demoEnded);
    EXPECT_EQ(m_stage->m_screenTween.m_target, 0);
    std::unique_ptr<tslCScene> next(tslStage_Sequence(m_stage.get()));
    auto* soon = dynamic_cast<tslCComingSoon*>(next.get());
    ASSERT_NE(soon, nullptr);
    EXPECT_TRUE(soon->m_ad->m_variant);
    EXPECT_EQ(g_nextScene, nullptr);
}

TEST_F(StageSequence, StatesWithoutAMeaningDoNothing)
{
    StartStage(0);
    for (int32_t state : {1, 2, 33, 99}) {
        m_stage->m_state = state;
        EXPECT_EQ(tslStage_Sequence(m_stage.get()), m_stage.get());
        EXPECT_EQ(m_stage->m_state, state);
    }
}

} // namespace
