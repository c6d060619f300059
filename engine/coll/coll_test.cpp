#include "engine/coll/coll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Records every reported item; can abort on a chosen report or end the query through the query
// item's dead flag.
class RecordingHook : public QCollHook {
public:
    bool hit(QCollItem* a_item, QCollItem* a_query) override
    {
        seen.push_back(a_item->index);
        if (static_cast<int>(seen.size()) == abort_at)
            return false;
        if (static_cast<int>(seen.size()) == kill_query_at)
            a_query->dead = 1;
        return true;
    }
    std::vector<uint32_t> seen;
    int abort_at = -1;
    int kill_query_at = -1;
};

QCollItem box(float a_l, float a_t, float a_r, float a_b, uint32_t a_index = 0)
{
    QCollItem item;
    item.left = a_l;
    item.top = a_t;
    item.right = a_r;
    item.bottom = a_b;
    item.index = a_index;
    return item;
}

int depth_of(const QCollNode* a_node, uint32_t a_index, int a_depth = 0)
{
    if (!a_node)
        return -1;
    for (const QCollItem& item : a_node->m_items)
        if (item.index == a_index)
            return a_depth;
    for (const QCollNode* child : a_node->m_child) {
        const int d = depth_of(child, a_index, a_depth + 1);
        if (d >= 0)
            return d;
    }
    return -1;
}

std::vector<uint32_t> run_query(QColl& a_tree, QCollItem a_query, RecordingHook& a_hook, bool* a_result = nullptr)
{
    a_tree.hook = &a_hook;
    const bool result = a_tree.query(&a_query);
    a_tree.hook = nullptr;
    if (a_result)
        *a_result = result;
    return a_hook.seen;
}

} // namespace

TEST(CollTree, MinimumCellIsTheFloorOrTheSideAfterEightHalvings)
{
    struct Case {
        QRectF bounds;
        float floor;
        float width, height, cell;
    };
    const Case cases[] = {
        {{0, 0, 640, 480}, 32.0f, 40.0f, 30.0f, 32.0f},
        {{0, 0, 6400, 960}, 32.0f, 200.0f, 120.0f, 120.0f},
        {{-100, -100, 156, 156}, 0.0f, 16.0f, 16.0f, 16.0f},
        // Equal sides halve the height first: 256 x 256, 256 x 128, ... 32 x 16.
        {{0, 0, 512, 256}, 0.0f, 32.0f, 16.0f, 16.0f},
    };
    for (const Case& c : cases) {
        float w = 0.0f;
        float h = 0.0f;
        QColl::split_size(c.bounds, &w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        QColl tree;
        tree.reset(c.bounds, c.floor);
        EXPECT_EQ(tree.min_cell(), c.cell);
    }
}

TEST(CollTree, ItemsSettleInTheDeepestNodeTheyDoNotStraddle)
{
    QColl tree;
    tree.reset({0, 0, 640, 480}, 32.0f);
    tree.insert(box(0, 0, 640, 480, 1));   // as large as the bounds
    tree.insert(box(300, 10, 340, 20, 2)); // across the first split at x 320
    tree.insert(box(320, 10, 330, 20, 3)); // left edge on the split line: goes right
    tree.insert(box(310, 10, 320, 20, 4)); // right edge on the split line: straddles
    tree.insert(box(10, 10, 12, 12, 5));   // small, far down the left
    const QCollNode* root = tree.root();
    EXPECT_EQ(depth_of(root, 1), 0);
    EXPECT_EQ(depth_of(root, 2), 0);
    EXPECT_EQ(depth_of(root, 4), 0);
    EXPECT_GE(depth_of(root, 3), 1);
    EXPECT_EQ(depth_of(root->m_child[1], 3), depth_of(root, 3) - 1);
    EXPECT_GE(depth_of(root, 5), 4);
    EXPECT_EQ(root->m_child[0]->m_right, 320.0f);
}

// A square node splits across x, so its left half (and everything in it) is reported before
// its right half, whatever was inserted first.
TEST(CollTree, SquareNodesSplitAcrossX)
{
    QColl tree;
    tree.reset({0, 0, 512, 512}, 32.0f);
    tree.insert(box(300, 10, 310, 20, 1)); // upper right
    tree.insert(box(10, 300, 20, 310, 2)); // lower left
    RecordingHook hook;
    EXPECT_EQ(run_query(tree, box(0, 0, 512, 512), hook), (std::vector<uint32_t>{2, 1}));
    EXPECT_EQ(tree.root()->m_child[0]->m_right, 256.0f);
    EXPECT_EQ(tree.root()->m_child[0]->m_bottom, 512.0f);
}

TEST(CollTree, QueriesReportExactlyTheOverlappingLiveItems)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-50.0f, 1050.0f);
    std::uniform_real_distribution<float> size(0.0f, 120.0f);
    QColl tree;
    tree.reset({0, 0, 1000, 700}, 16.0f);
    std::vector<QCollItem> items;
    for (uint32_t i = 0; i < 400; ++i) {
        const float l = pos(rng);
        const float t = pos(rng) * 0.7f;
        QCollItem item = box(l, t, l + size(rng), t + size(rng), i);
        item.dead = (i % 17 == 0) ? 1 : 0;
        items.push_back(item);
        tree.insert(item);
    }
    for (int q = 0; q < 300; ++q) {
        const float l = pos(rng);
        const float t = pos(rng) * 0.7f;
        const QCollItem query = box(l, t, l + size(rng) * 2.0f, t + size(rng) * 2.0f);
        std::set<uint32_t> expected;
        for (const QCollItem& it : items)
            if (!it.dead && query.left < it.right && query.top < it.bottom && it.left < query.right
                && it.top < query.bottom)
                expected.insert(it.index);
        RecordingHook hook;
        const std::vector<uint32_t> seen = run_query(tree, query, hook);
        EXPECT_EQ(std::set<uint32_t>(seen.begin(), seen.end()), expected);
        EXPECT_EQ(seen.size(), expected.size());
    }
}

TEST(CollTree, EdgeContactIsNoOverlap)
{
    float cx = -1.0f;
    float cy = -1.0f;
    EXPECT_FALSE(qcoll_rect_overlap({0, 0, 10, 10}, {10, 0, 20, 10}, &cx, &cy));
    EXPECT_FALSE(qcoll_rect_overlap({0, 0, 10, 10}, {0, 10, 10, 20}, &cx, &cy));
    EXPECT_EQ(cx, -1.0f);
    EXPECT_TRUE(qcoll_rect_overlap({0, 0, 10, 10}, {6, 2, 20, 5}, &cx, &cy));
    EXPECT_EQ(cx, 8.0f);
    EXPECT_EQ(cy, 3.5f);
    EXPECT_TRUE(qcoll_rect_overlap({0, 0, 10, 10}, {5, 5, 6, 6}, nullptr, nullptr));

    QColl tree;
    tree.reset({0, 0, 640, 480}, 32.0f);
    tree.insert(box(0, 0, 10, 10, 1));
    RecordingHook hook;
    EXPECT_TRUE(run_query(tree, box(10, 0, 20, 10), hook).empty());
}

TEST(CollTree, HookAbortEndsWithFalseAndDeadQueryEndsWithTrue)
{
    QColl tree;
    tree.reset({0, 0, 640, 480}, 32.0f);
    for (uint32_t i = 0; i < 5; ++i)
        tree.insert(box(100, 100, 200, 200, i));
    const QCollItem everything = box(0, 0, 640, 480);

    RecordingHook abort_first;
    abort_first.abort_at = 1;
    bool result = true;
    EXPECT_EQ(run_query(tree, everything, abort_first, &result).size(), 1u);
    EXPECT_FALSE(result);

    RecordingHook kill_first;
    kill_first.kill_query_at = 1;
    EXPECT_EQ(run_query(tree, everything, kill_first, &result).size(), 1u);
    EXPECT_TRUE(result);

    RecordingHook all;
    EXPECT_EQ(run_query(tree, everything, all, &result), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(result);
}

namespace {

// What a query must report, in order: the live overlapping items of every node, depth first
// (a node's items in insertion order, then its first half, then its second), up to the report
// that ends it.
void walk_in_order(const QCollNode* a_node, const QCollItem& a_query, std::vector<uint32_t>* a_out)
{
    if (!a_node)
        return;
    for (const QCollItem& it : a_node->m_items)
        if (!it.dead && a_query.left < it.right && a_query.top < it.bottom && it.left < a_query.right
            && it.top < a_query.bottom)
            a_out->push_back(it.index);
    walk_in_order(a_node->m_child[0], a_query, a_out);
    walk_in_order(a_node->m_child[1], a_query, a_out);
}

} // namespace

// Callers depend on the order of the reports (the first victims reported are the ones hit), so
// queries must report in the tree's depth-first order, also in a tree reset and filled again,
// with items outside the bounds, touching edges, NaN edges and reports that end the query.
TEST(CollTree, QueriesReportInDepthFirstOrderAcrossResets)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> pos(-80, 720);
    std::uniform_int_distribution<int> size(0, 90);
    QColl tree;
    for (int round = 0; round < 4; ++round) {
        tree.reset({0, 0, 640, 480}, round < 2 ? 64.0f : 16.0f);
        const uint32_t count = round == 0 ? 0 : 150 * round;
        for (uint32_t i = 0; i < count; ++i) {
            const float l = static_cast<float>(pos(rng));
            const float t = static_cast<float>(pos(rng)) * 0.75f;
            QCollItem item = box(l, t, l + static_cast<float>(size(rng)), t + static_cast<float>(size(rng)), i);
            item.dead = (i % 13 == 0) ? 1 : 0;
            if (i % 29 == 0)
                item.right = std::numeric_limits<float>::quiet_NaN();
            tree.insert(item);
        }
        for (int q = 0; q < 200; ++q) {
            const float l = static_cast<float>(pos(rng));
            const float t = static_cast<float>(pos(rng)) * 0.75f;
            const QCollItem query = box(l, t, l + static_cast<float>(size(rng) * 2), t + static_cast<float>(size(rng)));
            std::vector<uint32_t> expected;
            walk_in_order(tree.root(), query, &expected);
            RecordingHook all;
            EXPECT_EQ(run_query(tree, query, all), expected) << "round " << round << " query " << q;
            if (expected.size() >= 2) {
                RecordingHook abort_second;
                abort_second.abort_at = 2;
                bool result = true;
                EXPECT_EQ(run_query(tree, query, abort_second, &result),
                          (std::vector<uint32_t>{expected[0], expected[1]}));
                EXPECT_FALSE(result);
                RecordingHook kill_second;
                kill_second.kill_query_at = 2;
                EXPECT_EQ(run_query(tree, query, kill_second, &result),
                          (std::vector<uint32_t>{expected[0], expected[1]}));
                EXPECT_TRUE(result);
            }
        }
    }
}

namespace {

// Two subtrees hold the same nodes in the same shape: rectangles, unions (bit for bit, NaN
// edges included) and items in the same order.
void expect_same_tree(const QCollNode* a_a, const QCollNode* a_b, const std::string& a_path = "root")
{
    ASSERT_EQ(a_a == nullptr, a_b == nullptr) << a_path;
    if (!a_a)
        return;
    EXPECT_EQ(std::memcmp(a_a->m_item_box, a_b->m_item_box, sizeof a_a->m_item_box), 0) << a_path;
    EXPECT_EQ(std::memcmp(a_a->m_tree_box, a_b->m_tree_box, sizeof a_a->m_tree_box), 0) << a_path;
    EXPECT_EQ(std::tie(a_a->m_left, a_a->m_top, a_a->m_right, a_a->m_bottom),
              std::tie(a_b->m_left, a_b->m_top, a_b->m_right, a_b->m_bottom))
        << a_path;
    ASSERT_EQ(a_a->m_items.size(), a_b->m_items.size()) << a_path;
    for (size_t i = 0; i < a_a->m_items.size(); ++i)
        EXPECT_EQ(std::memcmp(&a_a->m_items[i], &a_b->m_items[i], sizeof(QCollItem)), 0) << a_path << " item " << i;
    expect_same_tree(a_a->m_child[0], a_b->m_child[0], a_path + ".0");
    expect_same_tree(a_a->m_child[1], a_b->m_child[1], a_path + ".1");
}

} // namespace

TEST(CollTree, BulkInsertBuildsTheTreeOfSingleInserts)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> pos(-80, 720);
    std::uniform_int_distribution<int> size(0, 300);
    std::vector<QCollItem> items;
    for (uint32_t i = 0; i < 600; ++i) {
        const float l = static_cast<float>(pos(rng));
        const float t = static_cast<float>(pos(rng)) * 0.75f;
        // Mostly small boxes that sink deep, some wide ones that straddle splits high up.
        const float w = static_cast<float>(i % 5 == 0 ? size(rng) : size(rng) / 10);
        QCollItem item = box(l, t, l + w, t + static_cast<float>(size(rng) / 10), i);
        item.dead = (i % 13 == 0) ? 1 : 0;
        if (i % 29 == 0)
            item.bottom = std::numeric_limits<float>::quiet_NaN();
        items.push_back(item);
    }
    QColl single;
    QColl bulk;
    for (const float floor : {16.0f, 64.0f}) {
        single.reset({0, 0, 640, 480}, floor);
        bulk.reset({0, 0, 640, 480}, floor);
        // Both start with some items already in place.
        for (size_t i = 0; i < items.size(); ++i)
            single.insert(items[i]);
        for (size_t i = 0; i < 100; ++i)
            bulk.insert(items[i]);
        bulk.insert_all(items.data() + 100, items.size() - 100);
        expect_same_tree(single.root(), bulk.root());
    }
}

// A hook that kills stored items: each killed item is skipped when its turn comes, also when
// it shares a node (and a group of boxes compared together) with the item that killed it.
TEST(CollTree, ItemsKilledDuringAQueryAreSkipped)
{
    class Killer : public RecordingHook {
    public:
        bool hit(QCollItem* a_item, QCollItem* a_query) override
        {
            // Items 0 and 3 kill the item after them.
            if (a_item->index == 0 || a_item->index == 3)
                a_item[1].dead = 1;
            return RecordingHook::hit(a_item, a_query);
        }
    };
    QColl tree;
    tree.reset({0, 0, 640, 480}, 32.0f);
    for (uint32_t i = 0; i < 7; ++i)
        tree.insert(box(300, 200, 340, 280, i)); // all straddle the root's split line
    ASSERT_EQ(tree.root()->m_items.size(), 7u);
    Killer hook;
    EXPECT_EQ(run_query(tree, box(0, 0, 640, 480), hook), (std::vector<uint32_t>{0, 2, 3, 5, 6}));
}

namespace {

// The number of nodes under (and including) a node.
int count_nodes(const QCollNode* a_node)
{
    return a_node ? 1 + count_nodes(a_node->m_child[0]) + count_nodes(a_node->m_child[1]) : 0;
}

} // namespace

// A tree set over a view from a camera at any position takes its boxes and answers queries:
// where the floats are too coarse to halve a node, or the bounds are not finite, the node stays
// a cell instead of splitting into copies of itself without end.
TEST(CollTree, BoundsAnywhereMakeAFiniteTree)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float low = -2147483648.0f; // a view taken from a camera whose position did not fit
    struct Case {
        const char* name;
        QRectF bounds;
        QCollItem item; // a box that a query over it must find
    };
    const Case cases[] = {
        {"ordinary", {0, 0, 640, 480}, box(10, 10, 20, 20, 1)},
        {"camera at 1e9", {1e9f - 320, 1e9f - 240, 1e9f + 320, 1e9f + 240}, box(1e9f, 1e9f, 1e9f + 64, 1e9f + 64, 1)},
        {"view at the int limit", {low, low, low + 640, low + 480}, box(low, low, low + 256, low + 256, 1)},
        {"coarse and narrow", {3e9f, 0, 3e9f + 1024, 480}, box(3e9f, 10, 3e9f + 512, 20, 1)},
        {"huge", {-3e38f, -3e38f, 3e38f, 3e38f}, box(0, 0, 10, 10, 1)},
        {"infinite", {-inf, -inf, inf, inf}, box(0, 0, 10, 10, 1)},
        {"half infinite", {-inf, 0, 640, 480}, box(0, 0, 10, 10, 1)},
        {"NaN", {nan, nan, nan, nan}, box(0, 0, 10, 10, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QColl tree;
        tree.reset(c.bounds, 64.0f);
        tree.insert(c.item);
        tree.insert(box(nan, nan, nan, nan, 2));
        tree.insert(box(-inf, -inf, inf, inf, 3));
        tree.insert(box(c.bounds.left, c.bounds.top, c.bounds.right, c.bounds.bottom, 4));
        const QCollItem many[] = {c.item, box(nan, 0, nan, 1, 5), box(inf, inf, inf, inf, 6)};
        tree.insert_all(many, 3);
        EXPECT_LE(count_nodes(tree.root()), 1024);
        RecordingHook hook;
        const std::vector<uint32_t> seen = run_query(tree, c.item, hook);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1u), 2);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 2u), 0);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 3u), 1);
    }
}
