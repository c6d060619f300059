/*
 * Turns keys into flat positions by adding up the counts of the runs before them. Keys ascend
 * strictly and no run stays at count 0. Starts are not stored, so a change touches one run but
 * each lookup walks from the front. The owner must repeat every insert and remove in its array, or
 * later positions no longer fit.
 */
#include "engine/app/gidx.h"

#include <cstdlib>
#include <cstring>

#include "engine/app/memory.h"

namespace {

// When growing, the new last slot is unset until the caller fills it.
void resize_runs(QGroupIndex* a_index, int32_t a_count)
{
    a_index->m_runs
        = static_cast<QGroupRun*>(qmem_realloc(a_index->m_runs, a_count * static_cast<int32_t>(sizeof(QGroupRun))));
    a_index->m_count = a_count;
}

} // namespace

QGroupIndex::~QGroupIndex()
{
    qgroupindex_clear(this);
}

int32_t qgroupindex_find(const QGroupIndex* a_index, int32_t a_key, int32_t* a_start, int32_t* a_count)
{
    int32_t start = 0;
    // Ascending keys let the walk stop at the first larger one.
    for (int32_t k = 0; k < a_index->m_count && a_index->m_runs[k].m_key <= a_key; ++k) {
        const QGroupRun& run = a_index->m_runs[k];
        if (run.m_key == a_key) {
            if (a_start)
                *a_start = start;
            if (a_count)
                *a_count = run.m_count;
            return 0;
        }
        start += run.m_count;
    }
    if (a_start)
        *a_start = 0;
    if (a_count)
        *a_count = 0;
    return -1;
}

int32_t qgroupindex_locate(const QGroupIndex* a_index, int32_t a_pos, int32_t* a_key, int32_t* a_offset)
{
    if (a_pos >= 0) {
        for (int32_t k = 0; k < a_index->m_count; ++k) {
            const QGroupRun& run = a_index->m_runs[k];
            if (a_pos < run.m_count) {
                if (a_key)
                    *a_key = run.m_key;
                if (a_offset)
                    *a_offset = a_pos;
                return 0;
            }
            // Makes the position relative to the next run: with counts 3 and 2, position 4 becomes
            // offset 1 in the second.
            a_pos -= run.m_count;
        }
    }
    if (a_key)
        *a_key = 0;
    if (a_offset)
        *a_offset = 0;
    return -1;
}

int32_t qgroupindex_insert(QGroupIndex* a_index, int32_t a_key)
{
    int32_t start = 0;
    for (int32_t k = 0; k < a_index->m_count; ++k) {
        QGroupRun& run = a_index->m_runs[k];
        if (run.m_key < a_key) {
            start += run.m_count;
            continue;
        }
        if (run.m_key == a_key) {
            const bool last = k == a_index->m_count - 1;
            const int32_t old = run.m_count++;
            // The old count is the offset just past the run; after the last run that is the
            // array's end, hence -1.
            return last ? -1 : start + old;
        }
        // Taken before resize_runs raises m_count; run must not be used after it, as the block may
        // move.
        const int32_t moved = a_index->m_count - k;
        resize_runs(a_index, a_index->m_count + 1);
        std::memmove(&a_index->m_runs[k + 1], &a_index->m_runs[k], moved * sizeof(QGroupRun));
        a_index->m_runs[k] = {a_key, 1};
        return start;
    }
    resize_runs(a_index, a_index->m_count + 1);
    a_index->m_runs[a_index->m_count - 1] = {a_key, 1};
    return -1;
}

int32_t qgroupindex_remove(QGroupIndex* a_index, int32_t a_key, int32_t a_i)
{
    int32_t start = 0;
    int32_t k = 0;
    while (k < a_index->m_count && a_index->m_runs[k].m_key < a_key)
        start += a_index->m_runs[k++].m_count;
    if (k == a_index->m_count || a_index->m_runs[k].m_key != a_key)
        return -1;
    QGroupRun& run = a_index->m_runs[k];
    if (a_i < 0 || a_i >= run.m_count)
        return -1;
    if (--run.m_count == 0) {
        const int32_t moved = a_index->m_count - k - 1;
        // Closes the gap before shrinking, which would otherwise cut off the last run.
        std::memmove(&a_index->m_runs[k], &a_index->m_runs[k + 1], moved * sizeof(QGroupRun));
        resize_runs(a_index, a_index->m_count - 1);
    }
    // Still the position before the removal, even when the run is gone.
    return start + a_i;
}

void qgroupindex_clear(QGroupIndex* a_index)
{
    std::free(a_index->m_runs);
    a_index->m_runs = nullptr;
    a_index->m_count = 0;
}
