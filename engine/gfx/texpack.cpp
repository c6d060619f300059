/*
 * Reads a pack index into a registry of image records and page slots, and builds images out of
 * rectangular pieces of those pages, either as quads on the video device or as a 32-bit picture in
 * memory. Loading walks the index once and only notes where each page's data begins; the first
 * draw or extraction that needs a page seeks back in the retained stream and decodes it. A
 * QTexPack keeps a handle rather than a record pointer and looks the record up in the shared
 * g_texpack at each use, so after a clear it finds no record and draws nothing.
 */
#include "engine/gfx/texpack.h"

#include <algorithm>
#include <cstring>

#include "engine/app/log.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/io/le_bytes.h"
#include "engine/io/stream.h"

QTexPackRegistry g_texpack;

namespace {

constexpr char kImgpSign[4] = {'I', 'M', 'G', 'P'};
constexpr uint32_t kMaxName = 259;
// In texels. Whole-image quads pull their texture coordinates in by this much on each side, so an
// edge coordinate does not fall exactly on the border with the texels packed next to the piece.
constexpr float kInset = 1.0f / 256.0f;
// The smallest image record: seven 32-bit fields and the piece count.
constexpr int64_t kMinImageRecord = 32;
constexpr int64_t kPieceSize = 24;
// Two kept values and the data size. The page data itself is not counted, so the page count check
// is a lower bound.
constexpr int64_t kPageHeader = 12;

// One flag for the whole process, not per registry: loading another pack does not set it again.
bool s_report_mismatch = true;

// Reads little-endian fields from a borrowed stream, taking no reference. It keeps no position of
// its own, so direct reads and seeks on the same stream can be mixed with its calls. A short read
// returns false and leaves the output value untouched.
class Reader {
public:
    explicit Reader(QStream* a_strm)
        : m_strm(a_strm)
    {
    }
    bool u32(uint32_t* a_out)
    {
        uint8_t b[4];
        if (m_strm->read(b, 4) != 4)
            return false;
        *a_out = qio_le32(b);
        return true;
    }
    bool i32(int32_t* a_out)
    {
        // Read unsigned and cast, so the bit pattern is kept: a page field of 0xFFFFFFFF becomes
        // -1, an image without a page.
        uint32_t v = 0;
        if (!u32(&v))
            return false;
        *a_out = static_cast<int32_t>(v);
        return true;
    }
    // Compares two bytes only, and consumes them even when they do not match.
    bool sign(const char* a_expected)
    {
        char b[2] = {};
        return m_strm->read(b, 2) == 2 && std::memcmp(b, a_expected, 2) == 0;
    }
    int64_t left() const { return static_cast<int64_t>(m_strm->getsize()) - m_strm->tell(); }

private:
    QStream* m_strm;
};

// Fills one record in file order and stops at the first short or oversized field, which leaves
// a_image partly filled for the caller to throw away. a_in must wrap a_strm, since the name bytes
// are read from the stream directly.
bool read_image(Reader& a_in, QStream* a_strm, QTexPackImage* a_image)
{
    uint32_t name_len = 0;
    uint32_t pieces = 0;
    if (!a_in.i32(&a_image->page) || !a_in.u32(&a_image->handle) || !a_in.i32(&a_image->ox) || !a_in.i32(&a_image->oy)
        || !a_in.i32(&a_image->width) || !a_in.i32(&a_image->height) || !a_in.u32(&name_len))
        return false;
    // A name that does not fit the record's 259 bytes is malformed data.
    if (name_len > kMaxName || name_len > a_in.left())
        return false;
    a_image->name.resize(name_len);
    if (name_len > 0
        && a_strm->read(a_image->name.data(), static_cast<int32_t>(name_len)) != static_cast<int32_t>(name_len))
        return false;
    // The product is formed in 64 bits: a count of 0x20000000 times 24 would wrap to 0 in 32 bits
    // and pass. The check also bounds the resize below by what the stream can really hold.
    if (!a_in.u32(&pieces) || static_cast<int64_t>(pieces) * kPieceSize > a_in.left())
        return false;
    a_image->pieces.resize(pieces);
    // Coordinates and sizes are taken as they come, negative or huge ones included; the code that
    // clips pieces does its sums in 64 bits for that reason.
    for (QTexPackPiece& p : a_image->pieces)
        if (!a_in.i32(&p.dx) || !a_in.i32(&p.dy) || !a_in.i32(&p.sx) || !a_in.i32(&p.sy) || !a_in.i32(&p.width)
            || !a_in.i32(&p.height))
            return false;
    return true;
}

// Expects the stream just past the "P2" sign. Records go straight into the registry, so a false
// return can leave some behind, and the caller has to clear it.
bool read_index(QStream* a_strm, QTexPackRegistry* a_reg)
{
    Reader in(a_strm);
    uint32_t count = 0;
    // Even nameless records without pieces take 32 bytes each, so a count of 3 needs at least 96
    // bytes left. This keeps a corrupt count from reserving a huge table.
    if (!in.u32(&count) || static_cast<int64_t>(count) * kMinImageRecord > in.left())
        return false;
    a_reg->images.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        auto image = std::make_unique<QTexPackImage>();
        if (!read_image(in, a_strm, image.get()))
            return false;
        a_reg->images.push_back(std::move(image));
    }
    uint32_t pages = 0;
    if (!in.u32(&pages) || static_cast<int64_t>(pages) * kPageHeader > in.left())
        return false;
    a_reg->pages.reserve(pages);
    for (uint32_t i = 0; i < pages; ++i) {
        QTexPackPage page;
        uint32_t size = 0;
        if (!in.u32(&page.value1) || !in.u32(&page.value2) || !in.u32(&size) || size > in.left())
            return false;
        page.offset = a_strm->tell();
        // Origin 1 moves relative to the current position, over the page data to the next page
        // header or the end sign. The size was checked against the bytes left, so the move stays
        // inside the stream.
        a_strm->seek(static_cast<int32_t>(size), 1);
        a_reg->pages.push_back(page);
    }
    // The end sign shows that all the counts and sizes led to the right place. Bytes after it are
    // not looked at.
    return in.sign("PE");
}

// The low 16 bits are the index into the image table: 0x00070001 means slot 1. The signed test
// turns away 0 and handles with the top bit set, such as 0x80000001.
bool valid_handle(const QTexPackRegistry* a_reg, uint32_t a_handle)
{
    return static_cast<int32_t>(a_handle) > 0 && (a_handle & 0xFFFF) < a_reg->images.size();
}

void set_corner(QVertex& a_v, float a_x, float a_y, float a_u, float a_v_coord)
{
    a_v.x = a_x;
    a_v.y = a_y;
    a_v.z = 0.0f;
    a_v.u = a_u;
    a_v.v = a_v_coord;
}

// The corners go top left, top right, bottom left, bottom right, the order in which a strip of two
// triangles covers the rectangle.
void draw_quad(float a_l, float a_t, float a_r, float a_b, float a_ul, float a_vt, float a_ur, float a_vb)
{
    QVertex q[4];
    qvideo_init_vertices(q, 4, g_color, g_specular);
    set_corner(q[0], a_l, a_t, a_ul, a_vt);
    set_corner(q[1], a_r, a_t, a_ur, a_vt);
    set_corner(q[2], a_l, a_b, a_ul, a_vb);
    set_corner(q[3], a_r, a_b, a_ur, a_vb);
    qvideo_draw_up(plat::prim::triangle_strip, 2, q);
}

// The page texture of a drawable image, selected on stage 0 with the world top applied; null
// when there is nothing to draw.
QTex* select_page(QTexPackRegistry* a_reg, QTexPackImage* a_image)
{
    if (a_image->page < 0 || !g_qvideo)
        return nullptr;
    QTex* page = qtexpack_page_texture(a_reg, a_image->page);
    if (!page)
        return nullptr;
    qvideo_set_world();
    // A texture the device refuses counts as nothing to draw, so callers never draw pieces with
    // whatever was selected before.
    if (!g_qvideo->settexture(page))
        return nullptr;
    return page;
}

void outline_pieces(const QTexPackImage* a_image)
{
    // g_color is shared by the drawing code, so it has to be put back once the outlines are drawn.
    const uint32_t saved = g_color;
    g_color = 0x7FFF00FF;
    for (const QTexPackPiece& p : a_image->pieces) {
        QVertex v[5];
        qvideo_init_vertices(v, 5, g_color, g_specular);
        const auto l = static_cast<float>(p.dx);
        const auto t = static_cast<float>(p.dy);
        const auto r = l + static_cast<float>(p.width);
        const auto b = t + static_cast<float>(p.height);
        set_corner(v[0], l, t, 0, 0);
        set_corner(v[1], r, t, 0, 0);
        set_corner(v[2], r, b, 0, 0);
        set_corner(v[3], l, b, 0, 0);
        // The first corner again: four line segments need five points to close the outline.
        set_corner(v[4], l, t, 0, 0);
        qvideo_draw_untextured(plat::prim::line_strip, 4, v);
    }
    g_color = saved;
}

} // namespace

bool qtexpack_load(QStream* a_strm)
{
    qtexpack_clear();
    if (!a_strm)
        return true;
    Reader in(a_strm);
    if (!in.sign("P2")) {
        qerr_handle(QERR_DATA_FORMAT);
        return false;
    }
    // Taken before the index is read, so that the qtexpack_clear of the failure path below has
    // exactly this reference to give back. A wrong first sign returns earlier, with nothing taken.
    a_strm->addref();
    g_texpack.stream = a_strm;
    if (!read_index(a_strm, &g_texpack)) {
        qerr_handle(QERR_DATA_FORMAT);
        qtexpack_clear();
        return false;
    }
    return true;
}

void qtexpack_clear()
{
    // The page slots hold plain pointers, so the textures must be released before the table is
    // emptied or their references would be lost. Pointers to image records obtained earlier are
    // dead after this call.
    for (QTexPackPage& page : g_texpack.pages)
        qref_release(page.texture);
    g_texpack.images.clear();
    g_texpack.pages.clear();
    qref_release(g_texpack.stream);
}

void qtexpack_free()
{
    qtexpack_clear();
    g_texpack.images.shrink_to_fit();
    g_texpack.pages.shrink_to_fit();
}

void qtexpack_release_textures()
{
    // Releasing also nulls the pointer, while the offset stays; that pair is what lets
    // qtexpack_page_texture load the page again.
    for (QTexPackPage& page : g_texpack.pages)
        qref_release(page.texture);
}

void qtexpack_rearm_mismatch_report()
{
    s_report_mismatch = true;
}

QTexPackImage* qtexpack_find(QTexPackRegistry* a_reg, uint32_t a_handle)
{
    if (!valid_handle(a_reg, a_handle))
        return nullptr;
    QTexPackImage* image = a_reg->images[a_handle & 0xFFFF].get();
    // Only the low 16 bits chose the slot, so the upper half may differ: 0x00090002 finds a record
    // stored as 0x12340002. The first such case is reported, later ones pass silently.
    if (image->handle != a_handle && s_report_mismatch) {
        s_report_mismatch = false;
        qerr_printf("qip: 0x%08X 0x%08X\n", a_handle, image->handle);
    }
    return image;
}

int32_t qtexpack_get_image_rects(uint32_t a_handle, std::vector<QRect>* a_list)
{
    const QTexPackImage* image = qtexpack_find(&g_texpack, a_handle);
    if (!image)
        return 0;
    // Right and bottom are summed in 64 bits and then narrowed, since file values could overflow a
    // 32-bit sum. A piece at (4, 0) of 4 x 4 gives {4, 0, 8, 4}. Entries already in the list stay.
    for (const QTexPackPiece& p : image->pieces)
        a_list->push_back(QRect{p.dx, p.dy, static_cast<int32_t>(static_cast<int64_t>(p.dx) + p.width),
                                static_cast<int32_t>(static_cast<int64_t>(p.dy) + p.height)});
    return static_cast<int32_t>(image->pieces.size());
}

void qtexpack_get_origin(uint32_t a_handle, int32_t* a_x, int32_t* a_y)
{
    const QTexPackImage* image = qtexpack_find(&g_texpack, a_handle);
    *a_x = image ? image->ox : 0;
    *a_y = image ? image->oy : 0;
}

// The page slot owns the texture: callers borrow the pointer, must not release it, and lose it
// when textures are released or the pack is cleared. A failed load leaves the slot null, so the
// next call tries again.
QTex* qtexpack_page_texture(QTexPackRegistry* a_reg, int32_t a_page)
{
    if (a_page < 0 || static_cast<size_t>(a_page) >= a_reg->pages.size())
        return nullptr;
    QTexPackPage& page = a_reg->pages[a_page];
    if (!page.texture && a_reg->stream && page.offset >= 0) {
        a_reg->stream->seek(page.offset, 0);
        page.texture = QTex::create_from_stream(a_reg->stream);
        // A page must hold its own pixels: a page that is itself a pack record would draw
        // nothing and assemble itself from itself.
        if (page.texture && page.texture->m_kind == QIMG_KIND_TEXPACK) {
            qerr_handle(QERR_DATA_FORMAT);
            qref_release(page.texture);
        }
    }
    return page.texture;
}

// Each piece becomes one quad at its place in the image. On a 32 texel wide page, a piece with sx
// 16 and width 4 samples u from (16 + 1/256) / 32 to (20 - 1/256) / 32.
void qtexpack_draw_image(QTexPackRegistry* a_reg, QTexPackImage* a_image)
{
    QTex* page = select_page(a_reg, a_image);
    if (!page)
        return;
    const auto tw = static_cast<float>(page->getwidth());
    const auto th = static_cast<float>(page->getheight());
    for (const QTexPackPiece& p : a_image->pieces) {
        const auto sx = static_cast<float>(p.sx);
        const auto sy = static_cast<float>(p.sy);
        const auto w = static_cast<float>(p.width);
        const auto h = static_cast<float>(p.height);
        draw_quad(static_cast<float>(p.dx), static_cast<float>(p.dy), static_cast<float>(p.dx) + w,
                  static_cast<float>(p.dy) + h, (sx + kInset) / tw, (sy + kInset) / th, (sx + w - kInset) / tw,
                  (sy + h - kInset) / th);
    }
    // Drawn after the pieces so that the outlines lie on top.
    if (g_debug_bounds)
        outline_pieces(a_image);
}

// Cuts each piece to a_src in image coordinates and trims its texels by the same amounts. With
// a_src (2, 1)-(6, 3), a piece at dx 4, sx 16, width 4 keeps columns 4 to 6 and samples 16 to 18.
// No inset is applied here.
void qtexpack_draw_image_rect(QTexPackRegistry* a_reg, QTexPackImage* a_image, const QRect& a_src, const QRect& a_dst)
{
    QTex* page = select_page(a_reg, a_image);
    if (!page)
        return;
    const auto tw = static_cast<float>(page->getwidth());
    const auto th = static_cast<float>(page->getheight());
    for (const QTexPackPiece& p : a_image->pieces) {
        // 64-bit sums: piece fields come from the file.
        const int64_t pl = p.dx;
        const int64_t pt = p.dy;
        const int64_t pr = pl + p.width;
        const int64_t pb = pt + p.height;
        const int64_t il = std::max<int64_t>(pl, a_src.left);
        const int64_t it = std::max<int64_t>(pt, a_src.top);
        const int64_t ir = std::min<int64_t>(pr, a_src.right);
        const int64_t ib = std::min<int64_t>(pb, a_src.bottom);
        // Also drops pieces of zero or negative size, whose right edge is not beyond their left.
        if (il >= ir || it >= ib)
            continue;
        const int64_t sl = p.sx + (il - pl);
        const int64_t st = p.sy + (it - pt);
        const int64_t sr = static_cast<int64_t>(p.sx) + p.width - (pr - ir);
        const int64_t sb = static_cast<int64_t>(p.sy) + p.height - (pb - ib);
        if (sl >= sr || st >= sb)
            continue;
        draw_quad(static_cast<float>(il + a_dst.left), static_cast<float>(it + a_dst.top),
                  static_cast<float>(ir + a_dst.left), static_cast<float>(ib + a_dst.top), static_cast<float>(sl) / tw,
                  static_cast<float>(st) / th, static_cast<float>(sr) / tw, static_cast<float>(sb) / th);
    }
}

// Assembles the picture at the record's own size and hands the caller its reference. A page that
// cannot be loaded is no failure: the picture comes back without any piece copied in.
QPic* qtexpack_extract(QTexPackRegistry* a_reg, uint32_t a_handle)
{
    QTexPackImage* image = qtexpack_find(a_reg, a_handle);
    if (!image)
        return nullptr;
    QPic* pic = QPic::create(image->width, image->height, QFMT_ARGB32);
    if (!pic)
        return nullptr;
    pic->m_ox = image->ox;
    pic->m_oy = image->oy;
    QTex* page = image->page >= 0 ? qtexpack_page_texture(a_reg, image->page) : nullptr;
    if (page) {
        const int64_t pw = pic->getwidth();
        const int64_t ph = pic->getheight();
        const int64_t tw = page->getwidth();
        const int64_t th = page->getheight();
        for (const QTexPackPiece& p : image->pieces) {
            // Pieces come from the file: each is first cut to the parts of the picture and the
            // page it can cover, so the copy only ever sees coordinates inside both.
            const int64_t l = std::max<int64_t>({0, -static_cast<int64_t>(p.dx), -static_cast<int64_t>(p.sx)});
            const int64_t t = std::max<int64_t>({0, -static_cast<int64_t>(p.dy), -static_cast<int64_t>(p.sy)});
            // All four bounds are offsets inside the piece, so one cut serves both picture and
            // page. A dx of -3 makes l 3; a piece of width 4 at sx 30 on a 32 wide page makes r 2.
            const int64_t r = std::min<int64_t>({p.width, pw - p.dx, tw - p.sx});
            const int64_t b = std::min<int64_t>({p.height, ph - p.dy, th - p.sy});
            if (l >= r || t >= b)
                continue;
            // The rectangles here include their right and bottom pixels, hence the - 1, unlike the
            // exclusive ones of qtexpack_get_image_rects.
            QImg::copyrect(pic,
                           QRect{static_cast<int32_t>(p.dx + l), static_cast<int32_t>(p.dy + t),
                                 static_cast<int32_t>(p.dx + r - 1), static_cast<int32_t>(p.dy + b - 1)},
                           page,
                           QRect{static_cast<int32_t>(p.sx + l), static_cast<int32_t>(p.sy + t),
                                 static_cast<int32_t>(p.sx + r - 1), static_cast<int32_t>(p.sy + b - 1)});
        }
    }
    return pic;
}

QTexPack::QTexPack(uint32_t a_handle, int32_t a_width, int32_t a_height)
{
    m_kind = QIMG_KIND_TEXPACK;
    m_format = QFMT_ARGB32;
    m_width = a_width;
    m_height = a_height;
    m_handle = a_handle;
    m_registry = &g_texpack;
    if (QTexPackImage* image = qtexpack_find(m_registry, a_handle))
        ++image->users;
    qtexpack_get_origin(a_handle, &m_ox, &m_oy);
}

QTexPack::~QTexPack()
{
    // Looked up again by handle: the record counted in the constructor may have been freed by a
    // clear since, and a kept pointer would dangle.
    if (QTexPackImage* image = qtexpack_find(m_registry, m_handle))
        --image->users;
    qref_release(m_pic);
}

QTexPack* QTexPack::create_from_stream(QStream* a_strm)
{
    const int32_t start = a_strm->tell();
    uint8_t record[24];
    if (a_strm->read(record, 4) != 4 || std::memcmp(record, kImgpSign, 4) != 0) {
        a_strm->seek(start, 0);
        return nullptr;
    }
    if (a_strm->read(record + 4, 20) != 20) {
        // A record cut short is no record.
        a_strm->seek(start, 0);
        return nullptr;
    }
    auto* pack = new QTexPack(qio_le32(record + 4), static_cast<int32_t>(qio_le32(record + 8)),
                              static_cast<int32_t>(qio_le32(record + 12)));
    // The constructor took the origin from the registry; the one in the stream record replaces it.
    pack->m_ox = static_cast<int32_t>(qio_le32(record + 16));
    pack->m_oy = static_cast<int32_t>(qio_le32(record + 20));
    return pack;
}

void* QTexPack::lock(int32_t a_mode, int32_t* a_pitch)
{
    if (a_mode != QIMG_LOCK_READ)
        return nullptr;
    // The outermost lock assembles the picture, and nested ones reuse it so that earlier pointers
    // stay good. If no picture can be made the count is not raised, and no unlock is due.
    if (m_locked == 0) {
        qref_release(m_pic);
        m_pic = qtexpack_extract(m_registry, m_handle);
    }
    if (!m_pic)
        return nullptr;
    ++m_locked;
    return m_pic->lock(QIMG_LOCK_READ, a_pitch);
}

// Must pair with a lock that got its picture. The last one drops the picture, and with it the
// memory the lock returned.
void QTexPack::unlock()
{
    --m_locked;
    if (m_locked == 0)
        qref_release(m_pic);
}

void QTexPack::draw(int32_t a_x, int32_t a_y)
{
    if (!g_world_stack)
        return;
    // Pushed and popped around the translation so the caller's transform comes back. With origin
    // (2, 1), draw(102, 51) puts the image's top-left corner at (100, 50).
    g_world_stack->push();
    // In floats, as a texture draws: an origin from the file may lie anywhere in 32 bits.
    qvideo_translate(static_cast<float>(a_x) - static_cast<float>(m_ox),
                     static_cast<float>(a_y) - static_cast<float>(m_oy), 0.0f);
    if (QTexPackImage* image = qtexpack_find(m_registry, m_handle))
        qtexpack_draw_image(m_registry, image);
    qvideo_pop_world();
}

void QTexPack::drawrect(const QRect& a_dst, const QRect& a_src)
{
    if (!g_world_stack)
        return;
    g_world_stack->push();
    qvideo_set_world();
    // The origin plays no part here, unlike in draw.
    if (QTexPackImage* image = qtexpack_find(m_registry, m_handle))
        qtexpack_draw_image_rect(m_registry, image, a_src, a_dst);
    qvideo_pop_world();
}

void QTexPack::save_stream(QStream* a_strm)
{
    uint8_t record[24];
    std::memcpy(record, kImgpSign, 4);
    const uint32_t fields[5] = {m_handle, static_cast<uint32_t>(m_width), static_cast<uint32_t>(m_height),
                                static_cast<uint32_t>(m_ox), static_cast<uint32_t>(m_oy)};
    // Written byte by byte, low byte first, so the layout does not depend on the host and matches
    // what create_from_stream reads: handle 0x00070001 becomes 01 00 07 00.
    for (int i = 0; i < 5; ++i)
        for (int b = 0; b < 4; ++b)
            record[4 + 4 * i + b] = static_cast<uint8_t>(fields[i] >> (8 * b));
    a_strm->write(record, sizeof record);
}
