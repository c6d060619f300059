/*
 * Builds, animates and draws menus whose body and row highlights are whole images from one
 * resource, and moves the logo into place. Stepping works out the opacities, and drawing
 * multiplies them together without changing the menu. No buttons are read here: the caller moves
 * the cursor and starts a selection blink by setting blinkCounter above 0. Times and positions
 * come from tslParams_Pause; the logo copies its values at initialisation, while the blink reads
 * them on each step.
 */
#include "game/front/pause/pause_menu.h"

#include <initializer_list>
#include <new>

#include "engine/app/mathutil.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/params.h"
#include "game/front/menu/menu.h"
#include "game/hud/gauge_layout.h"

namespace {

constexpr int32_t kPauseTex = 78; // "pause.edg"
constexpr int32_t kBlendAdd = 3;

uint32_t white_at(int32_t a_alpha)
{
    return (static_cast<uint32_t>(a_alpha & 0xFF) << 24) | 0x00FFFFFF;
}

void draw_first_layer(int32_t a_page)
{
    // Unused entries of rowPages hold -1 and so draw nothing.
    if (a_page < 0)
        return;
    if (QImg* image = tslEdgeRes_Image(kPauseTex, a_page, 0))
        qvideo_drawimage(image, 0, 0);
}

tslPauseMenu* create_menu(float a_x, float a_y, int32_t a_base, std::initializer_list<int32_t> a_rows)
{
    auto* menu = new (std::nothrow) tslPauseMenu;
    if (!menu)
        return nullptr;
    // This has to come before the row count is stored, because it sets rowCount to 2. The other
    // way round, a four-row menu would wrap after its second row.
    tslPauseMenu_Init(menu, a_x, a_y);
    menu->rowCount = static_cast<int32_t>(a_rows.size());
    menu->basePage = a_base;
    int32_t i = 0;
    // rowPages has four slots and the index is not checked, so a list may hold at most four pages.
    for (int32_t page : a_rows)
        menu->rowPages[i++] = page;
    return menu;
}

// The blink's wave period: the blink time split into blink_count pulses. No pulses at all leave
// the period at 0, which holds the highlight at full opacity.
int32_t blink_period()
{
    const int32_t count = tslParams_Pause.blink_count;
    return count == 0 ? 0 : tslParams_Pause.blink_time / count;
}

} // namespace

tslPauseMenu* tslPauseMenu_CreateMain()
{
    const tslParamsPause& p = tslParams_Pause;
    // The pages stand in cursor order: cursor 2 highlights page 8.
    return create_menu(static_cast<float>(p.menu_x), static_cast<float>(p.menu_y), 1, {4, 12, 8, 3});
}

tslPauseMenu* tslPauseMenu_CreateConfirm()
{
    const tslParamsPause& p = tslParams_Pause;
    return create_menu(static_cast<float>(p.menu2_x), static_cast<float>(p.menu2_y), 5, {6, 7});
}

void tslPauseMenu_Init(tslPauseMenu* a_menu, float a_x, float a_y)
{
    a_menu->alpha = QTweenI{};
    a_menu->alpha.start(255, tslParams_Pause.open_time);
    a_menu->cursor = -1;
    a_menu->blinkAlpha = 0;
    a_menu->blinkCounter = -1;
    a_menu->idlePhase = 0;
    a_menu->rowCount = 2;
    a_menu->x = a_x;
    a_menu->y = a_y;
}

void tslPauseMenu_Step(tslPauseMenu* a_menu)
{
    a_menu->alpha.step();
    // A counter set to 3 gives three steps of the wave, seen at 2, 1 and 0, then one step at full
    // opacity, and then the idle pulse again. idlePhase stands still during the blink, so the
    // pulse resumes where it stopped.
    if (a_menu->blinkCounter > 0) {
        --a_menu->blinkCounter;
        a_menu->blinkAlpha = qmath_wave_i(a_menu->blinkCounter, blink_period(), 255, 0);
    } else if (a_menu->blinkCounter == 0) {
        a_menu->blinkAlpha = 255;
        a_menu->blinkCounter = -1;
    } else {
        ++a_menu->idlePhase;
        a_menu->blinkAlpha = qmath_wave_i(a_menu->idlePhase, tslParams_Pause.blink_cycle, 255, 0);
    }
}

void tslPauseMenu_Draw(tslPauseMenu* a_menu, int32_t a_alpha)
{
    if (!g_qvideo)
        return;
    // Both factors run from 0 to 255, so dividing by 255 keeps the product in that range: 128 and
    // 128 give 64.
    const int32_t e = a_menu->alpha.m_current * a_alpha / 255;
    g_world_stack->push();
    qvideo_translate(a_menu->x, a_menu->y, 0.0f);
    g_qvideo->setblend(kBlendAdd);
    g_specular = 0;
    g_color = white_at(e);
    draw_first_layer(a_menu->basePage);
    // The limit is the size of rowPages, not rowCount. A cursor of -1 leaves just the body.
    if (a_menu->cursor >= 0 && a_menu->cursor < 4) {
        g_color = white_at(a_menu->blinkAlpha * e / 255);
        draw_first_layer(a_menu->rowPages[a_menu->cursor]);
    }
    qvideo_pop_world();
}

void tslPauseMenu_CursorUp(tslPauseMenu* a_menu)
{
    if (a_menu->cursor < 0)
        a_menu->cursor = 0;
    else
        a_menu->cursor = (a_menu->cursor - 1 + a_menu->rowCount) % a_menu->rowCount;
    tslMenu_PlaySound("@menu_cursor");
}

void tslPauseMenu_CursorDown(tslPauseMenu* a_menu)
{
    // Row 1 is chosen without looking at rowCount, so a menu needs at least two rows.
    if (a_menu->cursor < 0)
        a_menu->cursor = 1;
    else
        a_menu->cursor = (a_menu->cursor + 1) % a_menu->rowCount;
    tslMenu_PlaySound("@menu_cursor");
}

void tslPauseLogoMover_Init(tslPauseLogoMover* a_mover)
{
    const tslParamsPause& p = tslParams_Pause;
    a_mover->targetX = p.logo_move_to_x;
    a_mover->targetY = p.logo_move_to_y;
    a_mover->startX = p.logo_move_from_x;
    a_mover->startY = p.logo_move_from_y;
    a_mover->framesLeft = p.open_time;
    a_mover->total = p.open_time;
    a_mover->x = a_mover->startX;
    a_mover->y = a_mover->startY;
}

void tslPauseLogoMover_Step(tslPauseLogoMover* a_mover)
{
    // The position is computed before the count drops, so the last pass uses 1 frame left, and the
    // step after it sets the exact target. An opening time of 0 goes straight to the target and
    // never maps over an empty range.
    if (a_mover->framesLeft > 0) {
        const float left = static_cast<float>(a_mover->framesLeft);
        const float total = static_cast<float>(a_mover->total);
        a_mover->x = qmath_map_sin_f(left, total, 0.0f, a_mover->startX, a_mover->targetX);
        a_mover->y = qmath_map_sin_f(left, total, 0.0f, a_mover->startY, a_mover->targetY);
        --a_mover->framesLeft;
    } else {
        a_mover->x = a_mover->targetX;
        a_mover->y = a_mover->targetY;
    }
}

void tslPauseTween_FadeOut(QTweenI* a_tween, int32_t a_frames)
{
    a_tween->start(0, a_frames);
}
