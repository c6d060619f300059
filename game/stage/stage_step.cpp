#include "game/stage/stage_step.h"

#include <algorithm>

#include "engine/app/diag.h"
#include "engine/app/mathutil.h"
#include "engine/coll/vectormap.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/shadow.h"
#include "engine/input/input.h"
#include "engine/input/replay.h"
#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/collision_pass.h"
#include "game/core/game_flags.h"
#include "game/core/loading.h"
#include "game/front/pause/pause.h"
#include "game/front/title/title.h"
#include "game/hud/gauge.h"
#include "game/hud/message/message.h"
#include "game/hud/message/signs.h"
#include "game/hud/noise.h"
#include "game/hud/shadow_drawer.h"
#include "game/player/formatter_cutin.h"
#include "game/player/input_record.h"
#include "game/player/partner_follow.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/holds.h"
#include "game/stage/mana.h"
#include "game/stage/map_objects.h"
#include "game/stage/demo.h"
#include "game/stage/stage_sequence_states.h"
#include "game/stage/stage_script.h"
#include "game/stage/stage.h"
#include "game/stage/stage_map.h"
#include "platform/sys/keys.h"

void (*tslStage_StartGameOverHook)(tslCStage* a_stage, int32_t a_cause) = nullptr;
void (*tslStage_ReplayFrameHook)(uint32_t a_user, int32_t a_draws) = nullptr;

void tslStage_StepChara(tslCChara* a_chara, int32_t a_group)
{
    if (a_group == 1 || a_group == 3) {
        a_chara->StepAppearGuide();
        if (!a_chara->m_hitVictims.empty() && a_chara->ShouldClearHitSet())
            a_chara->m_hitVictims.clear();
        a_chara->UpdateWatchers();
        a_chara->Step();
        a_chara->MoveDefault();
    } else {
        a_chara->Update();
        a_chara->Integrate();
    }
}

namespace {

// The shadows are drawn just before the characters of this layer.
constexpr int32_t kShadowLayer = 8;

void draw_chara(tslCChara* a_chara)
{
    const QVec2 screen = tslCamera_WorldToScreen(a_chara, tslCamera_Current());
    if (g_world_stack) {
        g_world_stack->push();
        qvideo_translate(screen.x, screen.y, 0.0f);
    }
    tslChara_DrawInPass(a_chara);
    if (g_world_stack)
        qvideo_pop_world();
}

// The shadows of one collision group's characters that are not hidden, by their shadow kind
// (parameter 10): 1 projected from their world point 1 onto the map's shadow floor (its terrain
// when it has none), 2 flat at that point.
void draw_group_shadows(int32_t a_group)
{
    int32_t count = 0;
    tslCChara** run = g_charaManager->m_byCollGroup->GetGroupRange(a_group, &count);
    const tslCCamera* camera = tslCamera_Current();
    const QVec2 cam = tslCamera_DrawnCentre(camera);
    const float ox = 320.0f - cam.x;
    const float oy = 240.0f - cam.y;
    QVectorMap* floor = g_stageMap ? (g_stageMap->floorWorld ? g_stageMap->floorWorld : g_stageMap->world) : nullptr;
    for (int32_t i = 0; i < count; ++i) {
        tslCChara* chara = run[i];
        if (chara->m_flags & TSL_CHARA_HIDDEN)
            continue;
        const int32_t kind = tslTrunc(chara->GetParam(10));
        if (kind != 1 && kind != 2)
            continue;
        QVec2 point;
        if (!chara->GetPoint(&point, 1, TSL_SPACE_WORLD))
            continue;
        g_world_stack->push();
        if (kind == 1) {
            qvideo_translate(ox, oy - static_cast<float>(chara->m_shadowOffsetY), 0.0f);
            QShadowDrawer::draw_projected(floor, &point);
        } else {
            qvideo_translate(point.x + ox, point.y + oy, 0.0f);
            QShadowDrawer::draw_flat();
        }
        qvideo_pop_world();
    }
    if (run)
        g_charaManager->m_byCollGroup->Unlock();
}

// The shadow layer: mode 1 the player side, mode 2 the player side, the enemy side and the
// neutral map objects, in that order; no shadows without the stage's drawer or in other modes.
void draw_shadows()
{
    auto* drawer = dynamic_cast<tslCShadowDrawer*>(g_shadow_drawer);
    if (!drawer || !g_world_stack)
        return;
    if (drawer->m_mode == 1) {
        draw_group_shadows(1);
    } else if (drawer->m_mode == 2) {
        for (int32_t group : {1, 2, 0})
            draw_group_shadows(group);
    }
}

// Game flags the tick and the frame step read.
constexpr int32_t kFlagSlowMotion = 11;
constexpr int32_t kFlagScriptWorldHold = 12;
constexpr int32_t kFlagBlockRain = 25;
constexpr int32_t kFlagSkip = 28;

// Sequence states.
constexpr int32_t kStateMapChange = 13;
constexpr int32_t kStateFirstPlay = 23;
constexpr int32_t kStatePlaying = 24;
constexpr int32_t kStateDemoEnd = 31;

// A skip gives up after this many milliseconds of a frame.
constexpr uint32_t kSkipLimitMs = 1000;

// The partner's "out of its own control" flag: no follow controller then.
constexpr uint32_t kCharaNoControl = 0x4000000;
// The characters the clamps keep inside the map's bounds and inside the camera's scroll area.
constexpr uint32_t kCharaMapClamp = 0x800000;
constexpr uint32_t kCharaScrollClamp = 0x2000000;

// The F9 key's hold count stands in for button 7, the conversation window's skip button.
constexpr int kSkipKey = plat::VK_F1 + 8;
constexpr int32_t kSkipButton = 7;

// The attack and contact passes (and the event boxes') run only while playing.
bool collisions_run(const tslCStage* a_stage)
{
    return !a_stage || a_stage->m_state == kStateFirstPlay || a_stage->m_state == kStatePlaying;
}

// The frame's key state: in play button 7 follows the F9 key; a demo that has not ended plays
// its replay instead of the devices, and one without a replay (refused at its start) plays
// empty keys, as past a replay's end; an ended demo leaves the state as polled. a_draws is the
// stage generator's draw count when the tick began.
void feed_key_state(tslCStage* a_stage, int32_t a_draws)
{
    if (!g_demo && !a_stage->m_replay) {
        const int32_t f9 = g_keyboard ? g_keyboard->m_counter[kSkipKey] : 0;
        g_keystate.counter[kSkipButton] = static_cast<int16_t>(f9 & 0xFFFF);
    } else if (g_demo && !g_demoEnded) {
        QKeyState state{};
        uint32_t user = 0;
        const bool recorded = a_stage->m_replay && a_stage->m_replay->read_frame(&state, &user);
        qin_set_state(&state);
        if (recorded && tslStage_ReplayFrameHook)
            tslStage_ReplayFrameHook(user, a_draws);
    }
    g_inputRecords[0].key = g_keystate;
}

// Runs the sequence, and again as long as it stays in the stage and changes the state.
tslCScene* run_sequence(tslCStage* a_stage)
{
    for (;;) {
        const int32_t before = a_stage->m_state;
        tslCScene* next = tslStage_Sequence(a_stage);
        if (next != a_stage || a_stage->m_state == before)
            return next;
    }
}

void start_game_over(tslCStage* a_stage, int32_t a_cause)
{
    if (tslStage_StartGameOverHook)
        tslStage_StartGameOverHook(a_stage, a_cause);
    else
        tslStage_StartGameOver(a_stage, a_cause);
}

// Each cause that holds starts a game over; the last one's screen stays.
void test_game_over(tslCStage* a_stage)
{
    if (g_player && g_player->IsDead())
        start_game_over(a_stage, 0);
    if (!g_gauge || tslGauge_GetTimeLeft() == 0)
        start_game_over(a_stage, 2);
    if (g_manaDensity == 0.0f)
        start_game_over(a_stage, 1);
}

void record_commands()
{
    if (g_player)
        tslInputRecord_Record(&g_inputRecords[0], g_player->m_facing);
    if (g_partner)
        tslInputRecord_Record(&g_inputRecords[1], g_partner->m_facing);
}

void for_each_active(uint32_t a_flag, void (*a_clamp)(tslCChara*))
{
    for (tslCChara* chara : g_charaManager->m_active)
        if (chara->m_flags & a_flag)
            a_clamp(chara);
}

void clamp_characters()
{
    for_each_active(kCharaMapClamp, tslStage_ClampToMapBounds);
    for_each_active(kCharaScrollClamp, tslStage_ClampToScrollArea);
    if (!g_player)
        return;
    tslStage_ClampPlayerToView(g_player);
    const float left = static_cast<float>(g_playerRange.left);
    const float right = static_cast<float>(g_playerRange.right);
    if (g_player->m_pos.x < left)
        g_player->m_pos.x = left;
    else if (g_player->m_pos.x > right)
        g_player->m_pos.x = right;
}

// The furthest x follows the player the map's way; falling back more than 1280 units shows the
// go sign once it has been away for more than 240 frames.
void step_go_sign(tslCStage* a_stage)
{
    if (!g_player)
        return;
    const bool rightward = tslStageMap_Muki() >= 0;
    const float x = g_player->m_pos.x;
    float& furthest = a_stage->m_furthestX;
    furthest = rightward ? std::max(furthest, x) : std::min(furthest, x);
    const float behind = rightward ? furthest - x : x - furthest;
    if (behind > 1280.0f && g_goSign && g_goSign->Query(1) > 240)
        g_goSign->Show(0, rightward ? 1 : -1, 240, 0);
}

// The part of the world that runs first: the characters due, the map's creation rules, the mana,
// the block rain, update group 2 and the event boxes.
void run_world_first(tslCStage* a_stage)
{
    if (a_stage)
        ++a_stage->m_worldTick;
    g_charaManager->FlushScheduled();
    if (a_stage) {
        tslMap_SpawnByCreateRule(g_stageMap, 1);
        if (tslGauge_IsRunning())
            tslManaDensity_Step();
        if (tslGameFlags[kFlagBlockRain] != 0)
            tslStage_StepBlockRain(a_stage);
    }
    tslStage_StepUpdateGroup(2);
    if (collisions_run(a_stage)) {
        tslCollision_ContactPass(6, 1);
        tslCollision_ContactPass(6, 2);
    }
}

// Then the player side and the neutral characters, the collision passes and the clamps.
void run_world_second(tslCStage* a_stage)
{
    tslStage_StepUpdateGroup(0);
    tslStage_StepUpdateGroup(1);
    if (collisions_run(a_stage)) {
        tslCollision_AttackPass(2, 1);
        tslCollision_AttackPass(1, 2);
        static const int32_t kContacts[][2] = {{2, 1}, {0, 1}, {1, 2}, {0, 2}, {3, 1}};
        for (const auto& pair : kContacts)
            tslCollision_ContactPass(pair[0], pair[1]);
    }
    if (!a_stage)
        return;
    clamp_characters();
    step_go_sign(a_stage);
    if (tslMap_AmbientSoundsOn() && g_player)
        tslMap_StepAmbientSound(g_stageMap, g_player->m_pos.x);
}

void step_cameras()
{
    tslCameraHolder* holder = g_cameraHolder;
    if (!holder)
        return;
    tslCameraHolder_Step(holder);
    if (holder->playerCamera)
        holder->playerCamera->Update();
    if (holder->standardCamera)
        holder->standardCamera->Update();
}

} // namespace

tslCScene* tslCStage::Step()
{
    ++m_frameCount;
    if (!g_demo || g_demoEnded)
        return tslStage_RunTicks(this);
    if (m_frameCount == g_demo->endFrame || g_keystate_live.counter[0] == 1)
        m_state = kStateDemoEnd;
    if (g_demo->fastForward >= 1) {
        tslCScene* next = tslStage_FastForward(this, g_demo->fastForward);
        g_demo->fastForward = 0;
        return next;
    }
    return tslStage_RunTicks(this);
}

tslCScene* tslStage_RunTicks(tslCStage* a_stage)
{
    if (tslGameFlags[kFlagSkip] == 0)
        return tslStage_Tick(a_stage);
    const uint32_t start = qtime_get_ms();
    tslCScene* next = tslStage_Tick(a_stage);
    if (tslStage_IsPlayerInControl()) {
        tslGameFlags[kFlagSkip] = 0;
        return next;
    }
    while (a_stage->m_state == kStatePlaying && next == a_stage) {
        if (qtime_get_ms() - start > kSkipLimitMs)
            return next;
        next = tslStage_Tick(a_stage);
        if (tslStage_IsPlayerInControl())
            break;
    }
    tslGameFlags[kFlagSkip] = 0;
    return next;
}

tslCScene* tslStage_Tick(tslCStage* a_stage)
{
    tslCScene* next = a_stage;
    if (a_stage) {
        const int32_t draws = g_stageRand ? g_stageRand->m_draws : 0;
        ++a_stage->m_tickCount;
        if (a_stage->m_noise)
            a_stage->m_noise->Step();
        for (tslISign* sign : {g_goSign, g_jumpSign})
            if (sign)
                sign->Step();
        feed_key_state(a_stage, draws);
        if (g_partner && !(g_partner->m_flags & kCharaNoControl))
            tslPartner_AutoControl(g_player, g_partner, &g_inputRecords[1].key);
        next = run_sequence(a_stage);
        tslGauge_TrackManaDensity(tslManaDensity_Get());
    }
    tslStage_StepUpdateGroup(5);
    // Not while the loading worker runs a scene's start: it may be queueing characters.
    if (g_charaManager && tslLoadIdle) {
        g_charaManager->DeleteRemoved();
        g_charaManager->RemoveFlagged(TSL_CHARA_KILLED);
        g_charaManager->FlushPending();
    }
    return next;
}

tslCScene* tslStage_OnFrameStep(tslCStage* a_stage)
{
    if (!g_charaManager)
        return a_stage;
    if (a_stage) {
        switch (tslPause_Step(a_stage->m_state)) {
        case TSL_PAUSE_PAUSED:
            tslStage_StepUpdateGroup(6);
            tslStage_StepUpdateGroup(5);
            return a_stage;
        case TSL_PAUSE_QUIT:
            return new tslCTitle;
        default:
            break;
        }
        if (g_mapChange.pending) {
            a_stage->m_state = kStateMapChange;
            return a_stage;
        }
        if (a_stage->m_state == kStatePlaying)
            test_game_over(a_stage);
        record_commands();
        if (a_stage->m_noise)
            a_stage->m_noise->FadeAlpha(tslStage_NoiseTargetAlpha(tslManaDensity_Get()), 60);
    }
    // The world is asked twice: its first part can hold it.
    if (tslStage_IsWorldRunning(a_stage))
        run_world_first(a_stage);
    if (tslStage_IsWorldRunning(a_stage))
        run_world_second(a_stage);
    if (a_stage) {
        tslStageScript_OnFrameStep();
        tslFormatterCutin_Step();
    }
    tslStage_StepUpdateGroup(4);
    if (a_stage)
        tslMessage_Step(tslMessage_StageHost());
    if (g_charaManager->m_blockerChanged) {
        tslStage_SetPlayerArea(false);
        g_charaManager->m_blockerChanged = 0;
    }
    if (a_stage)
        step_cameras();
    return a_stage;
}

void tslStage_StepUpdateGroup(int32_t a_group)
{
    if (!g_charaManager)
        return;
    tslCCharaList* list = g_charaManager->m_byUpdateGroup;
    int32_t count = 0;
    tslCChara** run = list->GetGroupRange(a_group, &count);
    for (int32_t i = 0; i < count; ++i) {
        tslCChara* chara = run[i];
        if (chara->m_flags & TSL_CHARA_FROZEN)
            continue;
        if (chara->m_hitStop < 1 || (chara->m_flags & TSL_CHARA_IGNORES_HITSTOP))
            tslStage_StepChara(chara, a_group);
        else
            chara->StepFrozen();
        if (chara->m_hitStop > 0)
            --chara->m_hitStop;
    }
    if (run)
        list->Unlock();
}

bool tslStage_IsWorldRunning(const tslCStage* a_stage)
{
    // The script's hold count: below 0 it has only seen releases without their holds.
    if (g_holds.worldHold || g_holds.cutinWorldHold || tslGameFlags[kFlagScriptWorldHold] > 0)
        return false;
    if (tslGameFlags[kFlagSlowMotion] == 0 || !a_stage)
        return true;
    return a_stage->m_tickCount % 4 == 0;
}

void tslStage_DrawLayers(int32_t a_first, int32_t a_last)
{
    if (!g_charaManager)
        return;
    tslCCharaList* list = g_charaManager->m_byDrawLayer;
    for (int32_t layer = a_first; layer <= a_last; ++layer) {
        if (layer == kShadowLayer)
            draw_shadows();
        // A negative key would hand out the whole list: look the layer's run up directly.
        int32_t start = 0;
        int32_t count = 0;
        if (qgroupindex_find(&list->m_index, layer, &start, &count) != 0 || count == 0)
            continue;
        ++list->m_lock;
        for (int32_t i = start; i < start + count; ++i) {
            tslCChara* chara = list->m_charas[static_cast<size_t>(i)];
            if (!(chara->m_flags & (TSL_CHARA_KILLED | TSL_CHARA_HIDDEN)))
                draw_chara(chara);
        }
        list->Unlock();
    }
}

int32_t tslStage_NoiseTargetAlpha(float a_density)
{
    if (a_density >= 0.5f)
        return 0;
    const float f = 0.7f * (0.5f - a_density) / 0.5f;
    // A density that is not a number asks for no noise.
    return qmath_trunc_sat(255.0f * f);
}
