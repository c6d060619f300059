/*
 * Answers movement queries against one-sided lines: the tree hands candidate items to a hook, the
 * hook makes the exact side and segment tests, and the query method reads its result from the
 * hook's fields. Tree items point into m_lines, so an edit to that vector must be followed by a
 * rebuild before the next query, through set, the last unlock or refresh_collision_tree. Sweeps
 * and probes repeat the rectangle query at successive positions. The free functions at the end
 * work only on the arrays passed to them, without the tree.
 */
#include "engine/coll/vectormap.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/app/log.h"

namespace {

constexpr float kEpsilon = 1e-5f;
// hit_moving_rect and move_rect take no capacity from the caller, so a non-null out array given to
// them needs room for this many lines.
constexpr int32_t kSweepCapacity = 8;

// The span of a line from its start to its end in one axis. Worked in 64 bits: a line of a
// damaged map may reach across the whole 32-bit range.
float span(int32_t a_from, int32_t a_to)
{
    return static_cast<float>(int64_t{a_to} - a_from);
}

// Direction . front normal of the line: positive when the direction points along its front.
float dot_front(const QVec2& a_dir, const QMapLine& a_line)
{
    // The normal is not scaled to unit length, so only the sign of the result is of use. A floor
    // from (0, 100) to (200, 100) has the normal (0, -200); falling along (0, 1) gives -200, which
    // the hooks keep.
    const float nx = span(a_line.y1, a_line.y2);
    const float ny = -span(a_line.x1, a_line.x2);
    return a_dir.x * nx + a_dir.y * ny;
}

QVec2 start_of(const QMapLine& a_line)
{
    return {static_cast<float>(a_line.x1), static_cast<float>(a_line.y1)};
}

QVec2 end_of(const QMapLine& a_line)
{
    return {static_cast<float>(a_line.x2), static_cast<float>(a_line.y2)};
}

QCollItem placed(const QRectF& a_rect, float a_x, float a_y)
{
    QCollItem item;
    item.left = a_rect.left + a_x;
    item.top = a_rect.top + a_y;
    item.right = a_rect.right + a_x;
    item.bottom = a_rect.bottom + a_y;
    return item;
}

float sign_of(float a_v)
{
    // Zero stays zero, so an axis without motion gives probe_distance no direction and it returns
    // 0.
    return a_v > 0.0f ? 1.0f : (a_v < 0.0f ? -1.0f : 0.0f);
}

} // namespace

bool _QStaticRectHook::static_hit(QCollItem* a_item, QCollItem* a_query)
{
    const QMapLine& line = *static_cast<const QMapLine*>(a_item->data);
    // The comparison is strict: a line parallel to the direction gives 0 and still counts, such as
    // a floor under a body moving sideways.
    if (m_direction && dot_front(*m_direction, line) > 0.0f)
        return true;
    // The box stored for a line covers its whole extent, so a diagonal line can have a box that
    // meets the query while the segment itself misses it.
    if (!qmath_segment_rect({a_query->left, a_query->top}, {a_query->right, a_query->bottom}, start_of(line),
                            end_of(line)))
        return true;
    // The list never takes more than its capacity, even when a caller asks for none.
    if (m_out && m_count < m_capacity)
        m_out[m_count] = line;
    // Lines are counted even when no array takes them, which lets callers pass null just to learn
    // whether something is there. The count rises before the test below, so a capacity of 0 still
    // yields 1 on the first touch.
    ++m_count;
    return m_count < m_capacity;
}

bool _QStaticRectHook::hit(QCollItem* a_item, QCollItem* a_query)
{
    return static_hit(a_item, a_query);
}

// The velocity is read without a null check, so this hook has to be built with one.
bool _QDynamicRectHook::hit(QCollItem* a_item, QCollItem* a_query)
{
    if (std::fabs(m_direction->x) <= kEpsilon && std::fabs(m_direction->y) <= kEpsilon)
        return static_hit(a_item, a_query);
    const QMapLine& line = *static_cast<const QMapLine*>(a_item->data);
    if (dot_front(*m_direction, line) > 0.0f)
        return true;
    return static_hit(a_item, a_query);
}

bool _QArrowHook::hit(QCollItem* a_item, QCollItem* a_query)
{
    const QMapLine& line = *static_cast<const QMapLine*>(a_item->data);
    const QVec2 a{static_cast<float>(m_arrow.ax), static_cast<float>(m_arrow.ay)};
    const QVec2 b{static_cast<float>(m_arrow.bx), static_cast<float>(m_arrow.by)};
    if (dot_front({b.x - a.x, b.y - a.y}, line) > 0.0f)
        return true;
    QVec2 point;
    if (!qmath_segment_intersect(a, b, start_of(line), end_of(line), &point, nullptr))
        return true;
    const float dx = point.x - a.x;
    const float dy = point.y - a.y;
    // Squared lengths order the same way as lengths, so no root is needed.
    const float d_sq = dx * dx + dy * dy;
    // m_line is tested first because m_best_sq starts at 0 and would otherwise turn down the first
    // crossing.
    if (m_line && m_best_sq <= d_sq)
        return true;
    m_line = &line;
    m_point = point;
    m_best_sq = d_sq;
    // The search goes on after a crossing, since lines do not arrive in order of distance and a
    // later one may be nearer.
    return true;
}

QVectorMap::QVectorMap(const QMapLine* a_lines, int32_t a_count, const QRectF& a_bounds)
{
    set(a_lines, a_count, a_bounds);
}

QVectorMap::~QVectorMap()
{
    qref_release(m_coll);
}

void QVectorMap::set(const QMapLine* a_lines, int32_t a_count, const QRectF& a_bounds)
{
    // A negative count is treated as an empty map.
    m_lines.assign(a_lines, a_lines + std::max(a_count, 0));
    m_bounds = a_bounds;
    // The rebuild asserts a zero count, so the reset has to come first. A lock taken before this
    // call is forgotten, and an unlock meant for it would take the count below zero and fail the
    // assertion there.
    m_lock = 0;
    refresh_collision_tree();
}

void QVectorMap::lock()
{
    ++m_lock;
}

void QVectorMap::unlock()
{
    --m_lock;
    if (m_lock < 0)
        qassert_fail("QVectorMap::unlock", "m_lock >= 0", __LINE__, "lock count %d", m_lock);
    // With nested locks only the outermost unlock rebuilds, so a batch of edits costs one rebuild.
    if (m_lock == 0)
        refresh_collision_tree();
}

bool QVectorMap::remove_line(int32_t a_x1, int32_t a_y1, int32_t a_x2, int32_t a_y2)
{
    lock();
    const QMapLine wanted{a_x1, a_y1, a_x2, a_y2};
    // Equality includes the order of the ends: a line stored as (0, 50)-(100, 50) is not found as
    // (100, 50)-(0, 50). Of duplicates, only the first is removed.
    const auto it = std::find(m_lines.begin(), m_lines.end(), wanted);
    const bool found = it != m_lines.end();
    if (found)
        m_lines.erase(it);
    // Erasing shifts the later lines, which leaves the tree's pointers and indexes out of step
    // until this unlock, or the outer one if the caller holds a lock, rebuilds it.
    unlock();
    return found;
}

void QVectorMap::refresh_collision_tree()
{
    if (m_lock != 0)
        qassert_fail("QVectorMap::refresh_collision_tree", "m_lock == 0", __LINE__, "lock count %d", m_lock);
    qref_release(m_coll);
    m_coll = new QColl;
    m_coll->reset(m_bounds, 32.0f);
    std::vector<QCollItem> items(m_lines.size());
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const QMapLine& line = m_lines[i];
        QCollItem& item = items[i];
        // A line may be drawn in any direction, so its ends are sorted to give a proper box. The
        // direction, and with it the front, is kept only in the line that data points to.
        item.left = static_cast<float>(std::min(line.x1, line.x2));
        item.top = static_cast<float>(std::min(line.y1, line.y2));
        item.right = static_cast<float>(std::max(line.x1, line.x2));
        item.bottom = static_cast<float>(std::max(line.y1, line.y2));
        item.data = &m_lines[i];
        item.index = static_cast<uint32_t>(i);
    }
    m_coll->insert_all(items.data(), items.size());
}

bool QVectorMap::run_query(QCollHook* a_hook, QCollItem* a_query)
{
    if (!m_coll)
        return true;
    // The hook sits on the shared tree for the length of the query, so a hook must not start
    // another query on the same map: the inner call would clear it.
    m_coll->hook = a_hook;
    const bool went_on = m_coll->query(a_query);
    m_coll->hook = nullptr;
    return went_on;
}

int32_t QVectorMap::hit_rect(const QRectF& a_rect, float a_x, float a_y, const QVec2* a_direction, QMapLine* a_out,
                             int32_t a_capacity)
{
    _QStaticRectHook hook(a_out, a_direction, a_capacity);
    QCollItem query = placed(a_rect, a_x, a_y);
    run_query(&hook, &query);
    // The hook stops at its capacity, so this is not the total of touching lines: with five in
    // reach and a capacity of 3 the result is 3.
    return hook.m_count;
}

int32_t QVectorMap::hit_moving_rect(const QRectF& a_rect, float a_x, float a_y, QMapLine* a_out,
                                    const QVec2& a_velocity)
{
    _QDynamicRectHook hook(a_out, &a_velocity, kSweepCapacity);
    QCollItem query = placed(a_rect, a_x, a_y);
    run_query(&hook, &query);
    return hook.m_count;
}

int32_t QVectorMap::move_rect(const QRectF& a_rect, float a_x, float a_y, const QVec2& a_velocity, QMapLine* a_out)
{
    const QVec2& v = a_velocity;
    const QRectF swept{std::min(a_rect.left, a_rect.left + v.x), std::min(a_rect.top, a_rect.top + v.y),
                       std::max(a_rect.right, a_rect.right + v.x), std::max(a_rect.bottom, a_rect.bottom + v.y)};
    // One query over the box covering both start and end rules out a free move before any
    // stepping. It may already fill a_out, so after a result of 0 the array's contents mean
    // nothing.
    if (hit_moving_rect(swept, a_x, a_y, a_out, v) == 0)
        return 0;
    const float larger = std::fabs(v.y) > std::fabs(v.x) ? v.y : v.x;
    // The speed is truncated, so each step covers at least one pixel of the larger component.
    // Below 2 the loop does not run and only the end position is tested.
    const int32_t n = std::abs(static_cast<int32_t>(larger));
    // The starting position is not queried by itself; stepping begins one part into the move.
    for (int32_t i = 1; i < n; ++i) {
        const float fx = static_cast<float>(i) * v.x / static_cast<float>(n);
        const float fy = static_cast<float>(i) * v.y / static_cast<float>(n);
        // Rounding outwards widens the box to whole-pixel offsets. With a velocity of (2.5, 4) and
        // n = 4, step 1 is at (0.625, 1): the left side moves by 0, the right by 1, the top and
        // bottom both by 1.
        const QRectF step{a_rect.left + std::floor(fx), a_rect.top + std::floor(fy), a_rect.right + std::ceil(fx),
                          a_rect.bottom + std::ceil(fy)};
        const int32_t count = hit_moving_rect(step, a_x, a_y, a_out, v);
        if (count > 0)
            return count;
    }
    const QRectF end{a_rect.left + v.x, a_rect.top + v.y, a_rect.right + v.x, a_rect.bottom + v.y};
    return hit_moving_rect(end, a_x, a_y, a_out, v);
}

bool QVectorMap::hit_rect_ex(const QRectF& a_rect, float a_x, float a_y, float a_from, float a_to, float* a_depth,
                             QMapLine* a_line)
{
    // The strip is already in world coordinates, hence the zero offsets passed to hit_rect below.
    // A negative a_from starts it above the bottom, which finds ground the rectangle has sunk
    // into.
    const QRectF strip{a_rect.left + a_x, a_rect.bottom + a_from + a_y, a_rect.right + a_x, a_rect.bottom + a_to + a_y};
    QMapLine found[kSweepCapacity];
    const QVec2 down{0.0f, 1.0f};
    const int32_t count = hit_rect(strip, 0.0f, 0.0f, &down, found, kSweepCapacity);
    if (count == 0)
        return false;
    const float depth = qvectormap_strip_depth(found, std::min(count, kSweepCapacity), strip.left, strip.top,
                                               strip.right, strip.bottom);
    // The depth counts from the strip's top, so a_from brings it back to the rectangle's bottom.
    // With the bottom at 112, a_from -4 and a floor at 110, the strip starts at 108, the depth is
    // 2 and the result -2.
    if (a_depth)
        *a_depth = a_from + depth;
    // This is the first line the query met, which need not be the one that gave the depth.
    if (a_line)
        *a_line = found[0];
    return true;
}

bool QVectorMap::hit_arrow(float a_x, float a_y, const QArrow& a_arrow, QVec2* a_point, QMapLine* a_line)
{
    const QArrow moved{static_cast<int32_t>(static_cast<float>(a_arrow.ax) + a_x),
                       static_cast<int32_t>(static_cast<float>(a_arrow.ay) + a_y),
                       static_cast<int32_t>(static_cast<float>(a_arrow.bx) + a_x),
                       static_cast<int32_t>(static_cast<float>(a_arrow.by) + a_y)};
    QCollItem query;
    query.left = static_cast<float>(std::min(a_arrow.ax, a_arrow.bx)) + a_x;
    query.top = static_cast<float>(std::min(a_arrow.ay, a_arrow.by)) + a_y;
    query.right = static_cast<float>(std::max(a_arrow.ax, a_arrow.bx)) + a_x;
    query.bottom = static_cast<float>(std::max(a_arrow.ay, a_arrow.by)) + a_y;
    _QArrowHook hook(moved);
    run_query(&hook, &query);
    if (!hook.m_line)
        return false;
    if (a_point)
        *a_point = hook.m_point;
    if (a_line)
        *a_line = *hook.m_line;
    return true;
}

bool QVectorMap::hit_segment(const QVec2& a_origin, const QVec2& a_direction, float a_from, float a_to,
                             float* a_distance, QMapLine* a_line)
{
    const float len = qmath_hypot_f(a_direction.x, a_direction.y);
    if (len < kEpsilon)
        return false;
    // Dividing by the length makes a_from and a_to distances in pixels whatever the scale of the
    // direction. Floor rounds the same way on both sides of zero, and hit_arrow's own truncation
    // then has no fraction left to cut.
    const QArrow arrow{static_cast<int32_t>(std::floor(a_origin.x + a_direction.x * a_from / len)),
                       static_cast<int32_t>(std::floor(a_origin.y + a_direction.y * a_from / len)),
                       static_cast<int32_t>(std::floor(a_origin.x + a_direction.x * a_to / len)),
                       static_cast<int32_t>(std::floor(a_origin.y + a_direction.y * a_to / len))};
    QVec2 point;
    if (!hit_arrow(0.0f, 0.0f, arrow, &point, a_line))
        return false;
    // Measured from the origin, not from the arrow's start, so a_from is included: from y 99 down
    // to a line at 120 it is 21 even when a_from is 10.
    if (a_distance)
        *a_distance = qmath_hypot_f(point.x - a_origin.x, point.y - a_origin.y);
    return true;
}

float QVectorMap::probe_distance(const QRectF& a_rect, float a_x, float a_y, float a_dx, float a_dy, float a_max)
{
    if ((a_dx == 0.0f && a_dy == 0.0f) || a_max <= 0.0f)
        return 0.0f;
    float free = 0.0f;
    const int32_t n = static_cast<int32_t>(a_max);
    // The starting position is not tested, so a rectangle already touching a line can still move
    // off it.
    for (int32_t i = 1; i < n; ++i) {
        const float fi = static_cast<float>(i);
        // Without a direction, lines block from both sides here.
        if (hit_rect(a_rect, a_x + fi * a_dx, a_y + fi * a_dy, nullptr, nullptr, 1) > 0)
            return free;
        free = fi;
    }
    // The loop ends before n, and the last test is at the exact maximum. For 3.5 the tested steps
    // are 1, 2 and 3.5, so a line met only at 3.5 gives 2.
    if (hit_rect(a_rect, a_x + a_max * a_dx, a_y + a_max * a_dy, nullptr, nullptr, 1) > 0)
        return free;
    return a_max;
}

int32_t QVectorMap::move_rect_slope(const QVec2& a_position, const QVec2& a_velocity, const QRectF& a_rect,
                                    float a_bounce, const QMapLine* a_lines, int32_t a_count, QVec2* a_out_position,
                                    QVec2* a_out_velocity)
{
    const QVec2& p = a_position;
    const QVec2& v = a_velocity;
    const QVec2 moved{p.x + v.x, p.y + v.y};
    QVec2 corner;
    const QMapLine* line = nullptr;
    QVec2 c;
    // The reach is the length of the move, so a line that the corner lies farther behind is not
    // taken as crossed by it. The candidates come from the caller; with none, control goes
    // straight to the axis probes, which query the map's tree.
    if (qvectormap_deepest_corner(a_lines, a_count, a_rect, moved, qmath_hypot_f(v.x, v.y), &corner, &line)) {
        // For a slope from (0, 100) to (100, 0) and a bottom right corner moved to (47, 55), x + y
        // is 2 too large, so the offset is (-1, -1) and puts the corner at (46, 54).
        c = qmath_point_line_offset(corner, start_of(*line), end_of(*line));
        *a_out_position = {moved.x + c.x, moved.y + c.y};
    } else {
        const float sx = sign_of(v.x);
        const float sy = sign_of(v.y);
        const float ax = std::fabs(v.x);
        const float ay = std::fabs(v.y);
        // The move is tried in both axis orders, a with x first and b with y first; each second
        // probe starts where the first one ended.
        const float a1 = probe_distance(a_rect, p.x, p.y, sx, 0.0f, ax);
        const float a2 = probe_distance(a_rect, p.x + sx * a1, p.y, 0.0f, sy, ay);
        const float b1 = probe_distance(a_rect, p.x, p.y, 0.0f, sy, ay);
        const float b2 = probe_distance(a_rect, p.x, p.y + sy * b1, sx, 0.0f, ax);
        // Returns before either output is written. A zero velocity also ends here when no corner
        // matched.
        if (a1 < kEpsilon && a2 < kEpsilon && b1 < kEpsilon && b2 < kEpsilon)
            return -1;
        QVec2 q;
        if (std::fabs(b1) + std::fabs(b2) > std::fabs(a1) + std::fabs(a2))
            q = {p.x + sx * b2, p.y + sy * b1};
        else
            q = {p.x + sx * a1, p.y + sy * a2};
        c = {q.x - moved.x, q.y - moved.y};
        *a_out_position = q;
    }
    // c leads from the wanted position to the one reached. With no bounce the result is the
    // displacement really made: (5, 3) cut to (3, 0) has c = (-2, -3). A bounce of 1 applies c
    // twice, which mirrors the velocity on a slope.
    if (a_out_velocity)
        *a_out_velocity = {v.x + (a_bounce + 1.0f) * c.x, v.y + (a_bounce + 1.0f) * c.y};
    return 0;
}

float qvectormap_strip_depth(const QMapLine* a_lines, int32_t a_count, float a_left, float a_top, float a_right,
                             float a_bottom)
{
    const float height = a_bottom - a_top;
    // Starting from the full height, a line that touches the strip but neither crosses a side edge
    // nor lies wholly inside leaves the result at the strip's bottom.
    float best = height;
    for (int32_t i = 0; i < a_count; ++i) {
        const QMapLine& line = a_lines[i];
        const QVec2 p = start_of(line);
        const QVec2 q = end_of(line);
        float param = 0.0f;
        // The fraction along the edge, taken from its top, scales to a depth. In a strip from 96
        // to 130, a slope at 121 on the left edge and 119 on the right gives 25 and 23, and 23 is
        // kept.
        if (qmath_segment_intersect({a_left, a_top}, {a_left, a_bottom}, p, q, nullptr, &param))
            best = std::min(best, param * height);
        if (qmath_segment_intersect({a_right, a_top}, {a_right, a_bottom}, p, q, nullptr, &param))
            best = std::min(best, param * height);
        const bool p_inside = p.x >= a_left && p.x <= a_right && p.y >= a_top && p.y <= a_bottom;
        const bool q_inside = q.x >= a_left && q.x <= a_right && q.y >= a_top && q.y <= a_bottom;
        // A line wholly inside may reach neither side edge, so its higher end gives the depth.
        if (p_inside && q_inside)
            best = std::min({best, p.y - a_top, q.y - a_top});
    }
    return best;
}

bool qvectormap_deepest_line(const QMapLine* a_lines, int32_t a_count, const QVec2& a_point, float a_reach,
                             const QMapLine** a_line, float* a_distance)
{
    // Points behind a line have a negative distance. Starting at 1 also admits a point less than
    // one pixel in front, if the reach allows it.
    float best = 1.0f;
    const QMapLine* found = nullptr;
    for (int32_t i = 0; i < a_count; ++i) {
        const QMapLine& line = a_lines[i];
        const float dx = span(line.x1, line.x2);
        const float dy = span(line.y1, line.y2);
        const float length = std::sqrt(dx * dx + dy * dy);
        if (length == 0.0f)
            continue; // a single point has no side
        // Signed distance to the endless line through both ends: for (0, 100)-(200, 100) and the
        // point (50, 104) it is (50 * 0 - 4 * 200) / 200 = -4. A point beyond either end can
        // therefore match too, and only the caller's choice of lines limits that.
        const float s
            = ((a_point.x - static_cast<float>(line.x1)) * dy - (a_point.y - static_cast<float>(line.y1)) * dx)
              / length;
        // The tolerance keeps a point exactly at the reach from being lost to rounding. Of equal
        // distances the first line stays.
        if (std::fabs(s) <= a_reach + kEpsilon && s < best) {
            best = s;
            found = &line;
        }
    }
    // Both outputs are left as they were when nothing matches.
    if (!found)
        return false;
    *a_line = found;
    *a_distance = best;
    return true;
}

bool qvectormap_deepest_corner(const QMapLine* a_lines, int32_t a_count, const QRectF& a_rect, const QVec2& a_at,
                               float a_reach, QVec2* a_corner, const QMapLine** a_line)
{
    const QVec2 corners[4] = {{a_at.x + a_rect.left, a_at.y + a_rect.top},
                              {a_at.x + a_rect.right, a_at.y + a_rect.top},
                              {a_at.x + a_rect.left, a_at.y + a_rect.bottom},
                              {a_at.x + a_rect.right, a_at.y + a_rect.bottom}};
    float best = 1.0f;
    bool found = false;
    for (const QVec2& corner : corners) {
        const QMapLine* line = nullptr;
        float s = 0.0f;
        // Ties keep the earlier corner: on a flat floor both bottom corners are equally deep and
        // the left one is reported.
        if (qvectormap_deepest_line(a_lines, a_count, corner, a_reach, &line, &s) && s < best) {
            best = s;
            *a_corner = corner;
            *a_line = line;
            found = true;
        }
    }
    return found;
}
