#include "engine/coll/coll.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/app/log.h"

namespace {

// The stored size of one item, on which the array-size checks are made.
constexpr int64_t kItemBytes = 28;
constexpr int64_t kMaxArrayBytes = 1073741824;
// Nodes are made in blocks of this many.
constexpr size_t kNodeBlock = 64;
// Halves waiting in a query's walk before it continues on a fresh stack (deeper than any tree
// whose cells are at least a 256th of its bounds).
constexpr int kWalkDepth = 48;

constexpr float kInf = std::numeric_limits<float>::infinity();

constexpr QCollQuad kEmptyQuad{{-kInf, -kInf, -kInf, -kInf},
                               {-kInf, -kInf, -kInf, -kInf},
                               {-kInf, -kInf, -kInf, -kInf},
                               {-kInf, -kInf, -kInf, -kInf}};

// A box as (left, top, -right, -bottom): the form in which a query meets the unions of the nodes.
void query_form(const QCollItem& a_item, float* a_out)
{
    a_out[0] = a_item.left;
    a_out[1] = a_item.top;
    a_out[2] = -a_item.right;
    a_out[3] = -a_item.bottom;
}

// Widens a union (max right, max bottom, -min left, -min top) by an item. A NaN edge leaves the
// union as it was: an item with a NaN edge overlaps nothing.
void widen(float* a_union, const QCollItem& a_item)
{
#if defined(__SSE2__)
    static_assert(offsetof(QCollItem, left) == 0 && offsetof(QCollItem, bottom) == 12, "the box leads the item");
    const __m128 flip = _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, INT32_MIN, 0, 0));
    float b[4];
    std::memcpy(b, &a_item, sizeof b);
    const __m128 bv = _mm_loadu_ps(b);
    const __m128 iv = _mm_xor_ps(_mm_shuffle_ps(bv, bv, _MM_SHUFFLE(1, 0, 3, 2)), flip);
    // maxps gives its second operand when either is NaN.
    _mm_store_ps(a_union, _mm_max_ps(iv, _mm_load_ps(a_union)));
#else
    const float edges[4] = {a_item.right, a_item.bottom, -a_item.left, -a_item.top};
    for (int i = 0; i < 4; ++i)
        if (edges[i] > a_union[i])
            a_union[i] = edges[i];
#endif
}

// Whether a query (in query_form) can overlap anything in a union: strictly inside on all four
// edges, so an empty union and NaN edges never can.
inline bool reaches(const float* a_query, const float* a_union)
{
#if defined(__SSE2__)
    return _mm_movemask_ps(_mm_cmplt_ps(_mm_loadu_ps(a_query), _mm_load_ps(a_union))) == 0xF;
#else
    return a_query[0] < a_union[0] && a_query[1] < a_union[1] && a_query[2] < a_union[2] && a_query[3] < a_union[3];
#endif
}

#if !defined(__SSE2__)
// Whether a query (in query_form) strictly overlaps an item: (qleft, qtop, -qright, -qbottom)
// below (right, bottom, -left, -top) in every lane. Negation is exact and a NaN fails both
// forms.
inline bool box_overlaps(const float* a_query, const QCollItem& a_item)
{
    return a_query[0] < a_item.right && a_query[1] < a_item.bottom && a_query[2] < -a_item.left
           && a_query[3] < -a_item.top;
}
#endif

} // namespace

void QCollNode::clear()
{
    for (int i = 0; i < 4; ++i) {
        m_item_box[i] = -kInf;
        m_tree_box[i] = -kInf;
    }
    m_items.clear();
    m_quads.clear();
    m_left = 0.0f;
    m_top = 0.0f;
    m_right = 0.0f;
    m_bottom = 0.0f;
    m_child[0] = nullptr;
    m_child[1] = nullptr;
    m_split_kind = kCell;
    m_split = 0.0f;
    m_arriving = 0;
}

QCollNode* QColl::new_node(float a_left, float a_top, float a_right, float a_bottom)
{
    if (m_used == m_blocks.size() * kNodeBlock)
        m_blocks.push_back(std::make_unique<QCollNode[]>(kNodeBlock));
    QCollNode* node = &m_blocks[m_used / kNodeBlock][m_used % kNodeBlock];
    ++m_used;
    node->m_left = a_left;
    node->m_top = a_top;
    node->m_right = a_right;
    node->m_bottom = a_bottom;
    // A node splits across its longer side (x when square) until a side is down to the
    // minimum cell. It stays a cell as well when its middle does not lie strictly between its
    // edges: far from the origin the floats are too coarse to halve a node (its halves would be
    // the node again, without end), and bounds that are not finite have no middle.
    const float w = a_right - a_left;
    const float h = a_bottom - a_top;
    if (!(w > m_min_cell && h > m_min_cell))
        return node;
    const bool split_y = h > w;
    const float low = split_y ? a_top : a_left;
    const float high = split_y ? a_bottom : a_right;
    const float split = (low + high) * 0.5f;
    if (!(low < split && split < high))
        return node;
    node->m_split_kind = split_y ? QCollNode::kSplitY : QCollNode::kSplitX;
    node->m_split = split;
    return node;
}

void QColl::split_size(const QRectF& a_rect, float* a_width, float* a_height)
{
    float w = a_rect.right - a_rect.left;
    float h = a_rect.bottom - a_rect.top;
    for (int i = 0; i < 8; ++i) {
        if (w > h)
            w *= 0.5f;
        else
            h *= 0.5f;
    }
    *a_width = w;
    *a_height = h;
}

void QColl::reset(const QRectF& a_bounds, float a_cell_floor)
{
    for (size_t i = 0; i < m_used; ++i)
        m_blocks[i / kNodeBlock][i % kNodeBlock].clear();
    m_used = 0;
    float w = 0.0f;
    float h = 0.0f;
    split_size(a_bounds, &w, &h);
    m_min_cell = std::max(a_cell_floor, std::min(w, h));
    m_root = new_node(a_bounds.left, a_bounds.top, a_bounds.right, a_bounds.bottom);
}

QCollNode* QColl::home_of(const QCollItem& a_item)
{
    QCollNode* node = m_root;
    if (!node)
        return nullptr;
    // The box as left, top, right, bottom: an axis picks its low and high edge without a branch.
    float edges[4];
    std::memcpy(edges, &a_item, sizeof edges);
    for (;;) {
        widen(node->m_tree_box, a_item);
        if (node->m_split_kind == QCollNode::kCell)
            return node;
        const float split = node->m_split;
        const int axis = node->m_split_kind == QCollNode::kSplitY ? 1 : 0;
        // On the far side when the high edge reaches the split line; across it when the low
        // edge also lies before it.
        const int which = edges[axis + 2] >= split ? 1 : 0;
        if (which & (edges[axis] < split ? 1 : 0))
            return node;
        QCollNode* child = node->m_child[which];
        if (!child) {
            const bool split_y = node->m_split_kind == QCollNode::kSplitY;
            float left = node->m_left;
            float top = node->m_top;
            float right = node->m_right;
            float bottom = node->m_bottom;
            if (split_y)
                (which == 0 ? bottom : top) = split;
            else
                (which == 0 ? right : left) = split;
            child = new_node(left, top, right, bottom);
            node->m_child[which] = child;
        }
        node = child;
    }
}

void QColl::add(QCollNode* a_node, const QCollItem& a_item)
{
    const size_t at = a_node->m_items.size();
    const int64_t bytes = (static_cast<int64_t>(at) + 1) * kItemBytes;
    if (bytes > kMaxArrayBytes)
        qerr_printf("Require too many memory: %d", static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX)));
    widen(a_node->m_item_box, a_item);
    a_node->m_items.push_back(a_item);
    if (at % 4 == 0)
        a_node->m_quads.push_back(kEmptyQuad);
    QCollQuad& quad = a_node->m_quads.back();
    const size_t lane = at % 4;
    quad.m_right[lane] = a_item.right;
    quad.m_bottom[lane] = a_item.bottom;
    quad.m_neg_left[lane] = -a_item.left;
    quad.m_neg_top[lane] = -a_item.top;
}

void QColl::insert(const QCollItem& a_item)
{
    if (QCollNode* node = home_of(a_item))
        add(node, a_item);
}

// Where every item goes is settled first; the unions come out the same in any order, and each
// node still receives its items in the order given.
void QColl::insert_all(const QCollItem* a_items, size_t a_count)
{
    if (!m_root)
        return;
    std::vector<QCollNode*> homes(a_count);
    for (size_t i = 0; i < a_count; ++i) {
        homes[i] = home_of(a_items[i]);
        ++homes[i]->m_arriving;
    }
    for (size_t i = 0; i < a_count; ++i) {
        QCollNode* node = homes[i];
        if (node->m_arriving > 0) {
            node->m_items.reserve(node->m_items.size() + node->m_arriving);
            node->m_quads.reserve((node->m_items.size() + node->m_arriving + 3) / 4);
            node->m_arriving = 0;
        }
        add(node, a_items[i]);
    }
}

// Reports one item that overlaps the query: false when the hook aborted; *a_stop when it
// ended the query.
bool QColl::report(QCollItem& a_item, QCollItem* a_query, bool* a_stop)
{
    if (a_item.dead)
        return true;
    if (!hook->hit(&a_item, a_query))
        return false;
    *a_stop = a_query->dead != 0;
    return true;
}

bool QColl::test_items(QCollNode* a_node, QCollItem* a_query, const float* a_query_box)
{
    QCollItem* items = a_node->m_items.data();
    bool stop = false;
#if defined(__SSE2__)
    // The boxes stay as they are during a query, so four are compared at once; dead flags,
    // which hooks may set, are read as each item's turn comes.
    const __m128 left = _mm_set1_ps(a_query_box[0]);
    const __m128 top = _mm_set1_ps(a_query_box[1]);
    const __m128 neg_right = _mm_set1_ps(a_query_box[2]);
    const __m128 neg_bottom = _mm_set1_ps(a_query_box[3]);
    const QCollQuad* quads = a_node->m_quads.data();
    const size_t count = a_node->m_quads.size();
    for (size_t q = 0; q < count; ++q) {
        const QCollQuad& quad = quads[q];
        const __m128 across = _mm_and_ps(_mm_cmplt_ps(left, _mm_load_ps(quad.m_right)),
                                         _mm_cmplt_ps(neg_right, _mm_load_ps(quad.m_neg_left)));
        const __m128 down = _mm_and_ps(_mm_cmplt_ps(top, _mm_load_ps(quad.m_bottom)),
                                       _mm_cmplt_ps(neg_bottom, _mm_load_ps(quad.m_neg_top)));
        for (int hits = _mm_movemask_ps(_mm_and_ps(across, down)); hits != 0; hits &= hits - 1) {
            if (!report(items[q * 4 + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(hits)))], a_query,
                        &stop))
                return false;
            if (stop)
                return true;
        }
    }
#else
    const size_t count = a_node->m_items.size();
    for (size_t i = 0; i < count; ++i) {
        if (!box_overlaps(a_query_box, items[i]))
            continue;
        if (!report(items[i], a_query, &stop))
            return false;
        if (stop)
            return true;
    }
#endif
    return true;
}

// Depth first from a node whose subtree the query reaches. A half is entered only when the
// query reaches the union of its subtree, and a node's items are tested only when it reaches
// their union: everything skipped holds no overlapping item, so the hook sees exactly what a
// walk of every node would show it, in the same order. An item only ever lies in a half whose
// side of the split line it is on, so the unions also keep the walk to the halves the query
// crosses into.
bool QColl::query_from(QCollNode* a_node, QCollItem* a_query, const float* a_query_box)
{
    QCollNode* pending[kWalkDepth];
    int waiting = 0;
    QCollNode* node = a_node;
    for (;;) {
        if (reaches(a_query_box, node->m_item_box)) {
            if (a_query->dead)
                return true;
            if (!test_items(node, a_query, a_query_box))
                return false;
            if (a_query->dead)
                return true;
        }
        QCollNode* first = node->m_child[0];
        QCollNode* second = node->m_child[1];
        const bool to_first = first && reaches(a_query_box, first->m_tree_box);
        const bool to_second = second && reaches(a_query_box, second->m_tree_box);
        if (to_first) {
            if (to_second) {
                if (waiting == kWalkDepth) {
                    // Deeper than any ordinary tree: walk the first half on a fresh stack.
                    if (!query_from(first, a_query, a_query_box))
                        return false;
                    node = second;
                    continue;
                }
                pending[waiting++] = second;
            }
            node = first;
        } else if (to_second) {
            node = second;
        } else if (waiting > 0) {
            node = pending[--waiting];
        } else {
            return true;
        }
    }
}

bool QColl::query(QCollItem* a_query)
{
    if (!m_root)
        return true;
    alignas(16) float query_box[4];
    query_form(*a_query, query_box);
    if (!reaches(query_box, m_root->m_tree_box))
        return true;
    return query_from(m_root, a_query, query_box);
}

bool qcoll_rect_overlap(const QRectF& a_a, const QRectF& a_b, float* a_cx, float* a_cy)
{
    const float left = std::max(a_a.left, a_b.left);
    const float top = std::max(a_a.top, a_b.top);
    const float right = std::min(a_a.right, a_b.right);
    const float bottom = std::min(a_a.bottom, a_b.bottom);
    if (right <= left || bottom <= top)
        return false;
    if (a_cx)
        *a_cx = (left + right) * 0.5f;
    if (a_cy)
        *a_cy = (top + bottom) * 0.5f;
    return true;
}
