// The preset boss: its construction and ring, the per-frame step with its cycle of spin-up,
// sweep, spin-down, opening, firing, closing and regrowing, its boxes and its drawing.
#include "game/boss/presetboss/preset_boss.h"

#include <cmath>
#include <new>

#include "engine/anim/ani.h"
#include "engine/app/random.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/chara_manager.h"
#include "game/core/sound.h"
#include "game/enemy/enemy_part.h"
#include "game/enemy/enemy_shot.h"
#include "game/hud/effects_dust.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"

namespace {

// Flag bit 20, and bit 21: the boss is not knocked back.
constexpr uint32_t kBossFlags = 0x100000u | TSL_CHARA_NO_KNOCKBACK;

constexpr int32_t kRingSize = 16;
// The ring thins out enough to start the cycle below this many living parts.
constexpr int32_t kCycleBelow = 9;
constexpr float kPartLife = 20.0f;
// The ring's turn per frame at rest and at speed, and the frames of each change of speed.
constexpr float kSpinRest = 2.0f;
constexpr float kSpinFast = 5.0f;
constexpr int32_t kSpinFrames = 60;
// A sweep ends this far inside the view's edge, after this many frames.
constexpr float kSweepInset = 120.0f;
constexpr int32_t kSweepFrames = 60;
// Shots: the wait before the first, the count, the wait between them and their speed.
constexpr int32_t kFirstShotWait = 60;
constexpr int32_t kShotCount = 4;
constexpr int32_t kShotWait = 20;
constexpr float kShotSpeed = 6.0f;
// The seen test shrinks the view by this much.
constexpr float kSeenMargin = -48.0f;
constexpr double kPi = 3.14159;

// Takes over the caller's reference: it goes to the manager, or is released when no manager
// exists, so the caller must not use the pointer afterwards unless something else holds it.
void queue(tslCChara* a_chara)
{
    if (!a_chara)
        return;
    if (g_charaManager)
        g_charaManager->Add(a_chara);
    else
        a_chara->release();
}

float sign(float a_value)
{
    return a_value > 0.0f ? 1.0f : a_value < 0.0f ? -1.0f : 0.0f;
}

} // namespace

CBoss::CBoss(float a_x, float a_y, int32_t a_facing, int32_t a_kind)
    : tslCPresetEnemy("enemy05.lua", a_x, a_y, a_facing, 0, -2, true)
{
    m_kind = a_kind;
    m_alpha = 255;
    // The horizontal limits stay this wide until StepSeen first finds the boss on screen and swaps
    // in the view's rectangle.
    m_areaRect.left = INT32_MIN;
    m_areaRect.right = INT32_MAX;
    m_flags |= kBossFlags;
    // The boss moves only by its own step.
    m_motion.reset();
    m_enterMotion.reset();
    // The parts wait in m_unqueued because the boss itself is not with the manager yet;
    // CBoss_Create queues them after it.
    BuildParts(false, false);
    PlaceParts();
}

CBoss::~CBoss()
{
    for (tslCEnemyPart* part : m_unqueued)
        part->release();
}

// The ring is kept as ids and looked up on each use, so a part that went away elsewhere leaves no
// dangling pointer here.
tslCEnemyPart* CBoss::PartAt(size_t a_index) const
{
    if (a_index >= m_parts.size() || m_parts[a_index] == 0)
        return nullptr;
    return static_cast<tslCEnemyPart*>(tslChara_FindById(m_parts[a_index]));
}

void CBoss::BuildParts(bool a_queue, bool a_enter)
{
    m_parts.clear();
    for (int32_t i = 0; i < kRingSize; ++i) {
        auto* part = new (std::nothrow) tslCEnemyPart(0.0f, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, a_enter, true);
        if (!part)
            continue;
        // With its own motion gone, the part's place in the ring is set by PlaceParts.
        part->m_motion.reset();
        part->m_kind = m_kind;
        part->m_flags &= ~TSL_ENEMY_FLOATING;
        part->SetParam(4, kPartLife);
        part->SetParam(3, kPartLife);
        // The id is read before the part is handed on, since queue may release it. A failed
        // allocation adds no entry and just leaves the ring shorter.
        m_parts.push_back(part->m_id);
        if (a_queue)
            queue(part);
        else
            m_unqueued.push_back(part);
    }
}

void CBoss::QueueBuiltParts()
{
    for (tslCEnemyPart* part : m_unqueued)
        queue(part);
    // The references have been passed on, so the list must be emptied or the destructor would
    // release them a second time.
    m_unqueued.clear();
}

// The first half of the list rides an ellipse that is tall, the second half one that is wide.
// Entries i and i + half share the same phase, so with 16 parts each ellipse holds 8 places, 45
// degrees apart.
void CBoss::PlaceParts()
{
    const size_t n = m_parts.size();
    const int32_t half = static_cast<int32_t>(n / 2);
    m_livingParts = 0;
    const double theta = m_ringAngle * kPi / 180.0;
    // The sine, from -1 to 1, is itself used as an angle in radians, which makes the ellipses
    // breathe as the ring turns. The short half-axis a stays between about 50.8 and 60, the long
    // one b between about 86.3 and 153.7. At ring angle 0 they are 60 and 120.
    const double s = std::sin(theta);
    const float a = static_cast<float>(20.0 * std::cos(s) + 40.0);
    const float b = static_cast<float>(40.0 * std::sin(s) + 120.0);
    for (size_t i = 0; i < n; ++i) {
        tslCEnemyPart* part = PartAt(i);
        if (tslChara_IsKilled(part)) {
            // The entry is zeroed, not erased: the list keeps its size, so the surviving parts
            // keep their phases and the gap stays open.
            m_parts[i] = 0;
            continue;
        }
        // A ring of one part has no halves to spread it over; it stays where it is.
        if (half == 0) {
            ++m_livingParts;
            continue;
        }
        const int32_t index = static_cast<int32_t>(i);
        // Entry 3 of 16 gets 3 * 360 / 8 = 135 degrees plus the ring angle, and entry 11 gets the
        // same on the other ellipse. The modulo needs half to be non-zero, which the check above
        // ensures.
        const double phi = ((index % half) * 360 / half + m_ringAngle) * kPi / 180.0;
        const float c = static_cast<float>(std::cos(phi));
        const float sn = static_cast<float>(std::sin(phi));
        const QVec2 at
            = index < half ? QVec2{m_pos.x + a * c, m_pos.y + b * sn} : QVec2{m_pos.x + b * c, m_pos.y + a * sn};
        part->m_pos = at;
        part->m_base = at;
        ++m_livingParts;
    }
}

// The order matters at the end. The state step may move the boss or build a ring, and PlaceParts
// then puts the parts around the new position and recounts them in the same frame. The state step
// therefore works with the count from the previous placement.
void CBoss::Step()
{
    StepSeen();
    StepDust();
    UpdateState();
    ApplyKnockback();
    if (m_ani)
        m_ani->step();
    ++m_frame;
    m_ringAngle += m_spin.m_current;
    StepBossState();
    PlaceParts();
}

// Being seen is a latch: once set it stays set, and from then on the area follows the camera each
// frame. A camera at (320, 240) gives the area (0, 0)-(640, 480).
void CBoss::StepSeen()
{
    tslCCamera* camera = tslCamera_Current();
    if (!m_bossSeen && tslCamera_IsOnScreen(camera, m_base.x, m_base.y, kSeenMargin, kSeenMargin))
        m_bossSeen = true;
    if (!m_bossSeen)
        return;
    // Once on screen the boss is held within the view as it moves.
    const QVec2 centre = camera ? camera->position : QVec2{};
    const float left = centre.x - 320.0f;
    const float top = centre.y - 240.0f;
    m_areaRect = QRect{tslTrunc(left), tslTrunc(top), tslTrunc(left + 640.0f), tslTrunc(top + 480.0f)};
}

void CBoss::StepDust()
{
    if (m_dustCountdown >= 1) {
        --m_dustCountdown;
        return;
    }
    QVec2 point;
    GetPoint(&point, 1, TSL_SPACE_WORLD);
    queue(tslRingDust_CreateAtGround(point.x, point.y));
    // A count of 60 lets 60 steps pass and makes the next dust on the 61st. Without the stage's
    // generator the wait is this fixed 60.
    m_dustCountdown = (g_stageRand ? qrand_int(g_stageRand, 181) : 0) + 60;
}

void CBoss::FireShot()
{
    // Only the side the player is on counts, not the distance: a player 50 to the left gives a
    // speed of -6.
    const float dx = g_player ? g_player->m_pos.x - m_pos.x : 0.0f;
    queue(new tslCEnemyShot(m_pos.x, m_pos.y, kShotSpeed * sign(dx), 0.0f));
}

// One state runs per frame, and a change of state takes effect on the next frame. The one-frame
// states start something; the state after each waits for it to finish.
void CBoss::StepBossState()
{
    QAni* ani = m_ani ? m_ani->m_ani : nullptr;
    const int32_t loops = ani ? ani->m_loop_count : 0;
    switch (m_bossState) {
    case CBOSS_RING:
        if (m_livingParts < kCycleBelow)
            m_bossState = CBOSS_SPIN_UP;
        break;
    case CBOSS_SPIN_UP:
        tslEnemy_NoiseAtChara(this);
        m_spin.start(kSpinFast, kSpinFrames);
        m_bossState = CBOSS_SPINNING_UP;
        break;
    case CBOSS_SPINNING_UP:
        if (!m_spin.step())
            m_bossState = CBOSS_SWEEP;
        break;
    case CBOSS_SWEEP: {
        const QRect view = tslCamera_GetViewRect();
        // With a view from 0 to 640 the first sweep ends at x 120 and the next at 520, since the
        // side flips each time.
        const float target
            = m_nextLeft ? static_cast<float>(view.left) + kSweepInset : static_cast<float>(view.right) - kSweepInset;
        // The tween still holds what the last sweep left, or 0 before the first, so it is set to
        // the boss's own x before starting.
        m_sweep.m_current = m_base.x;
        m_sweep.start_decel(target, kSweepFrames);
        m_nextLeft = !m_nextLeft;
        m_bossState = CBOSS_SWEEPING;
        break;
    }
    case CBOSS_SWEEPING:
        if (m_sweep.step()) {
            m_pos.x = m_sweep.m_current;
            // The base moves along with the position because StepSeen and the start of the next
            // sweep read it.
            m_base.x = m_sweep.m_current;
        } else {
            m_bossState = CBOSS_SPIN_DOWN;
        }
        break;
    case CBOSS_SPIN_DOWN:
        m_spin.start(kSpinRest, kSpinFrames);
        m_bossState = CBOSS_SPINNING_DOWN;
        break;
    case CBOSS_SPINNING_DOWN:
        if (!m_spin.step())
            m_bossState = CBOSS_WAIT_EMPTY;
        break;
    case CBOSS_WAIT_EMPTY:
        // Parts may also die during the spin and sweep states; those run to their end regardless,
        // and an empty ring is acted on here.
        if (m_livingParts == 0)
            m_bossState = CBOSS_OPEN;
        break;
    case CBOSS_OPEN:
        // Loop section 0 is the closed pose: the animation leaves it forwards towards the open
        // pose.
        if (m_ani) {
            // Closing leaves the animation running backwards, so from the second cycle on this has
            // to be undone.
            m_ani->m_backward = false;
            if (loops > 0) {
                m_ani->setpage(ani->m_loops[0][0]);
                m_ani->leave_loop();
            }
        }
        // Stays on through opening, firing and closing, until the closed pose is reached again.
        m_damageBoxOn = 1;
        m_bossState = CBOSS_OPENING;
        break;
    case CBOSS_OPENING:
        if (m_ani && m_ani->get_loop_index() == 1) {
            m_shotCountdown = kFirstShotWait;
            m_shotsLeft = kShotCount;
            m_bossState = CBOSS_FIRE;
        }
        break;
    case CBOSS_FIRE:
        // The shots fall on steps 61, 82, 103 and 124 of this state: each wait of 20 is followed
        // by the step that fires. The wait after the last shot also runs out, so the state ends on
        // step 145.
        if (m_shotCountdown > 0) {
            --m_shotCountdown;
        } else if (m_shotsLeft > 0) {
            FireShot();
            --m_shotsLeft;
            m_shotCountdown = kShotWait;
        } else {
            m_bossState = CBOSS_CLOSE;
        }
        break;
    case CBOSS_CLOSE:
        // Loop section 1 is the open pose: the animation leaves it and plays backwards.
        if (m_ani) {
            if (loops > 1) {
                m_ani->setpage(ani->m_loops[1][0]);
                m_ani->leave_loop();
            }
            m_ani->m_backward = true;
        }
        m_bossState = CBOSS_CLOSING;
        break;
    case CBOSS_CLOSING:
        if (m_ani && m_ani->get_loop_index() == 0) {
            m_damageBoxOn = 0;
            m_bossState = CBOSS_REBUILD;
        }
        break;
    case CBOSS_REBUILD:
        // The boss is already with the manager, so the parts are queued at once. PlaceParts counts
        // them later in this same step; otherwise CBOSS_RING would see 0 living parts and start
        // the next cycle straight away.
        BuildParts(true, true);
        m_bossState = CBOSS_RING;
        break;
    default: break;
    }
}

int32_t CBoss::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (GetParam(4) == 0.0f || (m_flags & TSL_CHARA_KILLED))
        return 0;
    // Other kinds of box pass through while the ring stands. The living count dates from the last
    // PlaceParts, so the core opens to damage only after the step that notices the last part is
    // gone.
    if (a_kind == TSL_BOX_DAMAGE && (GetParam(11) != 0.0f || a_index > 0 || m_livingParts > 0))
        return 0;
    return tslCEnemy::GetBox(a_rect, a_kind, a_index);
}

void CBoss::Draw()
{
    g_specular = (m_damageBlink && m_damageBlink->alpha > 0) ? 0xFFFFFFFFu : m_flashColor;
    QAni* ani = m_edge;
    // The page number comes from m_ani but the picture from m_edge, so it is checked against
    // m_edge's page count. All early returns come before the push, which keeps the world stack
    // balanced.
    if (!ani || !m_ani || !g_world_stack || m_ani->m_page < 0 || m_ani->m_page >= ani->page_count())
        return;
    QAniPage* page = ani->m_pages[static_cast<size_t>(m_ani->m_page)];
    if (!page)
        return;
    g_world_stack->push();
    qvideo_scale(2.0f, 2.0f, 1.0f);
    g_color = (static_cast<uint32_t>(m_alpha & 0xFF) << 24) | 0xFFFFFFu;
    page->draw(ani->m_ox, ani->m_oy, m_facing != 0 && m_facing != ani->m_facing, 0);
    qvideo_pop_world();
}

void CBoss::PlayDeadSound()
{
    tslSound_Play(1, "@boss_dead");
}

tslCChara* CBoss_Create(float a_x, float a_y, int32_t a_xdir, int32_t a_kind)
{
    auto* boss = new (std::nothrow) CBoss(a_x, a_y, a_xdir, a_kind);
    if (!boss)
        return nullptr;
    if (!g_charaManager) {
        // The parts are still in m_unqueued here, so the destructor releases them along with the
        // boss.
        boss->release();
        return nullptr;
    }
    g_charaManager->Add(boss);
    boss->QueueBuiltParts();
    return boss;
}
