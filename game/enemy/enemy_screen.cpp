// What the enemies do to the screen around them: holding an enemy inside the view, and the noise
// burst some enemies set off.
#include "game/core/app.h"
#include "game/core/chara_manager.h"
#include "game/core/sound.h"
#include "game/enemy/enemy.h"
#include "game/hud/effects.h"
#include "game/hud/noise.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/mana.h"
#include "game/stage/stage.h"

namespace {

// The stage scene the application runs, or null.
tslCStage* current_stage()
{
    auto* app = dynamic_cast<tslCApp*>(g_app);
    return app ? dynamic_cast<tslCStage*>(app->m_scene) : nullptr;
}

} // namespace

void tslEnemy_ClampIntoView(tslCChara* a_chara)
{
    const tslCCamera* camera = tslCamera_Current();
    if (!camera)
        return;
    const QRect view = tslCamera_GetViewRectOf(camera);
    QVec2 point;
    a_chara->GetPoint(&point, 1, TSL_SPACE_WORLD);
    QVec2 held = point;
    if (held.x < static_cast<float>(view.left + 16))
        held.x = static_cast<float>(view.left + 16);
    if (held.x > static_cast<float>(view.right - 16))
        held.x = static_cast<float>(view.right - 16);
    if (held.y < static_cast<float>(view.top + 32))
        held.y = static_cast<float>(view.top + 32);
    // Moves the character so that its point 1, not its origin, lands on the held place.
    a_chara->SetPosition({a_chara->m_pos.x + (held.x - point.x), a_chara->m_pos.y + (held.y - point.y)});
}

void tslEnemy_Noise(float a_x, float a_y, int32_t a_intensity, int32_t a_frames)
{
    // Page 0 of the shared flash, growing tenfold over a second as it fades.
    if (g_charaManager)
        g_charaManager->Add(tslEff2_Create(60, 255, a_x, a_y, 0, 1.0f, 10.0f, 1.0f, 1.0f, 5, 0));
    tslManaDensity_StartEffect(g_manaDensityEffect.m_current - 0.2f, 0.0f, 2 * a_frames);
    if (tslCStage* stage = current_stage(); stage && stage->m_noise)
        stage->m_noise->Pulse(a_intensity, a_frames);
    tslSound_Play(1, "@enemy_noise");
}

void tslEnemy_NoiseAtChara(tslCChara* a_chara)
{
    tslEnemy_Noise(a_chara->m_pos.x, a_chara->m_pos.y, -1, 60);
}

bool tslEnemy_PlayerPoint(QVec2* a_point)
{
    return g_player && g_player->GetPoint(a_point, 0, TSL_SPACE_WORLD);
}
