/*
 * Implements effects that trail behind or glow: after-images of a character, drifting particles
 * with fading trails, and the title's pulsing light. An after-image copies its settings from a
 * parameter block, then its creator attaches either an image or one animation page, on which it
 * holds a reference until it is destroyed. A tslCNano moves its particles and, as it steps, queues
 * a tslCNanoAfterImage with a copy of them that fades in place. The light reads its settings once
 * from a Lua function; after that Step moves its fade and GetAlpha combines fade and pulse. The
 * after-image creators return objects that are not yet queued.
 */
#include "game/hud/effects_afterimage.h"

#include <cmath>

#include <lua.hpp>

#include "engine/anim/ani.h"
#include "engine/app/mathutil.h"
#include "engine/app/random.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/script/lua_binding.h"
#include "engine/script/lua_budget.h"
#include "engine/script/lua_internal.h"
#include "game/core/params.h"
#include "game/hud/effects_support.h"

namespace {

constexpr float kDegToRad = 3.14159f / 180.0f;

// Collision group 7, bound to the map, with the screen-space bit of a_flags.
void init_trail(tslCChara* a_chara, int32_t a_type, float a_x, float a_y, uint32_t a_flags)
{
    a_chara->m_type = a_type;
    a_chara->m_collGroup = 7;
    // Assigned rather than added, so any flags set earlier are dropped; further flags must be set
    // after this call.
    a_chara->m_flags = TSL_CHARA_MAP_BOUND | (a_flags & TSL_CHARA_SCREEN_SPACE);
    a_chara->m_pos = {a_x, a_y};
}

} // namespace

// ---- after-image -----------------------------------------------------------------------------

CAfterImage::CAfterImage(const tslAfterImageParams& a_params)
{
    m_type = 36;
    m_collGroup = 7;
    m_flags = TSL_CHARA_MAP_BOUND;
    m_updateGroup = a_params.updateGroup;
    m_drawLayer = a_params.drawLayer;
    m_vel = {a_params.vx, a_params.vy};
    m_scale = a_params.scale;
    m_scaleGrowth = a_params.scaleGrowth;
    m_life = a_params.life;
    m_lifeLeft = a_params.life;
    m_color = a_params.color;
    m_specular = a_params.specular;
    // Step overwrites the alpha inside m_color each frame, so the starting alpha is kept apart as
    // the value the fade is computed from.
    m_maxAlpha = static_cast<int32_t>(a_params.color >> 24);
    m_pivotX = a_params.pivotX;
    m_pivotY = a_params.pivotY;
}

CAfterImage::~CAfterImage()
{
    // The creators attach an image or an animation, not both, so at least one of these is null.
    qref_release(m_ani);
    qref_release(m_image);
}

void CAfterImage::Step()
{
    // Only the vertical speed decays, by one percent a frame; the horizontal speed is left alone.
    m_vel.y *= 0.99f;
    // The growth varies at random from frame to frame: a draw of 0 adds half of m_scaleGrowth, a
    // draw of 100 one and a half times it.
    m_scale += m_scaleGrowth * static_cast<float>(qrand_int(&g_qrand, 101) + 50) / 100.0f;
    if (m_lifeLeft > 0) {
        // The alpha is taken before the life is counted down, so the first step still shows the
        // full value. A life of 4 and a maximum of 200 give 200, 150, 100, 50, and the fifth step
        // kills. m_life cannot be zero here, since m_lifeLeft started equal to it.
        const auto alpha = static_cast<uint32_t>(qmath_muldiv_i(m_maxAlpha, m_lifeLeft, m_life)); // any life
        m_color = (m_color & 0xFFFFFFu) | (alpha << 24);
        --m_lifeLeft;
    } else {
        Kill();
    }
}

void CAfterImage::Draw()
{
    const float px = static_cast<float>(m_pivotX);
    const float py = static_cast<float>(m_pivotY);
    // Scales about the pivot instead of the origin. With a pivot y of -40 and scale 2, the point
    // at -40 stays put and the point at 0 moves to 40. The transform is not undone here, so the
    // caller has to restore the world matrix.
    qvideo_translate(px, py, 0.0f);
    qvideo_scale(m_scale, m_scale, 1.0f);
    qvideo_translate(-px, -py, 0.0f);
    g_color = m_color;
    g_specular = m_specular;
    if (m_image) {
        // The source pictures face left.
        qvideo_scale(m_facing < 0 ? 1.0f : -1.0f, 1.0f, 1.0f);
        tslEffect_SetBlend(1);
        // An image that is not a texture is skipped.
        if (m_image->m_kind & QIMG_KIND_TEXTURE_BIT)
            m_image->draw(0, 0);
    } else if (m_ani && m_aniPage >= 0 && m_aniPage < m_ani->page_count()) {
        if (QAniPage* page = m_ani->m_pages[static_cast<size_t>(m_aniPage)]) {
            // Facing 0 means unmirrored; otherwise the page is mirrored when the character faces
            // the other way from the animation.
            const bool mirror = m_facing != 0 && m_facing != m_ani->m_facing;
            page->draw(m_ani->m_ox, m_ani->m_oy, mirror, m_extraLayer);
        }
    }
}

namespace {

// Of the character's flags only the screen-space bit is taken, so the after-image lands in the
// same coordinate space without inheriting other states.
CAfterImage* from_chara(tslCChara* a_chara, const tslAfterImageParams& a_params)
{
    CAfterImage* image = new CAfterImage(a_params);
    image->m_pos = a_chara->m_pos;
    image->m_flags |= a_chara->m_flags & TSL_CHARA_SCREEN_SPACE;
    image->m_facing = a_chara->m_facing;
    return image;
}

// Only the page number is copied, which freezes the pose while the original goes on playing. The
// added reference keeps the animation alive and is given back in the destructor. Without a play
// the after-image has nothing to draw but still runs out its life.
void take_page(CAfterImage* a_image, QAniPlay* a_play)
{
    if (!a_play)
        return;
    a_image->m_ani = a_play->m_ani;
    if (a_image->m_ani)
        a_image->m_ani->addref();
    a_image->m_aniPage = a_play->m_page;
}

} // namespace

CAfterImage* CAfterImage_CreateFromChara(tslCChara* a_chara, QImg* a_image, const tslAfterImageParams& a_params)
{
    CAfterImage* image = from_chara(a_chara, a_params);
    image->m_image = a_image;
    if (a_image)
        a_image->addref();
    return image;
}

CAfterImage* CAfterImage_CreateWithParams(float a_x, float a_y, uint32_t a_flags, QAniPlay* a_play,
                                          const tslAfterImageParams& a_params)
{
    CAfterImage* image = new CAfterImage(a_params);
    image->m_pos = {a_x, a_y};
    image->m_flags |= a_flags & TSL_CHARA_SCREEN_SPACE;
    image->m_facing = 0;
    image->m_extraLayer = 0;
    take_page(image, a_play);
    return image;
}

CAfterImage* CAfterImage_CreateFromCharaAni(tslCChara* a_chara, QAniPlay* a_play, int32_t a_extra_layer,
                                            const tslAfterImageParams& a_params)
{
    CAfterImage* image = from_chara(a_chara, a_params);
    image->m_extraLayer = a_extra_layer;
    take_page(image, a_play);
    return image;
}

tslAfterImageParams tslAfterImage_PresetParams()
{
    const tslParamsEffect& p = tslParams_Effect;
    tslAfterImageParams params;
    params.updateGroup = 1;
    params.drawLayer = 7;
    params.vx = 0.0f;
    params.vy = p.AFTERIMAGE_SPEED_Y;
    params.scale = 2.0f;
    params.scaleGrowth = p.AFTERIMAGE_SCALING_ADD;
    params.life = p.AFTERIMAGE_TIME;
    params.color = p.AFTERIMAGE_COLOR;
    params.specular = p.AFTERIMAGE_SPECULAR;
    return params;
}

CAfterImage* CAfterImage_CreatePreset(tslCChara* a_player, QAniPlay* a_play, int32_t a_extra_layer)
{
    return CAfterImage_CreateFromCharaAni(a_player, a_play, a_extra_layer, tslAfterImage_PresetParams());
}

// ---- nano particles --------------------------------------------------------------------------

tslCNanoBase::tslCNanoBase()
{
    init_trail(this, 16, 0.0f, 0.0f, 0);
}

tslCNanoBase::~tslCNanoBase() = default;

void tslCNanoBase::AddParticle(float a_x, float a_y, int32_t a_heading, int32_t a_target_heading, float a_speed)
{
    // The 20 added keeps the life above zero, because tslCNano::Step divides by it.
    const int32_t life = qrand_int(&g_qrand, 61) + 20;
    m_particles.push_back({a_x, a_y, 0.0f, 0.0f, life, life, a_heading, a_target_heading, 255, a_speed, 1});
}

void tslCNanoBase::Draw()
{
    QImg* img = tslEffect_FirstImage(2, 2);
    tslEffect_SetBlend(3);
    for (const tslNanoParticle& p : m_particles) {
        if (!p.alive)
            continue;
        g_color = (static_cast<uint32_t>(p.alpha & 0xFF) << 24) | 0xFFFFFFu;
        // Particle positions are relative to the object, so each one gets its own matrix level;
        // otherwise the offsets and scales would add up from particle to particle.
        tslEffect_PushWorld();
        qvideo_translate(p.x, p.y, 0.0f);
        qvideo_scale(m_scale, m_scale, 1.0f);
        if (img)
            img->draw(0, 0);
        tslEffect_PopWorld();
    }
}

tslCNano::tslCNano(float a_x, float a_y, float a_scale)
{
    m_pos = {a_x, a_y};
    m_updateGroup = 1;
    m_drawLayer = 21;
    m_counter = 0;
    m_interval = 1;
    m_scale = a_scale;
    m_scaleGrowth = 0.0f;
    // Starts with one particle, since Step kills an object that has no live ones.
    AddRandomParticle(0.0f, 0.0f);
}

void tslCNano::AddRandomParticle(float a_x, float a_y)
{
    const float speed = static_cast<float>(qrand_int(&g_qrand, 11) + 10) * 0.1f;
    // Draws of 0 to 90 give headings from -135 to -45 degrees. With y growing downwards this is a
    // quarter circle around straight up.
    const int32_t target = qrand_int(&g_qrand, 91) - 135;
    const int32_t heading = qrand_int(&g_qrand, 91) - 135;
    AddParticle(a_x, a_y, heading, target, speed);
}

void tslCNano::Step()
{
    // The trail is made before the particles move, so it shows where they stood after the previous
    // step. The first test also keeps an interval of 0 from reaching the modulo.
    if (m_interval > 0 && m_counter % m_interval == 0) {
        tslCNanoAfterImage* trail = tslNanoAfterImage_Create(this);
        // Copied before the Kill further down, so the trail queued in the final step does not
        // inherit the killed flag.
        trail->m_flags = m_flags;
        tslEffect_Queue(trail);
    }
    bool any_alive = false;
    for (tslNanoParticle& p : m_particles) {
        if (!p.alive)
            continue;
        // Set before the life is checked, so a particle that dies in this step still counts and
        // the object is killed one step later.
        any_alive = true;
        const float d = qmath_normalize_deg_f(static_cast<float>(p.targetHeading - p.heading));
        // The heading turns 3 degrees every step and does not stop on the target. At a target of
        // -90 it goes -90, -93, -90, so the particle wavers slightly along its path.
        p.heading += d > 0.0f ? 3 : -3;
        const float h = static_cast<float>(p.heading) * kDegToRad;
        p.x += std::cos(h) * p.speed + p.vx;
        p.y += std::sin(h) * p.speed + p.vy;
        if (p.lifeLeft > 0) {
            // Computed before the countdown: a life of 20 gives 255, then 19 * 255 / 20 = 242,
            // down to 12, and the step after that marks the particle dead. Dead particles stay in
            // the list and are skipped.
            p.alpha = p.lifeLeft * 255 / p.life;
            --p.lifeLeft;
        } else {
            p.alive = 0;
        }
    }
    if (!any_alive)
        Kill();
    ++m_counter;
}

tslCTitleNano::tslCTitleNano(float a_x, float a_y)
    : tslCNano(a_x, a_y, 1.4f)
{
}

// Here m_counter holds the frames left instead of counting up. Taking off alpha / m_counter each
// time makes an even fade that ends at exactly 0: from 200 with 4 frames left it goes 150, 100,
// 50, 0. A starting count below 1 kills the trail on its first step.
void tslCNanoAfterImage::Step()
{
    if (m_counter < 1) {
        Kill();
        return;
    }
    for (tslNanoParticle& p : m_particles)
        p.alpha -= p.alpha / m_counter;
    --m_counter;
    m_scale += m_scaleGrowth;
}

tslCNanoAfterImage* tslNanoAfterImage_Create(tslCNano* a_nano)
{
    tslCNanoAfterImage* trail = new tslCNanoAfterImage;
    trail->m_pos = a_nano->m_pos;
    trail->m_updateGroup = a_nano->m_updateGroup;
    trail->m_drawLayer = a_nano->m_drawLayer;
    trail->m_scale = a_nano->m_scale;
    // A copy of the list, so the trail stands still while the original particles move on.
    trail->m_particles = a_nano->m_particles;
    trail->m_counter = tslParams_Effect.NANO_AI_TIME;
    trail->m_interval = 0;
    trail->m_scaleGrowth = tslParams_Effect.NANO_AI_SCALE_ADD;
    return trail;
}

// ---- title glow light ------------------------------------------------------------------------

namespace {

float number_at(lua_State* a_ls, int a_index)
{
    float value = 0.0f;
    qlua_detail::to_finite_float(lua_tonumber(a_ls, a_index), &value);
    return value;
}

int32_t integer_at(lua_State* a_ls, int a_index)
{
    return lua_isnumber(a_ls, a_index) ? qlua_detail::round_to_int(lua_tonumber(a_ls, a_index)) : 0;
}

// A missing colour gives 0, whose alpha of 0 makes the light invisible.
uint32_t color_at(lua_State* a_ls, int a_index)
{
    bool has_text = false;
    const std::string text = qlua_detail::text_of(a_ls, a_index, &has_text);
    return has_text ? tslParams_ColorFromText(text.c_str()) : 0;
}

} // namespace

tslCTitleMoyaLight::tslCTitleMoyaLight(lua_State* a_ls, const char* a_function)
{
    m_type = 15;
    m_collGroup = 7;
    m_updateGroup = 1;
    m_drawLayer = 21;
    m_flags = TSL_CHARA_MAP_BOUND;
    // Without a state or a function name the basic settings above still apply, and the light keeps
    // its default values.
    if (!a_ls || !a_function)
        return;
    // The stack height is remembered so that both the failing and the normal path leave the Lua
    // stack as they found it.
    const int top = lua_gettop(a_ls);
    qlua_detail::getglobal(a_ls, a_function);
    // Lua pads missing results with nil up to the nine requested, so a function that returns fewer
    // values is accepted and the rest read as 0.
    if (qlua_pcall(a_ls, 0, 9) != 0) {
        qlua_report_error(a_ls, "%s\n", "tslCTitleMoyaLight::tslCTitleMoyaLight");
        lua_settop(a_ls, top);
        return;
    }
    const int base = top + 1;
    m_pos = {number_at(a_ls, base), number_at(a_ls, base + 1)};
    m_life = integer_at(a_ls, base + 2);
    m_lifeLeft = m_life;
    m_scale = number_at(a_ls, base + 3);
    m_period = integer_at(a_ls, base + 4);
    m_color = color_at(a_ls, base + 5);
    m_vel = {number_at(a_ls, base + 6), number_at(a_ls, base + 7)};
    m_fadeLength = integer_at(a_ls, base + 8);
    m_fadeLeft = m_fadeLength;
    lua_settop(a_ls, top);
}

// Starts from the current fade, so calling it during a fade-in causes no jump. With 0 or fewer
// frames the next Step goes straight to 0. It does not kill the light; only the life running out
// does that.
void tslCTitleMoyaLight::FadeOut(int32_t a_frames)
{
    m_fadeStart = m_fade;
    m_fadeEnd = 0;
    m_fadeLength = a_frames;
    m_fadeLeft = a_frames > 0 ? a_frames : 0;
}

void tslCTitleMoyaLight::Step()
{
    if (m_fadeLeft > 0) {
        --m_fadeLeft;
        // The frames left run from m_fadeLength down to 0 and are mapped from m_fadeStart to
        // m_fadeEnd. Since the countdown comes first, the end value is reached in the same step as
        // 0.
        m_fade = qmath_map_range_i(m_fadeLeft, m_fadeLength, 0, m_fadeStart, m_fadeEnd);
    } else {
        m_fade = m_fadeEnd;
    }
    if (m_lifeLeft > 0)
        --m_lifeLeft;
    else
        Kill();
}

int32_t tslCTitleMoyaLight::GetAlpha()
{
    const int32_t peak = static_cast<int32_t>(m_color >> 24);
    // A light without a period shines steadily.
    if (m_period <= 0)
        return peak * m_fade / 255;
    // The pulse is a raised cosine of the frames lived. With a period of 60 it is 0 at frame 0,
    // the full peak at frame 30 and dark again at frame 60; the fade then scales it, 255 being
    // full.
    const float t = static_cast<float>(m_life - m_lifeLeft) * 6.28318f / static_cast<float>(m_period);
    const int32_t pulse = static_cast<int32_t>(std::floor(static_cast<float>(peak) * (0.5f - 0.5f * std::cos(t))));
    return pulse * m_fade / 255;
}

void tslCTitleMoyaLight::Draw()
{
    qvideo_scale(m_scale, m_scale, 1.0f);
    g_color = (m_color & 0xFFFFFFu) | (static_cast<uint32_t>(GetAlpha() & 0xFF) << 24);
    // The specular colour is global and other effects, such as the after-images, leave their own
    // in it, so it is reset before drawing.
    g_specular = 0;
    tslEffect_SetBlend(3);
    if (QImg* img = tslEffect_FirstImage(23, 0))
        img->draw(0, 0);
}
