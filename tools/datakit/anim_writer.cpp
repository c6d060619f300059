/*
 * Turns in-memory descriptions of animations and backgrounds into the bytes of their files,
 * without touching the disk. Small helpers append numbers, strings and four-character signs to a
 * growing vector, and larger writers append what smaller ones return. EDGE2 is built from the
 * inside out: layers and pages become nested chunks, edge2_body joins them, and edge2_wrap adds
 * the header and compresses the result. The other formats are flat streams in which counts precede
 * lists, so the order of the writes is the format. No state is kept between calls.
 */
#include "tools/datakit/anim_writer.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

#include "tools/datakit/le_bytes.h"

namespace datakit {

namespace {

void append(std::vector<uint8_t>& a_out, const std::vector<uint8_t>& a_more)
{
    a_out.insert(a_out.end(), a_more.begin(), a_more.end());
}

// Copies exactly four characters and no terminating NUL, so a_sign must have at least four.
void put_sign(std::vector<uint8_t>& a_out, const char* a_sign)
{
    a_out.insert(a_out.end(), a_sign, a_sign + 4);
}

void put_float(std::vector<uint8_t>& a_out, float a_value)
{
    // Copying the bits keeps the float's exact representation; a cast to uint32_t would convert
    // the value instead, turning 1.5 into 1.
    uint32_t bits = 0;
    std::memcpy(&bits, &a_value, 4);
    put32(a_out, bits);
}

// Bytes of a string for use as chunk data. No terminator is added because the chunk's own size
// field gives the length; an empty name gives a chunk with no data.
std::vector<uint8_t> text(const std::string& a_text)
{
    return {a_text.begin(), a_text.end()};
}

// Colour labels are stored red, green, blue and a spare byte.
std::vector<uint8_t> label_bytes(uint32_t a_label)
{
    // The top byte of the label is dropped and the spare byte is 0, so 0xFF112233 is stored as 11
    // 22 33 00.
    return {static_cast<uint8_t>(a_label >> 16), static_cast<uint8_t>(a_label >> 8), static_cast<uint8_t>(a_label), 0};
}

// Palette entries and the transparent colour are stored blue, green, red.
void put_bgr(std::vector<uint8_t>& a_out, uint32_t a_rgb)
{
    a_out.push_back(static_cast<uint8_t>(a_rgb));
    a_out.push_back(static_cast<uint8_t>(a_rgb >> 8));
    a_out.push_back(static_cast<uint8_t>(a_rgb >> 16));
}

// Builds the data of one layer chunk; edge2_page wraps it under tag 2003. The size comes from the
// page because a layer record holds no width or height of its own.
std::vector<uint8_t> edge2_layer(const EdgeRawLayer& a_layer, uint16_t a_width, uint16_t a_height, uint8_t a_bpp)
{
    // Bytes per pixel times the page's area: a 24-bit page of 10 x 4 needs 3 * 10 * 4 = 120 bytes.
    // The division relies on edge2_body having let through only 8 and 24.
    const size_t expected = static_cast<size_t>(a_bpp / 8) * a_width * a_height;
    if (a_layer.pixels.size() != expected)
        throw std::invalid_argument("EDGE2 layer '" + a_layer.name + "': pixel data does not fit the page");
    // Tags have meaning only within their container: 1000 is the name here and in a page, but the
    // bit depth at the top level of the body.
    return edge2_join({
        edge2_chunk(1000, text(a_layer.name)),
        edge2_u32(1001, 0), // layer kind
        edge2_u8(1002, a_layer.hidden ? 1 : 0),
        edge2_u8(1003, 0),   // locked
        edge2_u8(1004, 255), // opacity
        edge2_u8(1005, a_layer.second_flag),
        edge2_chunk(1006, a_layer.pixels),
        edge2_u32(1007, 0), // offset x, y
        edge2_u32(1008, 0),
        edge2_chunk(1009, label_bytes(a_layer.label)),
        edge2_u32(2000, a_layer.delay),
        edge2_u32(2001, 0),
        edge2_u32(2002, 0),
    });
}

// Builds the data of one page chunk: the fixed fields, the layer count, one 2003 chunk per layer,
// then the closing fields. Layers keep the order they have in the vector.
std::vector<uint8_t> edge2_page(const EdgeRawPage& a_page, uint8_t a_bpp)
{
    std::vector<std::vector<uint8_t>> chunks = {
        edge2_chunk(1000, text(a_page.name)),
        edge2_u32(1001, 0),
        edge2_u8(1002, a_page.flag),
        edge2_u8(1003, 0),
        edge2_u8(1004, 0),
        edge2_u16(1005, a_page.width),
        edge2_u16(1006, a_page.height),
        edge2_u32(1007, 0),
        edge2_u32(1008, 0),
        edge2_chunk(1009, label_bytes(a_page.label)),
        edge2_u16(2000, 0), // current layer
        edge2_u16(2001, 0),
        edge2_u16(2002, static_cast<uint16_t>(a_page.layers.size())),
    };
    // Each layer must be complete before it is wrapped, since edge2_chunk writes the size of the
    // data ahead of the data. That size includes the six-byte headers of the chunks nested inside.
    for (const EdgeRawLayer& layer : a_page.layers)
        chunks.push_back(edge2_chunk(2003, edge2_layer(layer, a_page.width, a_page.height, a_bpp)));
    chunks.push_back(edge2_u32(2004, 0));
    chunks.push_back(edge2_u32(3000, a_page.delay));
    return edge2_join(chunks);
}

// Length-prefixed string of the flat formats: a 32-bit byte count and then the characters, without
// a NUL. An empty string is just four zero bytes.
void put_string(std::vector<uint8_t>& a_out, const std::string& a_text)
{
    put32(a_out, static_cast<uint32_t>(a_text.size()));
    a_out.insert(a_out.end(), a_text.begin(), a_text.end());
}

} // namespace

// The size field counts the data alone, not the six bytes of tag and size before it. A 16-bit
// value therefore takes 8 bytes in all, with 2 in the size field.
std::vector<uint8_t> edge2_chunk(uint16_t a_tag, const std::vector<uint8_t>& a_data)
{
    std::vector<uint8_t> out;
    put16(out, a_tag);
    put32(out, static_cast<uint32_t>(a_data.size()));
    append(out, a_data);
    return out;
}

std::vector<uint8_t> edge2_u8(uint16_t a_tag, uint8_t a_value)
{
    // The braces make a vector holding this one byte.
    return edge2_chunk(a_tag, {a_value});
}

std::vector<uint8_t> edge2_u16(uint16_t a_tag, uint16_t a_value)
{
    std::vector<uint8_t> data;
    put16(data, a_value);
    return edge2_chunk(a_tag, data);
}

std::vector<uint8_t> edge2_u32(uint16_t a_tag, uint32_t a_value)
{
    std::vector<uint8_t> data;
    put32(data, a_value);
    return edge2_chunk(a_tag, data);
}

// Chunks need no separator or count, as the size in each header leads to the next one. The same
// function therefore serves for the top level and for the contents of a container.
std::vector<uint8_t> edge2_join(const std::vector<std::vector<uint8_t>>& a_chunks)
{
    std::vector<uint8_t> out;
    for (const auto& chunk : a_chunks)
        append(out, chunk);
    return out;
}

// Lays out the uncompressed document: depth and page count, pages, palette count, palettes, then
// the setting and transparency blocks. Throws std::invalid_argument for a depth or page that does
// not fit the format; pixel sizes are checked further down, in edge2_layer.
std::vector<uint8_t> edge2_body(const EdgeRawDoc& a_doc)
{
    if (a_doc.bpp != 8 && a_doc.bpp != 24)
        throw std::invalid_argument("EDGE2: depth must be 8 or 24 bits");
    std::vector<std::vector<uint8_t>> chunks = {
        edge2_u8(1000, a_doc.bpp),
        edge2_u16(1001, 0), // canvas settings the reader passes over
        edge2_u16(2000, static_cast<uint16_t>(a_doc.pages.size())),
        edge2_u16(2001, 0), // current page
        edge2_u32(2002, 0),
    };
    for (const EdgeRawPage& page : a_doc.pages) {
        // The limit concerns 8-bit pages alone: a width of 10 is refused at 8 bits and accepted at
        // 24.
        if (a_doc.bpp == 8 && page.width % 4 != 0)
            throw std::invalid_argument("EDGE2 page '" + page.name
                                        + "': 8-bit pages need a width that is a multiple of 4");
        chunks.push_back(edge2_chunk(2003, edge2_page(page, a_doc.bpp)));
    }
    chunks.push_back(edge2_u32(2004, 0));
    chunks.push_back(edge2_u16(3000, static_cast<uint16_t>(a_doc.palettes.size())));
    chunks.push_back(edge2_u16(3001, 0)); // current palette
    chunks.push_back(edge2_u16(3002, 0));
    // A palette is a container of a name and its colours: 256 entries of three bytes make 768
    // bytes of colour data. With no palettes the count above is 0 and no 3003 chunk follows.
    for (const auto& palette : a_doc.palettes) {
        std::vector<uint8_t> colors;
        for (uint32_t c : palette)
            put_bgr(colors, c);
        chunks.push_back(
            edge2_chunk(3003, edge2_join({edge2_chunk(1000, text("palette")), edge2_chunk(1005, colors)})));
    }
    std::vector<uint8_t> setting_color;
    put_bgr(setting_color, a_doc.setting_color);
    chunks.push_back(
        edge2_chunk(3007, edge2_join({edge2_u8(1000, a_doc.setting_flag), edge2_chunk(1001, setting_color)})));
    std::vector<uint8_t> trans_color;
    put_bgr(trans_color, a_doc.trans_color);
    chunks.push_back(
        edge2_chunk(3008, edge2_join({edge2_u8(1000, a_doc.trans_index), edge2_chunk(1001, trans_color)})));
    return edge2_join(chunks);
}

// Puts the 12-byte header, eight bytes of signature and the uncompressed size, before the zlib
// stream. It takes any body, so one put together by hand from chunks can be wrapped too.
std::vector<uint8_t> edge2_wrap(const std::vector<uint8_t>& a_body, int a_level)
{
    // compressBound gives the worst case for this input, so compress2 cannot run out of room. The
    // variable goes in as the capacity and comes back as the real length, which the second resize
    // uses to cut off the unused tail.
    uLongf packed_len = compressBound(static_cast<uLong>(a_body.size()));
    std::vector<uint8_t> out = {'E', 'D', 'G', 'E', '2', 0, 0, 0};
    put32(out, static_cast<uint32_t>(a_body.size()));
    const size_t head = out.size();
    out.resize(head + packed_len);
    if (compress2(out.data() + head, &packed_len, a_body.data(), static_cast<uLong>(a_body.size()), a_level) != Z_OK)
        throw std::runtime_error("EDGE2: zlib compression failed");
    out.resize(head + packed_len);
    return out;
}

std::vector<uint8_t> edge2_file(const EdgeRawDoc& a_doc, int a_level)
{
    return edge2_wrap(edge2_body(a_doc), a_level);
}

std::vector<uint8_t> edge2_solid(uint16_t a_width, uint16_t a_height, uint32_t a_rgb, int a_pages)
{
    EdgeRawDoc doc;
    std::array<uint32_t, 256> palette{};
    // Pixels use index 1 and not 0 because the document's transparent index stays at its default
    // of 0, which would otherwise cover the whole picture.
    palette[1] = a_rgb;
    doc.palettes.push_back(palette);
    // A count of zero or less gives a document without pages. The width is not checked here;
    // edge2_body throws if it is not a multiple of 4.
    for (int p = 0; p < a_pages; ++p) {
        EdgeRawPage page;
        page.width = a_width;
        page.height = a_height;
        EdgeRawLayer layer;
        layer.pixels.assign(static_cast<size_t>(a_width) * a_height, 1);
        page.layers.push_back(layer);
        doc.pages.push_back(page);
    }
    return edge2_file(doc);
}

// Writes the document depth first, each page followed directly by its layers and each layer by its
// picture. Flags take a full 32 bits here, unlike the single bytes of EDGE2.
std::vector<uint8_t> qedg_file(const QedgDoc& a_doc)
{
    std::vector<uint8_t> out;
    put_sign(out, "qedg");
    put_string(out, a_doc.name);
    put32(out, static_cast<uint32_t>(a_doc.pages.size()));
    for (const QedgPage& page : a_doc.pages) {
        put_string(out, page.name);
        put32(out, page.flag ? 1 : 0);
        put32(out, page.width);
        put32(out, page.height);
        put32(out, page.delay);
        put32(out, page.label);
        put32(out, static_cast<uint32_t>(page.layers.size()));
        for (const QedgLayer& layer : page.layers) {
            put_string(out, layer.name);
            put32(out, layer.hidden ? 1 : 0);
            put32(out, layer.second_flag ? 1 : 0);
            put32(out, layer.delay);
            put32(out, layer.label);
            // Stored bytes go in exactly as given and the image is then ignored. No length is
            // written before the picture, so the bytes themselves must show a reader where they
            // end.
            append(out, layer.stored.empty() ? img1_file(layer.image) : layer.stored);
        }
    }
    put_sign(out, "qedg");
    return out;
}

// Signed fields are cast to uint32_t, which keeps their bit pattern: a blend of -1 is written as
// 0xFFFFFFFF.
std::vector<uint8_t> ani_page_bytes(const AniPage& a_page)
{
    std::vector<uint8_t> out;
    put_sign(out, "ap3[");
    for (int32_t v : {a_page.base, a_page.variants, a_page.delay, a_page.carried1, a_page.blend, a_page.carried2})
        put32(out, static_cast<uint32_t>(v));
    put32(out, static_cast<uint32_t>(a_page.info.size()));
    // An info record has a fixed size of 28 bytes, the key and six values.
    for (const AniInfo& info : a_page.info) {
        put32(out, static_cast<uint32_t>(info.key));
        for (int32_t v : info.values)
            put32(out, static_cast<uint32_t>(v));
    }
    put_string(out, a_page.name);
    put32(out, static_cast<uint32_t>(a_page.layers.size()));
    // Layers are written in two passes, first the blends and names of the whole page and then the
    // pictures. Both passes must keep the same order, because position alone ties a picture to its
    // name.
    for (const AniLayer& layer : a_page.layers) {
        put32(out, static_cast<uint32_t>(layer.blend));
        put_string(out, layer.name);
    }
    for (const AniLayer& layer : a_page.layers)
        append(out, img1_file(layer.image));
    put_sign(out, "ap3]");
    return out;
}

std::vector<uint8_t> ani_file(const AniDoc& a_doc)
{
    std::vector<uint8_t> out;
    put_sign(out, "an0[");
    for (int32_t v : {a_doc.origin_x, a_doc.origin_y, a_doc.facing, a_doc.loop_count})
        put32(out, static_cast<uint32_t>(v));
    // All four loop slots are written whatever loop_count says, so this block is always 32 bytes
    // and unused slots are zeros by default.
    for (const auto& loop : a_doc.loops) {
        put32(out, static_cast<uint32_t>(loop[0]));
        put32(out, static_cast<uint32_t>(loop[1]));
    }
    for (int32_t v : a_doc.extra)
        put32(out, static_cast<uint32_t>(v));
    put32(out, static_cast<uint32_t>(a_doc.pages.size()));
    for (const AniPage& page : a_doc.pages)
        append(out, ani_page_bytes(page));
    put_sign(out, "an0]");
    return out;
}

// The count includes empty entries, and an empty one still takes its 'F' byte, so entries keep
// their index in the list. The list has no sign of its own.
std::vector<uint8_t> anilist_file(const std::vector<std::optional<AniDoc>>& a_entries)
{
    std::vector<uint8_t> out;
    put32(out, static_cast<uint32_t>(a_entries.size()));
    for (const auto& entry : a_entries) {
        if (entry) {
            out.push_back('T');
            append(out, ani_file(*entry));
        } else {
            out.push_back('F');
        }
    }
    return out;
}

// An empty list is still 12 bytes: the opening sign, a zero count and the closing sign. Each line
// adds 16.
std::vector<uint8_t> linelist_bytes(const std::vector<BgLine>& a_lines)
{
    std::vector<uint8_t> out;
    put_sign(out, "li[[");
    put32(out, static_cast<uint32_t>(a_lines.size()));
    for (const BgLine& line : a_lines)
        for (int32_t v : {line.x1, line.y1, line.x2, line.y2})
            put32(out, static_cast<uint32_t>(v));
    put_sign(out, "]]li");
    return out;
}

// Has no signs around it: 60 bytes of fixed fields, counting the number of images, and then the
// images. The four floats sit between two groups of integers, so the groups cannot be merged.
std::vector<uint8_t> bg_layer_bytes(const BgLayer& a_layer)
{
    std::vector<uint8_t> out;
    for (int32_t v : {a_layer.carried0, a_layer.x, a_layer.y, a_layer.draw_layer})
        put32(out, static_cast<uint32_t>(v));
    for (float f : {a_layer.factor1, a_layer.factor2, a_layer.scale, a_layer.carried_f})
        put_float(out, f);
    for (int32_t v :
         {a_layer.blend, a_layer.carried1, a_layer.carried2, a_layer.carried3, a_layer.repeat, a_layer.carried4})
        put32(out, static_cast<uint32_t>(v));
    put32(out, static_cast<uint32_t>(a_layer.images.size()));
    for (const Img1Image& image : a_layer.images)
        append(out, img1_file(image));
    return out;
}

std::vector<uint8_t> bg_file(const BgDoc& a_doc)
{
    std::vector<uint8_t> out;
    put_sign(out, "qbg[");
    put_sign(out, "bL2[");
    put32(out, a_doc.spare);
    put32(out, static_cast<uint32_t>(a_doc.layers.size()));
    for (const BgLayer& layer : a_doc.layers)
        append(out, bg_layer_bytes(layer));
    put_sign(out, "]qbL");
    for (int32_t v : a_doc.bounds)
        put32(out, static_cast<uint32_t>(v));
    append(out, linelist_bytes(a_doc.primary));
    // The 'S' byte announces the second list. Without one, the closing sign follows at once, and
    // its first byte, ']', tells the two cases apart. A list that is present but empty is still
    // written.
    if (a_doc.secondary) {
        out.push_back('S');
        append(out, linelist_bytes(*a_doc.secondary));
    }
    put_sign(out, "]qbg");
    return out;
}

} // namespace datakit
