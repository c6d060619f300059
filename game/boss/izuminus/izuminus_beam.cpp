// The Izuminus beam set's parts, their boxes and drawing.
#include "game/boss/izuminus/izuminus_beam.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/edge.h"
#include "engine/app/random.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "game/boss/common/cell_ring.h"
#include "game/boss/izuminus/ring_fx.h"
#include "game/core/chara_manager.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/core/sound.h"
#include "game/hud/effects_dust.h"
#include "game/hud/effects_gun.h"
#include "game/hud/effects_support.h"
#include "game/player/player.h"

namespace {

// The same flag number as in the boss's own file; the two must agree, since both raise and clear
// it.
constexpr int32_t kRainFlag = 25;
constexpr int32_t kLightningAnim = 21;
// 70 degrees in radians.
constexpr float kCellAngle = 1.22173f;
constexpr float kDegToRad = 3.14159f / 180.0f;
// With a spacing of 32 the last box is centred 736 from the part.
constexpr int32_t kBeamBoxes = 24;

float circle_angle(int32_t a_index)
{
    // Slots 0, 1 and 2 give -20, -65 and -110 degrees.
    return (-20.0f - 45.0f * static_cast<float>(a_index)) * kDegToRad;
}

// The direction from the part to the player, radians.
float player_direction(const tslIzuminusBeamPart* a_part)
{
    // Without a player the part keeps the aim it has.
    if (!g_player)
        return a_part->m_aim.m_current;
    return std::atan2(g_player->m_pos.y - a_part->m_y, g_player->m_pos.x - a_part->m_x);
}

void aim_at_player(tslIzuminusBeamPart* a_part)
{
    const float direction = player_direction(a_part);
    // Replaces the whole tween, so an aim movement still under way ends here and the part faces
    // the player at once.
    a_part->m_aim = QTweenF{direction, direction, direction, direction, -1, 0, QTWEEN_LINEAR};
}

int32_t lightning_pages(const tslIzuminusBeamPart* a_part)
{
    return a_part->m_lightning ? static_cast<int32_t>(a_part->m_lightning->m_pages.size()) : 0;
}

QImg* lightning_image(const tslIzuminusBeamPart* a_part)
{
    return a_part->m_lightning ? a_part->m_lightning->first_texture(a_part->m_lightningPage) : nullptr;
}

// A flash of a_duration frames on a random page.
void start_flash(tslIzuminusBeamPart* a_part, int32_t a_duration)
{
    a_part->m_lightningDuration = a_duration;
    a_part->m_lightningFrame = 0;
    a_part->m_lightningAlpha = 255;
    // The lower bound of 1 keeps the random range valid when the lightning resource is missing or
    // has no pages.
    a_part->m_lightningPage = qrand_int(&g_qrand, std::max(lightning_pages(a_part), 1));
}

// The flash flickers: a new page every fourth frame, dark two frames later, dark once over.
void step_flash(tslIzuminusBeamPart* a_part)
{
    // A flash of 6 frames is lit on frame 1, dark on 2 and 3, lit with the next page on 4 and 5,
    // and dark from 6 on.
    if (a_part->m_lightningFrame < a_part->m_lightningDuration) {
        const int32_t frame = ++a_part->m_lightningFrame;
        if (frame % 4 == 0) {
            const int32_t pages = lightning_pages(a_part);
            a_part->m_lightningPage = pages > 0 ? (a_part->m_lightningPage + 1) % pages : 0;
            a_part->m_lightningAlpha = 255;
        } else if (frame % 4 == 2) {
            a_part->m_lightningAlpha = 0;
        }
    }
    // Needed when the duration is a multiple of four: the last frame has just lit the page and
    // must not leave it showing.
    if (a_part->m_lightningFrame >= a_part->m_lightningDuration)
        a_part->m_lightningAlpha = 0;
}

// The part eases toward its place in the line, which turns with the aim about the boss point.
void step_line_up(tslIzuminusBeamPart* a_part)
{
    // Slots 0, 1 and 2 get -60, 0 and 60. With the aim at -180 degrees the cosine is -1, so slot 0
    // stands 60 to the right of the boss point and slot 2 stands 60 to the left.
    const float reach = 60.0f * static_cast<float>(a_part->m_index) - 60.0f;
    const float aim = a_part->m_aim.m_current;
    a_part->m_targetX = std::trunc(a_part->m_bossX + std::cos(aim) * reach);
    a_part->m_targetY = std::trunc(a_part->m_bossY + std::sin(aim) * reach);
    // Covers a tenth of the remaining distance per step: 100 away becomes 90, then 81. The target
    // moves with the aim, so the part trails it a little.
    a_part->m_x += (a_part->m_targetX - a_part->m_x) * 0.1f;
    a_part->m_y += (a_part->m_targetY - a_part->m_y) * 0.1f;
}

void spark_bursts(const tslIzuminusBeamPart* a_part, int32_t a_bursts)
{
    for (int32_t i = 0; i < a_bursts; ++i)
        tslCell_SpawnBurst(a_part->m_x, a_part->m_y, 12.0f, a_part->m_aim.m_current, 20);
}

// The combined beam's dust and flashes, drawn only by the part in slot 0.
void step_combined_effects(tslIzuminusBeamPart* a_part)
{
    // The counter runs down from 90, so a cloud appears on every tenth count, 100 to 600 to the
    // left of the part, the side toward which the combined beam turns.
    if (a_part->m_counter % 10 == 0) {
        const int32_t r = qrand_int(&g_qrand, 501);
        tslChara_Queue(tslShotCloud_CreateAtGroundXY(a_part->m_x - static_cast<float>(100 + r), a_part->m_y, -1));
    }
    // Each new flash replaces the one before and lasts 2 to 12 frames.
    if (a_part->m_counter % 12 == 0)
        start_flash(a_part, 2 + qrand_int(&g_qrand, 11));
}

void step_state(tslIzuminusBeamPart* a_part)
{
    // Handles one state per call, apart from TSL_IBEAM_FADE, which runs its successor too. A part
    // aims, spins, charges and fires twice on its own, then rests in TSL_IBEAM_WAIT_ALL. That
    // state has no case here, because tslIzuminusBeam_Step has to move all parts on together. The
    // cells, charge and aim were already stepped by tslIzuminusBeam_StepPart.
    tslCCellRingElement* cells = a_part->m_cells;
    switch (a_part->m_state) {
    case TSL_IBEAM_START:
        tslGameFlags[kRainFlag] = 1;
        a_part->m_linedUp = false;
        // One repeat means two rounds in all: TSL_IBEAM_SPARKS spends it after the first beam and
        // finds 0 after the second.
        a_part->m_repeats = 1;
        a_part->m_counter = a_part->m_index * 60;
        a_part->m_state = TSL_IBEAM_DELAY;
        break;
    case TSL_IBEAM_DELAY:
        // Tested before it is counted, so that delays of 0, 60 and 120 start the parts 60 steps
        // apart (a delay of 0 and of 1 would otherwise both wait one step).
        if (a_part->m_counter <= 0)
            a_part->m_state = TSL_IBEAM_AIM;
        else
            --a_part->m_counter;
        break;
    case TSL_IBEAM_AIM:
        a_part->m_linedUp = false;
        a_part->m_charge = QTweenF{};
        aim_at_player(a_part);
        // Each round moves the part to the next slot, so a part that began in slot 0 is in slot 2
        // after two rounds, and the one from slot 1 is in slot 0. All parts make the same number
        // of moves before they line up, which keeps the slots distinct; the combined beam depends
        // on exactly one part having slot 0.
        a_part->m_index = (a_part->m_index + 1) % 3;
        a_part->m_angle = circle_angle(a_part->m_index);
        a_part->m_x = a_part->m_originX + std::cos(a_part->m_angle) * a_part->m_distance;
        a_part->m_y = a_part->m_originY + std::sin(a_part->m_angle) * a_part->m_distance;
        tslCellRing_Spread(cells, 80, true);
        a_part->m_state = TSL_IBEAM_SPREADING;
        break;
    case TSL_IBEAM_SPREADING:
        aim_at_player(a_part);
        // Mode 5 is taken as the sign that the cells have finished their movement; the breaking
        // states wait for it as well.
        if (cells->m_mode == 5)
            a_part->m_state = TSL_IBEAM_SPIN_UP;
        break;
    case TSL_IBEAM_SPIN_UP:
        a_part->m_linedUp = false;
        tslSound_Play(1, "@SeIzuminusRotateRing");
        // The last aim of the round. It then holds through spinning, charging and firing, so the
        // beam goes where the player stood at this moment.
        aim_at_player(a_part);
        tslCellRing_SpinUp(cells, 120);
        // The wait is 60 longer than the 120 given to the spin-up.
        a_part->m_counter = 180;
        a_part->m_state = TSL_IBEAM_SPINNING;
        break;
    case TSL_IBEAM_SPINNING:
        if (tslIzuminusRingFx_RunDown(&a_part->m_counter))
            a_part->m_state = TSL_IBEAM_CHARGE;
        break;
    case TSL_IBEAM_CHARGE:
        a_part->m_linedUp = false;
        a_part->m_emitter.m_count = 2;
        a_part->m_emitter.m_interval = 1;
        a_part->m_emitter.m_frame = 0;
        a_part->m_charge.m_current = 0.0f;
        // The charge value drives the muzzle glow in draw_part, and the end of this tween is what
        // releases the beam.
        a_part->m_charge.start(3.0f, 120);
        a_part->m_state = TSL_IBEAM_CHARGING;
        break;
    case TSL_IBEAM_CHARGING:
        if (a_part->m_charge.m_frames_left <= 0)
            a_part->m_state = TSL_IBEAM_FIRE;
        break;
    case TSL_IBEAM_FIRE:
        a_part->m_linedUp = false;
        tslSound_Play(1, "@SeIzuminusBeam");
        a_part->m_emitter.m_count = 0;
        tslCell_InitRingDefaults(&a_part->m_glow);
        tslIzuminusRingFx_Pulse(cells, 3);
        // The glow's charge is gone after 20 frames, while the beam state itself counts from 30.
        a_part->m_charge.start(0.0f, 20);
        a_part->m_counter = 30;
        // Boxes are collected after the parts have stepped, so the beam can hit from this very
        // step.
        a_part->m_state = TSL_IBEAM_BEAM;
        break;
    case TSL_IBEAM_BEAM:
        if (!tslIzuminusRingFx_RunDown(&a_part->m_counter))
            break;
        a_part->m_counter = 20;
        tslCellRing_Grow(cells, 20);
        tslCell_FadeRingGlow(&a_part->m_glow, 20);
        a_part->m_state = TSL_IBEAM_SPARKS;
        break;
    case TSL_IBEAM_SPARKS:
        // The counter starts at 20, so the sparks come late in the state: four bursts at 8, then
        // two at 4.
        if (a_part->m_counter == 8)
            spark_bursts(a_part, 4);
        else if (a_part->m_counter == 4)
            spark_bursts(a_part, 2);
        if (!tslIzuminusRingFx_RunDown(&a_part->m_counter))
            break;
        // A part with a repeat left scatters its cells and aims again; otherwise it waits for the
        // other parts.
        if (a_part->m_repeats > 0) {
            --a_part->m_repeats;
            a_part->m_state = TSL_IBEAM_BREAK;
        } else {
            a_part->m_state = TSL_IBEAM_WAIT_ALL;
        }
        break;
    case TSL_IBEAM_BREAK:
        tslSound_Play(1, "@SeIzuminusBreak");
        tslCellRing_Scatter(cells, 80);
        a_part->m_state = TSL_IBEAM_BREAKING;
        break;
    case TSL_IBEAM_BREAKING:
        if (cells->m_mode == 5)
            a_part->m_state = TSL_IBEAM_AIM;
        break;
    case TSL_IBEAM_LINE_UP: {
        // Stays set until the final break, which gives the boss time to see all three parts lined
        // up together.
        a_part->m_linedUp = true;
        tslSound_Play(1, "@SeIzuminusRotateRing");
        a_part->m_targetX = a_part->m_bossX + 60.0f - 60.0f * static_cast<float>(a_part->m_index);
        a_part->m_targetY = a_part->m_bossY;
        a_part->m_charge.m_current = 0.0f;
        a_part->m_charge.start(4.0f, 120);
        // Turns to -135 degrees within 80 frames, inside the 90 that the line-up lasts.
        // TSL_IBEAM_COMBINE then sweeps on to -180 degrees over its own 90.
        a_part->m_aim.start_decel(-2.3561926f, 80);
        a_part->m_counter = 90;
        a_part->m_state = TSL_IBEAM_LINING_UP;
        break;
    }
    case TSL_IBEAM_LINING_UP:
        step_line_up(a_part);
        if (tslIzuminusRingFx_RunDown(&a_part->m_counter))
            a_part->m_state = TSL_IBEAM_COMBINE;
        break;
    case TSL_IBEAM_COMBINE:
        tslSound_Play(1, "@SeIzuminusBeam");
        tslCell_InitRingDefaults(&a_part->m_glow);
        a_part->m_counter = 90;
        a_part->m_aim.start(-3.14159f, 90);
        a_part->m_state = TSL_IBEAM_COMBINED;
        break;
    case TSL_IBEAM_COMBINED:
        step_line_up(a_part);
        // Slot 0 alone carries the combined beam: its effects here, its boxes in part_box and its
        // glow in draw_part.
        if (a_part->m_index == 0)
            step_combined_effects(a_part);
        // The pulse runs through the slots in turn, at counts 90, 85 and 80.
        if (a_part->m_counter == 90 - 5 * a_part->m_index)
            tslIzuminusRingFx_Pulse(cells, 1);
        if (tslIzuminusRingFx_RunDown(&a_part->m_counter))
            a_part->m_state = TSL_IBEAM_FADE;
        break;
    case TSL_IBEAM_FADE:
        a_part->m_charge.start(0.0f, 30);
        tslCell_FadeRingGlow(&a_part->m_glow, 20);
        a_part->m_counter = 60;
        a_part->m_state = TSL_IBEAM_FADING;
        // Runs the fading state at once so that the easing misses no step. The state is changed
        // beforehand, so the call goes just one level deep.
        step_state(a_part);
        break;
    case TSL_IBEAM_FADING:
        step_line_up(a_part);
        if (tslIzuminusRingFx_RunDown(&a_part->m_counter))
            a_part->m_state = TSL_IBEAM_FINAL_BREAK;
        break;
    case TSL_IBEAM_FINAL_BREAK:
        a_part->m_linedUp = false;
        tslSound_Play(1, "@SeIzuminusBreak");
        tslCellRing_Scatter(cells, 80);
        // Each part clears the flag as it breaks; they do so in step because they lined up in
        // step.
        tslGameFlags[kRainFlag] = 0;
        a_part->m_charge.start(0.0f, 40);
        a_part->m_state = TSL_IBEAM_FINAL_BREAKING;
        break;
    case TSL_IBEAM_FINAL_BREAKING:
        // This comes on top of the step in tslIzuminusBeam_StepPart, so the cells advance twice
        // per frame during the final scatter.
        tslCellRing_Step(cells);
        if (cells->m_mode == 5)
            a_part->m_state = TSL_IBEAM_DONE;
        break;
    default: break;
    }
}

// Box a_k of a live beam, relative to the boss point; false when the part has no such box.
bool part_box(const tslIzuminusBeamPart* a_part, int32_t a_k, QRect* a_out)
{
    // Live means a part firing its own beam, or slot 0 during the combined one.
    const bool live
        = a_part->m_state == TSL_IBEAM_BEAM || (a_part->m_state == TSL_IBEAM_COMBINED && a_part->m_index == 0);
    // The upper bound also ends the collecting loop in tslIzuminusBeam_Step, which counts up until
    // this returns false.
    if (!live || a_k < 0 || a_k >= kBeamBoxes)
        return false;
    const float aim = a_part->m_aim.m_current;
    // Boxes of 16 by 16 are strung every 32 along the aim, starting at the part. The boss point is
    // subtracted because the boss hands its boxes out in local coordinates.
    const float along = 32.0f * static_cast<float>(a_k);
    const auto cx = static_cast<int32_t>(a_part->m_x - a_part->m_bossX + std::cos(aim) * along);
    const auto cy = static_cast<int32_t>(a_part->m_y - a_part->m_bossY + std::sin(aim) * along);
    *a_out = QRect{cx - 8, cy - 8, cx + 8, cy + 8};
    return true;
}

void reset_part(tslIzuminusBeamPart* a_part)
{
    // Rebuilds the muzzle and cells and sends the part back to TSL_IBEAM_START. The slot, origin,
    // boss point and lightning are kept, so the slots reached in one fight cycle carry over into
    // the next.
    qref_release(a_part->m_muzzle);
    a_part->m_muzzle = new tslCChargeMuzzleEffect(-1, 0.0f, 0.0f, false);
    delete a_part->m_cells;
    // The cells are made for the current slot: 15 and 50 for slot 0, 21 and 82 for slot 2.
    a_part->m_cells = new tslCCellRingElement(15 + 3 * a_part->m_index, 50 + 16 * a_part->m_index);
    a_part->m_linedUp = false;
    a_part->m_angle = circle_angle(a_part->m_index);
    a_part->m_distance = 300.0f;
    // A placeholder until TSL_IBEAM_AIM puts the part on its circle.
    a_part->m_x = 0.0f;
    a_part->m_y = 0.0f;
    a_part->m_targetX = 0.0f;
    a_part->m_targetY = 0.0f;
    a_part->m_glow = tslCellGlow{};
    a_part->m_charge = QTweenF{};
    a_part->m_aim = QTweenF{};
    a_part->m_state = TSL_IBEAM_START;
    a_part->m_lightningAlpha = 0;
    a_part->m_lightningFrame = 0;
    a_part->m_lightningDuration = 0;
}

void delete_part(tslIzuminusBeamPart* a_part)
{
    // Null is accepted, which lets tslIzuminusBeam_Init and tslIzuminusBeam_Release pass empty
    // slots.
    if (!a_part)
        return;
    qref_release(a_part->m_lightning);
    qref_release(a_part->m_muzzle);
    delete a_part->m_cells;
    delete a_part;
}

void draw_part(tslIzuminusBeamPart* a_part)
{
    g_world_stack->push();
    qvideo_translate(a_part->m_x, a_part->m_y, 0.0f);
    qvideo_scale(-1.0f, 1.0f, 1.0f);
    // The mirror above flips the cosine of pi minus aim and leaves the sine, so the picture points
    // along the aim, the same direction part_box follows.
    qvideo_rotate_z(3.14159f - a_part->m_aim.m_current);
    tslCell_ColorMode = 1;
    // The cells are drawn in two passes, with the muzzle, emitter, glow and flash between them;
    // moving a call changes what covers what.
    tslCell_DrawCells(a_part->m_cells->m_cells, 1, kCellAngle, -1);
    tslIzuminusRingFx_DrawMuzzleGlow(a_part->m_charge.m_current, 0, a_part->m_muzzle);
    a_part->m_emitter.Draw();
    // In the combined beam only the leading part shows the glow and the flash.
    const bool combined = a_part->m_state == TSL_IBEAM_COMBINED || a_part->m_state == TSL_IBEAM_FADING;
    if (!combined || a_part->m_index == 0) {
        tslCell_DrawRingGlow(a_part->m_glow);
        if (a_part->m_lightningAlpha > 0) {
            tslEffect_SetWhite(a_part->m_lightningAlpha);
            tslEffect_SetBlend(3);
            g_world_stack->push();
            qvideo_rotate_z(-1.5708f);
            qvideo_scale(1.6f, 2.5f, 1.0f);
            if (QImg* img = lightning_image(a_part))
                img->draw(0, 0);
            qvideo_pop_world();
        }
    }
    // Set again because other drawing has run since the first pass.
    tslCell_ColorMode = 1;
    tslCell_DrawCells(a_part->m_cells->m_cells, 2, kCellAngle, -1);
    qvideo_pop_world();
}

} // namespace

void tslIzuminusBeam_Init(tslIzuminusBeam* a_beam, float a_x, float a_y)
{
    for (int32_t i = 0; i < 3; ++i) {
        auto* part = new tslIzuminusBeamPart;
        part->m_index = i;
        // The solo rounds circle a point 200 to the left of the boss and 100 further along y,
        // whereas the line-up turns about the boss point itself.
        part->m_originX = a_x - 200.0f;
        part->m_originY = a_y + 100.0f;
        part->m_bossX = a_x;
        part->m_bossY = a_y;
        part->m_emitter.SetKind(0);
        part->m_lightning = tslEdgeRes_Get(kLightningAnim);
        // The part holds its own reference to the resource, given back in delete_part.
        if (part->m_lightning)
            part->m_lightning->addref();
        // An old part is freed before its slot is overwritten, so the set can be initialised
        // again.
        delete_part(a_beam->m_parts[i]);
        a_beam->m_parts[i] = part;
    }
    // Makes the muzzle and cells. It first releases whatever those pointers hold, so a new part
    // must start with both null.
    tslIzuminusBeam_Reset(a_beam);
}

void tslIzuminusBeam_Release(tslIzuminusBeam* a_beam)
{
    for (tslIzuminusBeamPart*& part : a_beam->m_parts) {
        delete_part(part);
        // Cleared slots are skipped by the reset, step and draw loops, so the set can still be
        // passed to them after release.
        part = nullptr;
    }
    a_beam->m_boxes.clear();
    a_beam->m_boxes.shrink_to_fit();
}

void tslIzuminusBeam_Reset(tslIzuminusBeam* a_beam)
{
    for (tslIzuminusBeamPart* part : a_beam->m_parts)
        if (part)
            reset_part(part);
}

void tslIzuminusBeam_StepPart(tslIzuminusBeamPart* a_part)
{
    if (!a_part->m_cells)
        return;
    // Everything that moves goes first and the state last, so its tests for a finished charge or
    // settled cells see this frame's values.
    a_part->m_charge.step();
    tslCellRing_Step(a_part->m_cells);
    a_part->m_aim.step();
    tslIzuminusRingFx_StepGlow(&a_part->m_glow);
    a_part->m_emitter.Update(0.0f, 0.0f);
    if (a_part->m_muzzle)
        a_part->m_muzzle->Step();
    step_flash(a_part);
    step_state(a_part);
}

void tslIzuminusBeam_Step(tslIzuminusBeam* a_beam)
{
    bool allWaiting = true;
    for (tslIzuminusBeamPart* part : a_beam->m_parts) {
        if (!part)
            continue;
        tslIzuminusBeam_StepPart(part);
        // A barrier: the parts start 60 steps apart, and the early ones wait here until the last
        // has fired its second beam.
        allWaiting = allWaiting && part->m_state == TSL_IBEAM_WAIT_ALL;
    }
    // All are released in the same step, after the loop, so from the line-up on they run in
    // lockstep.
    if (allWaiting)
        for (tslIzuminusBeamPart* part : a_beam->m_parts)
            if (part)
                part->m_state = TSL_IBEAM_LINE_UP;
    // Rebuilt from nothing every step, after all parts have moved, so a beam that has ended leaves
    // no box behind. Three solo beams at once would give 72 boxes, the combined beam 24.
    a_beam->m_boxes.clear();
    for (const tslIzuminusBeamPart* part : a_beam->m_parts) {
        if (!part)
            continue;
        QRect box;
        for (int32_t k = 0; part_box(part, k, &box); ++k)
            a_beam->m_boxes.push_back(box);
    }
}

void tslIzuminusBeam_Draw(tslIzuminusBeam* a_beam)
{
    if (!g_world_stack)
        return;
    for (tslIzuminusBeamPart* part : a_beam->m_parts)
        if (part && part->m_cells)
            draw_part(part);
}

bool tslIzuminusBeam_AllLinedUp(const tslIzuminusBeam* a_beam)
{
    // A missing part counts as not ready, so an incomplete set never reports success;
    // tslIzuminusBeam_AllDone follows the same rule.
    for (const tslIzuminusBeamPart* part : a_beam->m_parts)
        if (!part || !part->m_linedUp)
            return false;
    return true;
}

bool tslIzuminusBeam_AllDone(const tslIzuminusBeam* a_beam)
{
    // The boss leaves its beam phase on this answer, so every part must have finished its final
    // scatter.
    for (const tslIzuminusBeamPart* part : a_beam->m_parts)
        if (!part || part->m_state != TSL_IBEAM_DONE)
            return false;
    return true;
}
