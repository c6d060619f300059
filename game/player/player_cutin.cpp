#include "game/player/player_cutin.h"

#include "engine/anim/ani.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/hud/cutin_decor.h"
#include "game/player/motion_table.h"
#include "game/player/player.h"

tslCPlayerCutin::tslCPlayerCutin(tslCPlayer* a_player)
{
    tslCutin_InitChara(this);
    m_facing = a_player->m_facing > 0 ? 1 : (a_player->m_facing < 0 ? -1 : 0);
    QAni* ani = a_player->GetMotionAni(MOTION_CUTIN);
    m_aniPlay = QAniPlay::create(ani);
    m_aniPlay->m_wrap = false;
    // An animation drawn against its own facing is mirrored about x 0: it then starts at the
    // screen's right edge so that it covers the same screen.
    if (ani && ani->m_facing * a_player->m_facing < 0)
        m_pos.x = 640.0f;
}

tslCPlayerCutin::~tslCPlayerCutin()
{
    if (m_aniPlay)
        m_aniPlay->release();
}

void tslCPlayerCutin::Step()
{
    if (m_state == 0) {
        if (m_aniPlay->step())
            m_state = 1;
        return;
    }
    Kill();
}

void tslCPlayerCutin::Draw()
{
    QAni* ani = m_aniPlay->m_ani;
    if (!ani || m_aniPlay->m_page < 0 || m_aniPlay->m_page >= ani->page_count())
        return;
    QAniPage* page = ani->m_pages[static_cast<size_t>(m_aniPlay->m_page)];
    if (!page)
        return;
    g_color = 0xFFFFFFFFu;
    g_specular = 0;
    qvideo_scale(2.0f, 2.0f, 1.0f);
    page->draw(ani->m_ox, ani->m_oy, m_facing != 0 && m_facing != ani->m_facing, 0);
}
