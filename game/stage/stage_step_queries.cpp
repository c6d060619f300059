// The stage's queries and the clamps, the player's movement range and the block rain of the
// frame step.
#include <algorithm>

#include "engine/app/mathutil.h"
#include "engine/app/random.h"
#include "engine/coll/vectormap.h"
#include "game/boss/boss_block.h"
#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/game_flags.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/holds.h"
#include "game/stage/map_objects.h"
#include "game/stage/septum.h"
#include "game/stage/stage.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_step.h"

// Queries over the character manager's lists, limits on character positions, and the timing and
// placing of falling blocks. The queries and kills look at characters already active and, in some
// cases, at those still waiting in the pending list. The movement range is computed here from the
// blocking characters and kept in g_playerRange; the frame step applies it to the player after the
// view clamp, so the range has the last word on x. The block rain keeps its next due ticks in the
// stage and compares them with the stage's world tick.
int32_t g_playerAreaMode = 3;
tslPlayerRange g_playerRange;
int32_t g_stageBossId = 0;

namespace {

constexpr uint32_t kCharaShot = 0x4000;
constexpr int32_t kEnemySide = 2;
// The player-area mode that keeps the player in the camera's view.
constexpr int32_t kAreaKeepInView = 3;
// The block rain's reference point.
constexpr int32_t kFlagRainX = 26;
constexpr int32_t kFlagRainY = 27;

// Calls a_fn on each character of a collision group while the list is locked. The lock is released
// only when a run was handed out, so a_fn must not leave the loop early, for instance by throwing.
template <class Fn>
void for_group(int32_t a_group, Fn a_fn)
{
    int32_t count = 0;
    tslCChara** run = g_charaManager->m_byCollGroup->GetGroupRange(a_group, &count);
    for (int32_t i = 0; i < count; ++i)
        a_fn(run[i]);
    if (run)
        g_charaManager->m_byCollGroup->Unlock();
}

// The low bound is tested first: if the bounds cross, as with low 50 and high 40, 45 gives 50 but
// 60 gives 40.
float clamp_to(float a_value, float a_low, float a_high)
{
    if (a_value < a_low)
        return a_low;
    if (a_value > a_high)
        return a_high;
    return a_value;
}

// Needs g_stageRand to be set; the block rain checks that before its first draw.
int32_t random(int32_t a_n)
{
    return qrand_int(g_stageRand, a_n);
}

} // namespace

bool tslStage_IsPlayerInControl()
{
    if (g_holds.eventHold || g_holds.cutinHold)
        return false;
    return !g_holds.keyLock;
}

bool tslStage_IsMainPlayer(const tslCChara* a_chara)
{
    return g_player && g_player == a_chara;
}

int32_t tslStage_CountCharas(int32_t a_kind, int32_t a_group, int32_t a_max)
{
    if (!g_charaManager)
        return 0;
    int32_t count = 0;
    // A limit below 1 means no limit. Reaching it does not end the loops; visit just stops
    // counting, so for_group still gets to its unlock.
    auto full = [&] { return a_max >= 1 && count >= a_max; };
    auto visit = [&](tslCChara* a_chara) {
        if (!full() && a_chara->m_kind == a_kind)
            ++count;
    };
    if (a_group < 0) {
        for (tslCChara* chara : g_charaManager->m_active)
            visit(chara);
    } else {
        for_group(a_group, visit);
    }
    // The pending list is not split by group, so the group is compared here.
    for (tslCChara* chara : g_charaManager->m_pending)
        if (a_group < 0 || chara->m_collGroup == a_group)
            visit(chara);
    return count;
}

tslCChara* tslStage_GetBoss()
{
    return g_stageBossId != 0 ? tslChara_FindById(g_stageBossId) : nullptr;
}

void tslStage_KillEnemyGroup(int32_t a_kind)
{
    if (g_charaManager) {
        g_charaManager->KillGroupOfKind(kEnemySide, a_kind);
        // Without this, waiting enemies would still join alive when the tick flushes the pending
        // list.
        for (tslCChara* chara : g_charaManager->m_pending)
            if (chara->m_collGroup == kEnemySide && (a_kind < 0 || chara->m_kind == a_kind))
                chara->Kill();
    }
    tslMap_RemoveUserGroup(g_stageMap, a_kind);
}

// Covers only the manager's group list; unlike the enemy kill above, it does not go through the
// pending characters.
void tslStage_KillGroup(int32_t a_group)
{
    if (!g_charaManager)
        return;
    for_group(a_group, [](tslCChara* a_chara) {
        if (a_chara->m_flags & kCharaShot)
            a_chara->Kill();
    });
}

void tslStage_ClampBeforeWall(tslCChara* a_chara)
{
    const tslCChara* wall = tslSeptum_GetLeftmost();
    // With the wall at x 1000, anything beyond 920 is set back to 920; smaller x values stay.
    if (wall && a_chara->m_pos.x > wall->m_pos.x - 80.0f)
        a_chara->m_pos.x = wall->m_pos.x - 80.0f;
}

void tslStage_SetPlayerArea(bool a_include_waiting)
{
    if (!g_charaManager)
        return;
    const bool rightward = tslStageMap_Muki() >= 0;
    tslCChara* blocker = nullptr;
    auto consider = [&](tslCChara* a_chara) {
        if (!(a_chara->m_flags & TSL_CHARA_AREA_BLOCKER) || (a_chara->m_flags & TSL_CHARA_KILLED))
            return;
        // On a rightward map, blockers at 900 and 1500 give 900; on a leftward one, 1500. On a tie
        // the first one found stays.
        if (!blocker || (rightward ? a_chara->m_pos.x < blocker->m_pos.x : a_chara->m_pos.x > blocker->m_pos.x))
            blocker = a_chara;
    };
    for (tslCChara* chara : g_charaManager->m_active)
        consider(chara);
    if (a_include_waiting)
        for (tslCChara* chara : g_charaManager->m_pending)
            consider(chara);
    // Reset first, so a vanished blocker leaves no old limit behind, and the side away from the
    // blocker stays unlimited when there is no collision world.
    g_playerRange = tslPlayerRange{};
    if (!blocker)
        return;
    const QVectorMap* world = tslStageMap_World();
    if (rightward) {
        if (world)
            g_playerRange.left = tslFloor(world->bounds().left);
        g_playerRange.right = tslTrunc(blocker->m_pos.x);
    } else {
        g_playerRange.left = tslTrunc(blocker->m_pos.x);
        if (world)
            g_playerRange.right = tslFloor(world->bounds().right);
    }
}

void tslStage_ClampToMapBounds(tslCChara* a_chara)
{
    const QVectorMap* world = tslStageMap_World();
    QVec2 point;
    if (!world || !a_chara->GetPoint(&point, 1, TSL_SPACE_WORLD))
        return;
    const QRectF& bounds = world->bounds();
    // Bounds of 0 to 2000 across allow x from 32 to 1968. The bounds are floored before the
    // margins are added, so a left edge of -0.5 gives 31.
    const QVec2 clamped{
        clamp_to(point.x, static_cast<float>(tslFloor(bounds.left) + 32), static_cast<float>(tslFloor(bounds.right) - 32)),
        clamp_to(point.y, static_cast<float>(tslFloor(bounds.top) + 80), static_cast<float>(tslFloor(bounds.bottom)))};
    if (clamped.x != point.x || clamped.y != point.y)
        a_chara->SetPosition(clamped);
}

void tslStage_ClampToScrollArea(tslCChara* a_chara)
{
    const tslCCamera* camera = tslCamera_Current();
    if (!camera)
        return;
    a_chara->m_pos.x = clamp_to(a_chara->m_pos.x, static_cast<float>(camera->limits.left + 32),
                                static_cast<float>(camera->limits.right - 32));
}

bool tslStage_ClampPlayerToView(tslCChara* a_chara)
{
    const tslCCamera* camera = tslCamera_Current();
    const QVectorMap* world = tslStageMap_World();
    if (g_playerAreaMode != kAreaKeepInView || !camera || !world)
        return false;
    const QRectF& bounds = world->bounds();
    const QVec2 before = a_chara->m_pos;
    // With the camera at x 1000 the player stays within 712 and 1288: half of a 640-unit view less
    // a margin of 32.
    a_chara->m_pos.x = clamp_to(before.x, static_cast<float>(tslTrunc(camera->position.x - 320.0f + 32.0f)),
                                static_cast<float>(tslTrunc(camera->position.x + 320.0f - 32.0f)));
    a_chara->m_pos.y = clamp_to(before.y, bounds.top + 80.0f, bounds.bottom);
    return a_chara->m_pos.x != before.x || a_chara->m_pos.y != before.y;
}

// Needs a stage, and does nothing without the generator or a player. The draws run in a fixed
// order (x, y, then delay, back block before front) and happen even without a character manager;
// reordering them would change what later draws from the shared generator give.
tslBlockRainSpawn tslStage_StepBlockRain(tslCStage* a_stage)
{
    tslBlockRainSpawn spawn;
    if (!g_stageRand || !g_player)
        return spawn;
    // Zero once the player has reached or passed the reference x, so only lagging to its left
    // slows the rain.
    const int32_t behind = tslTrunc(std::max(static_cast<float>(tslGameFlags[kFlagRainX]) - g_player->m_pos.x, 0.0f));
    const int32_t soonest = qmath_map_range_i(behind, 1280, 2560, 3, 10);
    const int32_t left = tslTrunc(tslCamera_ViewLeft());
    const int32_t right = tslTrunc(tslCamera_ViewRight());
    const int32_t ref_y = tslGameFlags[kFlagRainY];
    const int32_t tick = a_stage->m_worldTick;
    // The test is strict: a due tick of 103 spawns at tick 104.
    if (a_stage->m_nextBackBlockTick < tick) {
        spawn.back = true;
        spawn.backX = left - 320 + random(right - (left - 320) + 1);
        spawn.backY = ref_y - 300 + random(13) - 6;
        if (g_charaManager)
            g_charaManager->Add(CBossBlock_CreateBackground(spawn.backX, spawn.backY));
        const int32_t latest = qmath_map_range_i(behind, 1280, 2560, 20, 90);
        // At 1280 units behind, soonest is 3 and latest 20, so the draw is random(18) and the
        // delay 3 to 20 ticks; at 2560 it is 10 to 90.
        a_stage->m_nextBackBlockTick = tick + soonest + random(latest + 1 - soonest);
    }
    if (a_stage->m_nextFrontBlockTick < tick) {
        spawn.front = true;
        // For a view from 0 to 640 this spans 0 to 960, reaching past the right edge, while the
        // back blocks span -320 to 640.
        spawn.frontX = left + random(right - left + 321);
        spawn.frontY = ref_y - 180 + random(21) - 10;
        if (g_charaManager)
            g_charaManager->Add(CBossBlock_CreateForeground(spawn.frontX, spawn.frontY));
        const int32_t latest = qmath_map_range_i(behind, 1280, 2560, 20, 120);
        a_stage->m_nextFrontBlockTick = tick + soonest + random(latest + 1 - soonest);
    }
    return spawn;
}
