/*
 * Packs pictures into shared square pages and converts the resulting index to and from its file
 * form. imgpack_build cuts each picture with cut_picture, finds room for the pieces with Shelves,
 * copies their pixels and finally encodes the pages as IMG1 streams. imgpack_file and
 * imgpack_parse must keep the same field order, because the format has no field tags, only counts
 * and lengths. An image's place in the list is part of its handle, so images must not be reordered
 * or dropped after building.
 */
#include "tools/datakit/imgpack_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <tuple>

#include "tools/datakit/archive_writer.h"
#include "tools/datakit/img1_writer.h"
#include "tools/datakit/le_bytes.h"

namespace datakit {

namespace {

// Shared by writer and parser, so a name that one accepts is not refused by the other.
constexpr size_t kMaxName = 259;

void put_i32(std::vector<uint8_t>& a_out, int32_t a_value)
{
    put32(a_out, static_cast<uint32_t>(a_value));
}

// Reads forward through bytes it does not own. Each read checks the remaining length first, so
// m_pos never exceeds the size and the subtraction in need() cannot wrap.
class Cursor {
public:
    explicit Cursor(const std::vector<uint8_t>& a_bytes)
        : m_bytes(a_bytes)
    {
    }
    void need(size_t a_n) const
    {
        if (a_n > m_bytes.size() - m_pos)
            throw std::runtime_error("texture pack cut short at byte " + std::to_string(m_pos));
    }
    uint32_t u32()
    {
        need(4);
        const uint8_t* p = m_bytes.data() + m_pos;
        m_pos += 4;
        return static_cast<uint32_t>(p[0]) | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    std::vector<uint8_t> bytes(size_t a_n)
    {
        need(a_n);
        std::vector<uint8_t> out(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_pos),
                                 m_bytes.begin() + static_cast<std::ptrdiff_t>(m_pos + a_n));
        m_pos += a_n;
        return out;
    }
    // Compares exactly two bytes, so a_sign must have at least two characters.
    void sign(const char* a_sign)
    {
        need(2);
        if (std::memcmp(m_bytes.data() + m_pos, a_sign, 2) != 0)
            throw std::runtime_error(std::string("texture pack: expected sign ") + a_sign);
        m_pos += 2;
    }
    size_t pos() const { return m_pos; }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_pos = 0;
};

// A piece still to be placed: its rectangle inside the picture.
struct Cut {
    int32_t x, y, w, h;
};

// Turns the visible runs of a picture into pieces no wider than a page. Height is not split, so a
// piece taller than a page survives here and is refused when it is placed.
std::vector<Cut> cut_picture(const PngPicture& a_picture, uint32_t a_cell, uint32_t a_page)
{
    std::vector<Cut> cuts;
    for (const Img1Rect& r : cell_bounds(a_picture, a_cell)) {
        // Clamping to the picture keeps the later pixel copy inside the source rows when a cell
        // reaches over the right or bottom edge.
        const int32_t right = std::min<int32_t>(r.right, static_cast<int32_t>(a_picture.width));
        const int32_t bottom = std::min<int32_t>(r.bottom, static_cast<int32_t>(a_picture.height));
        // A run 600 pixels wide on pages of 256 becomes pieces of 256, 256 and 88.
        for (int32_t x = r.left; x < right; x += static_cast<int32_t>(a_page))
            cuts.push_back(Cut{x, r.top, std::min<int32_t>(right - x, static_cast<int32_t>(a_page)), bottom - r.top});
    }
    return cuts;
}

// Shelves on one square page: pieces go left to right along the current shelf, a new shelf
// starts below the tallest piece of the last one.
struct Shelves {
    int32_t size = 0;
    int32_t x = 0, y = 0, shelf = 0;

    // Returns false when the piece does not fit, but may by then have moved on to a new shelf.
    // Callers that want to keep the old state must work on a copy, as try_place does.
    bool place(int32_t a_w, int32_t a_h, int32_t* a_x, int32_t* a_y)
    {
        if (a_w > size || a_h > size)
            return false;
        // On a page of 256 with x at 200, a piece 100 wide would end at 300, so it starts a new
        // shelf at x = 0, below the tallest piece of the current one. The rest of the old shelf
        // stays empty.
        if (x + a_w > size) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        if (y + a_h > size)
            return false;
        *a_x = x;
        *a_y = y;
        x += a_w;
        shelf = std::max(shelf, a_h);
        return true;
    }
};

} // namespace

std::vector<uint8_t> imgpack_file(const ImgPack& a_pack)
{
    std::vector<uint8_t> out = {'P', '2'};
    put32(out, static_cast<uint32_t>(a_pack.images.size()));
    for (const ImgPackImage& img : a_pack.images) {
        // Checked here because the parser refuses longer names, and such a file could not be read
        // back.
        if (img.name.size() > kMaxName)
            throw std::runtime_error("texture pack: name longer than 259 bytes: " + img.name);
        put_i32(out, img.page);
        put32(out, img.handle);
        put_i32(out, img.origin_x);
        put_i32(out, img.origin_y);
        put_i32(out, img.width);
        put_i32(out, img.height);
        put32(out, static_cast<uint32_t>(img.name.size()));
        out.insert(out.end(), img.name.begin(), img.name.end());
        put32(out, static_cast<uint32_t>(img.pieces.size()));
        for (const ImgPackPiece& p : img.pieces)
            for (int32_t v : {p.dx, p.dy, p.sx, p.sy, p.width, p.height})
                put_i32(out, v);
    }
    put32(out, static_cast<uint32_t>(a_pack.pages.size()));
    for (const ImgPackPage& page : a_pack.pages) {
        put32(out, page.value1);
        put32(out, page.value2);
        put32(out, static_cast<uint32_t>(page.data.size()));
        out.insert(out.end(), page.data.begin(), page.data.end());
    }
    out.push_back('P');
    out.push_back('E');
    return out;
}

ImgPack imgpack_parse(const std::vector<uint8_t>& a_bytes)
{
    Cursor in(a_bytes);
    ImgPack pack;
    in.sign("P2");
    const uint32_t count = in.u32();
    for (uint32_t i = 0; i < count; ++i) {
        ImgPackImage img;
        img.page = in.i32();
        img.handle = in.u32();
        img.origin_x = in.i32();
        img.origin_y = in.i32();
        img.width = in.i32();
        img.height = in.i32();
        const uint32_t name_len = in.u32();
        if (name_len > kMaxName)
            throw std::runtime_error("texture pack: name length " + std::to_string(name_len));
        const std::vector<uint8_t> name = in.bytes(name_len);
        img.name.assign(name.begin(), name.end());
        const uint32_t pieces = in.u32();
        // Compares the claimed number of pieces with the bytes left before the loop, so a damaged
        // count fails at once instead of after a long fill.
        in.need(static_cast<size_t>(pieces) * 24);
        for (uint32_t k = 0; k < pieces; ++k) {
            ImgPackPiece p;
            p.dx = in.i32();
            p.dy = in.i32();
            p.sx = in.i32();
            p.sy = in.i32();
            p.width = in.i32();
            p.height = in.i32();
            img.pieces.push_back(p);
        }
        pack.images.push_back(std::move(img));
    }
    const uint32_t pages = in.u32();
    for (uint32_t i = 0; i < pages; ++i) {
        ImgPackPage page;
        page.value1 = in.u32();
        page.value2 = in.u32();
        page.data = in.bytes(in.u32());
        pack.pages.push_back(std::move(page));
    }
    in.sign("PE");
    // Unlike img1_parse, which reports where its stream ended, this insists that the pack takes up
    // the whole input.
    if (in.pos() != a_bytes.size())
        throw std::runtime_error("texture pack: bytes after the end sign");
    return pack;
}

std::vector<uint8_t> imgp_record(uint32_t a_handle, uint32_t a_width, uint32_t a_height, int32_t a_origin_x,
                                 int32_t a_origin_y)
{
    // Four sign bytes and five 32-bit values make up the 24 bytes. There is no closing sign.
    std::vector<uint8_t> out = {'I', 'M', 'G', 'P'};
    put32(out, a_handle);
    put32(out, a_width);
    put32(out, a_height);
    put_i32(out, a_origin_x);
    put_i32(out, a_origin_y);
    return out;
}

uint32_t imgpack_handle(uint32_t a_index, const std::string& a_name)
{
    // Fifteen bits keep the top bit of the handle clear. A tag of 0 becomes 1, so even image 0
    // gets a handle other than 0. Index 5 with tag 0x1234 gives 0x12340005.
    uint32_t tag = crc32_of(reinterpret_cast<const uint8_t*>(a_name.data()), a_name.size()) & 0x7FFF;
    if (tag == 0)
        tag = 1;
    return tag << 16 | (a_index & 0xFFFF);
}

ImgPack imgpack_build(const std::vector<ImgPackSource>& a_sources, const ImgPackOptions& a_options)
{
    const uint32_t size = a_options.page_size;
    // A power of two shares no bit with the number below it: 256 & 255 is 0, while 96 & 95 is 64.
    // Zero would pass that test and is therefore refused by itself.
    if (size == 0 || size > 1024 || (size & (size - 1)) != 0)
        throw std::runtime_error("texture pack: the page size must be a power of two up to 1024");
    if (a_options.cell == 0)
        throw std::runtime_error("texture pack: the cell size must not be 0");
    // The handle has 16 bits for the index, so image 65536 would get the same index as image 0.
    if (a_sources.size() > 0x10000)
        throw std::runtime_error("texture pack: more than 65536 images");
    ImgPack pack;
    std::vector<PngPicture> pages;
    // Describes the last page only. Once a new page is opened, the free room on earlier ones is
    // not tried again.
    Shelves shelves;
    for (size_t i = 0; i < a_sources.size(); ++i) {
        const ImgPackSource& src = a_sources[i];
        ImgPackImage img;
        img.handle = imgpack_handle(static_cast<uint32_t>(i), src.name);
        img.name = src.name;
        img.origin_x = src.origin_x;
        img.origin_y = src.origin_y;
        img.width = static_cast<int32_t>(src.picture.width);
        img.height = static_cast<int32_t>(src.picture.height);
        std::vector<Cut> cuts = cut_picture(src.picture, a_options.cell, size);
        // A picture with no visible cell keeps the default page of -1 and has no pieces. It is
        // still added to the pack below, so the indices of later images agree with their handles.
        if (!cuts.empty()) {
            // Tallest first packs shelves tighter; every piece of the image on one page.
            std::stable_sort(cuts.begin(), cuts.end(), [](const Cut& a, const Cut& b) { return a.h > b.h; });
            // Takes the shelves by value and returns the changed copy, so a failed attempt leaves
            // the real state alone. The output list may already hold some pieces after a failure.
            auto try_place = [&](Shelves a_shelves, std::vector<ImgPackPiece>* a_out) {
                for (const Cut& c : cuts) {
                    int32_t x = 0;
                    int32_t y = 0;
                    if (!a_shelves.place(c.w, c.h, &x, &y))
                        return std::make_pair(false, a_shelves);
                    a_out->push_back(ImgPackPiece{c.x, c.y, x, y, c.w, c.h});
                }
                return std::make_pair(true, a_shelves);
            };
            std::vector<ImgPackPiece> placed;
            // Before the first page exists, the shelves have size 0 and there is nothing to paint
            // on, so the attempt is skipped.
            auto [fits, after] = pages.empty() ? std::make_pair(false, shelves) : try_place(shelves, &placed);
            if (!fits) {
                // Drops the pieces that found room on the old page before one failed. Otherwise
                // they would be listed twice, with positions from two pages.
                placed.clear();
                PngPicture page;
                page.width = page.height = size;
                // Zero is a fully transparent pixel, so the gaps between pieces show nothing.
                page.argb.assign(static_cast<size_t>(size) * size, 0);
                pages.push_back(std::move(page));
                // The second attempt starts from an empty page. If that fails too, no further page
                // could help, hence the throw.
                std::tie(fits, after) = try_place(Shelves{static_cast<int32_t>(size)}, &placed);
                if (!fits)
                    throw std::runtime_error("texture pack: " + src.name + " does not fit a page of "
                                             + std::to_string(size));
            }
            // Only now does the placement count. The next image continues on this page from here.
            shelves = after;
            PngPicture& page = pages.back();
            // Copies row by row because picture and page differ in width. Row y of a piece starts
            // at (dy + y) * picture width + dx in the source and at (sy + y) * size + sx on the
            // page.
            for (const ImgPackPiece& p : placed)
                for (int32_t y = 0; y < p.height; ++y)
                    std::copy_n(
                        src.picture.argb.begin()
                            + static_cast<std::ptrdiff_t>(static_cast<size_t>(p.dy + y) * src.picture.width + p.dx),
                        p.width,
                        page.argb.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(p.sy + y) * size + p.sx));
            img.page = static_cast<int32_t>(pages.size() - 1);
            img.pieces = std::move(placed);
        }
        pack.images.push_back(std::move(img));
    }
    // Pages are encoded after the last image has been placed, since until then the open page can
    // still receive pixels. Each page is stored compressed.
    for (const PngPicture& page : pages)
        pack.pages.push_back(ImgPackPage{size, size, img1_file(png_to_img1(page, PngToImg1Options{0}), {true})});
    return pack;
}

} // namespace datakit
