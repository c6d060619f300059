// Matsurika's attack objects: the lightning flash, the lightning spheres, the mushroom bursts and
// the water pillars.
#include "game/boss/matsurika/matsurika_objects.h"

#include "engine/anim/edge_player.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/edge_res.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/hud/effects_support.h"

namespace {

constexpr int32_t kGlowAnim = 8; // "effect09.edg": page 3 is the lightning glow
constexpr int32_t kGlowPage = 3;
constexpr int32_t kFlashAnim = 20;    // "effect26.edg"
constexpr int32_t kMushroomAnim = 32; // "effect29.edg"
constexpr int32_t kBoltBoxHeight = 80;
constexpr int32_t kPillarFrames = 60;

// What every attack object shares: map-bound, update group 1, collision group 2.
void init_object(tslCChara* a_chara, float a_x, float a_y, int32_t a_type, int32_t a_layer)
{
    a_chara->m_pos = {a_x, a_y};
    a_chara->m_type = a_type;
    a_chara->m_collGroup = 2;
    a_chara->m_updateGroup = 1;
    a_chara->m_drawLayer = a_layer;
    // The bit is added with |=, so flags a base constructor has already set survive.
    a_chara->m_flags |= TSL_CHARA_MAP_BOUND;
}

// Zero gives 0, not 1, so a motionless mushroom has facing 0; its Draw treats that as facing
// right.
int32_t sign_of(float a_value)
{
    return a_value < 0.0f ? -1 : a_value > 0.0f ? 1 : 0;
}

// Screen: the source weighted by what the destination still lacks, added to it.
void set_screen_blend()
{
    g_qvideo->setblend(2);
}

} // namespace

// ---- CMyLightning ----

CMyLightning::CMyLightning(float a_x, float a_y, float a_from, float a_to)
{
    init_object(this, a_x, a_y, 36, 21);
    m_facing = 1;
    m_player = new QEdgePlayer(tslEdgeRes_Get(kFlashAnim), -1);
    // Looping keeps the picture alive for the whole run, so the width alone decides when the flash
    // ends.
    m_player->m_wrap = true;
    m_angle.m_current = a_from;
    // The sweep ends at step 15, halfway through the 30-frame thinning, so it is seen while the
    // flash is still wide.
    m_angle.start_decel(a_to, 15);
    m_width.m_current = 2.0f;
    m_width.start_accel(0.0f, 30);
}

CMyLightning::~CMyLightning()
{
    qref_release(m_player);
}

void CMyLightning::Step()
{
    m_player->step();
    m_angle.step();
    if (!m_width.step())
        Kill();
}

void CMyLightning::Draw()
{
    if (!g_qvideo || !g_world_stack)
        return;
    // Pushed only after the early return, so every push meets the pop at the end and the caller's
    // world matrix comes back unchanged.
    g_world_stack->push();
    const float w = m_width.m_current;
    qvideo_scale(w, w, 1.0f);
    qvideo_rotate_z(m_angle.m_current * 3.14159f / 180.0f);
    // Issued after the rotation, so the 1.3 stretch runs along the flash's own length at any angle
    // instead of always down the screen.
    qvideo_scale(1.0f, 1.3f, 1.0f);
    set_screen_blend();
    tslEffect_DrawFirstImage(kGlowAnim, kGlowPage);
    m_player->draw(0, 0, 0);
    qvideo_pop_world();
}

// ---- CLightningSphere ----

CLightningSphere::CLightningSphere(float a_x, float a_y)
{
    Init(a_x, a_y, 5.0f, 20.0f, TSL_SPHERE_BOXES | TSL_SPHERE_EFFECTS | TSL_SPHERE_RANDOM_SIGN);
}

CLightningSphere::CLightningSphere(float a_x, float a_y, float a_a, float a_b)
{
    Init(a_x, a_y, a_a, a_b, TSL_SPHERE_RANDOM_SIGN);
}

void CLightningSphere::Init(float a_x, float a_y, float a_a, float a_b, int32_t a_flags)
{
    init_object(this, a_x, a_y, 0, 14);
    // This is the sphere's own m_flags, which hides the character flags of the same name.
    // init_object wrote the map-bound bit through a tslCChara pointer, so this assignment does not
    // wipe it.
    m_flags = a_flags;
    // Striking stops after 10 frames and a bolt fades over 10, so the last bolts and their boxes
    // are gone before the sphere is killed on step 21.
    m_life = 20;
    m_size.m_current = 2.0f;
    m_size.start(0.0f, 20);
    m_lightning.m_randomSign = (a_flags & TSL_SPHERE_RANDOM_SIGN) != 0;
    m_lightning.m_effects = (a_flags & TSL_SPHERE_EFFECTS) != 0;
    m_lightning.m_minAngle = static_cast<int32_t>(a_a);
    m_lightning.m_maxAngle = static_cast<int32_t>(a_b);
    m_lightning.m_frame = 0;
    m_lightning.m_duration = 10;
    m_lightning.m_state = 1;
}

void CLightningSphere::Step()
{
    m_size.step();
    // The kill comes from here: this advances the bolts and the life count, while the glow's tween
    // ends nothing.
    StepStrikes();
}

void CLightningSphere::Draw()
{
    if (!g_qvideo || !g_world_stack)
        return;
    DrawStrikes(m_size.m_current, false);
}

int32_t CLightningSphere::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (a_kind != TSL_BOX_ATTACK || !(m_flags & TSL_SPHERE_BOXES))
        return 0;
    QRect scratch;
    // A null a_rect still gets a yes or no answer, with the box going to scratch.
    return tslLightning_BoltBox(&m_lightning, this, a_index, kBoltBoxHeight, a_rect ? a_rect : &scratch) ? 1 : 0;
}

// ---- CMushroom ----

CMushroom::CMushroom(float a_x, float a_y, float a_direction)
    : CRingDustEffect(a_x, a_y, kMushroomAnim)
{
    // Runs after the base constructor, so these settings replace any it made. Stepping and ending
    // the animation stay with the base.
    init_object(this, a_x, a_y, 36, 21);
    m_facing = sign_of(a_direction);
    m_vel.x = a_direction;
    tslSound_Play(1, "@SeFolmyneLightning");
}

void CMushroom::Draw()
{
    if (!g_qvideo || !g_world_stack)
        return;
    g_world_stack->push();
    qvideo_scale(2.0f, 2.0f, 1.0f);
    qvideo_scale(m_facing >= 0 ? 1.0f : -1.0f, 1.0f, 1.0f);
    set_screen_blend();
    m_player->draw(0, 0, 0);
    qvideo_pop_world();
}

int32_t CMushroom::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (a_kind != TSL_BOX_ATTACK || a_index != 0 || (m_flags & TSL_CHARA_KILLED))
        return 0;
    // Tests the position among playable pages, not the raw page index, because the animation may
    // skip its first page. A first frame held for 3 ticks hurts for 3 steps.
    if (m_player->index_to_ordinal(m_player->m_frame) != 0)
        return 0;
    // Not mirrored here: facing left returns the same numbers.
    if (a_rect)
        *a_rect = QRect{80, -64, 110, 0};
    return 1;
}

void CMushroom::OnAttackHit(tslHitRecord* a_hit)
{
    a_hit->damage = 10;
    a_hit->attributes = 0x400;
}

// ---- CBashaanChara ----

CBashaanChara::CBashaanChara(float a_x, float a_y)
{
    init_object(this, a_x, a_y, 0, 14);
    tslWater_Init(&m_water);
    tslWater_Start(&m_water, kPillarFrames);
}

CBashaanChara::~CBashaanChara()
{
    tslWater_Release(&m_water);
}

void CBashaanChara::Step()
{
    // Stepped before the check, so the pillar is killed in the very step its water runs out, the
    // 60th.
    tslWater_Step(&m_water);
    if (m_water.m_framesLeft <= 0)
        Kill();
}

void CBashaanChara::Draw()
{
    tslWater_DrawWall(&m_water, 0);
    tslWater_DrawGlow(&m_water, 0);
}

int32_t CBashaanChara::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    // The killed check also keeps the boxes from being built from the reach of -1 that finished
    // water reports.
    if (a_kind != TSL_BOX_ATTACK || (m_flags & TSL_CHARA_KILLED))
        return 0;
    // With a reach of 100 the left box spans -132 to -100 and the right one 100 to 132. At 0 both
    // lie inside the column.
    const int32_t r = tslWater_GetReach(&m_water);
    QRect box;
    switch (a_index) {
    case 0: box = QRect{-32, -64, 32, 0}; break;
    case 1: box = QRect{-32 - r, -64, -r, 0}; break;
    case 2: box = QRect{r, -64, r + 32, 0}; break;
    default: return 0;
    }
    if (a_rect)
        *a_rect = box;
    return 1;
}

void CBashaanChara::OnAttackHit(tslHitRecord* a_hit)
{
    // The index is the one GetBox answered to, so both switches must keep the same order.
    // Attributes are overwritten, not merged, and the column leaves the hit vector as it came.
    switch (a_hit->attackerBoxIndex) {
    case 0:
        a_hit->damage = 16;
        a_hit->attributes = 0x400;
        break;
    case 1:
        a_hit->damage = 8;
        a_hit->vector.x = -10.0f;
        a_hit->attributes = 0x200;
        break;
    case 2:
        a_hit->damage = 8;
        a_hit->vector.x = 10.0f;
        a_hit->attributes = 0x200;
        break;
    default: break;
    }
}
