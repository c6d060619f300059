// The rectangle collision tree: a two-way space-partition tree over float rectangles. Each node
// covers a rectangle and is split in half across its longer side; an item lives in the deepest
// node whose halves it does not straddle. A query walks only the nodes that can hold overlapping
// items and hands every overlapping live item to the hook set for that query.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

// The boxes of four items of a node side by side, in the form a query meets them: one
// comparison per edge tests all four. Lanes past the node's last item are all -infinity.
struct QCollQuad {
    alignas(16) float m_right[4];
    alignas(16) float m_bottom[4];
    alignas(16) float m_neg_left[4];
    alignas(16) float m_neg_top[4];
};

// One node of the tree. Besides its own items it keeps two boxes for queries: the union of its
// own items and the union of every item of its subtree, each as (max right, max bottom,
// -min left, -min top) so that one four-lane comparison with (left, top, -right, -bottom) of a
// query tells whether anything inside can overlap it. An empty union is all -infinity.
struct QCollNode {
    alignas(16) float m_item_box[4];
    alignas(16) float m_tree_box[4];
    std::vector<QCollItem> m_items;
    std::vector<QCollQuad> m_quads; // the items' boxes, four to a quad, kept with m_items
    float m_left = 0.0f;
    float m_top = 0.0f;
    float m_right = 0.0f;
    float m_bottom = 0.0f;
    QCollNode* m_child[2] = {nullptr, nullptr}; // left or upper half, right or lower half
    // How the node splits, settled when it is made: not at all (a cell no larger than the
    // minimum), across x at m_split or across y at m_split.
    enum Split : uint8_t { kCell, kSplitX, kSplitY };
    Split m_split_kind = kCell;
    float m_split = 0.0f;
    uint32_t m_arriving = 0; // items a bulk insert is about to add

    QCollNode() { clear(); }
    // Empties the node (its item array keeps its memory).
    void clear();
};

class QColl : public QRef {
public:
    QColl() = default;
    ~QColl() override = default;

    // Empties the tree and starts over the bounds; the nodes of the old tree are kept for reuse.
    // The minimum cell size is the larger of the floor and the smaller side left after
    // split_size.
    void reset(const QRectF& a_bounds, float a_cell_floor);
    // Width and height of the bounds after eight halvings of the longer side (the height when
    // both are equal).
    static void split_size(const QRectF& a_rect, float* a_width, float* a_height);
    void insert(const QCollItem& a_item);
    // Inserts the items in order, leaving the tree as inserting them one by one would; each
    // node's item array is sized once.
    void insert_all(const QCollItem* a_items, size_t a_count);
    // Reports every live item overlapping the query box to `hook`, walking the nodes depth first
    // (a node's items in insertion order, then its first half, then its second); false when the
    // hook aborted. The caller sets `hook` just before and clears it just after. Hooks may set
    // dead flags; the boxes of the stored items and of the query stay as they are.
    bool query(QCollItem* a_query);

    QCollNode* root() const { return m_root; }
    float min_cell() const { return m_min_cell; }

    QCollHook* hook = nullptr;

private:
    // A fresh node over the rectangle, its split settled.
    QCollNode* new_node(float a_left, float a_top, float a_right, float a_bottom);
    // The node an item belongs in, making the nodes on the way there and widening their
    // subtree unions by it; null when there is no tree.
    QCollNode* home_of(const QCollItem& a_item);
    // Adds the item to the node's own items.
    void add(QCollNode* a_node, const QCollItem& a_item);
    bool query_from(QCollNode* a_node, QCollItem* a_query, const float* a_query_box);
    bool test_items(QCollNode* a_node, QCollItem* a_query, const float* a_query_box);
    bool report(QCollItem& a_item, QCollItem* a_query, bool* a_stop);

    QCollNode* m_root = nullptr;
    float m_min_cell = 0.0f;
    // Every node this tree has made, in blocks that never move; the first m_used are in use.
    std::vector<std::unique_ptr<QCollNode[]>> m_blocks;
    size_t m_used = 0;
};

// The overlap of two rectangles; false when it is empty (touching edges do not overlap).
// Otherwise its centre goes to the outputs that are given.
bool qcoll_rect_overlap(const QRectF& a_a, const QRectF& a_b, float* a_cx, float* a_cy);
