#include "game/stage/stage_step.h"

#include "engine/coll/vectormap.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/shadow.h"
#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/collision_pass.h"
#include "game/core/loading.h"
#include "game/hud/shadow_drawer.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"
#include "game/stage/stage_map.h"

int32_t g_playerAreaMode = 3;
tslPlayerRange g_playerRange;
int32_t g_stageBossId = 0;

namespace {

// The shadows are drawn just before the characters of this layer.
constexpr int32_t kShadowLayer = 8;

// Groups 1 and 3 move with landing and terrain; every other group integrates freely.
void step_chara(tslCChara* a_chara, int32_t a_group)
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

void draw_chara(tslCChara* a_chara)
{
    const QVec2 screen = tslCamera_WorldToScreen(a_chara, tslCamera_Current());
    if (g_world_stack) {
        g_world_stack->push();
        qvideo_translate(screen.x, screen.y, 0.0f);
    }
    a_chara->Draw();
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
    const float ox = 320.0f - (camera ? camera->position.x : 0.0f);
    const float oy = 240.0f - (camera ? camera->position.y : 0.0f);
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

} // namespace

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
            step_chara(chara, a_group);
        else
            chara->StepFrozen();
        if (chara->m_hitStop > 0)
            --chara->m_hitStop;
    }
    if (run)
        list->Unlock();
}

tslCScene* tslStage_OnFrameStep(tslCStage* a_stage)
{
    if (!g_charaManager)
        return a_stage;
    g_charaManager->FlushScheduled();
    tslStage_StepUpdateGroup(2);
    tslCollision_ContactPass(6, 1);
    tslCollision_ContactPass(6, 2);
    tslStage_StepUpdateGroup(0);
    tslStage_StepUpdateGroup(1);
    tslCollision_AttackPass(2, 1);
    tslCollision_AttackPass(1, 2);
    static const int32_t kContacts[][2] = {{2, 1}, {0, 1}, {1, 2}, {0, 2}, {3, 1}};
    for (const auto& pair : kContacts)
        tslCollision_ContactPass(pair[0], pair[1]);
    tslStage_StepUpdateGroup(4);
    if (g_charaManager->m_blockerChanged) {
        tslStage_SetPlayerArea(false);
        g_charaManager->m_blockerChanged = 0;
    }
    return a_stage;
}

tslCScene* tslStage_Tick(tslCStage* a_stage)
{
    if (!g_charaManager)
        return a_stage;
    tslStage_StepUpdateGroup(5);
    // Not while the loading worker runs a scene's start: it may be queueing characters.
    if (tslLoadIdle) {
        g_charaManager->DeleteRemoved();
        g_charaManager->RemoveFlagged(TSL_CHARA_KILLED);
        g_charaManager->FlushPending();
    }
    return a_stage;
}

void tslStage_SetPlayerArea(bool a_include_waiting)
{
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
    return static_cast<int32_t>(255.0f * f);
}
