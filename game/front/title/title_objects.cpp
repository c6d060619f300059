/*
 * Steps and draws the pictures of the title on a 640 x 480 screen. The characters share one setup
 * for groups and layer, advance their fades and positions in Step and draw from that state in
 * Draw. The logo is a container: it owns up to four children, updates and draws them itself at its
 * own offset, and lets go of those that were killed, except the still image. After-images and nano
 * particles are queued as characters of their own. Timings, places and speeds come from
 * tslParams_Title and from globals of the title script.
 */
#include "game/front/title/title_objects.h"

#include <cmath>

#include "engine/anim/ani.h"
#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "engine/app/log.h"
#include "engine/app/mathutil.h"
#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/script/lua_binding.h"
#include "game/core/chara_manager.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/hud/effects.h"
#include "game/hud/effects_afterimage.h"
#include "game/hud/effects_support.h"
#include "platform/gpu/gpu_types.h"

// Shared by two of the logo's children: the animated logo stops short of the last page, and the
// flash draws that last page.
QAni* g_titleAnime = nullptr;

namespace {

constexpr int32_t kTitleSheet = 15; // "title_tex00.edg"

// Takes a reference and returns the pointer, so a constructor can do both in its initializer list.
// Each holder gives it back with qref_release in its destructor; null passes through.
QLua* hold(QLua* a_script)
{
    if (a_script)
        a_script->addref();
    return a_script;
}

// Without a script the value is 0; the background then has an overlay cycle of 0 and an overlay
// alpha of 0.
int32_t script_int(QLua* a_script, const char* a_key)
{
    return a_script ? a_script->getint(a_key) : 0;
}

// The filter is device state that outlives the draw, so whoever sets linear here has to set point
// again afterwards.
void set_filter(uint32_t a_filter)
{
    if (!g_qvideo)
        return;
    g_qvideo->m_device->set_sampler_state(0, plat::samp::mag_filter, a_filter);
    g_qvideo->m_device->set_sampler_state(0, plat::samp::min_filter, a_filter);
}

// The picture of the first layer of a page of the title sheet, or null.
QImg* sheet_image(int32_t a_page)
{
    QEdge* sheet = tslEdgeRes_Get(kTitleSheet);
    return sheet ? sheet->first_image(a_page) : nullptr;
}

void set_white(int32_t a_alpha, int32_t a_blend)
{
    tslEffect_SetWhite(a_alpha);
    tslEffect_SetBlend(a_blend);
}

// One 640 x 480 quad of a picture: drawn as it is when it has that size, else stretched.
void draw_screen_quad(QImg* a_image, int32_t a_x, int32_t a_y)
{
    if (a_image->getwidth() == 640 && a_image->getheight() == 480) {
        a_image->draw(a_x, a_y);
        return;
    }
    if (!g_qvideo || !g_qvideo->settexture(a_image))
        return;
    const auto w = static_cast<float>(a_image->getwidth());
    const auto h = static_cast<float>(a_image->getheight());
    QVertex q[4];
    // The texture rectangle spans the whole picture, so any size is stretched over the full 640 x
    // 480.
    qvideo_make_quad(q, static_cast<float>(a_x), static_cast<float>(a_y), static_cast<float>(a_x + 640),
                     static_cast<float>(a_y + 480), 0.0f, 0.0f, w, h, w, h);
    qvideo_draw_up(plat::prim::triangle_strip, 2, q);
}

// Draws a_draw at the origin moved to (a_x, a_y).
template <class Fn>
void draw_at(float a_x, float a_y, Fn a_draw)
{
    tslEffect_PushWorld();
    qvideo_translate(a_x, a_y, 0.0f);
    a_draw();
    tslEffect_PopWorld();
}

} // namespace

// ---- shared pieces ----------------------------------------------------------------------------

float tslTitle_ScriptFloat(QLua* a_script, const char* a_key)
{
    // A missing script and a missing key end the same way, with a report and 0; for a scroll speed
    // that means standing still.
    float value = 0.0f;
    if (a_script && a_script->getglobal_float(a_key, &value))
        return value;
    qerr_printf("qis13: [%s] '%s'\n", a_script ? a_script->name().c_str() : "", a_key);
    return 0.0f;
}

// Starts from the present value, so a new target in the middle of a fade causes no jump. A length
// of 0 takes the target at once, while a negative one takes it in the next Step.
void tslLinearFade::Start(int32_t a_target, int32_t a_frames)
{
    start = current;
    target = a_target;
    framesLeft = total = a_frames;
    if (a_frames == 0)
        current = a_target;
}

void tslLinearFade::Step()
{
    if (framesLeft > 0) {
        --framesLeft;
        // Works back from the target by the share of frames left: 0 to 100 over 4 frames gives 100
        // - 100 * 3 / 4 = 25, then 50, 75 and 100. The last frame has a share of 0 and hits the
        // target exactly. The divisor is positive here, because framesLeft was.
        current = target + qmath_muldiv_i(start - target, framesLeft, total); // any length the settings give
    } else {
        current = target;
    }
}

// Update group 0 is the one the title steps at the end of its tick, so a character left out of it
// would stand still. Higher layers lie in front: the background has 0, the screen fade 11.
void tslTitle_InitChara(tslCChara* a_chara, int32_t a_layer)
{
    a_chara->m_type = 0;
    a_chara->m_collGroup = 0;
    a_chara->m_updateGroup = 0;
    a_chara->m_drawLayer = a_layer;
}

// Tiles are added only to the right and downwards, so both offsets must be 0 or less for the left
// and top edges to be covered. With a_x = -100 the columns start at -100 and 540.
void tslTitle_DrawTiled(int32_t a_page, float a_x, float a_y)
{
    QImg* image = sheet_image(a_page);
    if (!image)
        return;
    for (float y = a_y; y <= 480.0f; y += 480.0f)
        for (float x = a_x; x <= 640.0f; x += 640.0f)
            draw_screen_quad(image, tslFloor(x), tslFloor(y));
}

// ---- fade, background, copyright ------------------------------------------------------------

tslCTitleFade::tslCTitleFade()
{
    tslTitle_InitChara(this, 11);
}

void tslCTitleFade::Step()
{
    m_alpha.Step();
}

void tslCTitleFade::Draw()
{
    // The alpha replaces the top byte of m_color: 128 gives 0x80 followed by the colour's own 24
    // bits. Only the low 8 bits of the alpha are used.
    g_color = (m_color & 0xFFFFFFu) | (static_cast<uint32_t>(m_alpha.current & 0xFF) << 24);
    // A specular colour left by an earlier draw would otherwise tint the cover.
    g_specular = 0;
    tslEffect_SetBlend(1);
    qvideo_fill_rect(QRect{0, 0, 640, 480});
}

int32_t tslCTitleFade::GetAlpha()
{
    return m_alpha.current;
}

tslCTitleBG::tslCTitleBG(QLua* a_script, int32_t a_fade_in)
    : m_script(hold(a_script))
{
    tslTitle_InitChara(this, 0);
    m_alpha.Start(255, a_fade_in);
}

tslCTitleBG::~tslCTitleBG()
{
    qref_release(m_script);
}

void tslCTitleBG::Step()
{
    // The offsets stay within a screen of their start, whichever way and however fast the
    // script scrolls: the tiles drawn from them then cover the screen in a few quads.
    m_scrollX = qmath_wrap_f(m_scrollX + tslTitle_ScriptFloat(m_script, "BG_SCROLL_SPEED_X"), -640.0f, 0.0f, 640.0f);
    m_scrollY = qmath_wrap_f(m_scrollY + tslTitle_ScriptFloat(m_script, "BG_SCROLL_SPEED_Y"), -480.0f, 0.0f, 480.0f);
    m_overlayX = qmath_wrap_f(m_overlayX + tslTitle_ScriptFloat(m_script, "overlay_speed_x"), -640.0f, 0.0f, 640.0f);
    // Read again in each step, so the script can change the wave while it runs.
    const int32_t lo = script_int(m_script, "overlay_alpha_min");
    const int32_t hi = script_int(m_script, "overlay_alpha_max");
    const int32_t cycle = script_int(m_script, "overlay_cycle");
    // Without a positive cycle there is no wave: the overlay stays at its minimum.
    m_overlayAlpha = cycle > 0 ? qmath_wave_i(m_overlayFrame, cycle, lo, hi) : lo;
    ++m_overlayFrame;
    m_alpha.Step();
}

void tslCTitleBG::Draw()
{
    set_filter(plat::tex_filter::linear);
    set_white(m_alpha.current, 1);
    tslTitle_DrawTiled(2, m_scrollX, m_scrollY);
    set_filter(plat::tex_filter::point);

    set_filter(plat::tex_filter::linear);
    // Only the blend changes, so the shade is drawn with the white and the fade alpha set for the
    // tiles above.
    tslEffect_SetBlend(6);
    if (QImg* shade = sheet_image(1))
        draw_screen_quad(shade, 0, 0);
    set_filter(plat::tex_filter::point);

    set_filter(plat::tex_filter::linear);
    // The overlay's own alpha is scaled by the background's fade, so both come in together: 100 at
    // a fade of 51 gives 100 * 51 / 255 = 20.
    set_white(m_overlayAlpha * m_alpha.current / 255, 3);
    tslTitle_DrawTiled(0, m_overlayX, 0.0f);
    set_filter(plat::tex_filter::point);
}

tslCTitleCopyright::tslCTitleCopyright(float a_x, float a_y, int32_t a_fade_in)
{
    tslTitle_InitChara(this, 10);
    m_pos = {a_x, a_y};
    m_alpha.Start(255, a_fade_in);
}

void tslCTitleCopyright::Step()
{
    m_alpha.Step();
}

void tslCTitleCopyright::Draw()
{
    set_white(m_alpha.current, 1);
    set_filter(plat::tex_filter::linear);
    if (QImg* image = sheet_image(m_page))
        image->draw(0, 0);
    set_filter(plat::tex_filter::point);
}

tslCTitleTrialEdition::tslCTitleTrialEdition(float a_x, float a_y, int32_t a_fade_in)
    : tslCTitleCopyright(a_x, a_y, a_fade_in)
{
    m_page = 5;
}

// ---- the heroine ----------------------------------------------------------------------------

tslCTitleNao::tslCTitleNao(float a_x, float a_y, QLua* a_script)
    : m_targetX(a_x)
    , m_targetY(a_y)
    , m_script(hold(a_script))
{
    tslTitle_InitChara(this, 2);
    // Starts on the target, so the heroine stands still until m_targetX or m_targetY is changed.
    m_pos = {a_x, a_y};
    QEdge* edge = tslData_LoadEdge("nao_a_cut_in00.edg");
    m_player = new QEdgePlayer(edge, -1);
    // Ends the constructor's own hold on the loaded data; from here on only the player is kept.
    qref_release(edge);
    m_alpha.start(tslParams_Title.NAO_ALPHA, tslParams_Title.NAO_FADEIN_TIME);
    int32_t color = 0;
    // If the key cannot be read, the silhouette colour keeps its initial value and the failure is
    // reported.
    if (m_script && m_script->getglobal_flag("silhouette_argb", &color))
        m_silhouetteColor = static_cast<uint32_t>(color);
    else
        qerr_printf("qis11: [%s] '%s'\n", m_script ? m_script->name().c_str() : "", "silhouette_argb");
}

tslCTitleNao::~tslCTitleNao()
{
    qref_release(m_player);
    qref_release(m_script);
}

void tslCTitleNao::Step()
{
    m_player->step();
    const float rate = tslTitle_ScriptFloat(m_script, "NAO_MOTION_RATE");
    const float dx = m_targetX - m_pos.x;
    const float dy = m_targetY - m_pos.y;
    // Each step covers a fixed share of the distance left: at a rate of 0.25 a gap of 100 shrinks
    // to 75, then 56.25. That alone would never quite arrive, so a gap below 1 in total snaps to
    // the target.
    if (std::fabs(dx) + std::fabs(dy) < 1.0f) {
        m_pos = {m_targetX, m_targetY};
    } else {
        m_pos.x += rate * dx;
        m_pos.y += rate * dy;
    }
    m_alpha.step();
    m_silhouetteAlpha.step();
}

void tslCTitleNao::Draw()
{
    // The scale of 2 must end with this picture, hence the push and pop around it.
    tslEffect_PushWorld();
    set_white(m_alpha.m_current, 1);
    qvideo_scale(2.0f, 2.0f, 1.0f);
    DrawLayer(0);
    tslEffect_PopWorld();
}

int32_t tslCTitleNao::GetAlpha()
{
    return m_alpha.m_current;
}

bool tslCTitleNao::IsMoving() const
{
    // The limit of 40 is far above the snap distance in Step, so the last stretch of the glide
    // already counts as standing: 30 across and 9 down is 39 and gives false, 30 and 10 gives
    // true.
    return std::fabs(m_targetX - m_pos.x) + std::fabs(m_targetY - m_pos.y) >= 40.0f;
}

void tslCTitleNao::FinishMotion()
{
    m_player->leave_loop();
}

void tslCTitleNao::FadeOut()
{
    // Only starts the fade; this class does not kill the heroine when the alpha reaches 0.
    m_alpha.start(0, tslParams_Title.NAO_FADEOUT_TIME);
}

void tslCTitleNao::DrawLayer(int32_t a_layer)
{
    // Sets neither colour nor scale, so the caller has to do both first, as Draw does.
    m_player->draw_layer(a_layer);
}

// ---- the logo container and its children ----------------------------------------------------

tslCTitleLogo::tslCTitleLogo(QLua* a_script)
    : m_script(hold(a_script))
{
    tslTitle_InitChara(this, 5);
}

tslCTitleLogo::~tslCTitleLogo()
{
    qref_release(m_aniLogo);
    qref_release(m_ray);
    qref_release(m_image);
    qref_release(m_flash);
    qref_release(m_script);
}

void tslCTitleLogo::Step()
{
    // The offset moves before the children are updated, because the animated logo sheds its
    // after-images during its own update and needs this step's height.
    m_offset.step();
    m_pos.y = static_cast<float>(m_offset.m_current);
    if (m_aniLogo)
        m_aniLogo->m_afterImageY = static_cast<float>(m_offset.m_current) + m_aniLogo->m_pos.y;
    for (tslCChara* child : {static_cast<tslCChara*>(m_aniLogo), static_cast<tslCChara*>(m_ray),
                             static_cast<tslCChara*>(m_image), static_cast<tslCChara*>(m_flash)})
        if (child)
            child->Update();
    // The still image stays until the scene ends.
    auto drop_killed = [](auto*& a_slot) {
        if (a_slot && (a_slot->m_flags & TSL_CHARA_KILLED))
            qref_release(a_slot);
    };
    // Done after all updates, so a child that kills itself in its update is gone before the next
    // draw.
    drop_killed(m_aniLogo);
    drop_killed(m_flash);
    drop_killed(m_ray);
}

void tslCTitleLogo::Draw()
{
    // The order of this list is the drawing order, with the flash on top; the children's own layer
    // numbers play no part here.
    for (tslCChara* child : {static_cast<tslCChara*>(m_aniLogo), static_cast<tslCChara*>(m_ray),
                             static_cast<tslCChara*>(m_image), static_cast<tslCChara*>(m_flash)})
        if (child)
            draw_at(child->m_pos.x, child->m_pos.y, [child] { child->Draw(); });
}

void tslCTitleLogo::MoveTo(int32_t a_offset, int32_t a_frames)
{
    m_offset.start(a_offset, a_frames);
}

void tslCTitleLogo::CreateAniLogo()
{
    qref_release(m_aniLogo);
    m_aniLogo = new tslCTitleAniLogo;
    m_aniLogo->m_pos = {static_cast<float>(tslParams_Title.ANILOGO_X), static_cast<float>(tslParams_Title.ANILOGO_Y)};
    m_aniLogo->m_afterImageY = m_aniLogo->m_pos.y + m_pos.y;
}

void tslCTitleLogo::RemoveAniLogo()
{
    qref_release(m_aniLogo);
}

void tslCTitleLogo::SetRay(tslCTitleRay* a_ray)
{
    // The container takes over the caller's reference and releases it when the ray is replaced,
    // killed or destroyed with the logo.
    qref_release(m_ray);
    m_ray = a_ray;
}

void tslCTitleLogo::SetImage(tslCTitleLogoImage* a_image)
{
    qref_release(m_image);
    m_image = a_image;
}

void tslCTitleLogo::StartFlash()
{
    qref_release(m_flash);
    m_flash = new tslCTitleLogoFlash;
    m_flash->m_pos = {static_cast<float>(tslParams_Title.ANILOGO_X), static_cast<float>(tslParams_Title.ANILOGO_Y)};
    // Stays 0 without a script or the key, and a fade of 0 frames puts the flash at full strength
    // at once.
    int32_t frames = 0;
    if (m_script)
        m_script->getglobal_int("LOGOFLASH_IN_TIME", &frames);
    m_flash->m_alpha.Start(255, frames);
}

void tslCTitleLogo::EndFlash()
{
    // The flash is kept after it has faded out; its Draw skips it while the alpha is 0.
    if (m_flash)
        m_flash->m_alpha.Start(0, tslParams_Title.LOGOFLASH_OUT_TIME);
}

void tslCTitleLogo::SkipToImage()
{
    qref_release(m_aniLogo);
    qref_release(m_flash);
    // An image that is already there keeps its own fade, so skipping twice does not restart it. A
    // ray in progress is left to run out.
    if (m_image)
        return;
    m_image = new tslCTitleLogoImage;
    m_image->FadeIn(20);
}

tslCTitleAniLogo::tslCTitleAniLogo()
    : m_play(QAniPlay::create(g_titleAnime))
{
    tslTitle_InitChara(this, 4);
}

tslCTitleAniLogo::~tslCTitleAniLogo()
{
    qref_release(m_play);
}

void tslCTitleAniLogo::Step()
{
    const tslParamsTitle& p = tslParams_Title;
    m_angle += p.AFTERIMAGE_RAD_SPEED;
    const int32_t pages = m_play->m_ani ? m_play->m_ani->page_count() : 0;
    // Stops advancing at the page before the last: with 10 pages, numbered 0 to 9, it steps while
    // the page is below 8 and leaves page 9 to the flash.
    if (m_play->m_page < pages - 2)
        m_play->step();
    // Without a positive interval the logo sheds no after-images.
    if (p.AFTERIMAGE_INTERVAL > 0 && m_frame % p.AFTERIMAGE_INTERVAL == 0) {
        // Frame 0 already sheds one; with an interval of 4 the next follow at frames 4 and 8.
        tslAfterImageParams record;
        record.updateGroup = 0;
        record.drawLayer = 3;
        // The sine of the growing angle swings the sideways speed between plus and minus
        // AFTERIMAGE_SPEED_X, so successive images drift to alternating sides.
        record.vx = p.AFTERIMAGE_SPEED_X * std::sin(m_angle);
        record.vy = p.AFTERIMAGE_SPEED_Y;
        record.scale = 1.0f;
        record.scaleGrowth = p.AFTERIMAGE_SCALE_ADD;
        record.life = p.AFTERIMAGE_TIME;
        record.color = p.AFTERIMAGE_COLOR;
        // The top byte is forced to 0xFF whatever the setting holds.
        record.specular = p.AFTERIMAGE_SPECULAR | 0xFF000000u;
        record.pivotX = 256;
        record.pivotY = 94;
        tslEffect_Queue(CAfterImage_CreateWithParams(m_pos.x, m_afterImageY, m_flags, m_play, record));
    }
    ++m_frame;
}

void tslCTitleAniLogo::Draw()
{
    tslEffect_SetWhite(255);
    QAni* ani = m_play->m_ani;
    if (ani && m_play->m_page >= 0 && m_play->m_page < ani->page_count())
        ani->m_pages[m_play->m_page]->draw(ani->m_ox, ani->m_oy, false, 0);
}

tslCTitleRay::tslCTitleRay()
{
    tslTitle_InitChara(this, 9);
    const tslParamsTitle& p = tslParams_Title;
    m_pos = {static_cast<float>(p.LIGHT_X), static_cast<float>(p.LIGHT_Y)};
    m_scaleY = p.LIGHT_SCALE_Y;
    m_life = m_framesLeft = p.LIGHT_TIME;
}

void tslCTitleRay::Step()
{
    const tslParamsTitle& p = tslParams_Title;
    if (m_framesLeft > 0) {
        m_alpha = qmath_wave_i(m_framesLeft, m_life, 0, 255);
        // One full cosine turn over the ray's life: with a life of 60 the weight is 0 at 60 frames
        // left, 0.5 at 45, 1 at 30, and falls again towards 0. The ray thus widens to
        // LIGHT_SCALE_X and narrows again. The test above also keeps m_life from being 0 in the
        // division.
        const float w = 0.5f - 0.5f * std::cos(static_cast<float>(m_framesLeft) * 6.28318f / static_cast<float>(m_life));
        m_scaleX = p.LIGHT_SCALE_X_MIN + (p.LIGHT_SCALE_X - p.LIGHT_SCALE_X_MIN) * w;
        --m_framesLeft;
    } else {
        Kill();
    }
}

void tslCTitleRay::Draw()
{
    tslEffect_SetWhite(m_alpha);
    // There is no push here: the scale is undone by the one the logo puts around each child.
    qvideo_scale(m_scaleX, m_scaleY, 1.0f);
    tslEffect_DrawEffect04Additive();
}

tslCTitleLogoImage::tslCTitleLogoImage()
{
    tslTitle_InitChara(this, 5);
}

void tslCTitleLogoImage::Step()
{
    m_alpha.step();
    m_vertical.step();
    m_pos.y = static_cast<float>(m_vertical.m_current);
}

void tslCTitleLogoImage::Draw()
{
    set_white(m_alpha.m_current, 1);
    set_filter(plat::tex_filter::linear);
    // ANILOGO_X and ANILOGO_Y are added here because m_pos holds only the vertical tween, which
    // the container has already applied; the animated logo keeps them in m_pos instead.
    if (QImg* logo = sheet_image(3))
        draw_at(static_cast<float>(tslParams_Title.ANILOGO_X), static_cast<float>(tslParams_Title.ANILOGO_Y),
                [logo] { logo->draw(0, 0); });
    set_filter(plat::tex_filter::point);
}

int32_t tslCTitleLogoImage::GetAlpha()
{
    return m_alpha.m_current;
}

void tslCTitleLogoImage::FadeIn(int32_t a_frames)
{
    m_alpha.start(255, a_frames);
}

tslCTitleLogoFlash::tslCTitleLogoFlash()
{
    tslTitle_InitChara(this, 7);
}

void tslCTitleLogoFlash::Step()
{
    m_alpha.Step();
}

void tslCTitleLogoFlash::Draw()
{
    // Taking the last page needs at least one, so an empty animation is turned away along with a
    // missing one.
    if (m_alpha.current <= 0 || !g_titleAnime || g_titleAnime->page_count() == 0)
        return;
    set_white(m_alpha.current, 3);
    g_titleAnime->m_pages.back()->draw(g_titleAnime->m_ox, g_titleAnime->m_oy, false, 0);
}

// ---- nano particles -------------------------------------------------------------------------

tslCTitleNanoGenerator::tslCTitleNanoGenerator()
{
    tslTitle_InitChara(this, 0);
    m_pos = {static_cast<float>(tslParams_Title.NANOGEN_X), static_cast<float>(tslParams_Title.NANOGEN_Y)};
    m_total = m_left = tslParams_Title.NANOGEN_TIME;
}

void tslCTitleNanoGenerator::Step()
{
    // Sets the generator's own speed, rolled anew in each step; a nano is given only the position
    // the generator has at that moment.
    m_vel.x = tslParams_Title.NANOGEN_SPEED + static_cast<float>(qrand_int(&g_qrand, 3) - 1);
    // One nano per step: a NANOGEN_TIME of 60 queues 60 of them, and the 61st step kills the
    // generator.
    if (m_left > 0) {
        auto* nano = new tslCTitleNano(m_pos.x, m_pos.y);
        nano->m_collGroup = 0;
        nano->m_updateGroup = 0;
        nano->m_drawLayer = 8;
        tslEffect_Queue(nano);
        --m_left;
    } else {
        Kill();
    }
}
