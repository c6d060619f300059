/*
 * Runs a stage scene as a numbered state machine, one step per frame. tslStage_Sequence advances
 * the fade and the screen tween, then hands the frame to a step function chosen by the range of
 * m_state; that function does the state's work and writes the next state. A scene opens through
 * states 17 to 23 and is played in 24; a map change takes 13 to 16 and joins the opening at 21.
 * States 3 to 12 carry the clear and the intermission, 25 to 32 the ways out and the continue. The
 * returned pointer is the scene to run next, a_stage itself meaning no change.
 */
#include "game/stage/stage_sequence_states.h"

#include <string>

#include "game/core/chara_manager.h"
#include "game/core/game_flags.h"
#include "game/core/scene.h"
#include "game/core/sound.h"
#include "game/core/stage_sequence.h"
#include "game/front/screens/coming_soon.h"
#include "game/front/screens/gameover.h"
#include "game/front/title/title.h"
#include "game/hud/gauge.h"
#include "game/hud/items/mana_particle.h"
#include "game/hud/message/message.h"
#include "game/hud/rain.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/stage/demo.h"
#include "game/stage/fade_screen.h"
#include "game/stage/holds.h"
#include "game/stage/camera.h"
#include "game/stage/mana.h"
#include "game/stage/stage_script.h"
#include "game/stage/stage.h"
#include "game/stage/stage_clear.h"
#include "game/stage/stage_fade.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_start.h"
#include "game/stage/stage_step.h"

namespace {

// Window flags of the conversations the sequence opens.
constexpr int32_t kIntermissionTalk = 3;
constexpr int32_t kEntryTalk = 7;

tslStageSequence* sequence()
{
    return tslStage_GetSequence();
}

// Starts the script function as a thread with the current map's name.
void notify_script(const char* a_function)
{
    if (!g_stageScript)
        return;
    // Without a map the function is still called, with an empty string. With the map "cave_a",
    // "onMapOpen" becomes onMapOpen('cave_a'). The thread's result is ignored, so a failing
    // callback does not stop the sequence.
    const std::string map = g_stageMap ? g_stageMap->mapName : std::string();
    const std::string text = std::string(a_function) + "(" + tslStageScript_Quote(map) + ")";
    g_stageScript->StartThread(text.c_str());
}

// A missing message host counts as closed, so a state that waits for a conversation goes on at
// once when none could be opened.
bool conversation_open()
{
    const tslMessageHost* host = tslMessage_StageHost();
    return host && host->window;
}

void open_conversation(const char* a_file, int32_t a_flags)
{
    if (tslMessageHost* host = tslMessage_StageHost())
        tslMessage_OpenFile(a_file, host, a_flags);
}

// The result can be null or empty; callers that treat the attribute as optional test for both.
const char* scene_attr(const tslCStage* a_stage, int32_t a_kind)
{
    return tslStageSeq_GetSceneAttr(a_stage->m_sceneId, sequence(), a_kind);
}

bool has_start(const tslCStage* a_stage)
{
    return tslStageSeq_GetSceneAttrInt(a_stage->m_sceneId, sequence(), tslStageSeqAttr_HasStart) != 0;
}

// The draw modes' effects, the rain, the stage mana particles and update group 3.
void world_effects()
{
    tslStage_StepDrawEffects();
    if (g_rain.on) {
        // A scripted change of the rate fades in over its frames before the spawner reads it.
        g_rain.rate.step();
        tslRain_Step(false);
    }
    // A boss that blows the mana about sets drift multiplier B again in its own step; the map's
    // particles start every frame without it. Kind 1 is filled first: the two kinds take the
    // cosmetic generator's draws in this order.
    if (tslGameFlags[16] != 0) {
        tslStageManaWindB = 0;
        tslStageManaParticle_Fill(1);
        tslStageManaParticle_Fill(0);
    }
    tslStage_StepUpdateGroup(3);
}

// The intermission's backdrop map and its conversation (states 7 and 9).
void open_intermission_map(tslCStage* a_stage, bool a_reset)
{
    const char* background = scene_attr(a_stage, tslStageSeqAttr_IntermissionBg);
    // The request names the map and tslStage_OpenMap follows in the same frame, without the
    // fade-out and the script callbacks of states 13 to 16.
    tslStage_RequestMapChange(background, "", a_reset, true);
    tslStage_OpenMap(a_stage);
}

void open_intermission_talk(tslCStage* a_stage)
{
    const char* talk = scene_attr(a_stage, tslStageSeqAttr_Intermission);
    if (talk && *talk)
        open_conversation(talk, kIntermissionTalk);
}

// State 7 without a backdrop: the intermission plays over the current map with only the player
// side left, the player itself frozen and hidden.
void clear_for_intermission(tslCStage* a_stage)
{
    tslStage_ResetForMapChange(a_stage);
    tslGauge_Hide();
    for (int32_t group : {0, 2, 3, 4, 5, 6, 7})
        g_charaManager->KillGroupOfKind(group, -1);
    // An assignment, not an OR: whatever other flags the player had are dropped.
    g_player->m_flags = TSL_CHARA_FROZEN | TSL_CHARA_HIDDEN;
}

// The continue after a game over: the player and the HUD as at the map's entry, the score and
// the coins back at their checkpoints, and the current map opened again where it was entered.
void retry(tslCStage* a_stage)
{
    tslGameFlags[17] = 0;
    tslCPlayer* player = g_player;
    player->SetParam(2, 100.0f);
    tslManaDensity_SetLevel(1.0f);
    player->RefillMana();
    player->ResetToStandardGun();
    player->ReleaseBarriers();
    if (!g_demo && tslGameFlags[13] != 0)
        player->GiveRepulsionBarrier();
    if (g_gauge)
        g_gauge->m_downloadRings = false;
    tslGauge_ResetTimer();
    // Flags 37 and 38 hold the checkpoints of score and coins. They are copied back first because
    // the counters below are set from flags 35 and 36; without a counter the flags are restored
    // all the same.
    tslGameFlags[35] = tslGameFlags[37];
    tslGameFlags[36] = tslGameFlags[38];
    if (tslGaugeCounter* score = tslGauge_ScoreCounter())
        tslGaugeCounter_Set(score, tslGameFlags[35]);
    if (tslGaugeCounter* coins = tslGauge_CoinCounter())
        tslGaugeCounter_Set(coins, tslGameFlags[36]);
    // The map is only requested here, under its own name and anchor. The caller then enters state
    // 13, and state 15 opens it after the fade-out.
    tslStage_RequestMapChange(g_stageMap->mapName.c_str(), g_stageMap->anchorName.c_str(), false, false);
}

// The frame step's result when it is another scene, else null.
tslCScene* other_scene(tslCStage* a_stage, tslCScene* a_next)
{
    // A null a_next also gives null, so callers treat it like a step that stayed in this stage.
    return a_next != a_stage ? a_next : nullptr;
}

// States 3 to 12. The intermission runs 7, 8, 5, or with a fade to its backdrop 11, 12, 9, 10, 5.
// State 5 or 6 waits for the conversation to close and leads to 3 and 4, which fade out and create
// the next scene.
tslCScene* step_clear_ways(tslCStage* a_stage)
{
    tslCScene* next = a_stage;
    switch (a_stage->m_state) {
    case 3:
        g_holds.eventHold = false;
        tslStage_StartFadeOut();
        a_stage->m_state = 4;
        break;
    case 4:
        next = tslStage_OnFrameStep(a_stage);
        // If the frame step itself asks for another scene, that one is returned below and the
        // sequence cursor stays where it is.
        if (!other_scene(a_stage, next) && !tslStage_IsFading()) {
            tslStageClear_Destroy();
            a_stage->m_state = 3;
            tslStageSequence* seq = sequence();
            // The cursor moves before the next scene is created, since tslScene_CreateNext is
            // given the sequence itself and no scene number.
            if (seq)
                ++seq->m_cursor;
            return tslScene_CreateNext(seq);
        }
        break;
    case 5:
    case 6:
        // Set before the frame step in each frame of the wait, so that the step runs with events
        // held; state 3 lifts the hold.
        g_holds.eventHold = true;
        next = tslStage_OnFrameStep(a_stage);
        if (!conversation_open()) {
            tslStageClear_Destroy();
            a_stage->m_state = 3;
        }
        break;
    case 7: {
        const char* background = scene_attr(a_stage, tslStageSeqAttr_IntermissionBg);
        if (background && *background)
            open_intermission_map(a_stage, false);
        else
            clear_for_intermission(a_stage);
        open_intermission_talk(a_stage);
        a_stage->m_state = 8;
        break;
    }
    case 8:
        g_holds.eventHold = true;
        next = tslStage_OnFrameStep(a_stage);
        if (tslStageClear_Step() == 3)
            a_stage->m_state = 5;
        break;
    case 9:
        open_intermission_map(a_stage, true);
        open_intermission_talk(a_stage);
        tslStage_StartFadeIn();
        a_stage->m_waitCount = 0;
        a_stage->m_state = 10;
        break;
    case 10:
        next = tslStage_OnFrameStep(a_stage);
        // Counts from 0 to 15 over fifteen frames and looks at the fade from the sixteenth on, so
        // the state lasts at least sixteen frames even when the fade is shorter.
        if (a_stage->m_waitCount < 15)
            ++a_stage->m_waitCount;
        else if (!tslStage_IsFading())
            a_stage->m_state = 5;
        break;
    case 11:
        tslStage_StartFadeOut();
        a_stage->m_state = 12;
        break;
    case 12:
        if (!tslStage_IsFading())
            a_stage->m_state = 9;
        break;
    }
    return next;
}

// States 13 to 16. The stage's frame step is not run here; only the fade, stepped by
// tslStage_Sequence, moves these states along.
tslCScene* step_map_change(tslCStage* a_stage)
{
    switch (a_stage->m_state) {
    case 13:
        notify_script("onMapCloseBegin");
        // Starting the callback runs it up to its first yield. The abort then ends it there,
        // together with the other held threads, so no thread of the old map is carried into the
        // new one.
        tslStageScript_AbortThreads();
        tslStage_StartFadeOut();
        g_holds.worldHold = true;
        g_holds.gameOver = true;
        a_stage->m_state = 14;
        break;
    case 14:
        if (!tslStage_IsFading()) {
            // The old map is still the current one, because state 15 opens the new one. Going from
            // "forest_a" to "cave_a", both closing callbacks get 'forest_a' and onMapOpen gets
            // 'cave_a'.
            notify_script("onMapCloseEnd");
            tslStageScript_AbortThreads();
            a_stage->m_state = 15;
        }
        break;
    case 15:
        tslStage_OpenMap(a_stage);
        notify_script("onMapOpen");
        tslStage_StartFadeIn();
        tslRain_Prewarm();
        a_stage->m_state = 16;
        break;
    case 16:
        if (!tslStage_IsFading()) {
            tslStage_EndFade();
            tslStage_ApplyMapBgm();
            g_player->SetAction(ACT_STAND);
            // Joins the opening at the entry conversation; states 17 to 20 belong to the scene's
            // first map only.
            a_stage->m_state = 21;
        }
        break;
    }
    return a_stage;
}

// States 17 to 23, passed in order. A scene with the HasStart attribute plays the stage start
// display, any other one a plain fade-in; both paths meet in state 19.
void step_opening(tslCStage* a_stage)
{
    switch (a_stage->m_state) {
    case 17:
        if (has_start(a_stage)) {
            g_holds.eventHold = true;
            g_holds.worldHold = true;
            g_holds.gameOver = true;
            tslStageStart_Create(tslStageSeq_GetSceneId(sequence()));
        } else {
            tslStage_StartFadeIn();
        }
        notify_script("onMapOpen");
        a_stage->m_state = 18;
        break;
    case 18:
        // The stage's frame step does not run yet, so the player is stepped directly until it
        // stands.
        if (g_player->GetAction() != ACT_STAND)
            g_player->Step();
        if (!has_start(a_stage)) {
            if (!tslStage_IsFading()) {
                tslStage_EndFade();
                tslStage_SpawnMapObjects();
                g_player->SetAction(ACT_STAND);
                if (g_partner)
                    g_partner->SetAction(ACT_STAND);
                a_stage->m_state = 19;
            }
        } else if (!tslStageStart_Step()) {
            tslStageStart_Destroy();
            a_stage->m_state = 19;
        }
        break;
    case 19:
        tslStage_ApplyMapBgm();
        tslGauge_Show();
        a_stage->m_state = 20;
        break;
    case 20:
        if (!g_gauge || tslGauge_SlidesDone()) {
            a_stage->m_screenTween.start(255, 60);
            a_stage->m_state = 21;
        }
        break;
    case 21: {
        g_holds.worldHold = true;
        // Without a map, an entry anchor or a message no conversation opens, and state 22 finds
        // none and passes in its first frame.
        const tslMapAnchor* entry = g_stageMap ? tslMap_FindAnchor(g_stageMap->data->entryAnchor.c_str()) : nullptr;
        if (entry && !entry->message.empty())
            open_conversation(entry->message.c_str(), kEntryTalk);
        a_stage->m_state = 22;
        break;
    }
    case 22:
        // The frame step is left out while the conversation is open; effects and message window
        // are stepped by hand so that they keep moving.
        world_effects();
        tslMessage_Step(tslMessage_StageHost());
        if (!conversation_open()) {
            tslGauge_ShowManaDensity(0);
            a_stage->m_state = 23;
        }
        break;
    case 23:
        // Both ways into this state leave holds set: state 13 or 17 and state 21. All four are
        // cleared before onMapStart runs, so a hold that the callback sets is kept.
        g_holds.cutinWorldHold = false;
        g_holds.worldHold = false;
        g_holds.gameOver = false;
        g_holds.eventHold = false;
        notify_script("onMapStart");
        tslGauge_Show();
        a_stage->m_state = 24;
        break;
    }
}

tslCScene* step_ending(tslCStage* a_stage)
{
    switch (a_stage->m_state) {
    case 25: {
        // The global is cleared before the return, so the scene is handed over once.
        tslCScene* next = g_nextScene;
        g_nextScene = nullptr;
        return next;
    }
    case 26: {
        tslCScene* next = tslStage_OnFrameStep(a_stage);
        if (other_scene(a_stage, next))
            return next;
        // Answer 1 continues and 2 leaves for the title. Without a game over screen the answer is
        // 0 and the state stays.
        const int32_t answer = a_stage->m_gameover ? a_stage->m_gameover->Step() : 0;
        if (answer == 1)
            a_stage->m_state = 27;
        else if (answer == 2)
            return new tslCTitle;
        break;
    }
    case 27:
        // The check guards the index: scenes without statistics have no retry counter to raise.
        if (tslStageClear_HasStats(a_stage->m_sceneId))
            ++tslStageClearStats.retries[a_stage->m_sceneId];
        if (g_sound && !g_sound->m_disabled) {
            for (QSoundChannel& group : tslSound_Groups)
                group.fadeout(30);
            g_sound->m_music.clear();
        }
        a_stage->m_waitCount = 30;
        a_stage->m_state = 28;
        break;
    case 28:
        if (a_stage->m_waitCount > 0)
            --a_stage->m_waitCount;
        // The count is lowered before this test, so starting from 30 the retry happens in the
        // thirtieth frame of this state.
        if (a_stage->m_waitCount == 0) {
            retry(a_stage);
            a_stage->m_state = 13;
        }
        break;
    case 29: {
        const int32_t answer = tslStageClear_Step();
        if (answer == 2) {
            // Answer 2 goes on to the intermission and 1 keeps waiting; any other answer fades out
            // to the coming soon screen.
            a_stage->m_state = 7;
        } else if (answer != 1) {
            tslStage_StartFadeOut();
            a_stage->m_state = 30;
        }
        break;
    }
    case 30:
        if (!tslStage_IsFading()) {
            tslStageClear_Destroy();
            return tslComingSoon_Create(0);
        }
        break;
    case 31:
        tslStage_StartFadeOut();
        a_stage->m_screenTween.start(0, 20);
        g_demoEnded = true;
        a_stage->m_state = 32;
        break;
    case 32:
        if (!tslStage_IsFading()) {
            // The scene is parked in g_nextScene and returned by state 25 one frame later.
            g_nextScene = tslComingSoon_Create(1);
            a_stage->m_state = 25;
        }
        break;
    }
    return a_stage;
}

} // namespace

tslCScene* tslStage_Sequence(tslCStage* a_stage)
{
    // Stepped ahead of the state's own work, so fades advance even in states that skip the frame
    // step.
    if (a_stage->m_fade)
        a_stage->m_fade->Step();
    a_stage->m_screenTween.step();
    const int32_t state = a_stage->m_state;
    if (state == 0) {
        a_stage->m_state = 17;
        return a_stage;
    }
    if (state >= 3 && state <= 12)
        return step_clear_ways(a_stage);
    if (state >= 13 && state <= 16)
        return step_map_change(a_stage);
    if (state >= 17 && state <= 23) {
        step_opening(a_stage);
        return a_stage;
    }
    if (state == 24) {
        world_effects();
        return tslStage_OnFrameStep(a_stage);
    }
    if (state >= 25 && state <= 32)
        return step_ending(a_stage);
    // States 1 and 2 and those above 32 do nothing and keep the stage.
    return a_stage;
}
