// The grouped index: describes a flat array that its owner keeps sorted by an integer key, as a
// sorted list of runs (key, count). The owner inserts and removes its elements at the positions
// the index returns.
#pragma once

#include <cstdint>

struct QGroupRun {
    int32_t m_key;
    int32_t m_count;
};

struct QGroupIndex {
    QGroupRun* m_runs = nullptr; // ascending keys; grown and shrunk with qmem_realloc
    int32_t m_count = 0;         // number of runs

    QGroupIndex() = default;
    ~QGroupIndex();
    QGroupIndex(const QGroupIndex&) = delete;
    QGroupIndex& operator=(const QGroupIndex&) = delete;
};

// The run of the key: 0 with its flat start and count, or -1 with both 0 when the key has none.
int32_t qgroupindex_find(const QGroupIndex* a_index, int32_t a_key, int32_t* a_start, int32_t* a_count);
// The run covering a flat position: 0 with its key and the offset in the run, or -1 with both 0
// when the position is negative or beyond the last run.
int32_t qgroupindex_locate(const QGroupIndex* a_index, int32_t a_pos, int32_t* a_key, int32_t* a_offset);
// Counts one more element of the key: the flat position at which the caller inserts it, or -1
// meaning at the end of the flat array.
int32_t qgroupindex_insert(QGroupIndex* a_index, int32_t a_key);
// Counts one element of the key less: the flat position of its i-th element, which the caller
// removes, or -1 (nothing changed) when the key has no run or i is not in 0 .. count - 1.
int32_t qgroupindex_remove(QGroupIndex* a_index, int32_t a_key, int32_t a_i);
// Frees the runs.
void qgroupindex_clear(QGroupIndex* a_index);
