// The reader of the raw "EDGE2" form: unzips the body and walks its chunks in their fixed
// order into records that point into the inflated buffer. Every step is checked against the
// end of the chunk it is in, so no input makes it read outside the buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/anim/load_fault.h"

struct QEdgeRawLayer {
    const uint8_t* name = nullptr;
    uint32_t namelen = 0;
    uint8_t hidden = 0;
    const uint8_t* data = nullptr;
    uint32_t datalen = 0;
    const uint8_t* label = nullptr;
    uint32_t delay = 0;
    uint8_t flag2 = 0;
};

struct QEdgeRawPage {
    const uint8_t* name = nullptr;
    uint32_t namelen = 0;
    uint8_t flag = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    const uint8_t* label = nullptr;
    uint32_t delay = 0;
    std::vector<QEdgeRawLayer> layers;
};

struct QEdgeRawDoc {
    uint8_t bpp = 0;
    uint8_t setting_flag = 0;
    const uint8_t* setting_color = nullptr;
    uint8_t trans_index = 0;
    const uint8_t* trans_color = nullptr;
    std::vector<QEdgeRawPage> pages;
    std::vector<const uint8_t*> palettes; // 768 bytes each
};

class QEdgeReader {
public:
    QEdgeReader(const uint8_t* a_begin, const uint8_t* a_end)
        : m_pos(a_begin),
          m_end(a_end)
    {
    }

    // Checks the "EDGE2" sign and inflates the body into a_out, which must then hold exactly the
    // size the header gives.
    static bool unzip(const uint8_t* a_buf, int32_t a_size, std::vector<uint8_t>* a_out, QLoadFault* a_fault);
    static bool read_document(QEdgeReader* a_reader, QEdgeRawDoc* a_doc, QLoadFault* a_fault);
    static bool read_page(QEdgeReader* a_reader, QEdgeRawPage* a_page, int32_t a_bpp, QLoadFault* a_fault);
    static bool read_layer(QEdgeReader* a_reader, QEdgeRawLayer* a_layer, int32_t a_width, int32_t a_height,
                           int32_t a_bpp, QLoadFault* a_fault);
    static const uint8_t* read_palette(QEdgeReader* a_reader, QLoadFault* a_fault);

    // The next chunk's head; the position moves past its data. When the tag is a_tag and
    // a_size_check is not negative, the size must equal it.
    bool read_chunk_head(uint16_t a_tag, int64_t a_size_check, QLoadFault* a_fault);

    const uint8_t* m_pos;
    const uint8_t* m_end;
    const uint8_t* m_data = nullptr;
    uint16_t m_tag = 0;
    uint32_t m_chunk_size = 0;
};
