/*
 * Checks and inflates an "EDGE2" file, then walks the chunks of the inflated body in a fixed order
 * to fill a QEdgeRawDoc. unzip() produces the buffer that read_document() walks, and each page,
 * layer and palette chunk goes to a nested reader bounded by that chunk. Every step of the walk
 * passes through read_chunk_head(), which checks bounds and advances. Names, pixels, colours and
 * labels are kept as pointers into the buffer, so it must outlive the records. A failure sets the
 * fault and ends the walk at every level.
 */
#include "engine/anim/edge_reader.h"

#include <cstring>

#include "engine/app/log.h"
#include "engine/io/compress.h"
#include "engine/io/le_bytes.h"

namespace {

// Upper limit for the inflated size, 1 GiB.
constexpr int64_t kMaxBody = 0x40000000;
// A chunk head is a 16-bit tag followed by a 32-bit size, both little-endian.
constexpr int64_t kChunkHead = 6;

// The chunk just read must hold a_count bytes from its start, within its container.
bool value_at(QEdgeReader* a_reader, uint32_t a_count, QLoadFault* a_fault)
{
    // read_chunk_head compares sizes only when the tag matches, so a chunk with another tag may be
    // shorter than the value wanted. This test keeps the read inside the container.
    if (a_reader->m_end - a_reader->m_data < static_cast<int64_t>(a_count))
        return a_fault->set_data_error();
    return true;
}

// Steps of the fixed walk.
bool expect_u8(QEdgeReader* a_reader, uint16_t a_tag, uint8_t* a_out, QLoadFault* a_fault)
{
    // A different tag is not an error: the walk is positional, and the value comes from whichever
    // chunk stands here.
    if (!a_reader->read_chunk_head(a_tag, 1, a_fault) || !value_at(a_reader, 1, a_fault))
        return false;
    *a_out = a_reader->m_data[0];
    return true;
}

bool expect_u16(QEdgeReader* a_reader, uint16_t a_tag, uint16_t* a_out, QLoadFault* a_fault)
{
    if (!a_reader->read_chunk_head(a_tag, 2, a_fault) || !value_at(a_reader, 2, a_fault))
        return false;
    *a_out = qio_le16(a_reader->m_data);
    return true;
}

bool expect_u32(QEdgeReader* a_reader, uint16_t a_tag, uint32_t* a_out, QLoadFault* a_fault)
{
    if (!a_reader->read_chunk_head(a_tag, 4, a_fault) || !value_at(a_reader, 4, a_fault))
        return false;
    *a_out = qio_le32(a_reader->m_data);
    return true;
}

// A field of a_count bytes of which the reader keeps a pointer (colours and labels).
bool expect_bytes(QEdgeReader* a_reader, uint16_t a_tag, uint32_t a_size, uint32_t a_used, const uint8_t** a_out,
                  QLoadFault* a_fault)
{
    // a_size is the size demanded of a chunk with the right tag, while a_used is how many bytes
    // must be readable; labels are stored as 4 bytes of which 3 are required.
    if (!a_reader->read_chunk_head(a_tag, a_size, a_fault) || !value_at(a_reader, a_used, a_fault))
        return false;
    *a_out = a_reader->m_data;
    return true;
}

bool any(QEdgeReader* a_reader, QLoadFault* a_fault)
{
    // A size of -1 turns the size check off, so the tag does not matter. Used to step over a chunk
    // or to pick up its m_data and m_chunk_size.
    return a_reader->read_chunk_head(0, -1, a_fault);
}

bool seek(QEdgeReader* a_reader, uint16_t a_tag, int64_t a_size, QLoadFault* a_fault)
{
    // Each round moves forward by at least one chunk head, so the loop ends with the tag found or
    // with a fault at the container's end.
    for (;;) {
        if (!a_reader->read_chunk_head(a_tag, a_size, a_fault))
            return false;
        if (a_reader->m_tag == a_tag)
            return true;
    }
}

// The chunk just read, as a reader of nested chunks.
QEdgeReader nested(const QEdgeReader& a_reader)
{
    // The outer reader already stands behind this chunk, so it continues at the right place
    // however much the nested one consumes.
    return QEdgeReader(a_reader.m_data, a_reader.m_data + a_reader.m_chunk_size);
}

// Each container holds at least one chunk head, so a count the data cannot hold is refused
// before anything is reserved.
bool count_fits(const QEdgeReader& a_reader, uint32_t a_count, QLoadFault* a_fault)
{
    // With 100 bytes left, a count of 16 passes (96 bytes of heads) and 17 is refused (102).
    if (static_cast<int64_t>(a_count) * kChunkHead > a_reader.m_end - a_reader.m_pos)
        return a_fault->set_data_error();
    return true;
}

} // namespace

bool QEdgeReader::read_chunk_head(uint16_t a_tag, int64_t a_size_check, QLoadFault* a_fault)
{
    if (m_end - m_pos < kChunkHead)
        return a_fault->set_data_error();
    m_tag = qio_le16(m_pos);
    m_chunk_size = qio_le32(m_pos + 2);
    m_data = m_pos + kChunkHead;
    // The size is compared with the bytes left instead of being added to the pointer first, so a
    // huge size cannot carry the pointer out of the buffer.
    if (static_cast<int64_t>(m_chunk_size) > m_end - m_data)
        return a_fault->set_data_error();
    // m_pos moves to the next head at once, while m_data stays on this chunk for the caller. A
    // chunk at offset 0 with size 2 has its data at 6 and the next head at 8.
    m_pos = m_data + m_chunk_size;
    // Only a chunk with the expected tag can fail here; others pass with any size, which lets
    // seek() skip them.
    if (a_size_check >= 0 && m_tag == a_tag && m_chunk_size != a_size_check)
        return a_fault->set_assertion("QEdgeReader::read_chunk_head", "m_chunk_size == a_size_check", 68);
    return true;
}

bool QEdgeReader::unzip(const uint8_t* a_buf, int32_t a_size, std::vector<uint8_t>* a_out, QLoadFault* a_fault)
{
    if (a_size < 6 || std::memcmp(a_buf, "EDGE2\0", 6) != 0)
        return a_fault->set_assertion("QEdgeReader::unzip", "strncmp((char *)a_buf, \"EDGE2\\0\", 6) == 0", 15);
    if (a_size < 12)
        return a_fault->set_data_error();
    // Read as signed, so a stored size of 0x80000000 or more turns negative and is refused below.
    const auto uzsize = static_cast<int32_t>(qio_le32(a_buf + 8));
    if (uzsize < 0) {
        qerr_printf("Invalid memory size: %d", uzsize);
        return a_fault->set_reported();
    }
    if (uzsize > kMaxBody) {
        qerr_printf("Require too many memory: %d", uzsize);
        return a_fault->set_reported();
    }
    const int32_t packed = a_size - 12;
    // A body larger than the stream could inflate to would fail the size check anyway.
    if (uzsize > static_cast<int64_t>(packed) * kQZlibMaxRatio)
        return a_fault->set_assertion("QEdgeReader::unzip", "resultsize == uzsize", 22);
    a_out->resize(static_cast<size_t>(uzsize));
    // A stored size of zero gives an empty body without calling the decompressor.
    const int32_t resultsize = uzsize > 0 ? qzlib_uncompress(a_out->data(), uzsize, a_buf + 12, packed) : 0;
    if (resultsize != uzsize)
        return a_fault->set_assertion("QEdgeReader::unzip", "resultsize == uzsize", 22);
    return true;
}

bool QEdgeReader::read_document(QEdgeReader* a_reader, QEdgeRawDoc* a_doc, QLoadFault* a_fault)
{
    if (!expect_u8(a_reader, 1000, &a_doc->bpp, a_fault))
        return false;
    uint16_t pages = 0;
    if (!seek(a_reader, 2000, 2, a_fault) || !value_at(a_reader, 2, a_fault))
        return false;
    pages = qio_le16(a_reader->m_data);
    // Two chunks lie between the page count and the first page; the count is checked after them,
    // against the bytes really left for pages.
    if (!any(a_reader, a_fault) || !any(a_reader, a_fault) || !count_fits(*a_reader, pages, a_fault))
        return false;
    a_doc->pages.resize(pages);
    for (QEdgeRawPage& page : a_doc->pages) {
        if (!any(a_reader, a_fault))
            return false;
        QEdgeReader inner = nested(*a_reader);
        // The depth read at the start goes down to the layers, which need it to work out their
        // pixel size.
        if (!read_page(&inner, &page, a_doc->bpp, a_fault))
            return false;
    }
    uint16_t palettes = 0;
    if (!any(a_reader, a_fault) || !expect_u16(a_reader, 3000, &palettes, a_fault))
        return false;
    if (!any(a_reader, a_fault) || !any(a_reader, a_fault) || !count_fits(*a_reader, palettes, a_fault))
        return false;
    a_doc->palettes.reserve(palettes);
    for (uint16_t i = 0; i < palettes; ++i) {
        if (!any(a_reader, a_fault))
            return false;
        QEdgeReader inner = nested(*a_reader);
        const uint8_t* colors = read_palette(&inner, a_fault);
        if (!colors)
            return false;
        a_doc->palettes.push_back(colors);
    }
    // The settings are found by tag, whatever their size, and the chunk right after them holds the
    // transparent index and colour.
    if (!seek(a_reader, 3007, -1, a_fault))
        return false;
    QEdgeReader settings = nested(*a_reader);
    if (!expect_u8(&settings, 1000, &a_doc->setting_flag, a_fault)
        || !expect_bytes(&settings, 1001, 3, 3, &a_doc->setting_color, a_fault))
        return false;
    if (!any(a_reader, a_fault))
        return false;
    QEdgeReader trans = nested(*a_reader);
    return expect_u8(&trans, 1000, &a_doc->trans_index, a_fault)
           && expect_bytes(&trans, 1001, 3, 3, &a_doc->trans_color, a_fault);
}

bool QEdgeReader::read_page(QEdgeReader* a_reader, QEdgeRawPage* a_page, int32_t a_bpp, QLoadFault* a_fault)
{
    if (!any(a_reader, a_fault))
        return false;
    // The name is kept as pointer and length; nothing here looks for a terminating zero, so users
    // must go by namelen.
    a_page->name = a_reader->m_data;
    a_page->namelen = a_reader->m_chunk_size;
    if (!any(a_reader, a_fault) || !expect_u8(a_reader, 1002, &a_page->flag, a_fault))
        return false;
    if (!any(a_reader, a_fault) || !any(a_reader, a_fault))
        return false;
    if (!expect_u16(a_reader, 1005, &a_page->width, a_fault) || !expect_u16(a_reader, 1006, &a_page->height, a_fault))
        return false;
    if (!any(a_reader, a_fault) || !any(a_reader, a_fault))
        return false;
    if (!expect_bytes(a_reader, 1009, 4, 3, &a_page->label, a_fault))
        return false;
    if (!seek(a_reader, 2002, 2, a_fault) || !value_at(a_reader, 2, a_fault))
        return false;
    const uint16_t layers = qio_le16(a_reader->m_data);
    if (!count_fits(*a_reader, layers, a_fault))
        return false;
    a_page->layers.resize(layers);
    for (QEdgeRawLayer& layer : a_page->layers) {
        if (!any(a_reader, a_fault))
            return false;
        QEdgeReader inner = nested(*a_reader);
        // Width and height must have been read by now, since each layer's pixel size is checked
        // against them.
        if (!read_layer(&inner, &layer, a_page->width, a_page->height, a_bpp, a_fault))
            return false;
    }
    return any(a_reader, a_fault) && expect_u32(a_reader, 3000, &a_page->delay, a_fault);
}

bool QEdgeReader::read_layer(QEdgeReader* a_reader, QEdgeRawLayer* a_layer, int32_t a_width, int32_t a_height,
                             int32_t a_bpp, QLoadFault* a_fault)
{
    if (!any(a_reader, a_fault))
        return false;
    a_layer->name = a_reader->m_data;
    a_layer->namelen = a_reader->m_chunk_size;
    if (!any(a_reader, a_fault) || !expect_u8(a_reader, 1002, &a_layer->hidden, a_fault))
        return false;
    if (!any(a_reader, a_fault) || !any(a_reader, a_fault) || !expect_u8(a_reader, 1005, &a_layer->flag2, a_fault))
        return false;
    // A 24-bit page of 10 by 20 needs 3 * 10 * 20 = 600 bytes, an 8-bit one 200. The product is
    // 64-bit because two 16-bit sides times the depth can exceed 32 bits.
    const int64_t size = static_cast<int64_t>(a_bpp / 8) * a_width * a_height;
    // When the computed size is 0, -1 turns the check off, where 0 would demand an empty chunk. A
    // chunk with another tag is not checked either, so datalen records the real length.
    if (!a_reader->read_chunk_head(1006, size != 0 ? size : -1, a_fault))
        return false;
    a_layer->data = a_reader->m_data;
    a_layer->datalen = a_reader->m_chunk_size;
    if (!any(a_reader, a_fault) || !any(a_reader, a_fault))
        return false;
    if (!expect_bytes(a_reader, 1009, 4, 3, &a_layer->label, a_fault)
        || !expect_u32(a_reader, 2000, &a_layer->delay, a_fault))
        return false;
    // The last two chunks are not used but must be present, or the layer fails.
    return any(a_reader, a_fault) && any(a_reader, a_fault);
}

const uint8_t* QEdgeReader::read_palette(QEdgeReader* a_reader, QLoadFault* a_fault)
{
    // Null is kept for failure, which is how read_document recognises it; otherwise the pointer
    // has at least 768 readable bytes behind it.
    if (!seek(a_reader, 1005, 768, a_fault) || !value_at(a_reader, 768, a_fault))
        return nullptr;
    return a_reader->m_data;
}
