/*
 * Runs the scene as a four-state machine, with the advertisement and the decorations stepped in
 * each state, the fades included. The constructor builds both from the settings and the destructor
 * releases them. Step hands back the scene itself until the fade-out has ended, then a newly made
 * title. Draw layers the wallpaper, the decorations and the advertisement.
 */
#include "game/front/screens/coming_soon.h"

#include <new>

#include "engine/gfx/render_state.h"
#include "engine/gfx/transition.h"
#include "engine/input/keystate.h"
#include "game/core/loading.h"
#include "game/core/params.h"
#include "game/front/screens/coming_soon_ad.h"
#include "game/front/title/title.h"
#include "game/stage/stage_fade.h"

namespace {

constexpr int32_t kFramesPerSecond = 60;

} // namespace

tslCComingSoon::tslCComingSoon(bool a_variant)
{
    const float front = tslSettings_GetFloat("AdvertiseCoreYSpeed_Front");
    const float back = tslSettings_GetFloat("AdvertiseCoreYSpeed_Back");
    const int32_t code_x = tslSettings_GetInt("AdvertiseCodeX");
    const float film_speed = tslSettings_GetFloat("AdvertiseFilmScrollSpeed");
    m_deco = new tslLoadingDeco;
    tslLoadingDeco_Create(m_deco, front, back);
    m_deco->m_offset = code_x;
    m_ad = tslComingSoonAd_Create(a_variant, film_speed);
    m_state = 0;
    m_timeout = tslSettings_GetInt("AdvertiseTiemoutSec");
}

tslCComingSoon::~tslCComingSoon()
{
    tslComingSoonAd_Release(m_ad);
    tslLoadingDeco_Delete(m_deco);
}

tslCScene* tslCComingSoon::Step()
{
    tslComingSoonAd_Step(m_ad);
    tslLoadingDeco_Step(m_deco);
    switch (m_state) {
    case 0:
        tslStage_StartFadeIn();
        m_state = 1;
        break;
    case 1:
        if (!tslStage_IsFading()) {
            // Seconds become frames at 60 a second: a timeout of 10 waits 600 steps. A timeout of
            // 0 starts the fade-out on the first step of state 2.
            m_timer = m_timeout * kFramesPerSecond;
            m_state = 2;
        }
        break;
    case 2:
        // Only a counter of exactly 1 ends the wait early; other values let the timer run down.
        if (g_keystate.counter[0] != 1 && m_timer > 0) {
            --m_timer;
        } else {
            tslStage_StartFadeOut();
            m_state = 3;
        }
        break;
    case 3:
        if (!tslStage_IsFading())
            return new tslCTitle;
        break;
    }
    return this;
}

void tslCComingSoon::Draw()
{
    tslWallpaper_Draw(m_ad->m_wallpaper);
    tslLoadingDeco_Draw(m_deco);
    tslComingSoonAd_Draw(m_ad);
    // Drawn last, so that the cells cover the three layers above.
    if (tslStage_CurrentFadeMode() == 0 && g_qtransition_active) {
        // The transition's cells are in screen pixels.
        qvideo_push_transform();
        qvideo_set_screen(qvideo_get_target_width(), qvideo_get_target_height());
        qtransition_draw();
        qvideo_pop_transform();
    }
}

tslCScene* tslComingSoon_Create(int32_t a_variant)
{
    return new (std::nothrow) tslCComingSoon(a_variant != 0);
}
