/*
 * Throws, traces, ages and draws the bolts of a tslLightning block. Each step stores the origin,
 * decides whether to strike, then ages the whole list, so a bolt thrown during a step is already
 * traced again and faded once before that step ends. Strike picks a slant and hands it to
 * StrikeAt, which builds the bolt; StrikeAt and Step share TraceBolt for the end point. The random
 * numbers come from the stage's generator, so the number and order of draws are part of the
 * behaviour. Nothing here arms the block: the owner sets its state, frame and duration.
 */
#include "game/boss/common/lightning.h"

#include <cmath>
#include <cstdlib>

#include "engine/anim/edge.h"
#include "engine/app/random.h"
#include "engine/coll/vectormap.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/edge_res.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"
#include "game/hud/effects_support.h"
#include "game/stage/stage.h"
#include "game/stage/stage_map.h"

namespace {

constexpr int32_t kBoltAnim = 21;
constexpr float kMaxLength = 1000.0f;

// Scales one draw by 2 to the power -31. Without a stage generator it gives 0, which is below
// every chance strike_at_random works out, so the strike then happens each time.
float stage_unit()
{
    return g_stageRand ? static_cast<float>(qrand_next(g_stageRand)) * 4.656612873077393e-10f : 0.0f;
}

// The chance of a strike this frame follows a 90-frame wave between the low bound and one half.
void strike_at_random(tslLightning* a_block, float a_low, int32_t a_direction)
{
    // Frame 0 gives a cosine of 1 and a chance of 0.5, frame 45 gives -1 and the low bound, and
    // frame 90 is back at 0.5.
    const float wave = std::cos(static_cast<float>(a_block->m_frame) * 6.28318f / 90.0f);
    const float chance = qmath_map_range_f(wave, -1.0f, 1.0f, a_low, 0.5f);
    if (chance > stage_unit())
        tslLightning_Strike(a_block, a_direction);
}

// The picture of the first layer of a page of the bolt animation, when it is a texture.
QImg* bolt_image(const QEdge* a_edge, int32_t a_page)
{
    return a_edge ? a_edge->first_texture(a_page) : nullptr;
}

void impact_effects(const tslLightningBolt& a_bolt, int32_t a_direction)
{
    // Only the size of the facing is used. The cloud's side comes from the sign of the bolt's
    // angle, and a bolt straight down takes the negative side.
    const int32_t away = std::abs(a_direction);
    tslEffect_Queue(tslShotBackCloud_Create(a_bolt.m_endX, a_bolt.m_endY, a_bolt.m_angle > 0.0f ? away : -away));
    tslEffect_Queue(tslEff2_Create(10, 255, a_bolt.m_endX, a_bolt.m_endY, 0, 2.0f, 0.0f, 1.0f, 1.0f, 8, 3));
    tslSound_Play(1, "@SeFolmyneLightning");
}

} // namespace

tslLightning* tslLightning_Init(tslLightning* a_block)
{
    a_block->m_bolts.clear();
    a_block->m_texture = tslEdgeRes_Get(kBoltAnim);
    // The animation is shared, so the block takes its own reference for Release to give back. The
    // old pointer is overwritten unreleased, so Init expects a block that holds none.
    if (a_block->m_texture)
        a_block->m_texture->addref();
    a_block->m_frame = 0;
    a_block->m_duration = 0;
    a_block->m_originX = 0.0f;
    a_block->m_originY = 0.0f;
    a_block->m_effects = true;
    a_block->m_state = 0;
    a_block->m_maxAngle = 30;
    a_block->m_minAngle = 10;
    a_block->m_randomSign = true;
    return a_block;
}

void tslLightning_Release(tslLightning* a_block)
{
    qref_release(a_block->m_texture);
    a_block->m_bolts.clear();
    a_block->m_bolts.shrink_to_fit();
}

void tslLightning_Step(tslLightning* a_block, const QVec2& a_origin, int32_t a_direction)
{
    a_block->m_originX = a_origin.x;
    a_block->m_originY = a_origin.y;
    if (a_block->m_state == 1) {
        if (a_block->m_duration < 0) {
            if (a_block->m_frame < 60) {
                if (a_block->m_frame == 30)
                    tslLightning_Strike(a_block, a_direction);
            } else {
                strike_at_random(a_block, 0.04f, a_direction);
            }
            ++a_block->m_frame;
        } else if (a_block->m_frame >= a_block->m_duration) {
            // With a duration of 60, frames 0 to 59 each roll for a strike and the 61st step only
            // turns the block idle; a duration of 0 never rolls. Bolts already thrown go on fading
            // below.
            a_block->m_state = 0;
        } else {
            strike_at_random(a_block, 0.05f, a_direction);
            ++a_block->m_frame;
        }
    }
    std::vector<tslLightningBolt>& bolts = a_block->m_bolts;
    for (size_t i = 0; i < bolts.size();) {
        tslLightningBolt& bolt = bolts[i];
        tslLightning_TraceBolt(a_block, &bolt);
        bolt.m_page = (bolt.m_page + 1) % 3;
        bolt.m_alpha.step();
        // The tenth step ends the fade and removes the bolt, so it is never drawn at alpha 0. The
        // index stays put because the next bolt slides into this place.
        if (bolt.m_alpha.m_frames_left <= 0)
            bolts.erase(bolts.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void tslLightning_Strike(tslLightning* a_block, int32_t a_direction)
{
    // Both bounds are included: 10 and 30 give a spread of 21, so 0 to 20 is added to 10.
    const int32_t spread = a_block->m_maxAngle - a_block->m_minAngle + 1;
    float slant = 0.0f;
    if (a_block->m_randomSign) {
        const int32_t side = tslStageRand_Int(100);
        const int32_t a = a_block->m_minAngle + tslStageRand_Int(spread);
        slant = static_cast<float>(side < 50 ? -a : a);
    } else {
        slant = static_cast<float>(a_block->m_minAngle + tslStageRand_Int(spread));
    }
    tslLightning_StrikeAt(a_block, slant, a_direction);
}

void tslLightning_StrikeAt(tslLightning* a_block, float a_degrees, int32_t a_direction)
{
    tslLightningBolt bolt;
    bolt.m_page = tslStageRand_Int(3);
    bolt.m_angle = a_degrees * 3.14159f / 180.0f;
    // Starts from the origin the last Step stored, and must precede the effects, which are placed
    // at the end point.
    tslLightning_TraceBolt(a_block, &bolt);
    a_block->m_bolts.push_back(bolt);
    if (a_block->m_effects)
        impact_effects(bolt, a_direction);
}

void tslLightning_TraceBolt(const tslLightning* a_block, tslLightningBolt* a_bolt)
{
    // The quarter turn makes angle 0 point along +y, down the screen. At 30 degrees the direction
    // is about (-0.5, 0.87).
    const float theta = a_bolt->m_angle + 1.570795f;
    const QVec2 direction{std::cos(theta), std::sin(theta)};
    const QVec2 origin{a_block->m_originX, a_block->m_originY};
    float length = kMaxLength;
    float hit = 0.0f;
    if (QVectorMap* world = tslStageMap_World();
        world && world->hit_segment(origin, direction, 10.0f, kMaxLength, &hit, nullptr))
        length = hit;
    a_bolt->m_length = length;
    a_bolt->m_endX = origin.x + length * direction.x;
    a_bolt->m_endY = origin.y + length * direction.y;
}

bool tslLightning_GetBoltEnd(const tslLightning* a_block, int32_t a_index, QVec2* a_out)
{
    // An index holds only until the next Step, which shifts later bolts down when it removes one.
    if (a_index < 0 || static_cast<size_t>(a_index) >= a_block->m_bolts.size())
        return false;
    const tslLightningBolt& bolt = a_block->m_bolts[static_cast<size_t>(a_index)];
    *a_out = {bolt.m_endX, bolt.m_endY};
    return true;
}

void tslLightning_Draw(tslLightning* a_block)
{
    if (!g_qvideo || !g_world_stack)
        return;
    for (const tslLightningBolt& bolt : a_block->m_bolts) {
        g_world_stack->push();
        // Rotating before scaling stretches the picture along the bolt itself; a length of 300
        // gives a factor of about 1.17.
        qvideo_rotate_z(bolt.m_angle);
        tslEffect_SetWhite(bolt.m_alpha.m_current);
        g_qvideo->setblend(3);
        // The bolt picture is 256 pixels tall.
        qvideo_scale(1.0f, bolt.m_length * 0.00390625f, 1.0f);
        if (QImg* img = bolt_image(a_block->m_texture, bolt.m_page))
            img->draw(0, 0);
        qvideo_pop_world();
    }
}
