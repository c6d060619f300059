/*
 * Moves, draws and resolves hits for many small flyers that share one character. Step waits for
 * the trigger, fills the member records once, then moves them each frame and lists the indices of
 * those that may hit or be hit. GetBox and OnDamaged take positions in those lists rather than
 * member numbers, so the lists must stay as they are until the next Step. Draw reads the same
 * records, whose coordinates are relative to the character's position. The aim line is global and
 * outlives a single stream.
 */
#include "game/enemy/types/konopi_wave.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/edge.h"
#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/chara_manager.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/enemy/enemy.h"
#include "game/enemy/enemy_stats.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/enemy_bodies.h"
#include "game/hud/effects.h"
#include "game/hud/items/coin_gem.h"
#include "game/player/player.h"
#include "game/player/rie_npc.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"

// Both points start out equal, which Step reads as no aim line yet.
QVec2 g_konopiAimA;
QVec2 g_konopiAimB;

namespace {

constexpr int32_t kType = 37;
constexpr int32_t kEnemySide = 2;
constexpr int32_t kUpdateGroup = 1;
constexpr int32_t kDrawLayer = 14;
constexpr uint32_t kGivesRadarPoints = 0x20000000;
constexpr int32_t kEnterLeft = 0x100;
constexpr int32_t kEnterRight = 0x200;
constexpr int32_t kGroupSize = 10;
constexpr int32_t kAnimA = 62; // "konopi_a.edg", the special members
constexpr int32_t kAnimB = 63; // "konopi_b.edg"
constexpr float kTwoPi = 6.28318f;
constexpr float kPi = 3.14159f;
// An output of 2147483647 rounds up to 2147483648 as a float, so exactly 1 is possible.
constexpr float kUnit = 1.0f / 2147483648.0f; // a generator output to [0, 1]

float stage_unit()
{
    // Without a stage generator the result is 0 and nothing is drawn from a sequence.
    return g_stageRand ? static_cast<float>(qrand_next(g_stageRand)) * kUnit : 0.0f;
}

// The aim line follows the player's gun while it fires and stays where it was otherwise.
void update_aim_line()
{
    if (!g_player || !g_player->m_gun || !g_player->m_gun->IsFiring())
        return;
    const tslCGun& gun = *g_player->m_gun;
    g_konopiAimA = gun.MuzzlePosition();
    float degrees = gun.m_angle;
    // Facing left mirrors the angle about the vertical: 30 degrees becomes 150, which flips the
    // cosine and keeps the sine.
    if (g_player->m_facing < 0)
        degrees = 180.0f - degrees;
    const float radians = degrees * kPi / 180.0f;
    // The second point lies one pixel from the muzzle, so the two points differ once a line has
    // been taken.
    g_konopiAimB = {g_konopiAimA.x + std::cos(radians), g_konopiAimA.y + std::sin(radians)};
}

// The image of the first layer of a page, or null.
QImg* first_layer_image(const QEdge* a_edge, size_t a_page)
{
    return a_edge ? a_edge->first_image(static_cast<int32_t>(a_page)) : nullptr;
}

} // namespace

float tslKonopiWave_Speed()
{
    // A flag table too short to hold entry 30 counts as flag 0. That gives -2, so the stream never
    // gets a speed of zero.
    const int32_t flag = tslGameFlags.size() > 30 ? tslGameFlags[30] : 0;
    return flag == 0 ? -2.0f : static_cast<float>(flag);
}

CKonopiWave::CKonopiWave(float a_x, float a_y, int32_t a_flags, int32_t a_groups)
    : m_createFlags(a_flags),
      m_groups(std::max(a_groups, 1))
{
    m_pos = {a_x, a_y};
    m_flags |= TSL_CHARA_MAP_BOUND | TSL_CHARA_DAMAGEABLE | TSL_CHARA_REHITTABLE | kGivesRadarPoints;
    m_type = kType;
    m_collGroup = kEnemySide;
    m_updateGroup = kUpdateGroup;
    m_drawLayer = kDrawLayer;
}

// With 0x1000 the player must have passed the stream's x: a stream at 400 starts once the player
// is beyond 400, and without a player it keeps waiting. Values other than 0x1000 and 0x2000 start
// at once.
bool CKonopiWave::IsTriggered() const
{
    switch (m_createFlags & 0xF000) {
    case 0x1000: return g_player && g_player->m_pos.x > m_pos.x;
    case 0x2000: return tslCamera_IsOnScreen(tslCamera_Current(), m_pos.x, m_pos.y, 0.0f, 0.0f);
    default: return true;
    }
}

// Runs once, when the wait ends, so the entry edges are those of the view at that moment. Each row
// asks for 3 random values and then 4 for each member, 43 in all; changing their order or number
// changes what a given seed produces, here and for later users of the stage generator.
void CKonopiWave::BuildMembers()
{
    const int32_t enter = m_createFlags & 0xF00;
    QVec2 start = m_pos;
    if (enter == kEnterLeft)
        start.x = static_cast<float>(tslCamera_GetViewRect().left);
    else if (enter == kEnterRight)
        start.x = static_cast<float>(tslCamera_GetViewRect().right);
    // Members are stored relative to the stream. With the stream at 1000 and the view's right edge
    // at 940, dx is -60; a spread of 200 then puts a row entering from the right at 140, 220 and
    // so on up to 860.
    const float dx = start.x - m_pos.x;
    const float dy = start.y - m_pos.y;
    const float k = tslKonopiWave_Speed();
    m_members.assign(static_cast<size_t>(m_groups) * kGroupSize, tslKonopiWaveEntry{});
    m_activeCount = static_cast<int32_t>(m_members.size());
    for (int32_t group = 0; group < m_groups; ++group) {
        // A row shares one speed, 0.8 to 1.2 times the base: for -2 that is -1.6 to -2.4. It
        // shares one centre height too, so its members keep their spacing.
        const float a = 0.8f + 0.4f * stage_unit();
        const float spread = static_cast<float>(tslStageRand_Int(640));
        const float x0 = enter == kEnterLeft ? dx - spread : dx + spread;
        const float speed = a * k;
        const float y0 = dy + static_cast<float>(tslStageRand_Int(201) - 100);
        for (int32_t i = 0; i < kGroupSize; ++i) {
            tslKonopiWaveEntry& m = m_members[static_cast<size_t>(group * kGroupSize + i)];
            m.active = 1;
            // The frame drives both the sine and the picture, so a random start keeps the row from
            // flapping in step.
            m.frame = tslStageRand_Int(100);
            m.vx = speed;
            m.baseY = y0;
            m.special = tslStageRand_Int(100) < 10 ? 1 : 0;
            // Each row extends away from the view on the side it enters from.
            const float offset = 80.0f * static_cast<float>(i);
            m.x = enter == kEnterLeft ? x0 - offset : x0 + offset;
            m.y = y0;
            m.phase = stage_unit();
            // The period starts at 60, so the division by it in Step never meets zero.
            m.period = 60 + tslStageRand_Int(121);
        }
    }
}

int32_t CKonopiWave::GetRadarPoints(QVec2* a_points, int32_t a_max)
{
    if (m_waiting)
        return 0;
    if (!a_points)
        return m_activeCount;
    int32_t written = 0;
    for (const tslKonopiWaveEntry& m : m_members) {
        // Testing the limit before writing means a maximum of 0 stores nothing.
        if (written >= a_max)
            break;
        if (!m.active)
            continue;
        a_points[written++]
            = {static_cast<float>(tslTrunc(m_pos.x + m.x)), static_cast<float>(tslTrunc(m_pos.y + m.y))};
    }
    return written;
}

void CKonopiWave::Step()
{
    if (m_waiting) {
        if (!IsTriggered())
            return;
        m_waiting = 0;
        BuildMembers();
    }
    // Old entries must go before the members move, or boxes would be given to members that have
    // since left or moved out of reach.
    m_attackList.clear();
    m_damageList.clear();

    QVec2 player{};
    int32_t facing = 0;
    if (g_player) {
        player = g_player->m_pos;
        g_player->GetPoint(&player, 0, TSL_SPACE_WORLD);
        facing = g_player->m_facing;
    }
    // Taken before the loop so that members are tested against this frame's line.
    update_aim_line();
    // A line of no length (before the gun has ever fired) aims at nothing.
    const bool aimed = g_konopiAimA.x != g_konopiAimB.x || g_konopiAimA.y != g_konopiAimB.y;
    // The partner in protect mode is reached by the members near her too.
    QVec2 protector{};
    // The partner is looked up by id each frame and no pointer is kept; id 0 means there is none.
    tslCChara* guard = tslProtectorId != 0 ? tslChara_FindById(tslProtectorId) : nullptr;
    if (guard) {
        protector = guard->m_pos;
        guard->GetPoint(&protector, 0, TSL_SPACE_WORLD);
    }

    const QRect view = tslCamera_GetViewRect();
    const float left = static_cast<float>(view.left);
    const float top = static_cast<float>(view.top);
    const float right = left + 640.0f;
    const float bottom = top + 480.0f;
    const tslCCamera* camera = tslCamera_Current();
    const bool hasArea = camera != nullptr;
    const float areaLeft = hasArea ? static_cast<float>(camera->limits.left) : 0.0f;

    for (size_t i = 0; i < m_members.size(); ++i) {
        tslKonopiWaveEntry& m = m_members[i];
        if (!m.active)
            continue;
        m.x += m.vx;
        // With period 120 and phase 0, frame 30 is a quarter turn and puts the member 32 pixels
        // below its base line; frame 60 brings it back.
        const float turn = static_cast<float>(m.frame) / static_cast<float>(m.period) + m.phase;
        m.y = std::sin(turn * kTwoPi) * 32.0f + m.baseY;
        ++m.frame;
        const float wx = m_pos.x + m.x;
        const float wy = m_pos.y + m.y;
        // With the view's left at 1000, a member below 360 is dropped, or earlier if it is over 80
        // pixels left of the camera's limit. Leaving this way lowers the count but gives no
        // credit.
        if (wx < left - 640.0f || (hasArea && wx < areaLeft - 80.0f)) {
            m.active = 0;
            --m_activeCount;
            continue;
        }
        // Members outside the view keep flying but get no boxes, and without a player there are
        // none at all.
        if (!(left <= wx && wx <= right && top <= wy && wy <= bottom) || !g_player)
            continue;
        const int32_t index = static_cast<int32_t>(i);
        if ((std::fabs(wx - player.x) < 64.0f && std::fabs(wy - player.y) < 32.0f)
            || (guard && std::fabs(wx - protector.x) < 64.0f && std::fabs(wy - protector.y) < 32.0f))
            m_attackList.push_back(index);
        const bool near = std::fabs(wx - player.x) < 160.0f && std::fabs(wy - player.y) < 160.0f;
        // Keeps members behind the player out of the aimed strip; the near test covers both sides.
        const bool ahead = (facing < 0 && wx < player.x) || (facing > 0 && wx > player.x);
        if (near || (ahead && aimed && std::fabs(qmath_line_distance_f({wx, wy}, g_konopiAimA, g_konopiAimB)) < 32.0f))
            m_damageList.push_back(index);
    }
    // Also catches a stream whose last member was shot since the previous step, because OnDamaged
    // only lowers the count.
    if (m_activeCount == 0)
        Kill();
}

// The index counts along this frame's list, and 0 is returned past its end. The rectangle is
// relative to the stream: a member at (100.7, -20.2) gets the damage box (76, -44, 124, 4). A null
// rectangle only asks whether the box exists.
int32_t CKonopiWave::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (m_waiting || a_index < 0)
        return 0;
    const std::vector<int32_t>* list = nullptr;
    int32_t half = 0;
    if (a_kind == TSL_BOX_DAMAGE) {
        list = &m_damageList;
        half = 24;
    } else if (a_kind == TSL_BOX_ATTACK) {
        list = &m_attackList;
        half = 32;
    } else {
        return 0;
    }
    if (static_cast<size_t>(a_index) >= list->size())
        return 0;
    if (a_rect) {
        const tslKonopiWaveEntry& m = m_members[static_cast<size_t>((*list)[static_cast<size_t>(a_index)])];
        const int32_t x = tslTrunc(m.x);
        const int32_t y = tslTrunc(m.y);
        *a_rect = QRect{x - half, y - half, x + half, y + half};
    }
    return 1;
}

void CKonopiWave::OnAttackHit(tslHitRecord* a_hit)
{
    // The push uses the base speed, not the varied speed of the member's row.
    a_hit->vector = {tslKonopiWave_Speed(), 0.0f};
    a_hit->damage = 0;
    a_hit->attributes = 0;
}

// The damage amount is not looked at: one hit bursts a member whatever its strength.
bool CKonopiWave::OnDamaged(tslHitRecord* a_hit)
{
    // A box index the attack pass did not get from this frame's list hits nothing.
    const int32_t index = a_hit->victimBoxIndex;
    if (index < 0 || static_cast<size_t>(index) >= m_damageList.size())
        return true;
    tslKonopiWaveEntry& m = m_members[static_cast<size_t>(m_damageList[static_cast<size_t>(index)])];
    // The list is not rebuilt until the next Step, so a member can be hit twice in a frame.
    // Stopping here keeps the count from dropping twice and the defeat from being credited twice.
    if (!m.active)
        return true;
    m.active = 0;
    --m_activeCount;
    const QVec2 point{m_pos.x + m.x, m_pos.y + m.y};
    tslHitSpark_Spawn(a_hit);
    tslChara_Queue(tslDamageEffect_Create(a_hit->hitPoint.x, a_hit->hitPoint.y));
    // The chance is 50 in 1000, and only special members take a number from the stage generator
    // for it.
    if (m.special && tslStageRand_Int(1000) < 50)
        tslChara_Queue(tslGemItem_Create(point.x, point.y, false));
    ++tslEnemyCounts.defeated;
    tslEnemy_OnDefeated(point.x, point.y, tslTrunc(GetParam(14)), 0.0f, &a_hit->vector);
    return true;
}

void CKonopiWave::Draw()
{
    if (m_waiting || !g_qvideo || !g_world_stack)
        return;
    g_qvideo->setblend(1);
    QEdge* special = tslEdgeRes_Get(kAnimA);
    QEdge* plain = tslEdgeRes_Get(kAnimB);
    // The special picture's first page sets the size and its page count the animation length for
    // both pictures; without that page nothing is drawn.
    QImg* first = first_layer_image(special, 0);
    if (!first)
        return;
    // Both pictures stay held until the draw ends.
    special->addref();
    if (plain)
        plain->addref();
    const float w = static_cast<float>(first->getwidth());
    const float h = static_cast<float>(first->getheight());
    QVertex quad[4];
    qvideo_init_vertices(quad, 4, 0xFFFFFFFF, 0);
    const float corners[4][4]
        = {{0.0f, 0.0f, 0.0f, 0.0f}, {w, 0.0f, 1.0f, 0.0f}, {0.0f, h, 0.0f, 1.0f}, {w, h, 1.0f, 1.0f}};
    for (int32_t i = 0; i < 4; ++i) {
        quad[i].x = corners[i][0];
        quad[i].y = corners[i][1];
        quad[i].u = corners[i][2];
        quad[i].v = corners[i][3];
    }
    const int32_t frames = static_cast<int32_t>(special->m_pages.size());
    const bool mirrored = (m_createFlags & 0xF00) == kEnterLeft;
    // Members whose picture lies wholly outside the view are not sent to the device: the picture
    // spans from (x - w / 2, y - h / 2) twice its size to the right (the left when mirrored) and
    // down, in the stream's own coordinates.
    const QRect view = tslCamera_GetDrawnViewRect();
    const float viewLeft = static_cast<float>(view.left) - m_pos.x;
    const float viewTop = static_cast<float>(view.top) - m_pos.y;
    // With w 16, a member at x 100 covers 92 to 124, or 60 to 92 when mirrored.
    const float spanLeft = mirrored ? -2.0f * w : 0.0f;
    // The texture changes only when the picture differs from the previous member's.
    QImg* current = nullptr;
    // Since current starts as null, a first image that is null would look already selected without
    // this flag.
    bool selected = false;
    for (const tslKonopiWaveEntry& m : m_members) {
        if (!m.active)
            continue;
        const float left = m.x - w / 2.0f + spanLeft;
        const float top = m.y - h / 2.0f;
        if (left > viewLeft + 640.0f || left + 2.0f * w < viewLeft || top > viewTop + 480.0f
            || top + 2.0f * h < viewTop)
            continue;
        // The skips all come before this push, so each push meets its pop below.
        g_world_stack->push();
        qvideo_translate(m.x - w / 2.0f, m.y - h / 2.0f, 0.0f);
        qvideo_scale(2.0f, 2.0f, 1.0f);
        if (mirrored)
            qvideo_scale(-1.0f, 1.0f, 1.0f);
        // A page lasts 4 frames: with 4 pages, frame 13 shows page 3 and frame 16 returns to page
        // 0.
        const auto page = static_cast<size_t>((m.frame / 4) % frames);
        QImg* image = first_layer_image(m.special ? special : plain, page);
        if (!selected || image != current) {
            g_qvideo->settexture(image);
            current = image;
            selected = true;
        }
        qvideo_draw_up(plat::prim::triangle_strip, 2, quad);
        qvideo_pop_world();
    }
    qref_release(special);
    qref_release(plain);
}

// The packed value becomes the creation flags and a_n the number of rows, where anything below 1
// counts as 1.
tslCChara* CKonopiWave_Create(float a_x, float a_y, int32_t a_packed, int32_t a_n)
{
    return new CKonopiWave(a_x, a_y, a_packed, a_n);
}
