#include "engine/coll/coll.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/app/log.h"

namespace {

// The stored size of one item, on which the array-size checks are made.
constexpr int64_t kItemBytes = 28;
constexpr int64_t kMaxArrayBytes = 1073741824;

[[maybe_unused]] bool overlaps(const QCollItem& a_query, const QCollItem& a_item)
{
    return a_query.left < a_item.right && a_query.top < a_item.bottom && a_item.left < a_query.right
           && a_item.top < a_query.bottom;
}

// overlaps() in one comparison of four lanes, without branches: (qleft, qtop, -qright, -qbottom)
// below (right, bottom, -left, -top) in every lane. Negation is exact and a NaN fails both forms.
inline bool box_overlaps(const QCollItem& a_query, const QCollItem& a_item)
{
    static_assert(offsetof(QCollItem, left) == 0 && offsetof(QCollItem, bottom) == 12, "the box leads the item");
#if defined(__SSE2__)
    float q[4];
    float b[4];
    std::memcpy(q, &a_query, sizeof q);
    std::memcpy(b, &a_item, sizeof b);
    const __m128 flip = _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, INT32_MIN, 0, 0));
    const __m128 qv = _mm_xor_ps(_mm_loadu_ps(q), flip);
    const __m128 bv = _mm_loadu_ps(b);
    const __m128 iv = _mm_xor_ps(_mm_shuffle_ps(bv, bv, _MM_SHUFFLE(1, 0, 3, 2)), flip);
    return _mm_movemask_ps(_mm_cmplt_ps(qv, iv)) == 0xF;
#else
    return overlaps(a_query, a_item);
#endif
}

QCollNode* child_of(QCollNode* a_node, int a_which, float a_cx, float a_cy, bool a_split_y)
{
    QCollNode*& child = a_node->m_child[a_which];
    if (!child) {
        child = new QCollNode;
        child->m_left = a_node->m_left;
        child->m_top = a_node->m_top;
        child->m_right = a_node->m_right;
        child->m_bottom = a_node->m_bottom;
        if (a_split_y) {
            if (a_which == 0)
                child->m_bottom = a_cy;
            else
                child->m_top = a_cy;
        } else {
            if (a_which == 0)
                child->m_right = a_cx;
            else
                child->m_left = a_cx;
        }
    }
    return child;
}

} // namespace

QColl::~QColl()
{
    free_node(m_root);
}

void QColl::free_node(QCollNode* a_node)
{
    if (!a_node)
        return;
    free_node(a_node->m_child[0]);
    free_node(a_node->m_child[1]);
    delete a_node;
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
    free_node(m_root);
    m_root = nullptr;
    float w = 0.0f;
    float h = 0.0f;
    split_size(a_bounds, &w, &h);
    m_min_cell = std::max(a_cell_floor, std::min(w, h));
    m_root = new QCollNode;
    m_root->m_left = a_bounds.left;
    m_root->m_top = a_bounds.top;
    m_root->m_right = a_bounds.right;
    m_root->m_bottom = a_bounds.bottom;
}

void QColl::insert(const QCollItem& a_item)
{
    QCollNode* node = m_root;
    if (!node)
        return;
    for (;;) {
        const float w = node->m_right - node->m_left;
        const float h = node->m_bottom - node->m_top;
        if (w <= m_min_cell || h <= m_min_cell)
            break;
        const float cx = (node->m_left + node->m_right) * 0.5f;
        const float cy = (node->m_top + node->m_bottom) * 0.5f;
        int which = 0;
        if (h > w) {
            if (cy <= a_item.bottom) {
                if (a_item.top < cy)
                    break; // straddles the split line
                which = 1;
            }
            node = child_of(node, which, cx, cy, true);
        } else {
            if (a_item.right >= cx) {
                if (a_item.left < cx)
                    break;
                which = 1;
            }
            node = child_of(node, which, cx, cy, false);
        }
    }
    const int64_t bytes = (static_cast<int64_t>(node->m_items.size()) + 1) * kItemBytes;
    if (bytes > kMaxArrayBytes)
        qerr_printf("Require too many memory: %d", static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX)));
    node->m_items.push_back(a_item);
}

bool QColl::test_items(QCollNode* a_node, QCollItem* a_query)
{
    if (a_query->dead)
        return true;
    for (size_t i = 0; i < a_node->m_items.size(); ++i) {
        QCollItem& item = a_node->m_items[i];
        if (!box_overlaps(*a_query, item) || item.dead)
            continue;
        if (!hook->hit(&item, a_query))
            return false;
        if (a_query->dead)
            return true;
    }
    return true;
}

namespace {

// Which halves of a node can hold an item overlapping the query. An item goes to half 0 only
// when it ends before the split line and to half 1 only when it starts at or after it (items
// crossing the line stay in the node), so a half the query cannot reach holds no overlap, even
// for items lying outside the tree's bounds. Skipping it changes nothing the hook sees.
void halves_reached(const QCollNode* a_node, const QCollItem* a_query, bool* a_half0, bool* a_half1)
{
    const float w = a_node->m_right - a_node->m_left;
    const float h = a_node->m_bottom - a_node->m_top;
    if (h <= w) {
        const float cx = (a_node->m_left + a_node->m_right) * 0.5f;
        *a_half0 = a_query->left < cx;
        *a_half1 = a_query->right > cx;
    } else {
        const float cy = (a_node->m_top + a_node->m_bottom) * 0.5f;
        *a_half0 = a_query->top < cy;
        *a_half1 = a_query->bottom > cy;
    }
}

} // namespace

bool QColl::query_node(QCollNode* a_node, QCollItem* a_query)
{
    if (!a_node->m_items.empty() && !test_items(a_node, a_query))
        return false;
    return query_children(a_node, a_query);
}

bool QColl::query_children(QCollNode* a_node, QCollItem* a_query)
{
    bool half0 = false;
    bool half1 = false;
    halves_reached(a_node, a_query, &half0, &half1);
    if (half0 && a_node->m_child[0] && !query_node(a_node->m_child[0], a_query))
        return false;
    if (half1 && a_node->m_child[1] && !query_node(a_node->m_child[1], a_query))
        return false;
    return true;
}

bool QColl::query(QCollItem* a_query)
{
    QCollNode* node = m_root;
    if (!node)
        return true;
    if (!test_items(node, a_query))
        return false;
    for (;;) {
        const float w = node->m_right - node->m_left;
        const float h = node->m_bottom - node->m_top;
        const float cx = (node->m_left + node->m_right) * 0.5f;
        const float cy = (node->m_top + node->m_bottom) * 0.5f;
        bool straddles = false;
        int which = 0;
        if (h <= w) {
            if (cx <= a_query->right && a_query->left < cx)
                straddles = true;
            else if (a_query->left >= cx)
                which = 1;
        } else {
            if (cy <= a_query->bottom && a_query->top < cy)
                straddles = true;
            else if (a_query->top >= cy)
                which = 1;
        }
        QCollNode* next = straddles ? nullptr : node->m_child[which];
        if (!next)
            break;
        // An empty node has nothing to report (test_items would return true at once).
        if (!next->m_items.empty() && !test_items(next, a_query))
            return false;
        node = next;
    }
    return query_children(node, a_query);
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
