/*
 * Checks the grouped index first against positions worked out by hand, then against a real flat
 * array driven by the returned positions through a long mixed sequence. The array plays the
 * owner's part: it inserts and erases just where the index says, and after each change the runs
 * are compared with its contents.
 */
#include "engine/app/gidx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

// Stands outside the unnamed namespace because the comparison of two vectors finds it by
// argument-dependent lookup, which searches the global namespace of QGroupRun.
static bool operator==(const QGroupRun& a_a, const QGroupRun& a_b)
{
    return a_a.m_key == a_b.m_key && a_a.m_count == a_b.m_count;
}

namespace {

std::vector<QGroupRun> runs(const QGroupIndex& a_index)
{
    return std::vector<QGroupRun>(a_index.m_runs, a_index.m_runs + a_index.m_count);
}

TEST(GroupIndex, InsertPositions)
{
    QGroupIndex index;
    EXPECT_EQ(qgroupindex_insert(&index, 5), -1);
    EXPECT_EQ(runs(index), (std::vector<QGroupRun>{{5, 1}}));
    EXPECT_EQ(qgroupindex_insert(&index, 2), 0);
    EXPECT_EQ(qgroupindex_insert(&index, 2), 1);  // end of its run, not the last run
    EXPECT_EQ(qgroupindex_insert(&index, 5), -1); // the last run grows at the end
    // Two elements of key 2 lie ahead, so the new run starts at 2.
    EXPECT_EQ(qgroupindex_insert(&index, 3), 2);  // a new run between the two
    EXPECT_EQ(qgroupindex_insert(&index, 9), -1);
    EXPECT_EQ(runs(index), (std::vector<QGroupRun>{{2, 2}, {3, 1}, {5, 2}, {9, 1}}));
}

TEST(GroupIndex, FindLocateAndRemove)
{
    QGroupIndex index;
    // Describes the flat array 1 1 1 4 4 7, positions 0 to 5.
    for (int key : {1, 1, 1, 4, 4, 7})
        qgroupindex_insert(&index, key);

    // -9 is no valid result, so the zeros expected after a miss prove that the outputs were
    // written.
    int32_t start = -9, count = -9;
    EXPECT_EQ(qgroupindex_find(&index, 4, &start, &count), 0);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(qgroupindex_find(&index, 5, &start, &count), -1); // between two runs
    EXPECT_EQ(start, 0);
    EXPECT_EQ(count, 0);

    int32_t key = -9, offset = -9;
    EXPECT_EQ(qgroupindex_locate(&index, 4, &key, &offset), 0);
    EXPECT_EQ(key, 4);
    EXPECT_EQ(offset, 1);
    // 6 is the first position past the end.
    for (int32_t bad : {-1, 6, 100}) {
        key = offset = -9;
        EXPECT_EQ(qgroupindex_locate(&index, bad, &key, &offset), -1) << bad;
        EXPECT_EQ(key, 0);
        EXPECT_EQ(offset, 0);
    }

    // Out-of-range element numbers and absent keys change nothing.
    for (auto [k, i] : {std::pair{4, 2}, std::pair{4, -1}, std::pair{5, 0}, std::pair{8, 0}})
        EXPECT_EQ(qgroupindex_remove(&index, k, i), -1) << k << " " << i;
    EXPECT_EQ(runs(index), (std::vector<QGroupRun>{{1, 3}, {4, 2}, {7, 1}}));

    // Key 4 starts at 3, so its element 1 lies at 4.
    EXPECT_EQ(qgroupindex_remove(&index, 4, 1), 4);
    EXPECT_EQ(qgroupindex_remove(&index, 4, 0), 3); // the run's last element removes the run
    EXPECT_EQ(runs(index), (std::vector<QGroupRun>{{1, 3}, {7, 1}}));
    // With the run of key 4 gone, key 7 has moved down from 5 to 3.
    EXPECT_EQ(qgroupindex_remove(&index, 7, 0), 3);
    EXPECT_EQ(qgroupindex_remove(&index, 1, 2), 2);
    EXPECT_EQ(qgroupindex_remove(&index, 1, 0), 0);
    EXPECT_EQ(qgroupindex_remove(&index, 1, 0), 0);
    EXPECT_EQ(index.m_count, 0);
    // An index emptied by removals takes new keys like a fresh one.
    EXPECT_EQ(qgroupindex_insert(&index, 3), -1);
    qgroupindex_clear(&index);
    EXPECT_EQ(index.m_count, 0);
    EXPECT_EQ(index.m_runs, nullptr);
}

// The index must describe a flat array kept by its positions: after a long mixed sequence of
// inserts and removes the array is still sorted by key and every run matches it.
TEST(GroupIndex, KeepsAFlatArraySortedThroughAMixedSequence)
{
    QGroupIndex index;
    std::vector<int32_t> flat; // the keys of the elements, as the owner holds them
    // A fixed seed repeats the same sequence on each run, so a failing step can be reproduced.
    std::mt19937 pick(20110108);
    for (int step = 0; step < 3000; ++step) {
        // Nine keys from -2 to 6: few enough that runs empty and come back, with negative keys
        // included.
        const int32_t key = static_cast<int32_t>(pick() % 9) - 2;
        // About two of three steps insert, so the array grows over time; an empty one always gets
        // an insert.
        if (pick() % 3 != 0 || flat.empty()) {
            const int32_t pos = qgroupindex_insert(&index, key);
            if (pos < 0)
                flat.push_back(key);
            else
                flat.insert(flat.begin() + pos, key);
        } else {
            int32_t start = 0, count = 0;
            if (qgroupindex_find(&index, key, &start, &count) != 0) {
                EXPECT_EQ(qgroupindex_remove(&index, key, 0), -1);
                // Nothing changed, so the checks below would only repeat the last step's.
                continue;
            }
            const int32_t i = static_cast<int32_t>(pick() % count);
            const int32_t pos = qgroupindex_remove(&index, key, i);
            // Stops before the erase, which would be undefined at a wrong position.
            ASSERT_EQ(pos, start + i);
            flat.erase(flat.begin() + pos);
        }
        ASSERT_TRUE(std::is_sorted(flat.begin(), flat.end())) << "step " << step;
        int32_t covered = 0;
        for (int32_t k = 0; k < index.m_count; ++k) {
            const QGroupRun& run = index.m_runs[k];
            ASSERT_GT(run.m_count, 0);
            if (k > 0) {
                ASSERT_LT(index.m_runs[k - 1].m_key, run.m_key);
            }
            ASSERT_EQ(std::count(flat.begin(), flat.end(), run.m_key), run.m_count);
            covered += run.m_count;
        }
        // With each run's count matched above, an equal total means that no element lacks a run.
        ASSERT_EQ(covered, static_cast<int32_t>(flat.size()));
        // Can equal the size, one past the end, where locate has to fail.
        const int32_t probe = static_cast<int32_t>(pick() % (flat.size() + 1));
        int32_t located_key = 0, offset = 0;
        if (probe < static_cast<int32_t>(flat.size())) {
            ASSERT_EQ(qgroupindex_locate(&index, probe, &located_key, &offset), 0);
            ASSERT_EQ(located_key, flat[probe]);
            ASSERT_EQ(flat[probe - offset], located_key);
            // The element before the run's start has another key, so the offset counts from the
            // run's true beginning.
            ASSERT_TRUE(probe - offset == 0 || flat[probe - offset - 1] != located_key);
        } else {
            ASSERT_EQ(qgroupindex_locate(&index, probe, &located_key, &offset), -1);
        }
    }
}

} // namespace
