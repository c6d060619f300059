// The shot table's floats and rectangle, the disappear effect of a shot and the sparks that
// trail a fired shot.
#include "game/player/shot.h"

#include "engine/app/log.h"
#include "engine/app/random.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/script/lua_binding.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"

namespace {

constexpr int32_t kSparkAnim = 2; // the shared animation the sparks show a page of

} // namespace

float tslShot_GetTableFloat(const char* a_key)
{
    if (!g_shotTable)
        return 0.0f;
    float value = 0.0f;
    if (g_shotTable->getglobal_float(a_key, &value))
        return value;
    qerr_printf("qis13: [%s] '%s'\n", g_shotTable->name().c_str(), a_key);
    return 0.0f;
}

void tslShot_GetMuzzleAttackRect(QRect* a_out)
{
    // A missing key is reported and leaves the rectangle empty.
    int32_t v[4] = {0, 0, 0, 0};
    if (g_shotTable)
        g_shotTable->getrect("MuzzleAttackRect", v);
    *a_out = QRect{v[0], v[1], v[2], v[3]};
}

void tslShot_CreateDisappearEffect(float a_x, float a_y)
{
    // The flash comes first, then the table's number of sparks at the same point; a count of 0 in
    // the table leaves just the flash and the sound.
    tslHitEffect_Create(a_x, a_y);
    tslSpark_SpawnRandom(tslShot_GetSparkCount("DisapperNumSparks"), a_x, a_y);
    tslSound_Play(1, "@shot_hitmap");
}

// ---- sparks -------------------------------------------------------------------------------------

CShotEffect::CShotEffect(float a_angle, bool a_page_one, int32_t a_life)
{
    tslEffect_InitChara(this, 0.0f, 0.0f);
    // When page one is asked for, the life is taken as given, so a life of 0 makes a spark that
    // starts at alpha 0 and is killed by its first Step.
    if (a_page_one) {
        m_page = 1;
        m_lifeLeft = a_life;
    } else if (a_life > 0) {
        m_page = 5;
        m_lifeLeft = a_life;
    } else {
        m_page = 1;
        m_lifeLeft = 20;
    }
    // The current value is set before start() because the fade runs from it: with a life of 20,
    // alpha goes 255, 243, 230 and so on down to 0.
    m_alpha.m_current = 255;
    m_alpha.start(0, m_lifeLeft);
    m_scaleX.m_current = 1.0f;
    m_scaleX.start(1.0f, m_lifeLeft);
    // The tween's initial 0 would flatten the spark to nothing in Draw.
    m_scaleY.m_current = 1.0f;
    m_angle = a_angle;
}

void CShotEffect::Step()
{
    // A life of 20 gives 20 fading steps; the 21st finds 0 left and kills the spark.
    if (m_lifeLeft > 0) {
        --m_lifeLeft;
        m_alpha.step();
        m_scaleX.step();
    } else {
        Kill();
    }
}

void CShotEffect::Draw()
{
    if (g_effectsSuppressed || !g_qvideo)
        return;
    if (g_world_stack)
        g_world_stack->push();
    g_color = 0xFFFFFFu | (static_cast<uint32_t>(m_alpha.m_current) << 24);
    g_specular = 0;
    g_qvideo->setblend(3);
    // The facing is applied outside the rotation, so -1 mirrors the already turned picture and the
    // angle keeps its sign.
    qvideo_scale(static_cast<float>(m_facing), 1.0f, 1.0f);
    qvideo_rotate_z(m_angle);
    qvideo_scale(m_scaleX.m_current, m_scaleY.m_current, 1.0f);
    tslEffect_DrawFirstImage(kSparkAnim, m_page);
    qvideo_pop_world();
}

void tslShot_SpawnMuzzleSparks(float a_x, float a_y, int32_t a_facing, float a_angle, float a_vx, float a_vy)
{
    for (int32_t i = 0; i < 3; ++i) {
        CShotEffect* spark = new CShotEffect(a_angle, false, -1);
        // One fraction serves both axes, which keeps the spark on the shot's line: 0.5 of (10, -4)
        // is (5, -2).
        const float r = qrand_range_f(0.1f, 0.5f);
        spark->SetDirection(a_facing);
        spark->m_pos = {a_x, a_y};
        spark->m_vel = {r * a_vx, r * a_vy};
        tslEffect_Queue(spark);
    }
}
