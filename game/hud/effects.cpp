/*
 * Holds the effect resources of the running scene and implements the generic animated effect.
 * tslEffect_LoadResources fills a small set of globals that the getters lend out without adding a
 * reference, so borrowed pointers are good only until tslEffect_ReleaseResources. A tslCEff2 is
 * set up by a creator, advanced by Step, which runs its tweens and counts down its life, and shown
 * by Draw, which reads the tweens' current values. Its player is made late, so the creators can
 * still fill in the fields after construction. The drawing functions set the global blend and
 * leave it set.
 */
#include "game/hud/effects.h"

#include "engine/anim/ani.h"
#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "engine/app/log.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "engine/io/stream.h"
#include "engine/script/lua_binding.h"
#include "game/core/chara_manager.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/hud/cutin_bg.h"

bool g_effectsSuppressed = false;

namespace {

// The per-scene resources.
QLua* s_effectLua = nullptr;
QTex* s_flashTex = nullptr;

// A Lua file run in a state of its own; a file that fails to run gives a state-less table in
// which every key is missing.
QLua* run_lua(const char* a_file)
{
    QStream* stream = tslData_OpenLuabin(a_file);
    lua_State* ls = qlua_open(stream);
    stream->release();
    return QLua::create(ls, a_file);
}

} // namespace

// The flag is added to those already set, but the other fields are overwritten, so a creator that
// wants different ones, such as tslEff2_CreateOnChara, must change them after this call.
void tslEffect_InitChara(tslCChara* a_chara, float a_x, float a_y)
{
    a_chara->m_type = 36;
    a_chara->m_collGroup = 7;
    a_chara->m_updateGroup = 1;
    a_chara->m_drawLayer = 21;
    a_chara->m_flags |= TSL_CHARA_MAP_BOUND;
    a_chara->m_pos = {a_x, a_y};
}

void tslEffect_DrawFirstImage(int32_t a_anim, int32_t a_page)
{
    if (QImg* img = tslEffect_FirstImage(a_anim, a_page))
        img->draw(0, 0);
}

// With 5 of 20 frames left, going from 1 to 3 gives 3 + (1 - 3) * 5 / 20 = 2.5. A full life gives
// a_start and none left gives a_end; the check guards the division.
float tslEffect_ByLifeF(int32_t a_left, int32_t a_life, float a_start, float a_end)
{
    if (a_life <= 0)
        return a_end;
    return a_end + (a_start - a_end) * static_cast<float>(a_left) / static_cast<float>(a_life);
}

// ---- per-scene resources ------------------------------------------------------------------------

void tslEffect_LoadResources()
{
    // Releasing first lets the function be called again without leaking, and empties s_flashTex so
    // that the check at the end speaks of this load.
    tslEffect_ReleaseResources();
    s_effectLua = run_lua("effect.lua");
    g_effectLuaState = s_effectLua->state();

    g_cutinBgAni = tslData_LoadAni("effect12.edg");
    if (g_cutinBgAni) {
        // Pages may be null, so each is checked.
        for (QAniPage* page : g_cutinBgAni->m_pages)
            if (page)
                page->m_blend = 3;
        g_cutinBgAni->m_facing = 0;
    }

    // The flash is the picture's red channel as the alpha of a black texture. Without a texture
    // to copy the channel from there is no flash: it then draws nothing.
    QImg* source = tslEffect_FirstImage(23, 0);
    QPic* pic = source ? QPic::create_copy_channels(source, nullptr, nullptr, nullptr, 0) : nullptr;
    if (pic) {
        // The picture is only a step on the way to the texture and is released once copied.
        s_flashTex = QTex::create_copy(pic, 0, 0);
        pic->release();
    }
    if (!s_flashTex)
        qerr_printf("effect04: no flash texture (the first image is missing or not a texture)\n");
}

void tslEffect_ReleaseResources()
{
    qref_release(g_cutinBgAni);
    g_cutinBgAni = nullptr;
    qref_release(s_flashTex);
    s_flashTex = nullptr;
    // This is a bare copy of the pointer inside s_effectLua, so it is cleared before its holder is
    // released.
    g_effectLuaState = nullptr;
    qref_release(s_effectLua);
    s_effectLua = nullptr;
}

QLua* tslEffect_GetLua()
{
    return s_effectLua;
}

QAni* tslEffect_GetCutinAni()
{
    return g_cutinBgAni;
}

QTex* tslEffect_GetFlashTexture()
{
    return s_flashTex;
}

// The alpha is shifted into the top byte without clamping, so it must lie within 0..255: 256 would
// come out as 0.
void tslEffect_DrawScreenFlash(int32_t a_alpha)
{
    if (!s_flashTex || !g_qvideo)
        return;
    g_color = (static_cast<uint32_t>(a_alpha) << 24) | 0xFFFFFF;
    g_qvideo->setblend(3);
    s_flashTex->draw(-s_flashTex->getwidth() / 2, -s_flashTex->getheight() / 2);
}

void tslEffect_DrawEffect04Additive()
{
    if (!g_qvideo || g_effectsSuppressed)
        return;
    g_qvideo->setblend(3);
    tslEffect_DrawFirstImage(23, 0);
}

void tslEffect_DrawEffect05Additive()
{
    if (!g_qvideo)
        return;
    g_qvideo->setblend(3);
    tslEffect_DrawFirstImage(6, 0);
}

// ---- the generic animation effect ---------------------------------------------------------------

tslCEff2::~tslCEff2()
{
    qref_release(m_player);
}

// The animation and the selection are read only when the player is made. Changing m_animId or
// m_selection after the first Step of an animated effect, or after the first Draw, has no effect.
QEdgePlayer* tslCEff2::Player()
{
    if (!m_player) {
        m_player = new QEdgePlayer(tslEdgeRes_Get(m_animId), m_selection);
        if (m_startFrame != 0)
            m_player->setframe_ordinal(m_startFrame);
    }
    return m_player;
}

// Works before and after the player exists: the ordinal is kept for Player() to apply, and an
// existing player is moved at once.
void tslCEff2::SetStartFrame(int32_t a_ordinal)
{
    m_startFrame = a_ordinal;
    if (m_player)
        m_player->setframe_ordinal(a_ordinal);
}

// A life of 15 gives 15 steps that advance the tweens, and the 16th step kills the effect. The
// final values are therefore reached before the effect goes.
void tslCEff2::Step()
{
    if (m_animates)
        Player()->step();
    if (m_lifeLeft < 1) {
        Kill();
        return;
    }
    m_scale.step();
    m_alpha.step();
    --m_lifeLeft;
}

void tslCEff2::Draw()
{
    if (!g_qvideo)
        return;
    QEdgePlayer* player = Player();
    if (g_world_stack)
        g_world_stack->push();
    const float scale = m_scale.m_current;
    qvideo_scale(scale * m_scaleX, scale * m_scaleY, 1.0f);
    // The top byte of m_color is ignored; the opacity comes from GetAlpha alone.
    g_color = (m_color & 0xFFFFFF) | (static_cast<uint32_t>(GetAlpha()) << 24);
    g_specular = m_specular;
    if (m_facing < 0)
        qvideo_scale(-1.0f, 1.0f, 1.0f);
    g_qvideo->setblend(m_blend);
    player->draw(0, 0, 0);
    qvideo_pop_world();
}

int32_t tslCEff2::GetAlpha()
{
    return m_alpha.m_current;
}

tslCEff2* tslEff2_Create(int32_t a_frames, int32_t a_alpha0, float a_x, float a_y, int32_t a_alpha1, float a_s0,
                         float a_s1, float a_scale_x, float a_scale_y, int32_t a_anim, int32_t a_selection)
{
    tslCEff2* effect = new tslCEff2;
    tslEffect_InitChara(effect, a_x, a_y);
    effect->m_life = a_frames;
    effect->m_lifeLeft = a_frames;
    effect->m_scaleX = a_scale_x;
    effect->m_scaleY = a_scale_y;
    effect->m_animId = a_anim;
    effect->m_selection = a_selection;
    // start() receives only the end value and the length, so the starting values have to be in
    // m_current before it is called.
    effect->m_scale.m_current = a_s0;
    effect->m_alpha.m_current = a_alpha0;
    effect->m_scale.start(a_s1, a_frames);
    effect->m_alpha.start(a_alpha1, a_frames);
    return effect;
}

tslCEff2* tslEff2_CreateFade(float a_x, float a_y, float a_s0, float a_s1, float a_scale_x, float a_scale_y)
{
    tslCEff2* effect = tslEff2_Create(15, 255, a_x, a_y, 0, a_s0, a_s1, a_scale_x, a_scale_y, 5, -1);
    // No player exists yet, so this only records the frame for later.
    effect->SetStartFrame(1);
    effect->m_animates = true;
    return effect;
}

tslCEff2* tslEff2_CreateFlatFade(float a_x, float a_y)
{
    return tslEff2_CreateFade(a_x, a_y, 1.0f, 1.0f, 1.0f, 0.3f);
}

// The position is copied once; the effect does not follow the character afterwards.
tslCEff2* tslEff2_CreateAtChara(tslCChara* a_chara)
{
    return tslEff2_Create(12, 255, a_chara->m_pos.x, a_chara->m_pos.y, 0, 0.0f, 1.0f, 1.5f, 0.3f, 5, 0);
}

tslCEff2* tslEff2_CreateOnChara(float a_x, float a_y)
{
    tslCEff2* effect = tslEff2_Create(20, 255, a_x, a_y, 0, 0.4f, 1.0f, 1.0f, 1.0f, 6, -1);
    effect->m_updateGroup = 5;
    return effect;
}
