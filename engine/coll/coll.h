// The rectangle collision tree: a two-way space-partition tree over float rectangles. Each node
// covers a rectangle and is split in half across its longer side; an item lives in the deepest
// node whose halves it does not straddle. A query walks only the nodes that can hold overlapping
// items and hands every overlapping live item to the hook set for that query.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/app/ref.h"

// A rectangle of floats; right and bottom are exclusive.
struct QRectF {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// One stored or queried box. Copied into its node by value.
struct QCollItem {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    void* data = nullptr; // the owner's object
    uint32_t index = 0;   // the owner's number
    // Stored item: non-zero skips it in queries. Query item: non-zero ends the query.
    uint8_t dead = 0;
};

// Receives the overlapping items of one query: true to go on, false to abort the whole query.
class QCollHook {
public:
    virtual bool hit(QCollItem* a_item, QCollItem* a_query) = 0;

protected:
    ~QCollHook() = default;
};

struct QCollNode {
    std::vector<QCollItem> m_items;
    float m_left = 0.0f;
    float m_top = 0.0f;
    float m_right = 0.0f;
    float m_bottom = 0.0f;
    QCollNode* m_child[2] = {nullptr, nullptr}; // left or upper half, right or lower half
};

class QColl : public QRef {
public:
    QColl() = default;
    ~QColl() override;

    // Frees the old tree and starts an empty one over the bounds. The minimum cell size is the
    // larger of the floor and the smaller side left after split_size.
    void reset(const QRectF& a_bounds, float a_cell_floor);
    // Width and height of the bounds after eight halvings of the longer side (the height when
    // both are equal).
    static void split_size(const QRectF& a_rect, float* a_width, float* a_height);
    void insert(const QCollItem& a_item);
    // Reports every live item overlapping the query box to `hook`; false when the hook aborted.
    // The caller sets `hook` just before and clears it just after.
    bool query(QCollItem* a_query);
    bool query_node(QCollNode* a_node, QCollItem* a_query);
    // The subtrees of both halves of a node, each only when the query can reach into it.
    bool query_children(QCollNode* a_node, QCollItem* a_query);
    bool test_items(QCollNode* a_node, QCollItem* a_query);
    static void free_node(QCollNode* a_node);

    QCollNode* root() const { return m_root; }
    float min_cell() const { return m_min_cell; }

    QCollHook* hook = nullptr;

private:
    QCollNode* m_root = nullptr;
    float m_min_cell = 0.0f;
};

// The overlap of two rectangles; false when it is empty (touching edges do not overlap).
// Otherwise its centre goes to the outputs that are given.
bool qcoll_rect_overlap(const QRectF& a_a, const QRectF& a_b, float* a_cx, float* a_cy);
