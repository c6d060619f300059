/*
 * Loads layered picture documents and reworks their layers in place. A whole stream is read into
 * memory, and its first four bytes decide the route: the cache sign leads to load_cache, anything
 * else is unzipped, parsed and handed to load_raw. Raw layers become pictures, cache layers
 * textures. The document owns its pages, a page its layers, and a layer holds one reference to its
 * image. Masking and texture making swap that image for a new one, so a pointer from first_image
 * may go stale unless the caller holds a reference. The palette steps need a loaded palette and a
 * transparent index from 0 to 255.
 */
#include "engine/anim/edge.h"

#include <algorithm>
#include <cstring>

#include "engine/anim/anim_textures.h"
#include "engine/anim/edge_reader.h"
#include "engine/app/log.h"
#include "engine/gfx/img.h"
#include "engine/io/le_bytes.h"
#include "engine/io/stream.h"

namespace {

constexpr int64_t kMaxBuffer = 0x40000000;
constexpr uint32_t kNameField = 256;

// The bytes {0x12, 0x34, 0x56} give 0xFF123456 here and 0xFF563412 in pack_bgr(); alpha is forced
// to opaque in both.
uint32_t pack_rgb(const uint8_t* a_rgb)
{
    return 0xFF000000u | static_cast<uint32_t>(a_rgb[0]) << 16 | static_cast<uint32_t>(a_rgb[1]) << 8 | a_rgb[2];
}

uint32_t pack_bgr(const uint8_t* a_bgr)
{
    return 0xFF000000u | static_cast<uint32_t>(a_bgr[2]) << 16 | static_cast<uint32_t>(a_bgr[1]) << 8 | a_bgr[0];
}

// The layer image of a raw document, or null with the fault set.
QImg* raw_layer_image(const QEdgeRawLayer& a_raw, int32_t a_width, int32_t a_height, int32_t a_bpp, QLoadFault* a_fault)
{
    const int64_t pixels = static_cast<int64_t>(a_width) * a_height;
    if (a_bpp == 8) {
        // The pixels are copied in one block below, so a width whose rows would be padded is
        // refused first.
        if (qimg_calc_pitch(QFMT_P8, a_width) != a_width) {
            a_fault->set_assertion("QEdgeLayer::QEdgeLayer", "pitch == a_width", 98);
            return nullptr;
        }
        if (a_raw.datalen != pixels) {
            a_fault->set_assertion("QEdgeLayer::QEdgeLayer", "a_rawlayer->datalen == a_width * a_height", 99);
            return nullptr;
        }
        QPic* pic = QPic::create(a_width, a_height, QFMT_P8);
        if (!pic) {
            a_fault->set_reported();
            return nullptr;
        }
        if (pixels > 0)
            std::memcpy(pic->pixels(), a_raw.data, static_cast<size_t>(pixels));
        return pic;
    }
    if (a_bpp == 24) {
        if (a_raw.datalen != pixels * 3) {
            a_fault->set_assertion("QEdgeLayer::QEdgeLayer", "a_rawlayer->datalen == a_width * a_height * 3", 112);
            return nullptr;
        }
        QPic* pic = QPic::create(a_width, a_height, QFMT_ARGB32);
        if (!pic) {
            a_fault->set_reported();
            return nullptr;
        }
        // Source rows follow one another without padding, so src runs on across rows, while the
        // target row is found anew from the pitch.
        const uint8_t* src = a_raw.data;
        for (int32_t y = 0; y < a_height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(pic->pixels() + static_cast<int64_t>(y) * pic->pitch());
            for (int32_t x = 0; x < a_width; ++x, src += 3)
                row[x] = pack_bgr(src);
        }
        return pic;
    }
    a_fault->set_assertion("QEdgeLayer::QEdgeLayer", "0", 125);
    return nullptr;
}

// Channel copies read 32-bit and 8-bit indexed images of some width; a cache document may hold
// images of any format, which then keep their own alpha.
bool channel_source(const QImg* a_img)
{
    if (!a_img || a_img->getwidth() <= 0 || a_img->getheight() <= 0)
        return false;
    const int32_t fmt = a_img->getfmt();
    return fmt == QFMT_ARGB32 || fmt == QFMT_XRGB32 || (fmt == QFMT_P8 && a_img->m_palette);
}

// Cache-form fields.
bool read_u32(QStream* a_strm, uint32_t* a_out, QLoadFault* a_fault)
{
    uint8_t bytes[4];
    if (a_strm->read(bytes, 4) != 4)
        return a_fault->set_data_error();
    *a_out = qio_le32(bytes);
    return true;
}

// A name: u32 length and that many bytes, kept up to the first NUL. Names longer than the
// 255 bytes the format leaves room for are refused.
bool read_name(QStream* a_strm, std::string* a_out, QLoadFault* a_fault)
{
    uint32_t len = 0;
    if (!read_u32(a_strm, &len, a_fault))
        return false;
    if (len >= kNameField)
        return a_fault->set_data_error();
    // The buffer is zeroed and len is at most 255, so a NUL ends the string even when the stored
    // name has none.
    char buf[kNameField] = {};
    if (a_strm->read(buf, static_cast<int32_t>(len)) != static_cast<int32_t>(len))
        return a_fault->set_data_error();
    *a_out = buf;
    return true;
}

// The same sign opens and closes a cache document; a_line, 472 or 502, tells in the fault which of
// the two was wrong.
bool read_sign(QStream* a_strm, int32_t a_line, QLoadFault* a_fault)
{
    char sign[4] = {};
    if (a_strm->read(sign, 4) != 4 || std::memcmp(sign, QEDGE_SIGN4, 4) != 0)
        return a_fault->set_assertion("QEdge::QEdge", "memcmp(s, QEDGE_SIGN4, 4) == 0", a_line);
    return true;
}

int64_t bytes_left(QStream* a_strm)
{
    return static_cast<int64_t>(a_strm->getsize()) - a_strm->tell();
}

} // namespace

QEdgeLayer::~QEdgeLayer()
{
    qref_release(m_img);
}

QEdgePage::~QEdgePage()
{
    clear_layers();
}

void QEdgePage::clear_layers()
{
    for (QEdgeLayer* layer : m_layers)
        layer->release();
    m_layers.clear();
}

// a_colors must hold as many entries as the largest palette on the page, up to
// QPalette::kMaxColors. The image's own palette is overwritten in place and its alpha forced to
// opaque.
void QEdgePage::set_palette(const uint32_t* a_colors)
{
    for (QEdgeLayer* layer : m_layers) {
        if (!layer->m_img || !layer->m_img->m_palette)
            continue;
        QPalette* pal = layer->m_img->m_palette.get();
        const int32_t count = std::clamp(pal->m_numcolors, 0, QPalette::kMaxColors);
        for (int32_t i = 0; i < count; ++i)
            pal->m_colors[i] = a_colors[i] | 0xFF000000u;
    }
}

// Gives a visible layer the alpha of the hidden layer that directly follows it in the list, then
// drops the hidden ones. With [A, hidden M, hidden N, B], A takes its alpha from M, N is unused
// and [A, B] remains; a second call then finds nothing to do.
void QEdgePage::apply_mask_layers()
{
    // Written as i + 1 < size() because size() - 1 would wrap to a huge number on an empty page.
    for (size_t i = 0; i + 1 < m_layers.size(); ++i) {
        QEdgeLayer* layer = m_layers[i];
        QEdgeLayer* mask = m_layers[i + 1];
        if (layer->m_hidden || !mask->m_hidden || !channel_source(layer->m_img) || !channel_source(mask->m_img))
            continue;
        QImg* img = layer->m_img;
        QPic* pic = QPic::create_copy_channels(mask->m_img, img, img, img, 0xFF);
        if (!pic)
            continue;
        QImg* result = pic;
        // When both images were textures the merged picture is turned back into one; if that
        // fails, the layer keeps its old image.
        if ((img->m_kind & QIMG_KIND_TEXTURE_BIT) && (mask->m_img->m_kind & QIMG_KIND_TEXTURE_BIT)) {
            result = qanim_texture_copy(pic, 0);
            pic->release();
            if (!result)
                continue;
        }
        // The old image goes last: the merged picture is built from it, and the failure paths
        // above still need it.
        img->release();
        layer->m_img = result;
    }
    // Hidden layers can go only after the pairing, which reads them as masks.
    std::vector<QEdgeLayer*> kept;
    for (QEdgeLayer* layer : m_layers) {
        if (layer->m_hidden)
            layer->release();
        else
            kept.push_back(layer);
    }
    m_layers.swap(kept);
}

QImg* QEdge::first_image(int32_t a_page) const
{
    if (a_page < 0 || static_cast<size_t>(a_page) >= m_pages.size())
        return nullptr;
    const QEdgePage* page = m_pages[static_cast<size_t>(a_page)];
    if (!page || page->m_layers.empty() || !page->m_layers[0])
        return nullptr;
    return page->m_layers[0]->m_img;
}

QImg* QEdge::first_texture(int32_t a_page) const
{
    // A raw document yields null here until make_textures() has run, since its layers start as
    // pictures.
    QImg* img = first_image(a_page);
    return img && (img->m_kind & QIMG_KIND_TEXTURE_BIT) ? img : nullptr;
}

QEdge::~QEdge()
{
    clear();
}

// The name, depth and transparent colour stay as they were; trans_index goes to -1, a value
// update_pixel_colors() refuses.
void QEdge::clear()
{
    for (QEdgePage* page : m_pages)
        page->release();
    m_pages.clear();
    trans_index = -1;
    m_palette_count = 0;
    m_pal_colors.reset();
}

QEdge* QEdge::create_from_stream(QStream* a_strm, QLoadFault* a_fault)
{
    // Null or badly sized streams and short reads return null without filling a_fault, which comes
    // into use once the bytes are in memory.
    if (!a_strm)
        return nullptr;
    const int32_t size = a_strm->getsize();
    if (size < 0) {
        qerr_printf("Invalid memory size: %d", size);
        return nullptr;
    }
    if (size > kMaxBuffer) {
        qerr_printf("Require too many memory: %d", size);
        return nullptr;
    }
    std::vector<uint8_t> buf(static_cast<size_t>(size));
    // The read starts at the current position but must deliver getsize() bytes, so the stream has
    // to stand at its beginning.
    if (size > 0 && a_strm->read(buf.data(), size) != size) {
        qerr_handle(QERR_DATA_FORMAT);
        return nullptr;
    }
    return create_from_memory(buf.data(), size, a_strm->getname(), a_fault);
}

QEdge* QEdge::create_from_memory(const void* a_buf, int32_t a_size, const char* a_name, QLoadFault* a_fault)
{
    QLoadFault fault;
    QEdge* edge = new QEdge;
    auto* bytes = static_cast<const uint8_t*>(a_buf);
    bool ok = false;
    if (a_size >= 4 && std::memcmp(bytes, QEDGE_SIGN4, 4) == 0) {
        QLinkedMemoryStream* strm = QLinkedMemoryStream::create(a_size, a_name, const_cast<uint8_t*>(bytes));
        ok = edge->load_cache(strm, &fault);
        strm->release();
    } else {
        std::vector<uint8_t> body;
        QEdgeRawDoc doc;
        if (QEdgeReader::unzip(bytes, a_size, &body, &fault)) {
            QEdgeReader reader(body.data(), body.data() + body.size());
            // load_raw() runs while body is alive and copies names, pixels and colours out of the
            // raw document, so body may go afterwards.
            ok = QEdgeReader::read_document(&reader, &doc, &fault) && edge->load_raw(doc, a_name, &fault);
        }
    }
    if (!ok) {
        // Pages and layers join their owners before they are filled, so this one release frees a
        // half-built document.
        edge->release();
        qload_fault_forward(fault, a_fault);
        return nullptr;
    }
    return edge;
}

bool QEdge::load_raw(const QEdgeRawDoc& a_doc, const char* a_name, QLoadFault* a_fault)
{
    m_name = a_name ? a_name : "";
    m_bpp = a_doc.bpp;
    m_pages.reserve(a_doc.pages.size());
    for (const QEdgeRawPage& raw : a_doc.pages) {
        auto* page = new QEdgePage;
        m_pages.push_back(page);
        page->m_name.assign(reinterpret_cast<const char*>(raw.name), raw.namelen);
        page->m_flag = raw.flag != 0;
        page->m_width = raw.width;
        page->m_height = raw.height;
        // Whole hundreds are kept: 1650 becomes 16. load_cache() takes its stored delays as they
        // are.
        page->m_delay = static_cast<int32_t>(raw.delay / 100);
        page->m_label = pack_rgb(raw.label);
        page->m_layers.reserve(raw.layers.size());
        for (const QEdgeRawLayer& raw_layer : raw.layers) {
            auto* layer = new QEdgeLayer;
            page->m_layers.push_back(layer);
            layer->m_name.assign(reinterpret_cast<const char*>(raw_layer.name), raw_layer.namelen);
            layer->m_hidden = raw_layer.hidden != 0;
            layer->m_flag2 = raw_layer.flag2 != 0;
            layer->m_delay = static_cast<int32_t>(raw_layer.delay / 100);
            layer->m_label = pack_rgb(raw_layer.label);
            layer->m_img = raw_layer_image(raw_layer, raw.width, raw.height, m_bpp, a_fault);
            if (!layer->m_img)
                return false;
        }
    }
    m_palette_count = static_cast<int32_t>(a_doc.palettes.size());
    if (m_palette_count > 0) {
        // Palettes lie end to end, 256 entries apiece: colour 5 of palette 2 is entry 517.
        m_pal_colors.reset(new uint32_t[static_cast<size_t>(m_palette_count) * 256]);
        for (int32_t p = 0; p < m_palette_count; ++p)
            for (int32_t i = 0; i < 256; ++i)
                m_pal_colors[static_cast<size_t>(p) * 256 + i] = pack_bgr(a_doc.palettes[p] + i * 3);
    }
    // The index and colour must be set before update_pixel_colors(), which uses both and stops the
    // program unless the index is 0 to 255.
    trans_index = a_doc.trans_index;
    m_trans_color = pack_bgr(a_doc.trans_color);
    if (m_palette_count > 0) {
        m_palette_selected = 0;
        for (QEdgePage* page : m_pages)
            page->set_palette(m_pal_colors.get());
        update_pixel_colors();
    }
    return true;
}

bool QEdge::load_cache(QStream* a_strm, QLoadFault* a_fault)
{
    if (!read_sign(a_strm, 472, a_fault) || !read_name(a_strm, &m_name, a_fault))
        return false;
    uint32_t pages = 0;
    if (!read_u32(a_strm, &pages, a_fault))
        return false;
    // A page takes at least its name length and six words.
    if (pages > bytes_left(a_strm) / 28)
        return a_fault->set_data_error();
    // The check above bounds this reserve: 1000 bytes left allow at most 35 pages of 28 bytes.
    m_pages.reserve(pages);
    // No first image (no page, no layer, or no IMG1 stream there) leaves the depth 0.
    int32_t first_format = QFMT_NONE;
    for (uint32_t p = 0; p < pages; ++p) {
        auto* page = new QEdgePage;
        m_pages.push_back(page);
        uint32_t flag = 0, width = 0, height = 0, delay = 0, label = 0, layers = 0;
        if (!read_name(a_strm, &page->m_name, a_fault) || !read_u32(a_strm, &flag, a_fault)
            || !read_u32(a_strm, &width, a_fault) || !read_u32(a_strm, &height, a_fault)
            || !read_u32(a_strm, &delay, a_fault) || !read_u32(a_strm, &label, a_fault)
            || !read_u32(a_strm, &layers, a_fault))
            return false;
        page->m_flag = flag != 0;
        page->m_width = static_cast<int32_t>(width);
        page->m_height = static_cast<int32_t>(height);
        page->m_delay = static_cast<int32_t>(delay);
        page->m_label = label;
        // A layer takes its name length, four words and an image stream of at least 30 bytes.
        if (layers > bytes_left(a_strm) / 50)
            return a_fault->set_data_error();
        page->m_layers.reserve(layers);
        for (uint32_t l = 0; l < layers; ++l) {
            auto* layer = new QEdgeLayer;
            page->m_layers.push_back(layer);
            uint32_t hidden = 0, flag2 = 0, ldelay = 0, llabel = 0;
            if (!read_name(a_strm, &layer->m_name, a_fault) || !read_u32(a_strm, &hidden, a_fault)
                || !read_u32(a_strm, &flag2, a_fault) || !read_u32(a_strm, &ldelay, a_fault)
                || !read_u32(a_strm, &llabel, a_fault))
                return false;
            layer->m_hidden = hidden != 0;
            layer->m_flag2 = flag2 != 0;
            layer->m_delay = static_cast<int32_t>(ldelay);
            layer->m_label = llabel;
            // The document's depth is that of its first image as stored; the texture it becomes
            // is always 32-bit.
            uint32_t width = 0, height = 0, format = 0;
            // Peeking leaves the stream where it was, so the image load below still sees the
            // header.
            if (p == 0 && l == 0 && qanim_peek_img1_head(a_strm, &width, &height, &format))
                first_format = static_cast<int32_t>(format);
            // A refused image leaves m_img null and the document goes on, so code that walks the
            // layers must test for null. Whether the stream is still in step shows at the closing
            // sign.
            layer->m_img = qanim_load_texture(a_strm);
        }
    }
    if (!read_sign(a_strm, 502, a_fault))
        return false;
    m_bpp = qimg_format_bits(first_format);
    // A cache document ends up without palettes, so apply_palette() returns at once and a direct
    // update_pixel_colors() would stop the program.
    m_palette_selected = 0;
    m_palette_count = 0;
    m_pal_colors.reset();
    trans_index = -1;
    m_trans_color = 0;
    return true;
}

void QEdge::apply_palette()
{
    if (m_palette_count <= 0)
        return;
    m_palette_selected = 0;
    for (QEdgePage* page : m_pages)
        page->set_palette(m_pal_colors.get());
    update_pixel_colors();
}

void QEdge::update_pixel_colors()
{
    if (!m_pal_colors)
        qassert_fail("QEdge::update_pixel_colors", "m_pal_colors", 697, "%s", "");
    if (!(trans_index >= 0 && trans_index < 256))
        qassert_fail("QEdge::update_pixel_colors", "trans_index >= 0 && trans_index < 256", 698, "%s", "");
    for (QEdgePage* page : m_pages) {
        for (QEdgeLayer* layer : page->m_layers) {
            QImg* img = layer->m_img;
            if (!img)
                continue;
            const int32_t fmt = img->getfmt();
            // 32-bit and 16-bit images with alpha have the transparent colour cleared in the image
            // itself; an indexed image merely records the index in its palette. Images of other
            // formats are passed over, and their bounds are not rebuilt.
            if (fmt == QFMT_ARGB32 || fmt == QFMT_ARGB16) {
                qimg_clear_color(m_trans_color, img);
            } else if (fmt == QFMT_P8) {
                if (img->m_palette)
                    img->m_palette->m_transparent = trans_index;
            } else {
                continue;
            }
            img->build_bounds();
        }
    }
}

void QEdge::apply_mask_layers()
{
    for (QEdgePage* page : m_pages)
        page->apply_mask_layers();
}

void QEdge::set_layer_origin(float a_fx, float a_fy)
{
    for (QEdgePage* page : m_pages)
        for (QEdgeLayer* layer : page->m_layers)
            if (QImg* img = layer->m_img) {
                // The origin is a fraction of the image's own size, cut towards zero: a width of
                // 15 with a_fx 0.5 gives 7.
                img->m_ox = static_cast<int32_t>(static_cast<float>(img->getwidth()) * a_fx);
                img->m_oy = static_cast<int32_t>(static_cast<float>(img->getheight()) * a_fy);
            }
}

// Returns false when a layer is left without a texture, yet still converts the rest. Images that
// already are textures are kept, so a second call tries just the failures again.
bool QEdge::make_textures(uint32_t a_fill)
{
    bool ok = true;
    for (QEdgePage* page : m_pages)
        for (QEdgeLayer* layer : page->m_layers) {
            QImg* img = layer->m_img;
            if (img && (img->m_kind & QIMG_KIND_TEXTURE_BIT))
                continue;
            // A layer without an image, or with an empty one, has nothing to copy.
            const bool empty = !img || img->getwidth() <= 0 || img->getheight() <= 0;
            QImg* tex = empty ? nullptr : qanim_texture_copy(img, a_fill);
            if (!tex) {
                ok = false;
                continue;
            }
            // tex is non-null only when img was, so img can be released here; the copy came first
            // because it reads from img.
            img->release();
            layer->m_img = tex;
        }
    return ok;
}
