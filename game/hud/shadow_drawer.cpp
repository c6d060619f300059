/*
 * Fills the engine drawer's fields from the settings table; the constructor does the loading, so a
 * new drawer already holds them.
 */
#include "game/hud/shadow_drawer.h"

#include "engine/app/ref.h"
#include "engine/gfx/tex.h"
#include "game/core/params.h"
#include "game/core/png_texture.h"

tslCShadowDrawer::tslCShadowDrawer()
{
    LoadSettings();
}

void tslCShadowDrawer::LoadSettings()
{
    m_mode = tslSettings_GetInt("ShadowMode");
    m_alpha_near = tslSettings_GetInt("ShadowAlphaMax");
    m_alpha_far = tslSettings_GetInt("ShadowAlphaMin");
    m_dist_limit = tslSettings_GetInt("ShadowDistMax");
    m_width = tslSettings_GetInt("ShadowWidth");
    m_height = tslSettings_GetInt("ShadowHeight");
    QImg* image = tslData_LoadPngTexture("effect14.png");
    // The old picture is let go before its pointer is overwritten, so repeated loads do not pile
    // up references.
    qref_release(m_image);
    m_image = image;
    m_blend = 1;
}
