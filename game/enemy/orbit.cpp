// The orbit satellites: a set of small sprites that circle their owner along one of eight paths,
// fading and tinting with where they are, and that are flung away as enemy parts when the owner
// dies. Satellites belong to their set alone: the character manager never sees them.
#include "game/enemy/orbit.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/ani.h"
#include "engine/app/random.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/chara_manager.h"
#include "game/enemy/enemy.h"
#include "game/enemy/enemy_part.h"
#include "game/enemy/enemy_stats.h"
#include "game/stage/stage.h"

namespace {

constexpr float kPi = 3.14159f;
constexpr int32_t kSatellitePage = 3;

// The shared satellite and part animation and how many satellites and parts hold it.
QAni* g_orbitAni = nullptr;
int32_t g_orbitUsers = 0;

float degrees(int32_t a_degrees)
{
    return static_cast<float>(a_degrees) * kPi / 180.0f;
}

// The satellite's colour with the alpha, as ARGB.
uint32_t argb(const tslCOrbit* a_orbit, uint32_t a_alpha)
{
    return (a_alpha << 24) | (static_cast<uint32_t>(a_orbit->m_r) << 16) | (static_cast<uint32_t>(a_orbit->m_g) << 8)
           | a_orbit->m_b;
}

uint8_t colour_channel(float a_value)
{
    return static_cast<uint8_t>(std::clamp(static_cast<int32_t>(a_value), 0, 255));
}

// The y offset of the paths that stack their satellites over a height of 2r.
float stacked_y(float a_r, int32_t a_i, int32_t a_count)
{
    if (a_count < 2)
        return 0.0f;
    return 2.0f * a_r * static_cast<float>(a_i) / static_cast<float>(a_count - 1) - a_r;
}

// Places satellite i of N on the path of the type at frame n; false for a type without a path.
bool place(tslCOrbit* a_orbit, int32_t a_type, int32_t a_n, int32_t a_i, int32_t a_count)
{
    const float theta = degrees(4 * a_n);
    const float phi = degrees(8 * a_n);
    const float c = 2.0f * kPi * static_cast<float>(a_i) / static_cast<float>(a_count);
    const float c2 = 4.0f * kPi * static_cast<float>(a_i) / static_cast<float>(a_count);
    QVec2& o = a_orbit->m_offset;
    float r = 20.0f;
    switch (a_type) {
    case 0: {
        r = 20.0f + 8.0f * std::sin(phi);
        o.x = r * std::cos(theta + c2);
        const int32_t y = ((40 * a_i / a_count) + 2 * a_n) % 40 - 20;
        o.y = static_cast<float>(y);
        a_orbit->m_depth = r * std::sin(theta + c2);
        tslOrbit_ColourFromPosition(a_orbit, r);
        a_orbit->m_alpha = static_cast<int32_t>(std::cos(static_cast<float>(y) / 20.0f * kPi / 2.0f) * 255.0f);
        return true;
    }
    case 1:
    case 2:
        o = {20.0f * std::cos(2.0f * theta + c), 10.0f * std::sin(3.0f * theta + c)};
        a_orbit->m_depth = 20.0f * std::sin(2.0f * theta + c);
        break;
    case 3:
        o = {20.0f * std::cos(theta + c), 10.0f * std::sin(2.0f * theta + c)};
        a_orbit->m_depth = 20.0f * std::sin(theta + c);
        break;
    case 4:
        o = {20.0f * std::cos(3.0f * theta + c), 10.0f * std::sin(2.0f * theta + c)};
        a_orbit->m_depth = 20.0f * std::sin(3.0f * theta + c);
        break;
    case 5:
        r = 20.0f + 10.0f * std::sin(phi);
        o = {r * std::cos(theta + c), r * std::sin(theta + c)};
        a_orbit->m_depth = 0.0f;
        break;
    case 6:
        r = 20.0f + 8.0f * std::sin(phi);
        o = {r * std::cos(theta + c2), stacked_y(r, a_i, a_count)};
        a_orbit->m_depth = r * std::sin(theta + c2);
        break;
    case 7:
        r = 36.0f + 12.0f * std::sin(theta);
        o = {r * std::cos(theta + c2), stacked_y(r, a_i, a_count)};
        a_orbit->m_depth = r * std::sin(theta + c2);
        a_orbit->m_r = a_orbit->m_g = a_orbit->m_b = 255;
        return true;
    default: return false;
    }
    tslOrbit_ColourFromPosition(a_orbit, r);
    return true;
}

// The satellites lie apart in memory, and the processor cannot look past one satellite's placing
// or drawing to the next one: the fields read of each (with its flags, for the step) are fetched
// for all of them first, so that their cache misses overlap.
void prefetch_satellites(const std::vector<tslCOrbit*>& a_satellites, bool a_withFlags)
{
    for (const tslCOrbit* orbit : a_satellites) {
        __builtin_prefetch(&orbit->m_depth);
        if (a_withFlags)
            __builtin_prefetch(&orbit->m_flags);
    }
}

} // namespace

QAni* tslOrbit_AcquireAnimation()
{
    if (g_orbitUsers++ == 0)
        g_orbitAni = tslEdgeCache_Get("enemy01.edg");
    return g_orbitAni;
}

void tslOrbit_ReleaseAnimation()
{
    if (g_orbitUsers > 0 && --g_orbitUsers == 0)
        qref_release(g_orbitAni);
}

tslCOrbit::tslCOrbit()
{
    m_type = 36;
    m_collGroup = 0;
    m_updateGroup = 0;
    m_drawLayer = 0;
    tslOrbit_AcquireAnimation();
}

tslCOrbit::~tslCOrbit()
{
    tslOrbit_ReleaseAnimation();
}

void tslCOrbit::DrawAt(tslCEnemy* a_owner, int32_t a_x, int32_t a_y)
{
    DrawFaded(a_owner ? a_owner->GetAlpha() : 255, a_x, a_y);
}

void tslCOrbit::DrawFaded(int32_t a_ownerAlpha, int32_t a_x, int32_t a_y)
{
    if (!g_world_stack)
        return;
    const uint32_t alpha = static_cast<uint32_t>(m_alpha * a_ownerAlpha / 255) & 0xFF;
    g_color = argb(this, alpha);
    g_world_stack->push();
    qvideo_translate(m_offset.x + static_cast<float>(a_x), m_offset.y + static_cast<float>(a_y), 0.0f);
    tslOrbit_DrawSprite();
    qvideo_pop_world();
}

void tslOrbit_ColourFromPosition(tslCOrbit* a_orbit, float a_r)
{
    const float r = std::max(a_r, 1.0f);
    a_orbit->m_r = colour_channel(std::fabs(a_orbit->m_offset.x) / r * 255.0f);
    a_orbit->m_g = colour_channel(std::fabs(a_orbit->m_depth) / r * 64.0f);
    a_orbit->m_b = colour_channel(std::fabs(a_orbit->m_offset.y) / r * 200.0f);
}

void tslOrbit_DrawSprite()
{
    // Without the animation, or without its satellite page, there is nothing to draw.
    if (!g_orbitAni || g_orbitAni->page_count() <= kSatellitePage || !g_world_stack)
        return;
    QAniPage* page = g_orbitAni->m_pages[kSatellitePage];
    if (!page)
        return;
    g_world_stack->push();
    qvideo_scale(2.0f, 2.0f, 1.0f);
    page->draw(g_orbitAni->m_ox, g_orbitAni->m_oy, false, 0);
    qvideo_pop_world();
}

tslOrbitSet::tslOrbitSet(int32_t a_type, int32_t a_count, bool a_materialize)
    : m_frame(tslStageRand_Int(1024)),
      m_type(a_type),
      m_materialize(a_materialize ? 1 : 0)
{
    for (int32_t i = 0; i < a_count; ++i)
        m_satellites.push_back(new tslCOrbit);
}

tslOrbitSet::~tslOrbitSet()
{
    // The satellites are the set's alone, so they go with it whatever the materialize flag says.
    for (tslCOrbit* orbit : m_satellites)
        orbit->release();
}

void tslOrbitSet::Step(tslCEnemy*)
{
    ++m_frame;
    prefetch_satellites(m_satellites, true);
    const int32_t count = static_cast<int32_t>(m_satellites.size());
    for (int32_t i = 0; i < count; ++i) {
        tslCOrbit* orbit = m_satellites[static_cast<size_t>(i)];
        orbit->m_alpha = 255;
        place(orbit, m_type, m_frame, i, count);
    }
    std::erase_if(m_satellites, [](tslCOrbit* a_orbit) {
        if (!tslChara_IsKilled(a_orbit))
            return false;
        a_orbit->release();
        return true;
    });
}

void tslOrbitSet::DrawBehind(int32_t a_dx, int32_t a_dy, int32_t a_ownerAlpha)
{
    prefetch_satellites(m_satellites, false);
    for (tslCOrbit* orbit : m_satellites)
        if (orbit->m_depth > 0.0f)
            orbit->DrawFaded(a_ownerAlpha, a_dx, a_dy);
}

void tslOrbitSet::DrawInFront(int32_t a_dx, int32_t a_dy, int32_t a_ownerAlpha)
{
    for (tslCOrbit* orbit : m_satellites)
        if (orbit->m_depth <= 0.0f)
            orbit->DrawFaded(a_ownerAlpha, a_dx, a_dy);
}

void tslOrbitSet::Release(tslCEnemy* a_owner, const QVec2& a_pos, const QVec2* a_velocity)
{
    const QVec2 velocity = a_velocity ? *a_velocity : QVec2{};
    for (tslCOrbit* orbit : m_satellites) {
        auto* part = new tslCEnemyPart(a_pos.x + orbit->m_offset.x, a_pos.y + orbit->m_offset.y,
                                       0.4f * (orbit->m_offset.x + velocity.x), 0.4f * (orbit->m_offset.y + velocity.y),
                                       argb(orbit, 0xFF), false, false);
        part->m_kind = a_owner->m_kind;
        if (g_charaManager)
            g_charaManager->Add(part);
        else
            part->release();
    }
}

void tslOrbitSet_Delete(tslOrbitSet* a_set)
{
    delete a_set;
}

void tslOrbitSet_Step(tslOrbitSet* a_set, tslCEnemy* a_owner)
{
    a_set->Step(a_owner);
}

void tslOrbitSet_DrawBehind(tslOrbitSet* a_set, int32_t a_dx, int32_t a_dy, int32_t a_ownerAlpha)
{
    a_set->DrawBehind(a_dx, a_dy, a_ownerAlpha);
}

void tslOrbitSet_DrawInFront(tslOrbitSet* a_set, int32_t a_dx, int32_t a_dy, int32_t a_ownerAlpha)
{
    a_set->DrawInFront(a_dx, a_dy, a_ownerAlpha);
}
