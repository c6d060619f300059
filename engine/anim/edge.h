// Layered animations: a document (QEdge) of pages (QEdgePage), each a stack of layers
// (QEdgeLayer) holding one image, a name, flags, a delay and a colour label. Documents come as
// raw "EDGE2" files (a zlib body of positional chunks with 8-bit indexed or 24-bit pixels,
// palettes and a transparent colour) or as "qedg" cache files (every layer an IMG1 stream).
// Loading: create the document, apply the palette, turn mask layers into alpha, make textures.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/load_fault.h"
#include "engine/app/ref.h"

class QImg;
class QStream;
struct QEdgeRawDoc;

// Colour labels that mark frame kinds for the players.
constexpr uint32_t QEDGE_LABEL_SKIP = 0xFFFFA8A8;
constexpr uint32_t QEDGE_LABEL_LOOP = 0xFFC4FFC4;
constexpr uint32_t QEDGE_LABEL_THIRD = 0xFFFFFFA8;

inline constexpr char QEDGE_SIGN4[4] = {'q', 'e', 'd', 'g'};

class QEdgeLayer : public QRef {
public:
    QEdgeLayer() = default;
    ~QEdgeLayer() override;

    uint32_t m_label = 0;
    QImg* m_img = nullptr;
    std::string m_name;
    bool m_flag2 = false;
    int32_t m_delay = 0;
    bool m_hidden = false;
};

class QEdgePage : public QRef {
public:
    QEdgePage() = default;
    ~QEdgePage() override;

    // Every layer image that has a palette gets the colours (alpha forced to 0xFF) for the
    // entries it holds.
    void set_palette(const uint32_t* a_colors);
    // A visible layer followed by hidden layers takes its alpha from the red channel of the
    // first of them; then every hidden layer leaves the page.
    void apply_mask_layers();
    void clear_layers();

    std::string m_name;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_delay = 0;
    bool m_flag = false;
    uint32_t m_label = 0;
    std::vector<QEdgeLayer*> m_layers;
};

class QEdge : public QRef {
public:
    QEdge() = default;
    ~QEdge() override;

    // Reads the whole stream and builds the document from it; null for a null stream or a
    // stream whose size cannot be allocated (reported).
    static QEdge* create_from_stream(QStream* a_strm, QLoadFault* a_fault = nullptr);
    // Builds a document from a raw "EDGE2" or a "qedg" file in memory. Malformed data gives null
    // after a report; a check the format makes fatal is handed to a_fault, or stops the program
    // when a_fault is null.
    static QEdge* create_from_memory(const void* a_buf, int32_t a_size, const char* a_name,
                                     QLoadFault* a_fault = nullptr);
    // The cache form from a stream; false with the fault set when it cannot be read.
    bool load_cache(QStream* a_strm, QLoadFault* a_fault);
    // The raw form from its parsed records; false with the fault set for a layer whose depth or
    // pixel data does not fit.
    bool load_raw(const QEdgeRawDoc& a_doc, const char* a_name, QLoadFault* a_fault);

    void apply_palette();
    void update_pixel_colors();
    void apply_mask_layers();
    // Every layer image that is not yet a texture becomes one (power-of-two, at the top-left,
    // the rest filled with a_fill); false when any conversion failed.
    bool make_textures(uint32_t a_fill);
    void set_layer_origin(float a_fx, float a_fy);
    void clear();

    // The picture of the first layer of page a_page; null when the page, its first layer or the
    // picture is missing.
    QImg* first_image(int32_t a_page) const;
    // The same picture only when it has been made a texture (what the 3D draws can use).
    QImg* first_texture(int32_t a_page) const;

    // 8 or 24 from the raw form; from the cache form, the depth of the first page's first layer
    // image as stored (0 when there is none).
    int32_t m_bpp = 0;
    int32_t m_palette_selected = 0;
    int32_t m_palette_count = 0;
    int32_t trans_index = -1;
    std::unique_ptr<uint32_t[]> m_pal_colors;
    uint32_t m_trans_color = 0;
    std::vector<QEdgePage*> m_pages;
    std::string m_name;
};
