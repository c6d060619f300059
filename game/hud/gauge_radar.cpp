/*
 * Turns map lines, enemy-side characters and tracked characters into one view under a single world
 * transform. tslRadar_DrawOverlay marks the view area in the stencil buffer, then sets that
 * transform, so the draw passes give plain world coordinates and undo the scale only for shapes of
 * a fixed pixel size. Before that, tslRadar_Create has to fill the settings, tslRadar_BuildLines
 * the vertices and tslRadar_Register the tracked ids. The code here only reads frameCounter, which
 * drives both the dot pulse and the rings. g_color is shared global state, so each draw pass sets
 * its own.
 */
#include "game/hud/gauge_radar.h"

#include <cmath>

#include <lua.hpp>

#include "engine/app/log.h"
#include "engine/app/mathutil.h"
#include "engine/coll/vectormap.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/script/lua_value.h"
#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/hud/gauge_layout.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage_map.h"
#include "platform/gpu/device.h"

namespace {

// A colour text of gauge.lua: a number in the text (base by prefix), else 0. A global of another
// type stops the program through the strict getter; a missing one is reported and gives 0.
uint32_t read_color(QLua* a_lua, const char* a_key)
{
    QLuaref* ref = a_lua->getglobal_ref(a_key);
    const bool present = ref && ref->type() != LUA_TNIL;
    qref_release(ref);
    if (!present) {
        qerr_printf("qis08: [%s] '%s'\n", a_lua->name().c_str(), a_key);
        return 0;
    }
    char text[65] = {};
    qlua::getglobal_str(a_lua->state(), a_key, text);
    return tslParams_ColorFromText(text);
}

// The world points a character shows on the radar, into a buffer kept for the whole run.
std::vector<QVec2>& point_buffer()
{
    // One buffer serves every character in turn: its contents hold only until the next one is
    // queried, and it grows but never shrinks.
    static std::vector<QVec2> buffer;
    return buffer;
}

// Draws a square of a_size radar pixels at a world position. Scaling by 1 / a_scale cancels the
// view's scale: at 0.1 the square is enlarged 10 times, then shrunk back. a_scale must not be 0.
void fill_square(float a_x, float a_y, float a_scale, int32_t a_size)
{
    g_world_stack->push();
    qvideo_translate(a_x, a_y, 0.0f);
    qvideo_scale(1.0f / a_scale, 1.0f / a_scale, 1.0f);
    // The far edge is -half + a_size, so an odd size keeps its width: 5 spans -2 to 3.
    const int32_t half = a_size / 2;
    qvideo_fill_rect(QRect{-half, -half, -half + a_size, -half + a_size});
    qvideo_pop_world();
}

// These are the types that tslRadar_Register gives a slot and draw_icons shows, so they get no
// dot; keep the two lists in step.
bool is_tracked_type(int32_t a_type)
{
    return a_type == 1 || a_type == 2 || a_type == 19;
}

// Walks the active characters of the enemy side.
template <class F>
void for_each_enemy(F a_f)
{
    if (!g_charaManager || !g_charaManager->m_byCollGroup)
        return;
    int32_t count = 0;
    // Unlock is paired with a non-null range only. A return inside the callback ends just that
    // character's turn, so the walk still reaches Unlock.
    tslCChara** run = g_charaManager->m_byCollGroup->GetGroupRange(2, &count);
    if (!run)
        return;
    for (int32_t i = 0; i < count; ++i)
        a_f(run[i]);
    g_charaManager->m_byCollGroup->Unlock();
}

void draw_lines(tslRadar* a_radar)
{
    g_qvideo->setblend(1);
    g_color = a_radar->lineColor;
    g_qvideo->settexture(nullptr);
    // Two vertices make one line, and an empty list is not submitted at all.
    if (a_radar->lines.size() >= 2)
        qvideo_draw_untextured(plat::prim::line_list, static_cast<uint32_t>(a_radar->lines.size() / 2),
                               a_radar->lines.data());
}

void draw_enemies(tslRadar* a_radar)
{
    g_qvideo->setblend(1);
    // The pulse replaces the colour's own alpha byte: 0xFFFF8000 at frame 0, with alpha 40 (0x28),
    // becomes 0x28FF8000.
    const uint32_t a = static_cast<uint32_t>(tslRadar_DotAlpha(a_radar->frameCounter)) & 0xFF;
    g_color = (a << 24) | (a_radar->enemyColor & 0x00FFFFFF);
    for_each_enemy([a_radar](tslCChara* a_chara) {
        if (is_tracked_type(a_chara->m_type))
            return;
        // The dot flag is tested first, so a character with both flags gets one dot and its radar
        // points are not asked for.
        if (a_chara->m_flags & TSL_CHARA_RADAR_DOT) {
            QVec2 p;
            a_chara->GetPoint(&p, 0, TSL_SPACE_WORLD);
            fill_square(p.x, p.y, a_radar->scale, a_radar->pointSize);
        } else if (a_chara->m_flags & 0x20000000u) {
            // The first call, without a buffer, asks for the count; the second fills the buffer.
            // The smaller of the two counts is used, so the loop stays within what was reserved.
            const int32_t n = a_chara->GetRadarPoints(nullptr, 0);
            if (n <= 0)
                return;
            std::vector<QVec2>& buffer = point_buffer();
            if (buffer.size() < static_cast<size_t>(n))
                buffer.resize(static_cast<size_t>(n));
            const int32_t got = std::min(a_chara->GetRadarPoints(buffer.data(), n), n);
            for (int32_t i = 0; i < got; ++i)
                fill_square(buffer[size_t(i)].x, buffer[size_t(i)].y, a_radar->scale, a_radar->pointSize);
        }
    });
}

void draw_rings(tslRadar* a_radar)
{
    float s = 0.0f;
    int32_t alpha = 0;
    if (!tslRadar_RingState(a_radar, &s, &alpha))
        return;
    g_color = (static_cast<uint32_t>(alpha & 0xFF) << 24) | 0x00FF0000u;
    tslCCamera* camera = tslCamera_Current();
    for_each_enemy([&](tslCChara* a_chara) {
        // Bit 0x80000 suppresses the ring but not the dot, since draw_enemies does not test it.
        if (!(a_chara->m_flags & TSL_CHARA_RADAR_DOT) || (a_chara->m_flags & 0x80000u))
            return;
        QVec2 p;
        a_chara->GetPoint(&p, 0, TSL_SPACE_WORLD);
        if (tslCamera_IsOnScreen(camera, p.x, p.y, 0.0f, 0.0f))
            return;
        qvideo_push_transform();
        qvideo_translate(p.x, p.y, 0.0f);
        // The radius is in world units and shrinks with the view: s = 0.5 gives 350 units, which
        // is 35 radar pixels at scale 0.1.
        qvideo_fill_arc(s * 700.0f, 0.0f, 6.28318f, 0.5f);
        qvideo_pop_transform();
    });
}

void draw_icons(tslRadar* a_radar)
{
    static const int32_t kLayerOfSlot[3] = {2, 3, 4};
    // Drawing runs from slot 2 down to 0, so the type-1 icon ends on top where icons overlap.
    for (int32_t slot = 2; slot >= 0; --slot) {
        const int32_t id = a_radar->tracked[slot];
        if (id == 0)
            continue;
        // Ids are kept instead of pointers and looked up at each draw, so a character that can't
        // be found is skipped.
        tslCChara* chara = tslChara_FindById(id);
        if (!chara)
            continue;
        g_world_stack->push();
        // The icon stands on the character's ground: its position moved down by its ground offset.
        qvideo_translate(chara->m_pos.x, chara->m_pos.y + static_cast<float>(chara->m_shadowOffsetY), 0.0f);
        qvideo_scale(1.0f / a_radar->scale, 1.0f / a_radar->scale, 1.0f);
        g_color = 0xFFFFFFFF;
        g_qvideo->setblend(1);
        // The mirroring comes after the move to the character, so a negative facing flips the
        // image about the character's own position.
        qvideo_scale(static_cast<float>(chara->m_facing), 1.0f, 1.0f);
        tslGauge_DrawImage(tslGauge_SheetImage(a_radar->page, kLayerOfSlot[slot]), -128, a_radar->iconY - 128);
        qvideo_pop_world();
    }
}

} // namespace

int32_t tslRadar_DotAlpha(int32_t a_frame)
{
    // The cosine starts at its low point: w is 0 at frame 0, about 0.5 at frame 30 (alpha 147) and
    // 1 at frame 60.
    const float w = 0.5f - 0.5f * std::cos(2.0f * 3.14159f * static_cast<float>(a_frame) / 120.0f);
    return static_cast<int32_t>(w * 215.0f) + 40;
}

bool tslRadar_RingState(const tslRadar* a_radar, float* a_scale, int32_t* a_alpha)
{
    // A ring period below 1 draws no rings.
    if (a_radar->ringCycle < 1)
        return false;
    // t runs from 0 to ringCycle - 1 and then restarts, so the end values are approached but not
    // reached. With a cycle of 60, frame 90 gives t = 30: alpha going from 255 to 0 is 127 there.
    const int32_t t = a_radar->frameCounter % a_radar->ringCycle;
    const float cycle = static_cast<float>(a_radar->ringCycle);
    *a_scale = qmath_map_range_f(static_cast<float>(t), 0.0f, cycle, a_radar->ringScale0, a_radar->ringScale1);
    *a_alpha = static_cast<int32_t>(qmath_map_range_f(static_cast<float>(t), 0.0f, cycle,
                                                      static_cast<float>(a_radar->ringAlpha0),
                                                      static_cast<float>(a_radar->ringAlpha1)));
    return true;
}

tslRadar* tslRadar_Create(QLua* a_lua)
{
    // The caller owns the result and frees it with delete.
    auto* r = new tslRadar;
    r->scale = tslGaugeLua_Float(a_lua, "r_sc");
    float pivot[2] = {0.5f, 0.5f};
    if (a_lua->getglobal_floats("r_pp", pivot, 2)) {
        r->pivotX = pivot[0];
        r->pivotY = pivot[1];
    } else {
        qerr_printf("qis15: [%s] '%s'\n", a_lua->name().c_str(), "r_pp");
    }
    r->iconY = tslGaugeLua_Int(a_lua, "r_py");
    r->pointSize = tslGaugeLua_Int(a_lua, "r_es");
    r->enemyColor = read_color(a_lua, "r_ec");
    r->lineColor = read_color(a_lua, "r_c0");
    r->bgColor = read_color(a_lua, "r_c1");
    r->ringCycle = tslSettings_GetInt("RaderOutsideRingCycle");
    r->ringAlpha0 = tslSettings_GetInt("RaderOutsideRingAlphaStart");
    r->ringAlpha1 = tslSettings_GetInt("RaderOutsideRingAlphaEnd");
    r->ringScale0 = tslSettings_GetFloat("RaderOutsideRingScalingStart");
    r->ringScale1 = tslSettings_GetFloat("RaderOutsideRingScalingEnd");
    return r;
}

const tslRadarLayout& tslRadar_Layout()
{
    // The size is checked before the entry is read, so a short flag list selects S.
    return tslGameFlags.size() > 2 && tslGameFlags[2] != 0 ? g_gaugeLayout.L : g_gaugeLayout.S;
}

void tslRadar_BuildLines(tslRadar* a_radar)
{
    QVectorMap* world = tslStageMap_World();
    if (!world || world->lines().empty()) {
        a_radar->lines.clear();
        return;
    }
    const std::vector<QMapLine>& lines = world->lines();
    a_radar->lines.resize(lines.size() * 2);
    // This initialises whole vertices; the loop below then sets only x and y, so it has to come
    // first.
    qvideo_init_vertices(a_radar->lines.data(), static_cast<int32_t>(a_radar->lines.size()), 0xFFFFFFFF, 0);
    for (size_t i = 0; i < lines.size(); ++i) {
        QVertex& a = a_radar->lines[2 * i];
        QVertex& b = a_radar->lines[2 * i + 1];
        // Coordinates stay in world units, so moving the player or changing the scale needs no
        // rebuild, but a change of map does.
        a.x = static_cast<float>(lines[i].x1);
        a.y = static_cast<float>(lines[i].y1);
        b.x = static_cast<float>(lines[i].x2);
        b.y = static_cast<float>(lines[i].y2);
    }
}

void tslRadar_Register(tslRadar* a_radar, int32_t a_type, int32_t a_id)
{
    // A later character of the same type replaces the earlier one, other types are ignored, and an
    // id of 0 leaves the slot empty for draw_icons.
    if (a_type == 1)
        a_radar->tracked[0] = a_id;
    else if (a_type == 2)
        a_radar->tracked[1] = a_id;
    else if (a_type == 19)
        a_radar->tracked[2] = a_id;
}

void tslRadar_DrawFrame(tslRadar* a_radar, const tslRadarLayout& a_layout)
{
    if (g_qvideo)
        g_qvideo->setblend(2);
    g_color = 0xFFFFFFFF;
    tslGauge_DrawImage(tslGauge_SheetImage(a_radar->page, a_layout.layer), a_layout.x, a_layout.y);
}

void tslRadar_DrawOverlay(const tslRadarLayout& a_layout, tslRadar* a_radar)
{
    if (!g_qvideo || !g_world_stack)
        return;
    plat::Device* dev = g_qvideo->m_device;
    g_world_stack->push();
    dev->set_render_state(plat::rs::stencil_enable, 1);
    // Colour writes are off while the two rectangles are drawn, so they leave only their mark in
    // the stencil buffer.
    dev->set_render_state(plat::rs::color_write_enable, 0);
    dev->clear(0, nullptr, plat::clear_flag::stencil, 0, 1.0f, 0);
    dev->set_render_state(plat::rs::z_func, plat::cmp::always);
    // Every pixel of the rectangles passes and stores the reference value 1 over the cleared 0.
    dev->set_render_state(plat::rs::stencil_func, plat::cmp::always);
    dev->set_render_state(plat::rs::stencil_ref, 1);
    dev->set_render_state(plat::rs::stencil_pass, plat::stencil_op::replace);
    qvideo_fill_rect(a_layout.rect);
    qvideo_fill_rect(a_layout.rect2);
    dev->set_render_state(plat::rs::color_write_enable, plat::color_write::all);
    // From here only pixels marked 1 are drawn, and the keep operations stop the radar's own
    // drawing from altering the mask.
    dev->set_render_state(plat::rs::stencil_func, plat::cmp::equal);
    dev->set_render_state(plat::rs::stencil_fail, plat::stencil_op::keep);
    dev->set_render_state(plat::rs::stencil_pass, plat::stencil_op::keep);

    g_qvideo->setblend(1);
    g_color = a_radar->bgColor;
    qvideo_fill_rect(QRect{-127, -127, 129, 129});

    // A scale of 0 would undo itself by a division by 0: only the background shows.
    if (a_radar->scale != 0.0f) {
        const QRect& r = a_layout.rect;
        // The sum of the edges times the pivot gives the anchor: edges 400 and 480 with pivot 0.5
        // give 440, the middle.
        qvideo_translate(static_cast<float>(r.left + r.right) * a_radar->pivotX,
                         static_cast<float>(r.top + r.bottom) * a_radar->pivotY, 0.0f);
        qvideo_scale(a_radar->scale, a_radar->scale, 1.0f);
        const QVec2 center = g_player ? g_player->m_pos : QVec2{};
        // Points pass through these steps in reverse: less the centre, scaled, then moved to the
        // anchor. With the player at x 320, scale 0.1 and anchor 440, an enemy at x 420 lands at
        // 450. Without a player the view centres on the world origin.
        qvideo_translate(-center.x, -center.y, 0.0f);
        // Later passes cover earlier ones, so the icons lie over rings, dots and lines.
        draw_lines(a_radar);
        draw_enemies(a_radar);
        draw_rings(a_radar);
        draw_icons(a_radar);
    }
    dev->set_render_state(plat::rs::stencil_enable, 0);
    qvideo_pop_world();
}
