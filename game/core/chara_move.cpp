// Movement of a character against the static collision of the current map: integration,
// landing, terrain sweeps with slides, stuck recovery and the ceiling corner correction, the
// screen-edge bounce and knockback.
#include <cfloat>
#include <cmath>

#include "game/core/chara.h"
#include "game/core/params.h"
#include "game/core/sound.h"
#include "game/stage/camera.h"
#include "game/stage/stage_map.h"

namespace {

constexpr float kEpsilon = 0.00001f;
constexpr int32_t kSweepLines = 16;
constexpr int32_t kStuckSteps = 17;
// The limit is 30 degrees in radians, compared with a contact line's tilt away from a flat
// ceiling.
constexpr float kCeilingAngle = 0.5235984f;

// With y growing downwards, a positive result means a_b points clockwise from a_a on screen: right
// (1, 0) with down (0, 1) gives 1. The sign tests in tslTerrain_EdgeBlocks depend on this.
float cross(const QVec2& a_a, const QVec2& a_b)
{
    return a_a.x * a_b.y - a_a.y * a_b.x;
}

QVec2 add(const QVec2& a_a, const QVec2& a_b)
{
    return {a_a.x + a_b.x, a_a.y + a_b.y};
}

QVec2 sub(const QVec2& a_a, const QVec2& a_b)
{
    return {a_a.x - a_b.x, a_a.y - a_b.y};
}

bool is_tiny(const QVec2& a_v)
{
    return std::fabs(a_v.x) < kEpsilon && std::fabs(a_v.y) < kEpsilon;
}

QRectF moved(const QRectF& a_rect, const QVec2& a_by)
{
    return {a_rect.left + a_by.x, a_rect.top + a_by.y, a_rect.right + a_by.x, a_rect.bottom + a_by.y};
}

QRectF to_float(const QRect& a_rect)
{
    return {static_cast<float>(a_rect.left), static_cast<float>(a_rect.top), static_cast<float>(a_rect.right),
            static_cast<float>(a_rect.bottom)};
}

QVec2 line_start(const QMapLine& a_line)
{
    return {static_cast<float>(a_line.x1), static_cast<float>(a_line.y1)};
}

QVec2 line_end(const QMapLine& a_line)
{
    return {static_cast<float>(a_line.x2), static_cast<float>(a_line.y2)};
}

// A zero vector yields zero instead of dividing by zero. Stuck recovery and tslTerrain_Slide rely
// on that when there is no diagonal motion or the line is a single point.
QVec2 normalised(const QVec2& a_v)
{
    const float length_sq = a_v.x * a_v.x + a_v.y * a_v.y;
    if (length_sq <= 0.0f)
        return {0.0f, 0.0f};
    const float length = std::sqrt(length_sq);
    return {a_v.x / length, a_v.y / length};
}

} // namespace

// ---- integration and landing ----

void tslCChara::RememberPrevious()
{
    m_prevPos = m_pos;
    m_prevValid = 1;
    // Purely horizontal or vertical motion leaves the older diagonal in place, so stuck recovery
    // can still use it while the character walks along a floor.
    if (m_vel.x != 0.0f && m_vel.y != 0.0f)
        m_lastDiagVel = m_vel;
}

void tslCChara::Integrate()
{
    // This must run before the changes below, so that the stored position is the one before the
    // move and the stored diagonal is the velocity before acceleration.
    RememberPrevious();
    // Velocity is updated before position, so acceleration acts in the same frame: from rest, an
    // acceleration of 0.5 already moves the character 0.5.
    m_vel.x += m_acc.x;
    m_vel.y += m_acc.y;
    m_pos.x += m_vel.x;
    m_pos.y += m_vel.y;
}

void tslCChara::MoveDefault()
{
    // Ground is checked before the box is read and moved, so the terrain test below already uses
    // the position and velocity that landing left behind.
    if (m_vel.y > 0.0f && (m_flags & TSL_CHARA_LANDS)) {
        if (CheckGround())
            OnLanding();
    }
    QRect box;
    QVectorMap* world = tslStageMap_World();
    if ((m_flags & TSL_CHARA_TERRAIN) && world && GetBox(&box, TSL_BOX_BODY, 0)) {
        QMapLine lines[8];
        const int32_t count = world->move_rect(to_float(box), m_pos.x, m_pos.y, m_vel, lines);
        const bool single_point = count == 1 && lines[0].x1 == lines[0].x2 && lines[0].y1 == lines[0].y2;
        if (count != 0 && !single_point) {
            // The handler is left to place the character. Integrating as well would add the
            // blocked velocity on top, so only the acceleration is applied here for the next
            // frame.
            OnTerrainCollision(lines, count);
            m_vel.x += m_acc.x;
            m_vel.y += m_acc.y;
            return;
        }
    }
    Integrate();
}

bool tslCChara::ProbeGround(float* a_distance, QMapLine* a_line)
{
    if (!(m_flags & TSL_CHARA_LANDS) || m_vel.y < 0.0f)
        return false;
    QVectorMap* world = tslStageMap_World();
    QRect box;
    if (!world || !GetBox(&box, TSL_BOX_BODY, 0))
        return false;
    // The depth covers this frame's fall plus 4. Falling at 3 with gravity 0.5 gives 7.5, cut to
    // 7. Upward acceleration does not shorten it, and at zero vertical speed it is exactly 4
    // whatever the acceleration.
    const float depth = m_vel.y == 0.0f ? 4.0f : static_cast<float>(tslTrunc(m_vel.y + std::max(m_acc.y, 0.0f) + 4.0f));
    // The range starts 4 above the box, so ground that the character has sunk into is also found.
    // The distance is then negative and lifts the character.
    return world->hit_rect_ex(to_float(box), m_pos.x, m_pos.y, -4.0f, depth, a_distance, a_line);
}

bool tslCChara::CheckGround()
{
    float distance = 0.0f;
    QMapLine line;
    if (!ProbeGround(&distance, &line))
        return false;
    if (distance == 0.0f)
        return true;
    m_pos.y += distance;
    // The second probe starts from the corrected position, so it can reach ground the first one
    // missed. At 400 with floors at 398 and 395, the first moves by -2 and the second by -3. Its
    // failure does not undo the landing.
    if (ProbeGround(&distance, &line) && distance != 0.0f)
        m_pos.y += distance;
    return true;
}

// ---- terrain ----

void tslCChara::ResolveTerrainCollision(float a_head_hit_speed)
{
    QRect body;
    QVectorMap* world = tslStageMap_World();
    if (!world || !GetBox(&body, TSL_BOX_BODY, 0))
        return;
    QVec2 p = m_pos;
    const QRectF b = to_float(body);
    QRectF r = moved(b, p);
    const QVec2 v = m_vel;
    // Two slides are allowed. The result holds the total displacement but the line of the first
    // hit, and it is that line which decides below whether this is a ceiling.
    const tslTerrainContact slid = tslTerrain_MoveWithSlides(r, v, 2);

    if (!slid.contact) {
        // The map reported a touch that the one-sided sweep does not confirm: the character is
        // stuck inside the terrain. Back out along its last diagonal motion until a sweep forward
        // meets a surface, and rest there.
        const QVec2 u = normalised(m_lastDiagVel);
        for (int32_t i = 0; i < kStuckSteps; ++i) {
            // Each round steps back one unit and then sweeps that same unit forward, so the
            // resting place is at most one unit ahead of the backed-out position.
            p = sub(p, u);
            r = moved(b, p);
            // Without a recorded diagonal, u is zero and every round is idle, so the fallback
            // below decides the position.
            if (std::fabs(u.x) > kEpsilon || std::fabs(u.y) > kEpsilon) {
                const tslTerrainContact back = tslTerrain_SweepNearest(r, u);
                if (back.contact) {
                    m_pos = add(p, back.free);
                    RememberPrevious();
                    return;
                }
            }
        }
        // The previous position is not recorded again here, so it remains the fallback if the next
        // frame is stuck too. If none was ever recorded, the character stays where it is.
        if (m_prevValid)
            m_pos = m_prevPos;
        return;
    }

    const QMapLine& l = slid.line;
    // The x difference is reversed, so a ceiling running right to left gives 0, walls about 90
    // degrees either way and a floor 180. A line from (1300, 100) to (1200, 50) gives about -27
    // degrees and counts as a ceiling.
    const float a = std::atan2(static_cast<float>(int64_t{l.y2} - l.y1), static_cast<float>(int64_t{l.x1} - l.x2));
    // Floors, walls and steep slopes end here: the character takes the slid position and keeps its
    // whole velocity, so it presses against the surface again next frame.
    if (std::fabs(a) >= kCeilingAngle) {
        m_pos = add(p, slid.free);
        RememberPrevious();
        return;
    }

    // A ceiling: try the box shifted sideways by odd offsets with the full velocity kept, so a
    // jump that clips a ceiling's corner slips past it.
    for (int32_t side = -1; side <= 1; side += 2) {
        for (int32_t k = 1; k <= 23; k += 2) {
            const QVec2 at{p.x + v.x + static_cast<float>(side * k), p.y + v.y};
            // One line is enough to reject a placement, hence the limit of 1. The test looks at
            // the destination alone, not at the path to it.
            if (world->hit_rect(b, at.x, at.y, nullptr, nullptr, 1) == 0) {
                m_pos = at;
                RememberPrevious();
                return;
            }
        }
    }
    m_pos = add(p, slid.free);
    // Upward speed is negative, so this means rising faster than the limit. At exactly the limit,
    // the character stops under the ceiling but keeps its speed.
    if (m_vel.y < a_head_hit_speed) {
        // The handler runs before the speed is cleared, so it can still read the impact speed.
        OnHitHead();
        m_vel.y = 0.0f;
    }
    // With the vertical speed now zero after a head hit, this call stores the position but leaves
    // the last diagonal motion alone.
    RememberPrevious();
}

void tslCChara::ResolveWallContact(const QMapLine* a_lines, int32_t a_count, QVec2* a_point)
{
    // The velocity is taken off again, so the caller must already have moved the character by it.
    // The answer goes to a_point and m_pos is not changed.
    const QVec2 previous = sub(m_pos, m_vel);
    QVectorMap* world = tslStageMap_World();
    QRect body;
    if (!world || !GetBox(&body, TSL_BOX_BODY, 0)) {
        *a_point = previous;
        return;
    }
    TransformRect(&body, 1);
    QVec2 result;
    if (world->move_rect_slope(previous, m_vel, to_float(body), 0.2f, a_lines, a_count, &result, nullptr) == 0)
        *a_point = result;
    else
        *a_point = previous;
}

tslTerrainContact tslTerrain_MoveWithSlides(const QRectF& a_rect, const QVec2& a_d, int32_t a_slides)
{
    tslTerrainContact result;
    tslTerrainContact hit;
    QVec2 slide;
    if (!tslTerrain_Sweep(a_rect, a_d, a_slides > 0, &hit, &slide)) {
        // With nothing in the way, the whole move is free.
        result.free = a_d;
        return result;
    }
    result.contact = true;
    result.line = hit.line;
    if (a_slides == 0) {
        result.free = hit.free;
        return result;
    }
    QRectF r = a_rect;
    QVec2 f = hit.free;
    // The first slide was computed by the sweep above, so one of the allowance is already spent.
    int32_t left = a_slides - 1;
    for (;;) {
        // The box advances by the free part just found, so the next sweep starts where the last
        // one stopped.
        r = moved(r, f);
        result.free = add(result.free, f);
        if (is_tiny(slide)) {
            result.free = add(result.free, slide);
            break;
        }
        const tslTerrainContact next = tslTerrain_SweepNearest(r, slide);
        if (!next.contact) {
            result.free = add(result.free, slide);
            break;
        }
        // With the allowance spent, a slide that is blocked again adds nothing; the total keeps
        // what was gathered before it.
        if (left == 0)
            break;
        // Only the part of the slide beyond its free length is projected onto the new line, so
        // each contact can shorten the remaining motion but not lengthen it.
        slide = tslTerrain_Slide(slide, next.free, next.line);
        f = next.free;
        --left;
    }
    return result;
}

bool tslTerrain_Sweep(const QRectF& a_rect, const QVec2& a_d, bool a_slide_wanted, tslTerrainContact* a_contact,
                      QVec2* a_slide)
{
    // A move this small is reported as free and leaves both outputs untouched.
    if (is_tiny(a_d))
        return false;
    *a_contact = tslTerrain_SweepNearest(a_rect, a_d);
    if (!a_contact->contact)
        return false;
    if (a_slide_wanted)
        *a_slide = tslTerrain_Slide(a_d, a_contact->free, a_contact->line);
    return true;
}

tslTerrainContact tslTerrain_SweepNearest(const QRectF& a_rect, const QVec2& a_d)
{
    tslTerrainContact nearest;
    QVectorMap* world = tslStageMap_World();
    if (!world)
        return nearest;
    // The search area spans the box at the start and at the end of the move, so it also takes in
    // lines that a diagonal move passes by. tslTerrain_FreeMove does the exact test on each.
    const QRectF bounds{a_rect.left + std::min(a_d.x, 0.0f), a_rect.top + std::min(a_d.y, 0.0f),
                        a_rect.right + std::max(a_d.x, 0.0f), a_rect.bottom + std::max(a_d.y, 0.0f)};
    QMapLine lines[kSweepLines];
    const int32_t count = std::min(world->hit_rect(bounds, 0.0f, 0.0f, nullptr, lines, kSweepLines), kSweepLines);
    float best = FLT_MAX;
    for (int32_t i = 0; i < count; ++i) {
        const tslTerrainContact c = tslTerrain_FreeMove(a_rect, a_d, lines[i]);
        if (!c.contact)
            continue;
        const float length_sq = c.free.x * c.free.x + c.free.y * c.free.y;
        // The shortest free move belongs to the line met first. On a tie the earlier line in the
        // map's answer is kept.
        if (length_sq < best) {
            best = length_sq;
            nearest = c;
        }
    }
    return nearest;
}

tslTerrainContact tslTerrain_FreeMove(const QRectF& a_rect, const QVec2& a_d, const QMapLine& a_line)
{
    tslTerrainContact result;
    if (!tslTerrain_RectBlocks(a_rect, a_d, a_line))
        return result;
    // The bisection keeps low unblocked and high blocked. Zero is a valid start for low because
    // tslTerrain_EdgeBlocks rejects a zero move.
    QVec2 low{0.0f, 0.0f};
    QVec2 high = a_d;
    // Halving any finite move takes at most about 130 rounds to get below a third of a pixel; the
    // square of a huge one overflows to infinity, which quartering never brings down.
    constexpr int32_t kMaxHalvings = 160;
    int32_t halvings = 0;
    // Each round halves the gap, so its square falls to a quarter. For (0, 20) with a floor 10
    // below, six rounds try 10, 5, 7.5, 8.75, 9.375 and 9.6875, and the last is returned. A
    // blocked move whose square is already under 0.1 gets no free part.
    for (float length_sq = a_d.x * a_d.x + a_d.y * a_d.y; length_sq >= 0.1f && halvings < kMaxHalvings;
         length_sq *= 0.25f, ++halvings) {
        const QVec2 mid{(low.x + high.x) / 2.0f, (low.y + high.y) / 2.0f};
        if (tslTerrain_RectBlocks(a_rect, mid, a_line))
            high = mid;
        else
            low = mid;
    }
    result.contact = true;
    result.free = low;
    result.line = a_line;
    return result;
}

bool tslTerrain_RectBlocks(const QRectF& a_rect, const QVec2& a_d, const QMapLine& a_line)
{
    const QVec2 lt{a_rect.left, a_rect.top};
    const QVec2 rt{a_rect.right, a_rect.top};
    const QVec2 rb{a_rect.right, a_rect.bottom};
    const QVec2 lb{a_rect.left, a_rect.bottom};
    const QVec2 q1 = line_start(a_line);
    const QVec2 q2 = line_end(a_line);
    // The four edges run clockwise on screen. The direction tests in tslTerrain_EdgeBlocks need
    // this winding to tell leading edges from trailing ones.
    return tslTerrain_EdgeBlocks(lt, rt, a_d, q1, q2) || tslTerrain_EdgeBlocks(rt, rb, a_d, q1, q2)
           || tslTerrain_EdgeBlocks(rb, lb, a_d, q1, q2) || tslTerrain_EdgeBlocks(lb, lt, a_d, q1, q2);
}

bool tslTerrain_EdgeBlocks(const QVec2& a_p1, const QVec2& a_p2, const QVec2& a_d, const QVec2& a_q1, const QVec2& a_q2)
{
    if (a_d.x == 0.0f && a_d.y == 0.0f)
        return false;
    const QVec2 e = sub(a_p2, a_p1);
    const QVec2 f = sub(a_q2, a_q1);
    // Only an edge facing the motion passes. A bottom edge (-10, 0) falling by (0, 3) gives 30;
    // the top edge gives -30.
    if (!(cross(a_d, e) > 0.0f))
        return false;
    // The line must run against the edge's direction, as a floor drawn left to right does against
    // a bottom edge wound right to left.
    if (!(e.x * f.x + e.y * f.y < 0.0f))
        return false;
    // The motion must enter from the line's open side. For a floor (20, 0), falling by 3 gives -60
    // and passes, while rising by 3 gives 60 and goes through.
    if (!(cross(a_d, f) < 0.0f))
        return false;
    const QVec2 p1d = add(a_p1, a_d);
    const QVec2 p2d = add(a_p2, a_d);
    const QVec2 q1d = sub(a_q1, a_d);
    const QVec2 q2d = sub(a_q2, a_d);
    // The first three tests sweep the edge against the line, the other three sweep the line
    // backwards against the edge. The second set catches a short line wholly inside the swept
    // area: a floor from 4 to 6 at y 2 under an edge from 0 to 10 falling by 3. A result of 0, a
    // touch, blocks too.
    return tslTerrain_SegmentCross(p1d, p2d, a_q1, a_q2) <= 0 || tslTerrain_SegmentCross(p2d, a_p2, a_q1, a_q2) <= 0
           || tslTerrain_SegmentCross(a_p1, p1d, a_q1, a_q2) <= 0 || tslTerrain_SegmentCross(q1d, q2d, a_p1, a_p2) <= 0
           || tslTerrain_SegmentCross(q2d, a_q2, a_p1, a_p2) <= 0
           || tslTerrain_SegmentCross(a_q1, q1d, a_p1, a_p2) <= 0;
}

// Returns -1 when each segment separates the other's ends, 1 when either test finds them apart,
// and 0 for a touch.
int32_t tslTerrain_SegmentCross(const QVec2& a_a, const QVec2& a_b, const QVec2& a_c, const QVec2& a_d)
{
    const int32_t s1 = qmath_line_side(a_c, a_d, a_a, a_b);
    const int32_t s2 = qmath_line_side(a_a, a_b, a_c, a_d);
    if (s1 < 0 && s2 < 0)
        return -1;
    if (s1 > 0 || s2 > 0)
        return 1;
    return 0;
}

QVec2 tslTerrain_Slide(const QVec2& a_d, const QVec2& a_free, const QMapLine& a_line)
{
    const QVec2 r = sub(a_d, a_free);
    if (is_tiny(r))
        return {0.0f, 0.0f};
    // A damaged map's line may span the whole integer range: the differences are taken in 64 bits.
    const QVec2 e = normalised({static_cast<float>(int64_t{a_line.x2} - a_line.x1),
                                static_cast<float>(int64_t{a_line.y2} - a_line.y1)});
    // Projection onto the unit direction gives the same slide whichever way the line runs. A
    // blocked (4, 0) on a 45 degree slope has a length of about 2.83 along it, which is (2, -2).
    const float along = e.x * r.x + e.y * r.y;
    return {e.x * along, e.y * along};
}

// ---- screen edges and knockback ----

bool tslCChara::BounceAtScreenEdge()
{
    // Only outward motion is turned, so a character still outside the view but already heading
    // back is not reversed again.
    if (m_vel.x < 0.0f && m_pos.x < tslCamera_ViewLeft()) {
        m_vel.x = -m_vel.x;
        // The rebound is at least 5: arriving at -2 leaves at 5, arriving at -8 leaves at 8.
        if (m_vel.x < 5.0f)
            m_vel.x = 5.0f;
        return true;
    }
    if (m_vel.x > 0.0f && m_pos.x > tslCamera_ViewRight()) {
        m_vel.x = -m_vel.x;
        if (m_vel.x > -5.0f)
            m_vel.x = -5.0f;
        return true;
    }
    return false;
}

void tslCChara::ResetKnockback()
{
    m_knockXActive = 0;
    m_knockYActive = 0;
    m_knockReverse = 0;
    // The tweens are left idle with -1 frames remaining, below the 1 that IsKnockedBack asks for.
    m_knockX = QTweenF{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    m_knockY = QTweenF{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
}

namespace {

void start_channel(QTweenF& a_tween, float a_speed, int32_t a_frames)
{
    if (a_frames > 0) {
        // The speed must be set before start, which takes the current value as its beginning and
        // runs from there to zero. Speed 10 over 15 frames loses two thirds of a unit per frame.
        a_tween.m_current = a_speed;
        a_tween.start(0.0f, a_frames);
    } else {
        a_tween.start(0.0f, 0);
    }
}

} // namespace

void tslCChara::StartKnockbackX(float a_speed, int32_t a_frames)
{
    m_knockXActive = 1;
    start_channel(m_knockX, a_speed, a_frames);
}

void tslCChara::StartKnockbackY(float a_speed, int32_t a_frames)
{
    m_knockYActive = 1;
    start_channel(m_knockY, a_speed, a_frames);
}

bool tslCChara::IsKnockedBack()
{
    // The active flags stay set after a tween runs out, so the remaining frames have to be checked
    // as well.
    return (m_knockXActive && m_knockX.m_frames_left >= 1) || (m_knockYActive && m_knockY.m_frames_left >= 1);
}

void tslCChara::ApplyKnockback()
{
    // Once both channels have run out the velocity is no longer written, so other movement code
    // controls it again.
    if (!IsKnockedBack())
        return;
    if (m_knockXActive)
        m_knockX.step();
    if (m_knockYActive)
        m_knockY.step();
    // The bounce tests the velocity from before this step is written. Without m_knockReverse, an
    // active horizontal channel overwrites the bounced speed below.
    if (BounceAtScreenEdge() && m_knockReverse) {
        // All four values change sign together so that later steps continue the mirrored curve. A
        // knockback of -6 over 3 frames has stepped to -4 and goes on as 4.
        m_knockX.m_previous = -m_knockX.m_previous;
        m_knockX.m_current = -m_knockX.m_current;
        m_knockX.m_start = -m_knockX.m_start;
        m_knockX.m_target = -m_knockX.m_target;
    }
    if (m_knockXActive)
        m_vel.x = m_knockX.m_current;
    if (m_knockYActive)
        m_vel.y = m_knockY.m_current;
}

void tslCChara::GetKnockbackDirection(const tslHitRecord* a_hit, QVec2* a_dir)
{
    if (a_hit->vector.x * a_hit->vector.x + a_hit->vector.y * a_hit->vector.y > 0.0f)
        *a_dir = normalised(a_hit->vector);
    else if (a_hit->direction.x * a_hit->direction.x + a_hit->direction.y * a_hit->direction.y > 0.0f)
        *a_dir = normalised(a_hit->direction);
    else
        *a_dir = {static_cast<float>(-m_facing), 0.0f};
}

void tslCChara::OnDamagedKnockback(const tslHitRecord* a_hit, int32_t a_options)
{
    if (m_flags & TSL_CHARA_NO_KNOCKBACK)
        return;
    QVec2 dir;
    GetKnockbackDirection(a_hit, &dir);
    // Hits with either of these bits push at 10 for 15 frames and can lift; the others push at 4
    // for 20 frames, horizontally only.
    if (!(a_hit->attributes & (0x08 | 0x20))) {
        // With this option a lighter hit starts nothing and leaves a knockback already under way
        // untouched.
        if (!(a_options & 0x1)) {
            StartKnockbackX(4.0f * dir.x, 20);
            m_knockYActive = 0;
        }
    } else {
        StartKnockbackX(10.0f * dir.x, 15);
        if (!(a_options & 0x2))
            StartKnockbackY(4.0f * dir.y, 15);
        else
            m_knockYActive = 0;
    }
    // This comes last because PushBackAttacker reads the horizontal channel that was just started.
    if (a_hit->attacker && (a_hit->attacker->m_type == 1 || a_hit->attacker->m_type == 2))
        PushBackAttacker(a_hit->attacker);
}

bool tslCChara::PushBackAttacker(tslCChara* a_attacker)
{
    if (!m_knockXActive)
        return false;
    QVec2 start;
    GetPoint(&start, 1, TSL_SPACE_WORLD);
    const QVec2 target{start.x + m_knockX.m_current, start.y + m_knockY.m_current};
    QVec2 dest;
    // If this character has room to move, the attacker is not pushed.
    if (!ComputePushDestination(start, target, &dest))
        return false;
    const QVec2 reach = sub(dest, start);
    if (!(std::sqrt(reach.x * reach.x + reach.y * reach.y) < tslSettings_GetFloat("PlayerAttackKnockbackCheckDist")))
        return false;
    // The closer the attacker, the harder the push: a distance of 49 gives 20, 50 gives 16 and 100
    // gives 8.
    const float d = std::fabs(a_attacker->m_pos.x - m_pos.x);
    float speed = 8.0f;
    if (d < 50.0f)
        speed = 20.0f;
    else if (d < 100.0f)
        speed = 16.0f;
    // The attacker is driven away from this character. At equal x it goes left.
    if (!(m_pos.x < a_attacker->m_pos.x))
        speed = -speed;
    a_attacker->StartKnockbackX(speed, 10);
    return true;
}

bool tslCChara::ComputePushDestination(const QVec2& a_start, const QVec2& a_target, QVec2* a_dest)
{
    const int32_t edge = tslTrunc(tslCamera_ViewLeft());
    // The limits lie 32 and 608 right of the view's left edge: a view starting at 640 gives 672
    // and 1248.
    const int32_t left_limit = edge + 32;
    const int32_t right_limit = edge + 608;
    const int32_t start_x = tslTrunc(a_start.x);
    const int32_t target_x = tslTrunc(a_target.x);
    // A limit counts only when the push reaches or crosses it from inside. From 680 towards 670
    // with the limit at 672, the result is 672 at the starting height. A start already outside
    // goes on to the map test.
    if (target_x <= left_limit && left_limit <= start_x) {
        *a_dest = {static_cast<float>(left_limit), a_start.y};
        return true;
    }
    if (start_x <= right_limit && right_limit <= target_x) {
        *a_dest = {static_cast<float>(right_limit), a_start.y};
        return true;
    }
    const QVec2 d = sub(a_target, a_start);
    QVectorMap* world = tslStageMap_World();
    QRect body;
    if (!world || !GetBox(&body, TSL_BOX_BODY, 0)) {
        *a_dest = a_target;
        return false;
    }
    QMapLine lines[8];
    const int32_t count = world->move_rect(to_float(body), a_start.x, a_start.y, d, lines);
    if (count == 0) {
        *a_dest = a_target;
        return false;
    }
    QVec2 result;
    // The return value reports that the way was limited, even when no resting place is found and
    // the destination is the start itself.
    if (world->move_rect_slope(a_start, d, to_float(body), 0.2f, lines, count, &result, nullptr) == 0)
        *a_dest = result;
    else
        *a_dest = a_start;
    return true;
}
