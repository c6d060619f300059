#include "engine/coll/vectormap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

const QRectF kBounds{0, 0, 1024, 768};

struct Map {
    explicit Map(std::vector<QMapLine> a_lines)
        : map(new QVectorMap(a_lines.data(), static_cast<int32_t>(a_lines.size()), kBounds))
    {
    }
    ~Map() { map->release(); }
    QVectorMap* operator->() { return map; }
    QVectorMap* map;
};

// A floor faces up when drawn left to right; a wall drawn upwards faces left.
QMapLine floor_line(int32_t a_x1, int32_t a_x2, int32_t a_y)
{
    return {a_x1, a_y, a_x2, a_y};
}
QMapLine left_facing_wall(int32_t a_x, int32_t a_top, int32_t a_bottom)
{
    return {a_x, a_bottom, a_x, a_top};
}

} // namespace

TEST(VectorMap, OneSidedFloorStopsAFallingRectAndLetsARisingOnePass)
{
    Map m({floor_line(0, 200, 100)});
    const QRectF body{-5, -20, 5, 0};
    QMapLine out[8];
    // Bottom at 97 falling 5: the sweep reaches the floor.
    EXPECT_EQ(m->move_rect(body, 50, 97, {0, 5}, out), 1);
    EXPECT_EQ(out[0], floor_line(0, 200, 100));
    // Just under the floor (top at 103), rising 5 through it: not blocked.
    EXPECT_EQ(m->move_rect(body, 50, 123, {0, -5}, out), 0);
    // A sweep that ends short of the floor touches nothing.
    EXPECT_EQ(m->move_rect(body, 50, 90, {0, 5}, out), 0);
}

TEST(VectorMap, HitRectCountsUpToItsCapacity)
{
    Map m({floor_line(0, 100, 50), floor_line(0, 100, 60), floor_line(0, 100, 70)});
    const QRectF box{0, 0, 100, 100};
    QMapLine out[3];
    EXPECT_EQ(m->hit_rect(box, 0, 0, nullptr, out, 3), 3);
    EXPECT_EQ(m->hit_rect(box, 0, 0, nullptr, out, 1), 1);
    EXPECT_EQ(m->hit_rect(box, 0, 0, nullptr, nullptr, 3), 3);
    const QVec2 up{0, -1};
    EXPECT_EQ(m->hit_rect(box, 0, 0, &up, nullptr, 3), 0); // every floor faces up
    EXPECT_EQ(m->hit_rect(box, 0, 0, nullptr, out, 0), 1); // stops at once, stores nothing
}

TEST(VectorMap, ProbeDistanceCountsWholeFreeSteps)
{
    Map m({left_facing_wall(114, 0, 100)}); // from x 99.5 the box's right edge is 4.5 steps short of it
    const QRectF box{0, 0, 10, 10};
    struct Case {
        float x, dx, dy, max, expected;
    };
    const Case cases[] = {
        {99.5f, 1, 0, 10, 4},    // touches at step 5 (right edge 114.5 passes 114)
        {99.5f, 0, 1, 10, 10},   // nothing below
        {104.0f, 1, 0, 10, 0},   // touching at step 1
        {50.0f, 1, 0, 0, 0},     // no maximum
        {50.0f, 0, 0, 10, 0},    // no direction
        {101.5f, 2, 0, 3.5f, 1}, // steps are whole (dx, dy) moves, then the maximum itself
    };
    for (const Case& c : cases)
        EXPECT_EQ(m->probe_distance(box, c.x, 40, c.dx, c.dy, c.max), c.expected) << c.x << " " << c.dx;
}

TEST(VectorMap, ArrowKeepsTheNearestLineAndTheFirstOfEqualOnes)
{
    Map m({floor_line(0, 200, 150), floor_line(0, 200, 120), floor_line(0, 200, 130)});
    QVec2 point;
    QMapLine line;
    ASSERT_TRUE(m->hit_arrow(50.7f, 100.2f, {0, 0, 0, 100}, &point, &line));
    EXPECT_EQ(line, floor_line(0, 200, 120));
    EXPECT_EQ(point.x, 50.0f); // ends truncated after moving
    EXPECT_EQ(point.y, 120.0f);
    // Upwards the floors face along the arrow and are not crossed.
    EXPECT_FALSE(m->hit_arrow(50, 200, {0, 0, 0, -150}, &point, &line));

    // Two lines crossing where the arrow meets them, both held by the same tree node: the first
    // in line order wins.
    const QMapLine flat{400, 100, 600, 100};
    const QMapLine diagonal{400, 0, 600, 200};
    Map cross({flat, diagonal});
    ASSERT_TRUE(cross->hit_arrow(0, 0, {500, 50, 500, 150}, &point, &line));
    EXPECT_EQ(point.y, 100.0f);
    EXPECT_EQ(line, flat);
    Map swapped({diagonal, flat});
    ASSERT_TRUE(swapped->hit_arrow(0, 0, {500, 50, 500, 150}, &point, &line));
    EXPECT_EQ(line, diagonal);
}

TEST(VectorMap, SegmentMeasuresFromItsOriginAndRefusesAZeroDirection)
{
    Map m({floor_line(0, 200, 120)});
    float dist = -1.0f;
    QMapLine line;
    EXPECT_FALSE(m->hit_segment({50, 99}, {0, 0}, 0, 1000, &dist, &line));
    EXPECT_EQ(dist, -1.0f);
    ASSERT_TRUE(m->hit_segment({50, 99}, {0, 3}, 0, 1000, &dist, &line));
    EXPECT_FLOAT_EQ(dist, 21.0f);
    EXPECT_FALSE(m->hit_segment({50, 99}, {0, 3}, 0, 10, &dist, &line));
}

TEST(VectorMap, SweepStepsAtWholeFractionsOfTheLargerComponent)
{
    // A speed of 3.7 is swept in 3 parts. Moving right, the box is widened to the spans (1, 12)
    // and (2, 13) (1/3 and 2/3 of the way, floored and ceiled), then moved to (3.7, 13.7). The
    // tree finds a line across the motion only strictly inside a span, so which line is
    // reported shows which step touched first. The other three directions mirror the positions
    // (x becomes 10 - x), since floor(-a) = -ceil(a).
    const QRectF box{0, 0, 10, 10};
    struct Case {
        std::vector<int32_t> lines; // positions along the motion, moving right
        int32_t expected;           // 0: nothing touched
    };
    const Case cases[] = {
        {{2, 13}, 2},   // step 1 starts at floor(1.23) = 1
        {{12, 13}, 12}, // step 1 ends at ceil(1.23) = 12, step 2 at 13
        {{13}, 13},     // only the full displacement reaches past 13
        {{14}, 0},      // past 13.7: the swept box is already free
    };
    struct Direction {
        const char* name;
        QVec2 velocity;
    };
    const Direction directions[]
        = {{"right", {3.7f, 0}}, {"left", {-3.7f, 0}}, {"down", {0, 3.7f}}, {"up", {0, -3.7f}}};
    // A line across the motion at u, facing against it.
    const auto across = [](const Direction& a_dir, int32_t a_u) -> QMapLine {
        if (a_dir.velocity.x > 0)
            return left_facing_wall(a_u, -20, 30);
        if (a_dir.velocity.x < 0)
            return {a_u, -20, a_u, 30};
        if (a_dir.velocity.y > 0)
            return floor_line(-20, 30, a_u);
        return {30, a_u, -20, a_u};
    };
    for (const Direction& d : directions) {
        const bool mirrored = d.velocity.x < 0 || d.velocity.y < 0;
        for (const Case& c : cases) {
            std::vector<QMapLine> lines;
            for (int32_t at : c.lines)
                lines.push_back(across(d, mirrored ? 10 - at : at));
            Map m(lines);
            QMapLine out[8];
            const int32_t count = m->move_rect(box, 0, 0, d.velocity, out);
            SCOPED_TRACE(std::string(d.name) + " " + std::to_string(c.expected));
            if (c.expected == 0) {
                EXPECT_EQ(count, 0);
                continue;
            }
            ASSERT_EQ(count, 1);
            EXPECT_EQ(out[0], across(d, mirrored ? 10 - c.expected : c.expected));
        }
    }
}

TEST(VectorMap, GroundProbeGivesTheDistanceBelowTheBox)
{
    Map m({floor_line(0, 200, 110), {0, 130, 200, 90}});
    const QRectF body{-5, -20, 5, 0};
    float depth = 0.0f;
    QMapLine line;
    // Flat floor 10 below the box's bottom.
    Map flat({floor_line(0, 200, 110)});
    ASSERT_TRUE(flat->hit_rect_ex(body, 50, 100, -4, 20, &depth, &line));
    EXPECT_FLOAT_EQ(depth, 10.0f);
    EXPECT_FALSE(flat->hit_rect_ex(body, 50, 100, -4, 5, &depth, &line));
    // A slope crossing the strip's edges: the shallower edge crossing wins.
    Map slope({{0, 130, 200, 90}}); // y = 130 - x / 5: at x 45 it is 121, at x 55 it is 119
    ASSERT_TRUE(slope->hit_rect_ex(body, 50, 100, -4, 30, &depth, &line));
    EXPECT_NEAR(depth, 19.0f, 1e-4);
    // A floor above the bottom gives a negative distance.
    ASSERT_TRUE(flat->hit_rect_ex(body, 50, 112, -4, 20, &depth, &line));
    EXPECT_FLOAT_EQ(depth, -2.0f);
    // A ceiling (drawn right to left, facing down) is no ground, nearer or alone.
    const QMapLine ceiling{200, 105, 0, 105};
    Map covered({ceiling, floor_line(0, 200, 110)});
    ASSERT_TRUE(covered->hit_rect_ex(body, 50, 100, -4, 20, &depth, &line));
    EXPECT_FLOAT_EQ(depth, 10.0f);
    EXPECT_EQ(line, floor_line(0, 200, 110));
    Map only_ceiling({ceiling});
    EXPECT_FALSE(only_ceiling->hit_rect_ex(body, 50, 100, -4, 20, &depth, &line));
}

TEST(VectorMap, SlopeMovePutsTheLeadingCornerBackOnTheSurface)
{
    // Floor slope rising to the right: y = 100 - x.
    Map m({{0, 100, 100, 0}});
    const QRectF body{-5, -10, 5, 0};
    QVec2 pos;
    QVec2 vel;
    const QMapLine slope{0, 100, 100, 0};
    ASSERT_EQ(m->move_rect_slope({40, 55}, {2, 0}, body, 0.0f, &slope, 1, &pos, &vel), 0);
    EXPECT_NEAR(pos.x, 41.0f, 1e-4);
    EXPECT_NEAR(pos.y, 54.0f, 1e-4);
    EXPECT_NEAR(vel.x, 1.0f, 1e-4); // the blocked part is stopped, the sliding part kept
    EXPECT_NEAR(vel.y, -1.0f, 1e-4);
    ASSERT_EQ(m->move_rect_slope({40, 55}, {2, 0}, body, 1.0f, &slope, 1, &pos, &vel), 0);
    EXPECT_NEAR(vel.x, 0.0f, 1e-4); // reflected
    EXPECT_NEAR(vel.y, -2.0f, 1e-4);
}

TEST(VectorMap, SlopeMoveAlongTheAxes)
{
    // A wall to the right (met at the fourth step) and a floor just below (met at once).
    Map m({left_facing_wall(13, -50, 50), floor_line(-50, 50, 10)});
    const QRectF box{0, 0, 10, 10};
    QVec2 pos;
    QVec2 vel;
    ASSERT_EQ(m->move_rect_slope({0, -0.5f}, {5, 3}, box, 0.0f, nullptr, 0, &pos, &vel), 0);
    EXPECT_EQ(pos.x, 3.0f);
    EXPECT_EQ(pos.y, -0.5f);
    EXPECT_EQ(vel.x, 3.0f);
    EXPECT_EQ(vel.y, 0.0f);
    // A short wall that the box passes under once it has moved down: y first goes farther
    // (3 down, then the whole 5 across) than x first (3 across, 3 down).
    Map short_wall({left_facing_wall(13, -50, 2)});
    ASSERT_EQ(short_wall->move_rect_slope({0, 0}, {5, 3}, box, 0.0f, nullptr, 0, &pos, &vel), 0);
    EXPECT_EQ(pos.x, 5.0f);
    EXPECT_EQ(pos.y, 3.0f);

    // A floor ledge and a wall meeting at (11, 11), below and right of the box: x first goes
    // 3 across and 1 down, y first 3 down and 1 across. Equal ways go x first.
    Map corner({floor_line(11, 50, 11), left_facing_wall(11, 11, 50)});
    ASSERT_EQ(corner->move_rect_slope({0, 0}, {3, 3}, box, 0.0f, nullptr, 0, &pos, &vel), 0);
    EXPECT_EQ(pos.x, 3.0f);
    EXPECT_EQ(pos.y, 1.0f);
    EXPECT_EQ(vel.x, 3.0f);
    EXPECT_EQ(vel.y, 1.0f);

    // Boxed in on every side: nothing moves, the outputs are left alone.
    Map boxed({floor_line(-1, 11, 10), {11, 0, -1, 0}, left_facing_wall(10, -1, 11), {0, -1, 0, 11}});
    pos = {123, 456};
    vel = {7, 8};
    EXPECT_EQ(boxed->move_rect_slope({0, 0}, {3, 2}, box, 0.0f, nullptr, 0, &pos, &vel), -1);
    EXPECT_EQ(pos.x, 123.0f);
    EXPECT_EQ(vel.y, 8.0f);
}

namespace {

// The line boxes the map's tree holds, by line number: the lines as the last rebuild saw them.
// Reads only the stored boxes, never the lines they point at.
std::vector<QMapLine> tree_boxes(const QColl* a_tree)
{
    std::vector<QMapLine> boxes;
    std::vector<const QCollNode*> nodes{a_tree->root()};
    while (!nodes.empty()) {
        const QCollNode* node = nodes.back();
        nodes.pop_back();
        if (!node)
            continue;
        for (const QCollItem& item : node->m_items) {
            if (boxes.size() <= item.index)
                boxes.resize(item.index + 1);
            boxes[item.index] = {static_cast<int32_t>(item.left), static_cast<int32_t>(item.top),
                                 static_cast<int32_t>(item.right), static_cast<int32_t>(item.bottom)};
        }
        nodes.push_back(node->m_child[0]);
        nodes.push_back(node->m_child[1]);
    }
    return boxes;
}

} // namespace

TEST(VectorMap, EditsRebuildTheTreeWhenTheLastLockEnds)
{
    Map m({floor_line(0, 100, 50), floor_line(0, 100, 60)});
    const QRectF box{0, 0, 100, 100};
    m->lock();
    m->lock();
    m->lines()[1] = floor_line(0, 100, 65);
    m->lines().push_back(floor_line(0, 100, 70));
    m->unlock();
    // Still locked: the tree holds the lines as they were.
    EXPECT_EQ(tree_boxes(m->coll()), (std::vector<QMapLine>{floor_line(0, 100, 50), floor_line(0, 100, 60)}));
    m->unlock();
    ASSERT_EQ(tree_boxes(m->coll()),
              (std::vector<QMapLine>{floor_line(0, 100, 50), floor_line(0, 100, 65), floor_line(0, 100, 70)}));
    EXPECT_EQ(m->hit_rect(box, 0, 0, nullptr, nullptr, 8), 3);

    EXPECT_TRUE(m->remove_line(0, 65, 100, 65));
    EXPECT_EQ(m->hit_rect(box, 0, 0, nullptr, nullptr, 8), 2);
    EXPECT_EQ(m->lines()[1], floor_line(0, 100, 70));
    EXPECT_EQ(tree_boxes(m->coll()), (std::vector<QMapLine>{floor_line(0, 100, 50), floor_line(0, 100, 70)}));
    // A removal that finds nothing rebuilds all the same: a line changed in place outside a lock
    // reaches the tree then.
    m->lines()[0] = floor_line(0, 100, 40);
    EXPECT_FALSE(m->remove_line(0, 60, 100, 60));
    EXPECT_EQ(tree_boxes(m->coll()), (std::vector<QMapLine>{floor_line(0, 100, 40), floor_line(0, 100, 70)}));
    EXPECT_EQ(m->lock_count(), 0);
}

TEST(VectorMapDeath, UnbalancedUnlockAndLockedRebuildStop)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Map m({floor_line(0, 100, 50)});
    EXPECT_EXIT(m->unlock(), ::testing::ExitedWithCode(1), "");
    m->lock();
    EXPECT_EXIT(m->refresh_collision_tree(), ::testing::ExitedWithCode(1), "");
    m->unlock();
}

TEST(VectorMap, EmptyMapFindsNothing)
{
    Map m({});
    QMapLine out[8];
    EXPECT_EQ(m->move_rect({0, 0, 10, 10}, 0, 0, {5, 5}, out), 0);
    EXPECT_FALSE(m->hit_arrow(0, 0, {0, 0, 100, 100}, nullptr, nullptr));
    EXPECT_EQ(m->probe_distance({0, 0, 10, 10}, 0, 0, 1, 0, 7.5f), 7.5f);
}

// A damaged map may hold lines across the whole integer range: their sides are still told apart
// (a floor faces up, a ceiling down) and the deepest line is still found.
TEST(VectorMap, LinesAcrossTheWholeIntegerRange)
{
    constexpr int32_t lo = INT32_MIN;
    constexpr int32_t hi = INT32_MAX;
    Map m({{lo, 100, hi, 100}, {hi, 200, lo, 200}});
    const QRectF box{-5, -5, 5, 5};
    const QVec2 down{0, 1};
    const QVec2 up{0, -1};
    QMapLine out[2];
    EXPECT_EQ(m->hit_rect(box, 0, 100, &down, out, 2), 1);
    EXPECT_EQ(out[0].y1, 100) << "the floor meets a falling box";
    EXPECT_EQ(m->hit_rect(box, 0, 200, &up, out, 2), 1);
    EXPECT_EQ(out[0].y1, 200) << "the ceiling meets a rising box";

    const QMapLine* line = nullptr;
    float distance = 0.0f;
    const QMapLine lines[] = {{lo, 100, hi, 100}, {0, 0, 0, 0}};
    EXPECT_TRUE(qvectormap_deepest_line(lines, 2, {0, 102}, 4, &line, &distance));
    EXPECT_EQ(line, &lines[0]);
}
