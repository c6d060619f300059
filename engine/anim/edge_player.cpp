/*
 * Plays a document's pages, or the layers of one page, as frames and draws the frame that m_frame
 * selects. Whether m_page is set decides the mode: with it, frame numbers index that page's
 * layers, and without it they index the document's pages. set() takes the references on document
 * and page and restarts playback, and the destructor gives them back through the same call. draw()
 * borrows the global blend mode and g_specular for one layer at a time and puts both back
 * afterwards.
 */
#include "engine/anim/edge_player.h"

#include <strings.h>

#include "engine/anim/edge.h"
#include "engine/gfx/img.h"
#include "engine/gfx/video.h"

namespace {

// A tag must be the whole layer name, ignoring case, because apply_layer_blend compares complete
// strings.
struct BlendTag {
    const char* tag;
    int32_t mode;
    bool clear_specular;
};

// QVideo::setblend sets the render states each mode number stands for.
constexpr BlendTag kBlendTags[] = {
    {"@blend=one", 0, false}, {"@blend=add", 3, true},    {"@blend=screen", 2, true}, {"@blend=alpha", 1, false},
    {"@blend=sub", 5, false}, {"@blend=alsub", 4, false}, {"@blend=neg", 7, false},
};

template <class T>
T* item(const std::vector<T*>& a_items, int32_t a_index)
{
    // The negative test comes before the cast, since a negative index turned into size_t would
    // become a huge number. Out-of-range frames thus give null, and callers test for that.
    if (a_index < 0 || static_cast<size_t>(a_index) >= a_items.size())
        return nullptr;
    return a_items[static_cast<size_t>(a_index)];
}

bool is_texture(const QImg* a_img)
{
    return a_img && (a_img->m_kind & QIMG_KIND_TEXTURE_BIT);
}

bool drawn_in_page(const QEdgeLayer* a_layer)
{
    // The null test lets loops over m_layers pass entries straight in, and draw_one relies on it
    // because it reads the name unchecked.
    return a_layer && a_layer->m_label != QEDGE_LABEL_SKIP && !a_layer->m_hidden;
}

} // namespace

QEdgePlayer::QEdgePlayer(QEdge* a_edge, int32_t a_page)
{
    if (a_edge || a_page != -1)
        set(a_edge, a_page);
}

QEdgePlayer::~QEdgePlayer()
{
    if (m_edge || m_page_index != -1)
        set(nullptr, -1);
}

void QEdgePlayer::set(QEdge* a_edge, int32_t a_page)
{
    // The new document is referenced before the old one is let go, so attaching the document
    // already held never frees it.
    if (a_edge)
        a_edge->addref();
    // m_page is not assigned below when there is no document or a_page is negative, so the change
    // to page mode relies on this call to null it.
    qref_release(m_page);
    qref_release(m_edge);
    m_edge = a_edge;
    m_page_index = a_page;
    // An index past the last page leaves m_page null, so the player then runs in page mode while
    // m_page_index keeps the number asked for.
    if (m_edge && a_page >= 0) {
        m_page = item(m_edge->m_pages, a_page);
        if (m_page)
            m_page->addref();
    }
    m_step = 1;
    // This comes last because getframekind and getframecount answer from the document and page
    // attached above.
    setframe(ordinal_to_index(0));
}

int32_t QEdgePlayer::getframekind(int32_t a_frame)
{
    if (!m_edge)
        return 0;
    if (m_page) {
        const QEdgeLayer* layer = item(m_page->m_layers, a_frame);
        return layer ? qframe_kind_of_label(layer->m_label) : QFRAME_NORMAL;
    }
    const QEdgePage* page = item(m_edge->m_pages, a_frame);
    return page ? qframe_kind_of_label(page->m_label) : QFRAME_NORMAL;
}

int32_t QEdgePlayer::getframedelay(int32_t a_frame)
{
    if (!m_edge)
        return 0;
    if (m_page) {
        const QEdgeLayer* layer = item(m_page->m_layers, a_frame);
        return layer ? layer->m_delay : 0;
    }
    const QEdgePage* page = item(m_edge->m_pages, a_frame);
    return page ? page->m_delay : 0;
}

int32_t QEdgePlayer::getframecount()
{
    if (!m_edge)
        return 0;
    return static_cast<int32_t>(m_page ? m_page->m_layers.size() : m_edge->m_pages.size());
}

int32_t QEdgePlayer::getwidth()
{
    if (!m_edge)
        return 0;
    if (m_page)
        return m_page->m_width;
    // In page mode the size is that of the first layer image of page 0, whatever frame is current,
    // and 0 when one of them is missing.
    const QEdgePage* page = item(m_edge->m_pages, 0);
    const QEdgeLayer* layer = page ? item(page->m_layers, 0) : nullptr;
    return layer && layer->m_img ? layer->m_img->getwidth() : 0;
}

int32_t QEdgePlayer::getheight()
{
    if (!m_edge)
        return 0;
    if (m_page)
        return m_page->m_height;
    const QEdgePage* page = item(m_edge->m_pages, 0);
    const QEdgeLayer* layer = page ? item(page->m_layers, 0) : nullptr;
    return layer && layer->m_img ? layer->m_img->getheight() : 0;
}

QEdgePage* QEdgePlayer::current_page()
{
    return m_edge && !m_page ? item(m_edge->m_pages, m_frame) : nullptr;
}

QEdgeLayer* QEdgePlayer::current_layer()
{
    return m_edge && m_page ? item(m_page->m_layers, m_frame) : nullptr;
}

int32_t QEdgePlayer::get_current_textures(QImg** a_out)
{
    if (QEdgeLayer* layer = current_layer()) {
        // Layer mode takes the frame's layer even when it is hidden or labelled skip;
        // drawn_in_page filters only page mode.
        if (!is_texture(layer->m_img))
            return 0;
        a_out[0] = layer->m_img;
        return 1;
    }
    if (QEdgePage* page = current_page())
        for (QEdgeLayer* layer : page->m_layers)
            if (drawn_in_page(layer) && is_texture(layer->m_img)) {
                a_out[0] = layer->m_img;
                return 1;
            }
    return 0;
}

void QEdgePlayer::apply_layer_blend(const std::string& a_name)
{
    if (!g_qvideo)
        return;
    // Both values are saved even when the name matches no tag, because draw_one restores them
    // unconditionally.
    m_saved_blend = g_qvideo->m_blend;
    m_saved_specular = g_specular;
    for (const BlendTag& tag : kBlendTags) {
        if (strcasecmp(a_name.c_str(), tag.tag) == 0) {
            g_qvideo->setblend(tag.mode);
            if (tag.clear_specular)
                g_specular = 0;
            return;
        }
    }
}

void QEdgePlayer::draw_one(QEdgeLayer* a_layer, int32_t a_x, int32_t a_y, uint32_t a_flags)
{
    apply_layer_blend(a_layer->m_name);
    // Layer images are textures once a document is loaded; anything else cannot be drawn.
    if (QImg* img = a_layer->m_img; is_texture(img)) {
        // Adding the image's offset brings its top-left corner to the given point: with a_x 100
        // and m_ox 16, 116 is passed on.
        if (a_flags & 1)
            img->draw(a_x + img->m_ox, a_y + img->m_oy);
        else
            img->draw(a_x, a_y);
    }
    g_qvideo->setblend(m_saved_blend);
    g_specular = m_saved_specular;
}

void QEdgePlayer::draw(int32_t a_x, int32_t a_y, uint32_t a_flags)
{
    if (!m_edge || !g_qvideo)
        return;
    if (m_page) {
        if (QEdgeLayer* layer = current_layer())
            draw_one(layer, a_x, a_y, a_flags);
        return;
    }
    QEdgePage* page = current_page();
    if (!page)
        return;
    // Layers are drawn from last to first, so layer 0 ends up on top. With three layers the body
    // sees 2, 1, 0, and an empty page is never entered.
    for (size_t i = page->m_layers.size(); i-- > 0;)
        if (drawn_in_page(page->m_layers[i]))
            draw_one(page->m_layers[i], a_x, a_y, a_flags);
}

void QEdgePlayer::draw_layer(int32_t a_n)
{
    QEdgeLayer* layer = nullptr;
    if (m_page)
        layer = a_n == 0 ? current_layer() : nullptr;
    else if (QEdgePage* page = current_page())
        layer = item(page->m_layers, a_n);
    // No blend tag is applied here and hidden layers are not filtered; a_n is a plain index, as
    // find_visible_layer returns it.
    if (layer && is_texture(layer->m_img))
        layer->m_img->draw();
}

int32_t QEdgePlayer::find_visible_layer(int32_t a_n)
{
    if (m_page)
        return a_n == 0 ? 0 : -1;
    QEdgePage* page = current_page();
    if (!page || a_n < 0)
        return -1;
    // a_n counts down only on drawn layers, because drawn_in_page is tested first. With layers
    // hidden, shown, shown and a_n 1, index 1 lowers a_n to 0 and index 2 is returned.
    for (size_t i = 0; i < page->m_layers.size(); ++i)
        if (drawn_in_page(page->m_layers[i]) && a_n-- == 0)
            return static_cast<int32_t>(i);
    return -1;
}
