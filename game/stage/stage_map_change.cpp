// The operations of the stage's state machine: the map change and the reset before it, the game
// over, the stage clear and the small map steps the states share.
#include <algorithm>

#include "game/core/app.h"
#include "game/core/chara_manager.h"
#include "game/core/game_flags.h"
#include "game/core/sound.h"
#include "game/core/stage_sequence.h"
#include "game/enemy/enemy_stats.h"
#include "game/front/screens/gameover.h"
#include "game/hud/gauge.h"
#include "game/hud/message/message.h"
#include "game/hud/message/signs.h"
#include "game/hud/noise.h"
#include "game/hud/rain.h"
#include "game/player/formatter_cutin.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/demo.h"
#include "game/stage/fade_screen.h"
#include "game/stage/holds.h"
#include "game/stage/map_objects.h"
#include "game/stage/camera.h"
#include "game/stage/mana.h"
#include "game/stage/stage_script.h"
#include "game/front/pause/pause.h"
#include "game/player/partner_follow.h"
#include "game/stage/stage_step.h"
#include "game/stage/stage.h"
#include "game/stage/stage_clear.h"
#include "game/stage/stage_fade.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_sequence_states.h"
#include "game/stage/stage_start.h"
#include "game/stage/stage_step.h"

// The single map request the functions below share. tslStage_RequestMapChange fills it,
// tslStage_OpenMap works from its own copy and clears it once the player and cameras are set up. A
// later request before that replaces the earlier one whole.
tslMapChangeRequest g_mapChange;

namespace {

// The flags the map reset clears besides the holds.
constexpr int32_t kResetClearedFlags[] = {11, 12, 16, 17, 20, 21, 22, 23, 25, 26, 27, 31, 32, 34};

// The frames a stage counts against the time statistic: 10 minutes at 60 frames a second less
// what is left of the countdown.
constexpr int32_t kStatFrames = 36000;

// The HasStats test comes first because the scene id is then used as an index into frames. The
// time is added, not stored, so each call counts again: with 10000 frames left, 26000 are added.
void count_play_time(int32_t a_sceneid)
{
    if (tslStageClear_HasStats(a_sceneid))
        tslStageClearStats.frames[a_sceneid] += kStatFrames - tslGauge_GetTimeLeft();
}

void refill_player(tslCPlayer* a_player)
{
    a_player->SetParam(2, 100.0f);
    a_player->RefillMana();
}

void recreate_cameras()
{
    tslCamera_Destroy(g_cameraHolder);
    g_cameraHolder = new tslCameraHolder;
    tslCamera_Create(g_cameraHolder);
}

} // namespace

void tslMapChange_Clear()
{
    g_mapChange = tslMapChangeRequest{};
}

// Records the request and loads nothing; tslStage_OpenMap does the work later. Null names become
// empty strings, since a std::string must not be assigned from a null pointer.
void tslStage_RequestMapChange(const char* a_map, const char* a_anchor, bool a_reset, bool a_background_only)
{
    tslMapChange_Clear();
    g_mapChange.mapName = a_map ? a_map : "";
    g_mapChange.anchorName = a_anchor ? a_anchor : "";
    g_mapChange.pending = true;
    g_mapChange.reset = a_reset;
    g_mapChange.backgroundOnly = a_background_only;
}

// Runs while the old map is still the current one. It undoes what the old map and a game over or
// clear left behind, but leaves the request in g_mapChange alone.
void tslStage_ResetForMapChange(tslCStage* a_stage)
{
    for (int32_t group : {2, 3, 4, 6})
        g_charaManager->KillGroupOfKind(group, -1);
    // A map-bound partner goes with the old map's characters, so the pointer must not outlive it.
    // Any other partner is kept, and tslStage_OpenMap places it on the new map.
    if (g_partner && (g_partner->m_flags & TSL_CHARA_MAP_BOUND))
        g_partner = nullptr;
    tslStage_ResetScreenFade();
    tslGauge_HideBossBar(0);
    // Flags 35 to 38 are not in kResetClearedFlags, so both the pair and this copy of it survive
    // the reset.
    tslGameFlags[37] = tslGameFlags[35];
    tslGameFlags[38] = tslGameFlags[36];
    tslStageStart_Destroy();
    qref_release(a_stage->m_gameover);
    if (tslMessageHost* host = tslMessage_StageHost())
        tslMessage_Close(host);
    tslGauge_EndCall();
    if (a_stage->m_noise)
        a_stage->m_noise->Reset();
    g_manaDensityEffect = QTweenF{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    tslFormatterCutin_Delete();
    for (tslISign* sign : {g_goSign, g_jumpSign})
        if (sign)
            sign->Reset();
    tslStageScript_AbortThreads();
    a_stage->m_nextBackBlockTick = 0;
    a_stage->m_nextFrontBlockTick = 0;
    // Among these are flags 11 and 17, which tslStage_StartGameOver sets. Flag 10, the highest
    // level kept by tslStage_StartClear, is not in the list and lives on.
    for (int32_t flag : kResetClearedFlags)
        tslGameFlags[flag] = 0;
    g_scriptBlackAlpha = 0;
    g_secondBlackAlpha = 0;
    g_rain.on = 0;
    g_rain.accumulator = 0;
    tslStageHolds_Reset();
    // Group 0 is left out because it carries the map music: tslStage_ApplyMapBgm decides whether
    // that goes on, changes or fades.
    if (tslSound_IsOn())
        for (int32_t group = 1; group <= 4; ++group)
            tslSound_Groups[group].fadeout(0);
}

// The order matters: the old map's state is reset and its cached data dropped before the new map
// is created, and the cameras, partner and objects follow once the new map and the player's
// position exist.
void tslStage_OpenMap(tslCStage* a_stage)
{
    // A copy, because backgroundOnly is still read after tslMapChange_Clear has emptied the global
    // request.
    const tslMapChangeRequest request = g_mapChange;
    tslStage_ResetForMapChange(a_stage);
    tslMap_SetAmbientSoundsOn(false);
    tslStage_ReleaseMapData();

    tslStageSequence* sequence = tslStage_GetSequence();
    if (!request.backgroundOnly) {
        // A negative id, or the id of the current scene, keeps the scene and its running script
        // object. Otherwise the script is replaced and the sequence moved before the new map is
        // created.
        const int32_t id = tslStageSeq_FindSceneIdByMap(request.mapName.c_str(), sequence);
        if (id >= 0 && id != a_stage->m_sceneId) {
            a_stage->m_sceneId = id;
            delete g_stageScript;
            g_stageScript = new tslCStageScript(id, tslStage_GetSequence());
            tslStageSeq_Seek(sequence, id);
        }
    }
    tslStage_CreateMap(request.mapName.c_str(), request.anchorName.c_str(), request.backgroundOnly ? 14 : 0);
    tslGauge_DropBottomPanel();
    tslGauge_BuildLineList();

    tslCPlayer* player = g_player;
    // A plain change, with neither flag set, carries the timer, parameter 2 and mana over to the
    // new map.
    if (request.reset || request.backgroundOnly) {
        tslGauge_ResetTimer();
        refill_player(player);
    }
    if (request.reset) {
        tslStageClear_Destroy();
        if (a_stage->m_fade)
            a_stage->m_fade->Reset();
        tslGameFlags[11] = 0;
    }

    g_playerRange = tslPlayerRange{};
    // The cameras are made anew before tslStage_ResetCameraToPlayer, which does nothing without a
    // current camera. The partner is placed in between, as its fallback position is taken from the
    // player.
    recreate_cameras();
    tslStage_SetPlayerArea(true);
    if (g_partner)
        tslStage_PlacePartner();
    tslStage_ResetCameraToPlayer();
    tslMapChange_Clear();
    if (!request.backgroundOnly)
        tslStage_SpawnMapObjects();

    tslGauge_SetManaDensity(g_stageMap->attributes.manaLevel);
    if (a_stage->m_noise)
        a_stage->m_noise->SetAlpha(tslStage_NoiseTargetAlpha(tslManaDensity_Get()));
    a_stage->m_furthestX = player->m_pos.x;
    player->ClearMapPowerUpValues();
    constexpr uint32_t kOutOfPlay = TSL_CHARA_FROZEN | TSL_CHARA_HIDDEN;
    if (request.backgroundOnly) {
        tslGauge_Hide();
        player->m_flags |= kOutOfPlay;
    } else {
        // Clears the flags that an earlier background-only map may have left set, so the player
        // comes back into play.
        player->m_flags &= ~kOutOfPlay;
    }

    if (auto* app = dynamic_cast<tslCApp*>(g_app))
        app->SaveIni();
    tslMap_SetAmbientSoundsOn(true);
}

// Sets the holds, silences all sound groups, stops the script threads and puts the stage in state
// 26. A second cause replaces the screen of the first.
void tslStage_StartGameOver(tslCStage* a_stage, int32_t a_cause)
{
    // A second cause in the same frame finds the state already at 26: its time is counted once.
    const bool first = a_stage->m_state != 26;
    qref_release(a_stage->m_gameover);
    tslGameFlags[11] = 1;
    g_holds.gameOver = true;
    g_holds.eventHold = true;
    if (tslSound_IsOn()) {
        for (QSoundChannel& group : tslSound_Groups)
            group.fadeout(60);
        g_sound->m_music.clear();
    }
    tslGameFlags[17] = 1;
    tslStageScript_AbortThreads();
    if (first)
        count_play_time(a_stage->m_sceneId);
    a_stage->m_gameover = tslGameover_Create(a_cause);
    a_stage->m_state = 26;
}

// Acts in states 23 and 24 alone. As it leaves for 29, 11 or 3, a repeated call returns at once
// and the play time is not counted twice.
void tslStage_StartClear(tslCStage* a_stage)
{
    if (a_stage->m_state != 23 && a_stage->m_state != 24)
        return;
    tslGameFlags[17] = 1;
    g_holds.gameOver = true;
    g_holds.eventHold = true;
    g_holds.worldHold = true;

    tslStageSequence* sequence = tslStage_GetSequence();
    const int32_t id = a_stage->m_sceneId;
    const char* intermission = tslStageSeq_GetSceneAttr(id, sequence, tslStageSeqAttr_Intermission);
    const bool has_intermission = intermission && *intermission;
    const int32_t has_clear = tslStageSeq_GetSceneAttrInt(id, sequence, tslStageSeqAttr_HasClear);
    count_play_time(id);
    if (has_clear != 0) {
        const tslEnemyCountsRecord& counts = tslEnemyCounts;
        // 30 defeated of 40 created gives 0.75. A stage that created no enemies gives 0 instead of
        // dividing by zero.
        const float rate = counts.created > 0 ? static_cast<float>(counts.defeated) / static_cast<float>(counts.created)
                                              : 0.0f;
        const int32_t coins = g_gauge ? g_gauge->m_coins->value : 0;
        const int32_t score = g_gauge ? g_gauge->m_score->value : 0;
        tslStageClear_Create(tslGauge_GetTimeLeft(), rate, coins, score, has_intermission);
        a_stage->m_state = 29;
    } else {
        // Without a clear screen the stage goes straight on: to 11 when the scene names an
        // intermission, else to 3.
        a_stage->m_state = has_intermission ? 11 : 3;
    }
    // Taking the maximum keeps progress when an earlier scene is cleared again: 5 stays 5 after a
    // level 3 scene.
    tslGameFlags[10] = std::max(tslGameFlags[10], tslStageSeq_GetLevel(id, sequence));
}

void tslStage_SpawnMapObjects()
{
    tslMap_CreateUserGroup(g_stageMap, 0, 0, 0);
}

// Three outcomes: without a "proj" element the music is left as it is, with a bgm name that music
// is played, and with "proj" but no name the music fades out.
void tslStage_ApplyMapBgm()
{
    if (!g_stageMap || !g_stageMap->data)
        return;
    tslMapAttributes attributes;
    tslMap_ReadAttributes(g_stageMap->data.get(), &attributes);
    // A document without "proj" leaves an empty element in its place.
    if (g_stageMap->data->proj->m_tag.empty())
        return;
    if (!attributes.bgm.empty()) {
        tslSound_Play(0, attributes.bgm.c_str());
    } else if (tslSound_IsOn()) {
        tslSound_Groups[0].fadeout(30);
        g_sound->m_music.clear();
    }
}

// Prefers the map's "anc-rie" anchor. Otherwise the partner stands 10 units behind the player: for
// a player at x 200, at 190 when facing is 1 and at 210 when it is -1.
void tslStage_PlacePartner()
{
    tslCChara* partner = g_partner;
    if (!partner)
        return;
    if (const tslMapAnchor* anchor = tslMap_FindAnchor("anc-rie")) {
        partner->SetPosition(QVec2{static_cast<float>(anchor->x), static_cast<float>(anchor->y)});
        partner->SetAction(0);
        return;
    }
    const tslCPlayer* player = g_player;
    partner->SetPosition(QVec2{player->m_pos.x - static_cast<float>(player->m_facing * 10), player->m_pos.y});
    tslPartner_ResetFollow();
}

// The reset, follow and update go to the camera that is current on entry; after that playerCamera
// becomes current with id 0.
void tslStage_ResetCameraToPlayer()
{
    tslCameraHolder* holder = g_cameraHolder;
    if (!holder || !holder->current)
        return;
    tslCamera_ResetToPlayer(holder->current);
    tslCamera_FollowPlayer(holder->current, 0);
    holder->current->Update();
    holder->current = holder->playerCamera;
    holder->currentId = 0;
}
