#include "game/hud/rain.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "engine/anim/edge.h"
#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "game/core/chara_manager.h"
#include "game/hud/cutin_decor.h"
#include "platform/gpu/gpu_types.h"

tslRainState g_rain;

namespace {

struct LayerKind {
    int32_t drawLayer;
    int32_t alpha;
    float baseSpeed;
};
constexpr LayerKind kLayers[3] = {{4, 30, 4.0f}, {5, 60, 12.0f}, {23, 90, 20.0f}};
constexpr uint32_t kMaxRate = 6000;
constexpr int32_t kIdleFrames = 60;
constexpr int32_t kSharedStreak = 3;
constexpr int32_t kStreakPage = 4;

int32_t layer_index(int32_t a_drawLayer)
{
    for (int32_t i = 0; i < 3; ++i)
        if (kLayers[i].drawLayer == a_drawLayer)
            return i;
    return -1;
}

// The live layer remembered for the index, or null. The id is checked to still name that layer:
// a remembered id of 0 means none, though 0 may be another character's id.
CRains* live_layer(int32_t a_index)
{
    auto* layer = dynamic_cast<CRains*>(tslChara_FindById(g_rain.layerIds[a_index]));
    if (tslChara_IsKilled(layer) || layer->m_drawLayer != kLayers[a_index].drawLayer)
        return nullptr;
    return layer;
}

void add_drop(CRains* a_layer, bool a_prewarm)
{
    CRains::Drop drop;
    drop.vy = a_layer->m_baseSpeed * qrand_range_f(0.5f, 1.5f);
    drop.vx = -0.2f * drop.vy;
    drop.angle = std::atan2(drop.vy, drop.vx) + 3.14159f;
    if (a_prewarm) {
        drop.x = static_cast<float>(qrand_int(&g_qrand, 640));
        drop.y = static_cast<float>(qrand_int(&g_qrand, 480));
    } else {
        // Slanted drops entering up to k pixels right of the screen cover it all the way down.
        const auto k = static_cast<int32_t>(std::fabs(480.0f * drop.vx / drop.vy));
        drop.x = static_cast<float>(qrand_int(&g_qrand, 640 + k + 1));
        drop.y = 0.0f;
    }
    a_layer->m_drops.push_back(drop);
    ++a_layer->m_dropCount;
}

} // namespace

CRains::CRains(int32_t a_drawLayer, int32_t a_alpha, float a_baseSpeed)
    : m_alpha(a_alpha),
      m_baseSpeed(a_baseSpeed)
{
    m_flags |= TSL_CHARA_MAP_BOUND | TSL_CHARA_SCREEN_SPACE;
    m_pos = QVec2{0.0f, 0.0f};
    m_type = 36;
    m_collGroup = 7;
    m_updateGroup = 3;
    m_drawLayer = a_drawLayer;
}

void CRains::Step()
{
    for (auto it = m_drops.begin(); it != m_drops.end();) {
        it->x += it->vx;
        it->y += it->vy;
        if (it->y > 480.0f) {
            it = m_drops.erase(it);
            --m_dropCount;
        } else {
            ++it;
        }
    }
    if (!m_drops.empty()) {
        m_idle = kIdleFrames;
    } else if (m_idle > 0) {
        --m_idle;
    } else {
        Kill();
    }
}

void CRains::Draw()
{
    if (!g_qvideo || !g_world_stack)
        return;
    g_qvideo->setblend(3);
    tslCutin_SetColour(m_alpha);
    QImg* streak = tslCutin_SharedImage(kSharedStreak, kStreakPage);
    g_qvideo->settexture(dynamic_cast<QTex*>(streak));
    // A streak of 168 x 7 pixels around the drop, from one small part of the picture.
    QVertex quad[4];
    qvideo_init_vertices(quad, 4, g_color, g_specular);
    static const float kCorners[4][4] = {{-84.0f, -4.0f, 0.46875f, 0.484375f},
                                         {84.0f, -4.0f, 0.5546875f, 0.484375f},
                                         {-84.0f, 3.0f, 0.46875f, 0.51171875f},
                                         {84.0f, 3.0f, 0.5546875f, 0.51171875f}};
    for (int32_t i = 0; i < 4; ++i) {
        quad[i].x = kCorners[i][0];
        quad[i].y = kCorners[i][1];
        quad[i].u = kCorners[i][2];
        quad[i].v = kCorners[i][3];
    }
    for (const Drop& drop : m_drops) {
        g_world_stack->push();
        qvideo_translate(drop.x, drop.y, 0.0f);
        qvideo_rotate_z(drop.angle);
        qvideo_draw_up(plat::prim::triangle_strip, 2, quad);
        qvideo_pop_world();
    }
}

void tslRain_SetRate(uint32_t a_rate, int32_t a_seconds)
{
    if (a_rate > kMaxRate)
        return;
    g_rain.accumulator = 0;
    // The seconds come from the stage script: a huge count fades as slowly as it can instead of
    // overflowing.
    const int64_t frames = std::min<int64_t>(int64_t{a_seconds} * 60, INT32_MAX);
    g_rain.rate.start(static_cast<int32_t>(a_rate), frames > 0 ? static_cast<int32_t>(frames) : 0);
}

CRains* tslRain_GetLayer(int32_t a_drawLayer)
{
    const int32_t index = layer_index(a_drawLayer);
    if (index < 0)
        return nullptr;
    if (CRains* layer = live_layer(index))
        return layer;
    // Without a character manager a layer would have no owner.
    if (!g_charaManager)
        return nullptr;
    const LayerKind& kind = kLayers[index];
    auto* layer = new CRains(kind.drawLayer, kind.alpha, kind.baseSpeed);
    g_rain.layerIds[index] = layer->m_id;
    g_charaManager->Add(layer);
    return layer;
}

void tslRain_SpawnDrop(bool a_prewarm)
{
    const int32_t index = qrand_int(&g_qrand, 3);
    // The pre-warm creates a missing layer too: it runs right after a map change has dropped the
    // map-bound layers, and filling only surviving layers would leave the sky empty.
    CRains* layer = tslRain_GetLayer(kLayers[index].drawLayer);
    if (layer)
        add_drop(layer, a_prewarm);
}

void tslRain_Step(bool a_prewarm)
{
    g_rain.accumulator += static_cast<int32_t>(static_cast<int64_t>(g_rain.rate.m_current) * 1000 / 60);
    while (g_rain.accumulator >= 1000) {
        tslRain_SpawnDrop(a_prewarm);
        g_rain.accumulator -= 1000;
    }
    if (qrand_int(&g_qrand, 1000) < g_rain.accumulator) {
        tslRain_SpawnDrop(a_prewarm);
        g_rain.accumulator -= 1000;
    }
}

void tslRain_Prewarm()
{
    if (!g_rain.on)
        return;
    for (int32_t pass = 0; pass < 20; ++pass)
        tslRain_Step(true);
}
