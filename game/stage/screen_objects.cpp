/*
 * Gives map and screen features a place in the character lists: touch areas, a solid glowing
 * block, a black overlay and the background layers. Constructors set the draw layer and the boxes;
 * after that Step moves the counters, Draw turns them into fills or layer draws, and GetBox and
 * OnTouch serve the contact pass. Boxes are kept relative to m_pos, so a world rectangle is first
 * split into a centre and a local box. The overlay and the front layers read the same black alpha
 * and so darken together.
 */
#include "game/stage/screen_objects.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/background.h"
#include "engine/app/log.h"
#include "engine/app/mathutil.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/texpack.h"
#include "engine/gfx/video.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/fade_screen.h"
#include "game/stage/stage_map.h"

namespace {

// The images of one layer stand side by side at this distance, measured before the layer's scale
// is applied.
constexpr float kImageSpacing = 1024.0f;

// The centre of a world rectangle (integer halves) and the rectangle around it.
void place_on_rect(tslCChara* a_chara, const QRect& a_world, QRect* a_local)
{
    // An odd sum loses its half here, but the local box is taken from the same rounded centre, so
    // the two still add up to the exact rectangle: 280 to 341 gives centre 310 and a box from -30
    // to 31.
    const int32_t cx = (a_world.left + a_world.right) / 2;
    const int32_t cy = (a_world.top + a_world.bottom) / 2;
    a_chara->m_pos = {static_cast<float>(cx), static_cast<float>(cy)};
    *a_local = QRect{a_world.left - cx, a_world.top - cy, a_world.right - cx, a_world.bottom - cy};
}

// Sensor box a_index of a list of a_count boxes.
int32_t sensor_box(const QRect* a_boxes, size_t a_count, QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    // The negative test must come before the cast, which would turn -1 into a huge index.
    // Returning 0 past the last box lets a caller count up from 0 until the boxes end.
    if (a_kind != TSL_BOX_SENSOR || a_index < 0 || static_cast<size_t>(a_index) >= a_count)
        return 0;
    // With a null a_rect the return value alone tells whether the box exists.
    if (a_rect)
        *a_rect = a_boxes[a_index];
    return 1;
}

void fill_box(const QRect& a_box, uint32_t a_rgb, int32_t a_alpha)
{
    g_color = (static_cast<uint32_t>(a_alpha & 0xFF) << 24) | (a_rgb & 0xFFFFFF);
    qvideo_fill_rect(a_box);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Restriction area

tslCRestrictAction::tslCRestrictAction(const QRect& a_world, int32_t a_kind)
    : m_restrictKind(a_kind)
{
    m_collGroup = 0;
    m_updateGroup = 1;
    m_drawLayer = 21;
    m_flags |= TSL_CHARA_MAP_BOUND;
    place_on_rect(this, a_world, &m_box);
}

int32_t tslCRestrictAction::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    return sensor_box(&m_box, 1, a_rect, a_kind, a_index);
}

void tslCRestrictAction::OnTouch(tslCChara* a_other, tslContactRecord*, bool* a_retire)
{
    if (!a_other || a_other != g_player)
        return;
    *a_retire = true;
    // The marks are ORed in, so a slide area and a roll area touched in the same frame both count.
    // Any other kind marks nothing.
    if (m_restrictKind == 1)
        a_other->m_flags |= TSL_PLAYER_END_SLIDE;
    else if (m_restrictKind == 2)
        a_other->m_flags |= TSL_PLAYER_STOP_ROLLING;
}

// ---------------------------------------------------------------------------------------------
// Block

tslCChara* CBlock_Create(const QRect& a_world)
{
    return new CBlock(a_world);
}

CBlock::CBlock(const QRect& a_world)
{
    m_type = 13;
    m_collGroup = 7;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_flags |= TSL_CHARA_MAP_BOUND;
    place_on_rect(this, a_world, &m_box);
    // The collision world takes the world rectangle, not m_box, which is relative to the centre.
    tslStageMap_AddSolidRect(a_world);
}

void CBlock::Step()
{
    ++m_counter;
    // The glow steps before a new one may start, so a glow started on frame 15 is drawn at 0 in
    // that frame. It reaches 0.9 on frame 24 and 1 on frame 25, which makes ten visible frames.
    m_glow.step();
    if (m_glow.m_frames_left < 0 && m_counter % 30 == 15) {
        // The last glow ended at 1, so the value has to go back to 0 or the new run to 1 would
        // have no distance to cover.
        m_glow.m_current = 0.0f;
        m_glow.start(1.0f, 10);
    }
}

int32_t CBlock::GetAlpha()
{
    // One cosine period is 60 frames: counter 0 gives wave 0 and alpha 128, counter 15 gives 0.5
    // and 191, counter 30 gives 1 and 255.
    const float wave = 0.5f - 0.5f * std::cos(static_cast<float>(m_counter) * 6.28318f / 60.0f);
    return 128 + tslFloor(127.0f * wave);
}

void CBlock::Draw()
{
    if (!g_qvideo)
        return;
    g_qvideo->setblend(1);
    fill_box(m_box, 0xFFFFFF, GetAlpha());
    const float glow = m_glow.m_current;
    // The glow fades as it widens. At 0.5 its alpha is 80 and it reaches 4 units past each side;
    // at 1, the resting value, the alpha is 0 and the second fill is skipped.
    const float a = qmath_map_range_f(glow, 0.0f, 1.0f, 160.0f, 0.0f);
    if (a <= 0.0f)
        return;
    const int32_t grow = tslTrunc(glow * 8.0f);
    g_qvideo->setblend(3);
    fill_box(QRect{m_box.left - grow, m_box.top - grow, m_box.right + grow, m_box.bottom + grow}, 0xB4B4B4,
             tslTrunc(a));
}

// ---------------------------------------------------------------------------------------------
// Black screen

tslCBlackScreen::tslCBlackScreen()
{
    m_type = 36;
    m_collGroup = 7;
    m_drawLayer = 6;
    m_flags |= TSL_CHARA_SCREEN_SPACE | TSL_CHARA_MAP_BOUND;
}

void tslCBlackScreen::Draw()
{
    const int32_t alpha = tslStage_BlackAlpha();
    if (alpha > 0)
        tslStage_FillScreen(0, alpha);
}

// ---------------------------------------------------------------------------------------------
// Background layer

int32_t tslBGLayer_DrawLayer(bool a_front, int32_t a_depth, int32_t a_layer_order)
{
    // Front wins over a negative order, and that wins over the depth index: (true, 7, -1) gives 33
    // and (false, 3, -5) gives 23.
    if (a_front)
        return 33;
    if (a_layer_order < 0)
        return 23;
    if (a_depth >= 0 && a_depth <= 4)
        return 5 - a_depth;
    return 0;
}

tslCBGLayerChara::tslCBGLayerChara(bool a_front, int32_t a_depth, QBGLayer* a_layer)
    : m_layer(a_layer)
{
    if (m_layer)
        m_layer->addref();
    m_type = 6;
    m_flags |= TSL_CHARA_MAP_BOUND;
    m_drawLayer = tslBGLayer_DrawLayer(a_front, a_depth, a_layer ? a_layer->m_depth : 0);
    if (!m_layer)
        return;
    // The wave settings are copied once, so later changes to these layer fields do not reach this
    // character. Speed, width, blend and scale are read from the layer whenever they are needed.
    m_wavePeriod = m_layer->m_param2;
    m_waveLow = m_layer->m_param3;
    m_waveHigh = m_layer->m_param4;
    m_pos = {static_cast<float>(m_layer->m_x), static_cast<float>(m_layer->m_y)};
    m_scroll = {m_layer->m_factor[0], m_layer->m_factor[1]};
    BuildSensors();
}

tslCBGLayerChara::~tslCBGLayerChara()
{
    qref_release(m_layer);
}

// The opaque rectangles of each image of an alpha-blended front layer, placed as the images are
// drawn and scaled as the layer is.
void tslCBGLayerChara::BuildSensors()
{
    if (m_drawLayer <= 22 || m_layer->m_blend != 1)
        return;
    const float scale = m_layer->m_scale;
    for (size_t i = 0; i < m_layer->m_images.size(); ++i) {
        QImg* image = m_layer->m_images[i];
        if (!image)
            continue;
        if (!image->m_bounds) {
            if (image->m_kind == QIMG_KIND_TEXPACK) {
                // The request loads the pack's rectangles; they are not taken as boxes.
                std::vector<QRect> pieces;
                qtexpack_get_image_rects(static_cast<QTexPack*>(image)->m_handle, &pieces);
            }
            continue;
        }
        // The offset is added before scaling, as it is part of the unscaled layer: in image 1 at
        // scale 0.5 a left edge of 5 becomes (5 + 1024) * 0.5 = 514.5, cut to 514.
        const float dx = kImageSpacing * static_cast<float>(i);
        for (const QRect& r : *image->m_bounds)
            m_sensors.push_back(QRect{tslTrunc((static_cast<float>(r.left) + dx) * scale),
                                      tslTrunc(static_cast<float>(r.top) * scale),
                                      tslTrunc((static_cast<float>(r.right) + dx) * scale),
                                      tslTrunc(static_cast<float>(r.bottom) * scale)});
    }
    // The boxes stay where they were built while the picture scrolls away from them, hence the
    // report; the boxes are kept all the same.
    if (!m_sensors.empty() && m_layer->m_paramf != 0.0f)
        qerr_printf("プレイヤーよりも手前にあるアルファ合成の背景が自動スクロールするように設定されています。"
                    "敵と背景の重なり判定が、実際の見た目とずれてしまいます\n");
}

int32_t tslCBGLayerChara::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    return sensor_box(m_sensors.data(), m_sensors.size(), a_rect, a_kind, a_index);
}

void tslCBGLayerChara::OnTouch(tslCChara* a_other, tslContactRecord*, bool*)
{
    if (!a_other || a_other->m_collGroup != 2 || !(a_other->m_flags & TSL_CHARA_APPEAR_GUIDE))
        return;
    QVec2 point;
    a_other->GetPoint(&point, 1, TSL_SPACE_WORLD);
    const tslCCamera* camera = tslCamera_Current();
    if (!camera || !tslCamera_IsOnScreen(camera, point.x, point.y, 0.0f, 0.0f))
        return;
    // A guide still held is only topped up, so its fade does not start over on every frame of
    // contact; one that has run out starts afresh.
    if (a_other->m_guideHold > 0) {
        a_other->m_guideHold = 120;
        a_other->m_guideState = 1;
    } else {
        a_other->ResetAppearGuide();
    }
}

void tslCBGLayerChara::Step()
{
    ++m_frame;
    if (!m_layer)
        return;
    ++m_scrollCounter;
    const float width = static_cast<float>(m_layer->m_repeat);
    m_scrollOffset = m_layer->m_paramf * static_cast<float>(m_scrollCounter);
    // Only one width is taken off, so a speed far above the width leaves an offset well outside
    // the layer. DrawScrolled brings that into range.
    if (m_scrollOffset > width) {
        m_scrollOffset -= width;
        m_scrollCounter = 0;
    } else if (m_scrollOffset < -width) {
        m_scrollOffset += width;
        m_scrollCounter = 0;
    }
}

int32_t tslCBGLayerChara::GetAlpha()
{
    if (m_wavePeriod > 0)
        return qmath_wave_i(m_frame, m_wavePeriod, m_waveLow, m_waveHigh);
    return 255;
}

void tslCBGLayerChara::Draw()
{
    if (!m_layer || !g_qvideo || !g_world_stack)
        return;
    int32_t alpha = GetAlpha();
    if (m_drawLayer >= 23)
        alpha = alpha * (255 - tslStage_BlackAlpha()) / 255; // front layers fade as the screen darkens
    if (m_layer->m_blend == 1 && alpha < 4)
        return;
    const float scale = m_layer->m_scale;
    qvideo_scale(scale, scale, 1.0f);
    const uint32_t a = static_cast<uint32_t>(alpha & 0xFF);
    // In blend mode 2 the brightness carries the fade, so all four bytes take the alpha: 100 gives
    // 0x64646464. Other modes stay white and fade through the alpha byte alone, 0x64FFFFFF.
    g_color = m_layer->m_blend == 2 ? (a << 24 | a << 16 | a << 8 | a) : (a << 24 | 0xFFFFFF);
    const float width = static_cast<float>(m_layer->m_repeat);
    if (m_scrollOffset != 0.0f && width <= 0.0f && !m_widthReported) {
        // Repeating a layer without a width would never end: it is drawn once, in place.
        m_widthReported = true;
        qerr_printf("background layer: auto-scroll needs a layer width above 0 (width %d); drawn without scrolling\n",
                    m_layer->m_repeat);
    }
    if (m_scrollOffset == 0.0f || width <= 0.0f)
        m_layer->draw(0.0f, 0.0f);
    else
        DrawScrolled(width);
}

// Copies side by side from the wrapped offset across the whole map.
void tslCBGLayerChara::DrawScrolled(float a_width)
{
    // A layer far narrower than the map (or an offset far beyond the layer) would take without
    // end; no map needs more copies than this.
    constexpr int32_t kMaxCopies = 4096;
    // The first copy must start at or left of 0: offset 10 with width 100 becomes -90, while a
    // negative offset is used as it is. a_width must be above 0, which Draw checks.
    float offset = m_scrollOffset;
    for (int32_t n = 0; offset > 0.0f && n < kMaxCopies; ++n)
        offset -= a_width;
    // For a huge float, taking off a width changes nothing, so the loop can run out with the
    // offset still positive; the remainder then puts it between -a_width and 0.
    if (offset > 0.0f)
        offset = std::fmod(offset, a_width) - a_width;
    const QRectF bounds = g_stageMap && g_stageMap->world ? g_stageMap->world->bounds() : QRectF{};
    const float across = std::ceil((bounds.right - bounds.left) / a_width);
    // Clamped while still a float, because converting a float outside the int32_t range is
    // undefined. Without a map the bounds are empty and no copy is drawn.
    const auto copies = static_cast<int32_t>(std::min(static_cast<float>(kMaxCopies), std::max(0.0f, across)));
    if (across > static_cast<float>(kMaxCopies) && !m_copiesReported) {
        m_copiesReported = true;
        qerr_printf("background layer: %.0f copies of a layer %d wide across the map are above the limit %d; %d "
                    "are drawn\n",
                    static_cast<double>(across), m_layer->m_repeat, kMaxCopies, kMaxCopies);
    }
    // The translations add up from copy to copy; the push and the pop keep them out of whatever is
    // drawn next.
    g_world_stack->push();
    qvideo_translate(offset, 0.0f, 0.0f);
    for (int32_t i = 0; i < copies; ++i) {
        m_layer->draw(0.0f, 0.0f);
        qvideo_translate(a_width - 0.5f, 0.0f, 0.0f);
    }
    qvideo_pop_world();
}
