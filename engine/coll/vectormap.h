// The collision map: the static world geometry of a stage as one-sided line segments, indexed
// in a rectangle collision tree, with the queries that character movement needs: the lines a
// rectangle touches, how far a rectangle may move, where a moving point meets a line, where the
// ground lies below a rectangle and how a rectangle slides along a slope.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/app/mathutil.h"
#include "engine/app/ref.h"
#include "engine/coll/coll.h"

// A line segment in world pixels. Its front faces the left-hand side of its direction as seen on
// screen: the normal (y2 - y1, -(x2 - x1)). Queries that carry a direction ignore a line whose
// front faces along it, so a body rising through a floor passes and a falling one stops.
struct QMapLine {
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;

    bool operator==(const QMapLine&) const = default;
};

// An arrow of whole-pixel points, from a to b.
struct QArrow {
    int32_t ax = 0;
    int32_t ay = 0;
    int32_t bx = 0;
    int32_t by = 0;
};

// Collects the lines whose segment touches the query rectangle; with a direction, lines whose
// front faces along it are left out. Stops once `count` reaches `capacity`.
class _QStaticRectHook : public QCollHook {
public:
    _QStaticRectHook(QMapLine* a_out, const QVec2* a_direction, int32_t a_capacity)
        : m_out(a_out),
          m_direction(a_direction),
          m_capacity(a_capacity)
    {
    }
    bool hit(QCollItem* a_item, QCollItem* a_query) override;

    QMapLine* m_out;
    const QVec2* m_direction;
    int32_t m_capacity;
    int32_t m_count = 0;

protected:
    bool static_hit(QCollItem* a_item, QCollItem* a_query);
};

// The same test with the direction taken as the velocity of the moving rectangle.
class _QDynamicRectHook : public _QStaticRectHook {
public:
    using _QStaticRectHook::_QStaticRectHook;
    bool hit(QCollItem* a_item, QCollItem* a_query) override;
};

// Keeps the line an arrow crosses nearest to its start (the first found of equal distances).
class _QArrowHook : public QCollHook {
public:
    explicit _QArrowHook(const QArrow& a_arrow)
        : m_arrow(a_arrow)
    {
    }
    bool hit(QCollItem* a_item, QCollItem* a_query) override;

    QArrow m_arrow;
    QVec2 m_point;
    const QMapLine* m_line = nullptr;
    float m_best_sq = 0.0f;
};

class QVectorMap : public QRef {
public:
    QVectorMap(const QMapLine* a_lines, int32_t a_count, const QRectF& a_bounds);
    ~QVectorMap() override;

    // Replaces every line and the bounds, clears the lock count and rebuilds the tree.
    void set(const QMapLine* a_lines, int32_t a_count, const QRectF& a_bounds);
    // The owner edits lines() between lock and unlock; the last unlock rebuilds the tree.
    void lock();
    void unlock();
    bool remove_line(int32_t a_x1, int32_t a_y1, int32_t a_x2, int32_t a_y2);
    void refresh_collision_tree();

    // Rectangles are relative to the point they are placed at. Out line lists receive copies of
    // the lines found.
    int32_t hit_rect(const QRectF& a_rect, float a_x, float a_y, const QVec2* a_direction, QMapLine* a_out,
                     int32_t a_capacity);
    int32_t hit_moving_rect(const QRectF& a_rect, float a_x, float a_y, QMapLine* a_out, const QVec2& a_velocity);
    // Up to 8 lines touched at the first touching step of the sweep; 0 when the sweep is free.
    int32_t move_rect(const QRectF& a_rect, float a_x, float a_y, const QVec2& a_velocity, QMapLine* a_out);
    // The ground below the rectangle, probed over [from, to] below its bottom: the distance from
    // the bottom down to the surface and the first line found.
    bool hit_rect_ex(const QRectF& a_rect, float a_x, float a_y, float a_from, float a_to, float* a_depth,
                     QMapLine* a_line);
    bool hit_arrow(float a_x, float a_y, const QArrow& a_arrow, QVec2* a_point, QMapLine* a_line);
    bool hit_segment(const QVec2& a_origin, const QVec2& a_direction, float a_from, float a_to, float* a_distance,
                     QMapLine* a_line);
    // Whole steps of (dx, dy) the rectangle can take before touching a line, up to the maximum.
    float probe_distance(const QRectF& a_rect, float a_x, float a_y, float a_dx, float a_dy, float a_max);
    // 0 with the resting position (and velocity); -1 when the rectangle cannot move at all.
    int32_t move_rect_slope(const QVec2& a_position, const QVec2& a_velocity, const QRectF& a_rect, float a_bounce,
                            const QMapLine* a_lines, int32_t a_count, QVec2* a_out_position, QVec2* a_out_velocity);

    std::vector<QMapLine>& lines() { return m_lines; }
    const QRectF& bounds() const { return m_bounds; }
    int32_t lock_count() const { return m_lock; }
    QColl* coll() const { return m_coll; }

private:
    bool run_query(QCollHook* a_hook, QCollItem* a_query);

    QColl* m_coll = nullptr;
    QRectF m_bounds;
    int32_t m_lock = 0;
    std::vector<QMapLine> m_lines;
};

// The shallowest surface in a probe strip, as a distance from the strip's top.
float qvectormap_strip_depth(const QMapLine* a_lines, int32_t a_count, float a_left, float a_top, float a_right,
                             float a_bottom);
// The line the point lies deepest behind (smallest signed distance, within the reach).
bool qvectormap_deepest_line(const QMapLine* a_lines, int32_t a_count, const QVec2& a_point, float a_reach,
                             const QMapLine** a_line, float* a_distance);
// The corner of the rectangle at the position that lies deepest behind a candidate line.
bool qvectormap_deepest_corner(const QMapLine* a_lines, int32_t a_count, const QRectF& a_rect, const QVec2& a_at,
                               float a_reach, QVec2* a_corner, const QMapLine** a_line);
