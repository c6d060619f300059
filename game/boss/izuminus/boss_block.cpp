#include "game/boss/izuminus/boss_block.h"

#include <algorithm>
#include <cmath>

#include "engine/app/random.h"
#include "engine/gfx/mesh.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "game/boss/common/cell.h"
#include "game/core/game_flags.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"
#include "platform/gpu/device.h"

tslBossBlockShared g_bossBlockShared;

namespace {

constexpr int32_t kRainFlag = 25;
constexpr int32_t kTargetSize = 64;
// How far past the view's far edge a block flies before it leaves.
constexpr float kLeaveMargin = 80.0f;

void add_target_user()
{
    if (g_bossBlockShared.m_users == 0)
        g_bossBlockShared.m_target = new QTexRenderTarget(kTargetSize, kTargetSize);
    ++g_bossBlockShared.m_users;
}

void drop_target_user()
{
    if (--g_bossBlockShared.m_users == 0)
        qref_release(g_bossBlockShared.m_target);
}

// Whether the target, laid over doubled and centred on the current origin, may reach a pixel of
// the current render target: the screen bounds of its corners, a pixel wider for rounding and
// filtering, meet the target. A corner on or behind the eye, or one that does not project, counts
// as reaching it.
bool lay_over_reaches_target()
{
    const plat::Matrix m = qvideo_get_screen_matrix();
    constexpr float kHalf = static_cast<float>(kTargetSize); // half the doubled target
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    for (int i = 0; i < 4; ++i) {
        const plat::Vec4 p = plat::vec3_transform(plat::Vec3{i & 1 ? kHalf : -kHalf, i & 2 ? kHalf : -kHalf, 0.0f}, m);
        if (!(p.w > 0.0f))
            return true;
        const float x = p.x / p.w;
        const float y = p.y / p.w;
        if (!std::isfinite(x) || !std::isfinite(y))
            return true;
        left = i == 0 ? x : std::min(left, x);
        right = i == 0 ? x : std::max(right, x);
        top = i == 0 ? y : std::min(top, y);
        bottom = i == 0 ? y : std::max(bottom, y);
    }
    const auto width = static_cast<float>(qvideo_get_target_width());
    const auto height = static_cast<float>(qvideo_get_target_height());
    return right >= -1.0f && left <= width + 1.0f && bottom >= -1.0f && top <= height + 1.0f;
}

} // namespace

CBossBlock::CBossBlock(float a_x, float a_y, float a_xSpeed, float a_scale, int32_t a_drawLayer)
    : m_scale(a_scale)
{
    m_angleX = qrand_range_f(0.0f, 6.28318f);
    m_angleY = qrand_range_f(0.0f, 6.28318f);
    m_angleZ = qrand_range_f(0.0f, 6.28318f);
    m_fade.start(255, 30);
    m_pos = {a_x, a_y};
    m_vel.x = a_xSpeed;
    m_flags |= TSL_CHARA_MAP_BOUND;
    m_type = 0;
    m_collGroup = 7;
    m_updateGroup = 1;
    m_drawLayer = a_drawLayer;
    m_hitStop = 0;
    add_target_user();
    tslCell_AddUser();
}

CBossBlock::~CBossBlock()
{
    tslCell_DropUser();
    drop_target_user();
}

void CBossBlock::Step()
{
    m_fade.step();
    m_angleX += 0.08f;
    m_angleY += 0.06f;
    m_angleZ += 0.04f;
    switch (m_state) {
    case kFlying: {
        const QRect view = tslCamera_GetViewRect();
        const bool pastLeft = m_vel.x < 0.0f && m_pos.x < static_cast<float>(view.left) - kLeaveMargin;
        const bool pastRight = m_vel.x >= 0.0f && m_pos.x > static_cast<float>(view.right) + kLeaveMargin;
        if (pastLeft || pastRight) {
            m_state = kWaiting;
            m_counter = 0;
        } else if (tslGameFlags[kRainFlag] == 0) {
            m_state = kWaiting;
            m_counter = qrand_int(g_stageRand, 61);
        }
        break;
    }
    case kWaiting:
        if (m_counter > 0) {
            --m_counter;
            break;
        }
        m_counter = 30;
        m_fade.start(0, 30);
        m_state = kLeaving;
        break;
    case kLeaving:
        if (m_counter > 0) {
            --m_counter;
            break;
        }
        Kill();
        break;
    default: break;
    }
}

void CBossBlock::Draw()
{
    QTexRenderTarget* target = g_bossBlockShared.m_target;
    if (!g_qvideo || !target)
        return;
    // A block whose lay-over cannot reach the current target changes none of its pixels: its cube
    // is left undrawn, while the block target is still begun and the render states still set.
    const bool reaches = lay_over_reaches_target();
    // A target whose surface cannot be got is reported by the push, which still leaves one entry
    // for the pop below: the cube then lands in the current target and the stack stays balanced.
    qvideo_push_rendertarget(target);
    qvideo_push_transform();
    qvideo_set_screen(kTargetSize, kTargetSize);
    qvideo_translate(32.0f, 32.0f, 0.0f);

    qvideo_push_transform();
    qvideo_translate(0.0f, 0.0f, 100.0f);
    qvideo_scale(m_scale, m_scale, 1.0f);
    qvideo_rotate_x(m_angleX);
    qvideo_rotate_y(m_angleY);
    qvideo_rotate_z(m_angleZ);
    tslCell_BeginRender();
    g_qvideo->settexture(g_cellShared.m_glow[2]);
    tslCell_SetLightColor(static_cast<uint32_t>(m_fade.m_current & 0xFF) << 24 | 0xFFFFFFu);
    tslCell_ResetDrawn();
    if (reaches && g_cellShared.m_mesh && g_cellShared.m_mesh->m_mesh)
        tslCell_DrawMesh();
    const plat::Rect drawn = tslCell_Drawn();
    tslCell_EndRender();
    qvideo_pop_transform();

    qvideo_pop_transform();
    qvideo_pop_rendertarget();

    g_world_stack->push();
    qvideo_scale(2.0f, 2.0f, 1.0f);
    g_color = 0xFFFFFFFFu;
    g_specular = 0;
    g_qvideo->setblend(1);
    // Whatever filter is set stretches the target: one texel more on every side holds all the
    // texels a stretched pixel may mix.
    tslCell_CompositeDrawn(target, -32, -32, drawn, 1);
    qvideo_pop_world();
}

tslCChara* CBossBlock_CreateBackground(int32_t a_x, int32_t a_y)
{
    return new CBossBlock(static_cast<float>(a_x), static_cast<float>(a_y), 6.0f, 0.8f, 5);
}

tslCChara* CBossBlock_CreateForeground(int32_t a_x, int32_t a_y)
{
    return new CBossBlock(static_cast<float>(a_x), static_cast<float>(a_y), -9.0f, 1.0f, 25);
}
