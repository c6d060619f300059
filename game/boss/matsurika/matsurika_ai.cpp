#include "game/boss/matsurika/matsurika_ai.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/app/app.h"
#include "engine/app/random.h"
#include "game/boss/izuminus/konopi_ring.h"
#include "game/boss/matsurika/matsurika.h"
#include "game/boss/matsurika/matsurika_objects.h"
#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/sound.h"
#include "game/enemy/enemy.h"
#include "game/enemy/enemy_shot.h"
#include "game/enemy/map_enemies.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"
#include "game/hud/effects_gun.h"
#include "game/hud/gauge.h"
#include "game/hud/items/mana_particle.h"
#include "game/player/action_codes.h"
#include "game/player/barrier.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/fade_screen.h"
#include "game/stage/stage.h"
#include "game/stage/stage_map.h"

namespace {

constexpr float kPi = 3.14159f;
// The glow fades over this many frames when it is let go.
constexpr int32_t kGlowFade = 20;
// The Chalazis of the rain: their creation flags and the three launch angles (radians).
constexpr int32_t kRainKind = 112;
constexpr float kUp = -1.570795f;
constexpr float kUpRight = -1.047197f;
constexpr float kUpLeft = -2.094393f;

tslCChargeMuzzleEffect* FindGlow(int32_t a_id)
{
    return a_id ? dynamic_cast<tslCChargeMuzzleEffect*>(tslChara_FindById(a_id)) : nullptr;
}

float CameraBaseX()
{
    const tslCCamera* camera = tslCamera_Current();
    return camera ? camera->base.x : 0.0f;
}

// What an interruption ends at once: the darkening, and the stage's black screen with it, and
// the wind of an attack cut short (only her wind blows the stage's mana, and nothing else would
// ever calm it).
void ClearScreen(QTweenI* a_darkening)
{
    *a_darkening = QTweenI{0, 0, 0, 0, -1, 0, 0};
    g_secondBlackAlpha = 0;
    tslStageManaWind = 0;
}

// The held glow ends at once, without its fade.
void KillGlow(CBossActionMat* a_ai)
{
    if (tslCChara* glow = FindGlow(a_ai->m_glowId))
        glow->Kill();
    a_ai->m_glowId = 0;
}

// One run of the machine: what it sees of the record and of Matsurika, and the states.
class MatsurikaRun {
public:
    MatsurikaRun(CBossActionMat* a_ai, tslCChara* a_boss)
        : ai(*a_ai),
          b(*a_boss)
    {
    }

    void Go();

private:
    float Dx() const { return g_player ? g_player->m_pos.x - b.m_pos.x : 0.0f; }
    void Pose(int32_t a_pose) { b.SetAction(a_pose); }
    void AttackPose() { Pose(tslMatsurika_PoseAttack); }
    void RestPose() { Pose(tslMatsurika_PoseRest); }
    float GroundBelow(float a_x, float a_y) const { return tslGround_GetHeightBelow(a_x, a_y); }
    // The common tail of the timed states: one more frame; true once the state is over (its
    // limit passed, or hold set, which cuts the state short after this run).
    bool Over(int32_t a_limit) { return ++ai.m_timer > a_limit || ai.m_hold; }
    // An attack's first state: open to hits, the attack pose, the timer from 0, on to a_next.
    void Prepare(int32_t a_next)
    {
        ai.m_invincible = false;
        AttackPose();
        ai.m_timer = 0;
        ai.m_state = a_next;
    }
    // The end of an attack that lets the glow go and rests.
    void EndAndRest()
    {
        ai.ReleaseGlow();
        RestPose();
        ai.m_state = 3;
    }

    void Unshield();
    void Rise();
    void Choose();
    bool CloseReaction();
    void RebuildDeck();
    void Fan();
    void Stream();
    void Spheres();
    void WaitForLightning();
    void Lightning();
    void Mushrooms();
    void Wind();
    void Flight();
    void Water();
    void Healing();
    void HealingSparkles();
    void Rain();
    void FanRain();
    void RainChance(float a_angle);
    void Rings();
    void Recover();
    void GetUp();

    CBossActionMat& ai;
    tslCChara& b;
};

void MatsurikaRun::Go()
{
    switch (ai.m_state) {
    case 0:
        ai.m_invincible = true;
        tslGauge_GlowBossBar(0);
        ai.m_state = 1;
        break;
    case 1: Unshield(); break;
    case 2: Rise(); break;
    case 3: Choose(); break;
    case 4: Prepare(5); break;
    case 5: Fan(); break;
    case 6: Prepare(7); break;
    case 7: Stream(); break;
    case 8: Prepare(9); break;
    case 9: Spheres(); break;
    case 10:
    case 15:
        ai.m_side = ai.m_state == 10 ? 0 : 1;
        Prepare(11);
        break;
    case 11: ai.m_state = 12; break;
    case 12: WaitForLightning(); break;
    case 13: Lightning(); break;
    case 14: Mushrooms(); break;
    case 16: Prepare(17); break;
    case 17: Wind(); break;
    case 18:
        ai.m_invincible = false;
        ai.m_timer = 0;
        ai.m_state = 19;
        break;
    case 19: Flight(); break;
    case 20: Prepare(21); break;
    case 21: Water(); break;
    case 22:
        ai.m_darkening.start(80, 60);
        Prepare(23);
        break;
    case 23: Healing(); break;
    case 24: Prepare(25); break;
    case 25: Rain(); break;
    case 26: Prepare(27); break;
    case 27: FanRain(); break;
    case 28: Prepare(29); break;
    case 29: Rings(); break;
    case 30: ai.m_invincible = true; break;
    case 31:
    case 33:
        ai.m_invincible = true;
        ai.m_timer = 0;
        ai.m_state = ai.m_state + 1;
        break;
    case 32: Recover(); break;
    case 34: GetUp(); break;
    default: ai.m_state = 1; break;
    }
}

// ---- the opening -----------------------------------------------------------------------------

void MatsurikaRun::Unshield()
{
    if (ai.m_barrier) {
        ai.m_barrier->release();
        ai.m_barrier = nullptr;
    }
    ai.m_barrierFrames = -1;
    ai.m_invincible = true;
    tslChara_Queue(tslRingDust_CreateAtGround(b.m_pos.x, b.m_pos.y));
    b.m_vel.y = 0.0f;
    ai.m_timer = 0;
    ai.m_state = 2;
}

// She rises half a pixel a frame, puts the barrier up, and then glides to her post 240 pixels
// from the camera's base on the side she faces away from, 360 up.
void MatsurikaRun::Rise()
{
    if (ai.m_hold)
        return;
    const int32_t t = ai.m_timer;
    if (t == 30 && ai.m_phase != 1) {
        tslSound_Play(1, "@SeStellarClocksRotate");
        if (ai.m_barrier)
            ai.m_barrier->release();
        ai.m_barrier = CProtectionBarrier_CreateDisplayOnly();
        ai.m_barrierFrames = -1;
    }
    if (t == 60) {
        b.SetAction(tslMatsurika_ActHover);
        RestPose();
    }
    if (t < 120)
        b.m_pos.y -= 0.5f;
    if (t > 120) {
        const float x = CameraBaseX() + (b.m_facing >= 0 ? -240.0f : 240.0f);
        const float rate = t == 240 ? 0.1f : 0.04f;
        b.m_pos.x += (x - b.m_pos.x) * rate;
        b.m_pos.y += (-360.0f - b.m_pos.y) * rate;
    }
    if (Over(240))
        ai.m_state = 3;
}

// ---- the choice ------------------------------------------------------------------------------

void MatsurikaRun::Choose()
{
    if (ai.m_hold)
        return;
    ai.m_invincible = false;
    if (ai.m_specialNext) {
        ai.m_specialNext = false;
        ai.m_state = 22;
        return;
    }
    if (!ai.m_closeUsed && CloseReaction())
        return;
    if (b.GetParam(2) < static_cast<float>(ai.m_threshold)) {
        ai.m_threshold -= 10;
        ai.m_state = 22;
        return;
    }
    if (ai.m_deckIndex >= static_cast<int32_t>(ai.m_deck.size()))
        RebuildDeck();
    ai.m_state = ai.m_deck[static_cast<size_t>(ai.m_deckIndex)];
    ++ai.m_deckIndex;
    ai.m_closeUsed = false;
}

// A player close by may draw the wind (within 100), the flight or the spheres (within 200);
// each distance test comes before its draw.
bool MatsurikaRun::CloseReaction()
{
    const float dx = std::fabs(Dx());
    int32_t next = 0;
    if (dx < 100.0f && tslStageRand_Int(100) < 60)
        next = 16;
    else if (dx < 200.0f && tslStageRand_Int(100) < 60)
        next = 18;
    else if (dx < 200.0f && tslStageRand_Int(100) < 60)
        next = 8;
    if (next == 0)
        return false;
    ai.m_closeUsed = true;
    ai.m_state = next;
    return true;
}

// Every attack once, shuffled by twice as many swaps as entries, with the Konopi rings sixth and
// last.
void MatsurikaRun::RebuildDeck()
{
    ai.m_deck = {4, 6, 8, 10, 15, 16, 18, 20, 24, 26};
    const int32_t size = static_cast<int32_t>(ai.m_deck.size());
    for (int32_t i = 0; i < 2 * size; ++i) {
        const int32_t a = tslStageRand_Int(size);
        const int32_t c = tslStageRand_Int(size);
        std::swap(ai.m_deck[static_cast<size_t>(a)], ai.m_deck[static_cast<size_t>(c)]);
    }
    ai.m_deck.insert(ai.m_deck.begin() + size / 2, 28);
    ai.m_deck.push_back(28);
    ai.m_deckIndex = 0;
}

// ---- the attacks -----------------------------------------------------------------------------

void MatsurikaRun::Fan()
{
    const int32_t t = ai.m_timer;
    if (t == 30)
        ai.StartGlow(1.0f, 30, 0);
    if (t == 60) {
        RestPose();
        static constexpr float kShots[][2]
            = {{-30.0f, 5.0f}, {-30.0f, 4.0f}, {0.0f, 4.0f}, {0.0f, 3.0f}, {30.0f, 5.0f}, {30.0f, 4.0f}};
        for (const auto& shot : kShots)
            ai.ShootFromGlow(shot[0], shot[1]);
        ai.ReleaseGlow();
    }
    if (Over(120))
        ai.m_state = 3;
}

void MatsurikaRun::Stream()
{
    const int32_t t = ai.m_timer;
    if (t == 30)
        ai.StartGlow(1.0f, 30, 0);
    if (t == 60)
        RestPose();
    if (t >= 60 && t <= 110 && t % 10 == 0)
        ai.ShootFromGlow(0.0f, 5.0f);
    if (t == 90) {
        ai.ShootFromGlow(-60.0f, 4.0f);
        ai.ShootFromGlow(-30.0f, 3.0f);
        ai.ShootFromGlow(0.0f, 3.0f);
    }
    if (t == 120) {
        ai.ShootFromGlow(60.0f, 4.0f);
        ai.ShootFromGlow(30.0f, 4.0f);
        ai.ShootFromGlow(0.0f, 4.0f);
        ai.ReleaseGlow();
        RestPose();
    }
    if (Over(180))
        ai.m_state = 3;
}

// Two harmless warning spheres that strike all round, then three striking ones.
void MatsurikaRun::Spheres()
{
    const int32_t t = ai.m_timer;
    if (t == 20 || t == 40)
        tslChara_Queue(new CLightningSphere(ai.HandX(), ai.HandY(), 0.0f, 360.0f));
    if (t == 90 || t == 120 || t == 150)
        tslChara_Queue(new CLightningSphere(ai.HandX(), ai.HandY()));
    if (t == 180)
        RestPose();
    if (Over(210))
        ai.m_state = 3;
}

void MatsurikaRun::WaitForLightning()
{
    if (ai.m_timer > 29) {
        ai.m_timer = 0;
        ai.m_state = 13;
        return;
    }
    ++ai.m_timer;
}

// Two flashes sweeping 120 degrees; side 0 facing left and side 1 facing right sweep upwards
// from -60, the other two downwards from 60.
void MatsurikaRun::Lightning()
{
    const int32_t t = ai.m_timer;
    if (t == 30 || t == 32) {
        const bool up = (ai.m_side == 0) == (b.m_facing < 0);
        const float from = up ? -60.0f : 60.0f;
        tslChara_Queue(new CMyLightning(ai.HandX(), ai.HandY(), from, -from));
    }
    if (Over(60)) {
        ai.ReleaseGlow();
        ai.m_timer = 0;
        ai.m_state = 14;
    }
}

// A burst every fourth frame, marching 16 pixels a time: side 0 from 200 behind her forwards,
// side 1 from the far side back towards the point 200 ahead.
void MatsurikaRun::Mushrooms()
{
    const int32_t t = ai.m_timer;
    if (t == 30)
        RestPose();
    if (t < 50 && t % 4 == 0) {
        const float d = static_cast<float>(ai.m_side == 0 ? b.m_facing : -b.m_facing);
        const float x = ai.m_side == 0 ? b.m_pos.x - 200.0f * d + 16.0f * d * static_cast<float>(t)
                                       : b.m_pos.x + 200.0f * d - 16.0f * d * static_cast<float>(50 - t);
        tslChara_Queue(new CMushroom(x, GroundBelow(x, ai.HandY()), d));
    }
    if (Over(80))
        EndAndRest();
}

// The wind blows the stage's mana the way she faces and pushes the player along a half sine,
// harder in the air; clouds rise on the ground in front of her. Most winds end in the water.
void MatsurikaRun::Wind()
{
    const int32_t t = ai.m_timer;
    if (t == 60)
        RestPose();
    if (t >= 31 && t <= 149) {
        tslStageManaWind = b.m_facing;
        tslStageManaParticle_Fill(4);
        if (g_player) {
            float push = static_cast<float>(b.m_facing) * 8.0f * std::sin(static_cast<float>(t) * kPi / 150.0f);
            if (g_player->GetParam(17) != 0.0f)
                push *= 1.5f;
            g_player->m_pos.x += push;
        }
    }
    if (t == 150)
        RestPose();
    if (t % 4 == 0) {
        const int32_t x = tslTrunc(b.m_pos.x) + (tslStageRand_Int(501) - 100) * b.m_facing;
        tslChara_Queue(tslShotCloud_CreateAtGround(&b, x));
    }
    if (Over(180)) {
        tslStageManaWind = 0;
        if (tslStageRand_Int(100) >= 20) {
            RestPose();
            ai.m_state = 20;
        } else {
            ai.m_state = 3;
        }
    }
}

// A small loop in place, then an arc over the camera's base from one side to the other, turning
// about at the end when she does not face the base already.
void MatsurikaRun::Flight()
{
    const int32_t t = ai.m_timer;
    if (t == 0)
        tslChara_Queue(tslRingDust_CreateAtGround(b.m_pos.x, b.m_pos.y));
    if (t < 60) {
        const float a = 6.28318f * static_cast<float>(t) / 60.0f;
        b.m_vel = {2.0f * std::cos(a), 2.0f * std::sin(a)};
    }
    if (t == 60) {
        b.SetAction(tslMatsurika_ActFly);
        b.m_vel.y = 0.0f;
        const bool left = b.m_facing < 0;
        ai.m_flightAngle = QTweenF{0.0f, 0.0f, 0.0f, left ? 0.0f : 180.0f, -1, 0, 0};
        ai.m_flightAngle.start_decel(left ? 180.0f : 0.0f, 90);
        tslChara_Queue(tslShotBackCloud_CreateAtGround(b.m_pos.x, b.m_pos.y, b.m_facing, 1));
    }
    if (t >= 61) {
        const float before = ai.m_flightAngle.m_current;
        ai.m_flightAngle.step();
        if (ai.m_flightAngle.m_current != before) {
            const float theta = ai.m_flightAngle.m_current * kPi / 180.0f;
            b.m_vel.x = ((240.0f * std::cos(theta) + CameraBaseX()) - b.m_pos.x) * 0.05f;
            b.m_vel.y = ((120.0f * std::sin(theta) - 360.0f) - b.m_pos.y) * 0.05f;
        }
        if (qrand_int(&g_qrand, 100) < 10)
            tslChara_Queue(tslShotBackCloud_CreateAtGround(b.m_pos.x, b.m_pos.y, b.m_facing, 1));
        if (qrand_int(&g_qrand, 100) < 10)
            tslChara_Queue(tslShotCloud_CreateAtGroundXY(b.m_pos.x, b.m_pos.y, b.m_facing));
    }
    if (t == 150) {
        const int32_t towardBase = b.m_pos.x < CameraBaseX() ? 1 : -1;
        b.SetAction(b.m_facing == towardBase ? tslMatsurika_ActHover : tslMatsurika_ActFlyTurn);
    }
    if (Over(210))
        ai.m_state = 3;
}

// A flat ring on the ground, then three water pillars under her, each with a burst of noise.
void MatsurikaRun::Water()
{
    const int32_t t = ai.m_timer;
    if (t == 20) {
        const float y = GroundBelow(b.m_pos.x, b.m_pos.y) + 20.0f;
        tslChara_Queue(tslEff2_Create(20, 255, b.m_pos.x, y, 0, 0.0f, 10.0f, 1.0f, 0.2f, 5, -1));
        RestPose();
    }
    if (t == 60 || t == 105 || t == 150) {
        tslEnemy_Noise(b.m_pos.x, b.m_pos.y, 30, 120);
        tslChara_Queue(new CBashaanChara(b.m_pos.x, GroundBelow(b.m_pos.x, b.m_pos.y) + 20.0f));
    }
    if (Over(200))
        ai.m_state = 3;
}

// Under the darkened screen a large glow gathers light from all over the view while her life
// comes back 2 every other frame.
void MatsurikaRun::Healing()
{
    const int32_t t = ai.m_timer;
    if (t == 40)
        ai.StartGlow(2.0f, 60, 1);
    if (t >= 61) {
        HealingSparkles();
        if (t % 2 == 0)
            b.m_life = std::min(b.m_life + 2, b.m_maxLife);
    }
    if (Over(360)) {
        ai.m_darkening.start(0, 60);
        EndAndRest();
    }
}

void MatsurikaRun::HealingSparkles()
{
    QVec2 centre;
    b.GetPoint(&centre, 0, TSL_SPACE_WORLD);
    if (ai.m_timer % 6 == 0) {
        const float scale = qrand_range_f(1.0f, 6.0f);
        tslChara_Queue(tslEff2_Create(90, 30, centre.x, centre.y, 0, scale, 0.0f, 1.0f, 1.0f, 5, -1));
    }
    const QRect view = tslCamera_GetViewRect();
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t x = view.left + qrand_int(&g_qrand, view.right - view.left);
        const int32_t y = view.top + qrand_int(&g_qrand, view.bottom - view.top);
        const float rate = qrand_range_f(0.01f, 0.2f);
        tslChara_Queue(
            new tslCChargeRayEffect(static_cast<float>(x), static_cast<float>(y), nullptr, centre.x, centre.y, rate));
    }
}

// One chance in ten of a Chalazi out of the glow, launched at the angle; the draw comes first,
// the spread only when the glow still shines.
void MatsurikaRun::RainChance(float a_angle)
{
    QVec2 glow;
    if (tslStageRand_Int(100) >= 10 || !ai.GetGlowPosition(&glow))
        return;
    const float x = glow.x + static_cast<float>(tslStageRand_Int(17) - 8);
    const float y = glow.y + static_cast<float>(tslStageRand_Int(17) - 16);
    tslChara_Queue(CChalazi_Create(x, y, kRainKind, a_angle));
}

void MatsurikaRun::Rain()
{
    const int32_t t = ai.m_timer;
    if (t == 30)
        ai.StartGlow(1.0f, 60, 0);
    if (t == 60)
        RestPose();
    if (t >= 61 && t <= 239)
        RainChance(kUp);
    if (t == 240) {
        ai.ReleaseGlow();
        RestPose();
    }
    if (Over(300))
        EndAndRest();
}

// The rain in three waves: straight up, then the two slants, then all three.
void MatsurikaRun::FanRain()
{
    const int32_t t = ai.m_timer;
    if (t == 30)
        ai.StartGlow(1.0f, 60, 0);
    if (t == 60)
        RestPose();
    if (t >= 61 && t <= 119)
        RainChance(kUp);
    if (t >= 181 && t <= 239) {
        RainChance(kUpRight);
        RainChance(kUpLeft);
    }
    if (t >= 301 && t <= 359) {
        RainChance(kUp);
        RainChance(kUpRight);
        RainChance(kUpLeft);
    }
    if (t == 360) {
        ai.ReleaseGlow();
        RestPose();
    }
    if (Over(420))
        EndAndRest();
}

// Two Konopi rings ahead of her, one low and one high.
void MatsurikaRun::Rings()
{
    const int32_t t = ai.m_timer;
    if (t == 30)
        ai.StartGlow(0.7f, 10, 0);
    if (t == 60) {
        ai.ReleaseGlow();
        RestPose();
        const float g = GroundBelow(b.m_pos.x, b.m_pos.y - 100.0f);
        const float f = static_cast<float>(b.m_facing);
        tslChara_Queue(CIzuminusKonopiRingChara_Create(b.m_pos.x + 120.0f * f, g - 80.0f, b.m_facing));
        tslChara_Queue(CIzuminusKonopiRingChara_Create(b.m_pos.x + 80.0f * f, g - 280.0f, b.m_facing));
    }
    if (Over(240))
        EndAndRest();
}

// ---- after a hit and a knock-down --------------------------------------------------------------

// Three seconds turning to the player every half second, then back through the opening.
void MatsurikaRun::Recover()
{
    const int32_t t = ai.m_timer;
    if (t == 40)
        ai.m_invincible = false;
    if (t % 30 == 0)
        b.SetDirection(tslTrunc(Dx()));
    if (t >= 180) {
        ai.m_hold = false;
        ai.m_invincible = false;
        b.SetAction(tslMatsurika_ActHover);
        RestPose();
        ai.m_phase = 0;
        ai.m_state = 1;
        return;
    }
    ++ai.m_timer;
}

// Up from the crouch; one get-up in four makes the next attack the healing one.
void MatsurikaRun::GetUp()
{
    const int32_t t = ai.m_timer;
    if (t == 30)
        b.SetAction(ACT_CROUCH_END);
    if (t >= 60 || ai.m_hold) {
        ai.m_phase = 0;
        ai.m_hold = false;
        ai.m_invincible = false;
        if (tslStageRand_Int(100) < 25)
            ai.m_specialNext = true;
        ai.m_state = 1;
        return;
    }
    ++ai.m_timer;
}

// The hand's world position; her own position when she shows no hand, the origin without her.
QVec2 hand_of(tslCChara* a_boss)
{
    if (!a_boss)
        return {0.0f, 0.0f};
    QVec2 hand;
    return a_boss->GetPoint(&hand, tslMatsurika_PointHand, TSL_SPACE_WORLD) ? hand : a_boss->m_pos;
}

} // namespace

CBossActionMat::~CBossActionMat()
{
    if (m_barrier)
        m_barrier->release();
}

float CBossActionMat::HandX()
{
    return hand_of(m_chara).x;
}

float CBossActionMat::HandY()
{
    return hand_of(m_chara).y;
}

void CBossActionMat::StartGlow(float a_size, int32_t a_frames, int32_t a_follow)
{
    ReleaseGlow();
    auto* glow = new tslCChargeMuzzleEffect(1, HandX(), HandY(), false);
    m_glowId = glow->m_id;
    tslChara_Queue(glow);
    m_glowSize.start(a_size, a_frames);
    m_followHand = a_follow != 0;
}

void CBossActionMat::StepGlow()
{
    tslCChargeMuzzleEffect* glow = FindGlow(m_glowId);
    if (!glow)
        return;
    m_glowSize.step();
    if (m_followHand)
        glow->m_pos = {HandX(), HandY()};
    glow->SetDirection(1);
    glow->m_scale = m_glowSize.m_current;
}

void CBossActionMat::ReleaseGlow()
{
    if (m_glowId) {
        if (tslCChargeMuzzleEffect* glow = FindGlow(m_glowId))
            glow->FadeOut(kGlowFade);
        m_glowId = 0;
    }
    m_glowSize = QTweenF{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
}

bool CBossActionMat::GetGlowPosition(QVec2* a_out)
{
    tslCChargeMuzzleEffect* glow = FindGlow(m_glowId);
    if (!glow)
        return false;
    *a_out = glow->m_pos;
    return true;
}

void CBossActionMat::ShootFromGlow(float a_degrees, float a_speed)
{
    // The glow is made 30 frames before the first shot; should it be gone, there is nothing to
    // shoot from and no shot.
    QVec2 from;
    if (GetGlowPosition(&from))
        tslChara_Queue(tslEnemy_ShootLargeAtPlayer(from.x, from.y, a_degrees, a_speed));
}

void CBossActionMat::StepBarrier(tslCChara* a_owner)
{
    if (!m_barrier)
        return;
    m_barrier->Step(a_owner, m_barrierFrames);
    if (m_barrierFrames > 0) {
        --m_barrierFrames;
    } else if (m_barrierFrames == 0) {
        m_barrier->release();
        m_barrier = nullptr;
        m_barrierFrames = -1;
    }
}

void CBossActionMat::BreakBarrier()
{
    m_phase = 1;
    m_barrierFrames = -20;
    if (m_barrier) {
        tslSound_Play(1, "@SeStellarClocksDestroyArm");
        m_barrier->release();
        m_barrier = nullptr;
    }
}

void CBossActionMat::ResetOnHit()
{
    KillGlow(this);
    ClearScreen(&m_darkening);
    m_hold = true;
    m_invincible = true;
    m_state = 31;
}

void CBossActionMat::ResetOnKnockdown()
{
    KillGlow(this);
    ClearScreen(&m_darkening);
    m_hold = true;
    m_invincible = true;
    m_barrierFrames = 20;
}

void CBossActionMat::ResetOnDown()
{
    m_invincible = true;
    KillGlow(this);
    m_state = 30;
    ClearScreen(&m_darkening);
    m_barrierFrames = 20;
    if (m_barrier) {
        m_barrier->release();
        m_barrier = nullptr;
    }
}

void CBossActionMat::StepDarkening()
{
    const int32_t before = m_darkening.m_current;
    if (m_darkening.step() && m_darkening.m_current != before)
        g_secondBlackAlpha = m_darkening.m_current;
}

void CBossActionMat::Run()
{
    if (!m_chara)
        return;
    StepGlow();
    MatsurikaRun(this, m_chara).Go();
}
