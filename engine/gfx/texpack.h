// The texture pack: the registry read from "_imgpack.imgs" (pack images assembled from
// rectangular pieces of shared texture pages, the pages loaded on first use) and QTexPack, the
// image a texture stream's "IMGP" record stands for, which draws itself piece by piece.
//
// "_imgpack.imgs", little-endian: "P2", image count, per image {page index, handle, origin x,
// origin y, width, height, name length (below 260), name, piece count, pieces of {destination
// x, destination y, source x, source y, width, height}}, page count, per page {value 1,
// value 2, data size, data (an IMG1 picture)}, "PE".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/tex.h"

class QPic;
class QStream;

struct QTexPackPiece {
    int32_t dx = 0; // position inside the image
    int32_t dy = 0;
    int32_t sx = 0; // position on the page texture
    int32_t sy = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct QTexPackImage {
    int32_t page = -1; // negative: no page, draws nothing
    uint32_t handle = 0;
    int32_t ox = 0;
    int32_t oy = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t users = 0; // live QTexPack objects made from this record
    std::string name;
    std::vector<QTexPackPiece> pieces;
};

struct QTexPackPage {
    uint32_t value1 = 0; // kept from the file, not otherwise used
    uint32_t value2 = 0;
    int32_t offset = -1; // position of the page picture in the pack stream
    QTex* texture = nullptr;
};

struct QTexPackRegistry {
    QStream* stream = nullptr; // one reference while a pack is loaded
    std::vector<std::unique_ptr<QTexPackImage>> images;
    std::vector<QTexPackPage> pages;
};

extern QTexPackRegistry g_texpack;

// Empties the registry and reads a pack index from the stream (a null stream leaves it empty).
// False, after the data-format report and with the registry empty, for a malformed index.
bool qtexpack_load(QStream* a_strm);
// Drops every record, page texture and the pack stream.
void qtexpack_clear();
// The same at program exit, also giving back the tables' storage.
void qtexpack_free();
// Drops every page texture; pages are read again on their next use.
void qtexpack_release_textures();
// Appends the image's pieces as rectangles (right and bottom exclusive); returns how many.
int32_t qtexpack_get_image_rects(uint32_t a_handle, std::vector<QRect>* a_list);
// The image's origin, (0, 0) for an invalid handle.
void qtexpack_get_origin(uint32_t a_handle, int32_t* a_x, int32_t* a_y);
// The record of a valid handle (greater than 0, low 16 bits inside the table), else null. A
// record stored under another full handle is reported once per run and used anyway.
QTexPackImage* qtexpack_find(QTexPackRegistry* a_reg, uint32_t a_handle);
// The page's texture, read from the pack stream on first use; null when it cannot be had.
QTex* qtexpack_page_texture(QTexPackRegistry* a_reg, int32_t a_page);
// Draws the image's pieces through the current world transform, in g_color and g_specular.
void qtexpack_draw_image(QTexPackRegistry* a_reg, QTexPackImage* a_image);
// Draws the part of the image inside a_src unscaled at a_dst's top-left plus its own image
// coordinates.
void qtexpack_draw_image_rect(QTexPackRegistry* a_reg, QTexPackImage* a_image, const QRect& a_src, const QRect& a_dst);
// A 32-bit picture of the image assembled from its pieces (transparent black without a page);
// null for an invalid handle.
QPic* qtexpack_extract(QTexPackRegistry* a_reg, uint32_t a_handle);
// Arms the once-per-run report of a handle stored under another full handle again (tests).
void qtexpack_rearm_mismatch_report();

class QTexPack : public QTex {
public:
    QTexPack(uint32_t a_handle, int32_t a_width, int32_t a_height);
    ~QTexPack() override;
    // An "IMGP" record: handle, width, height, origin x, origin y. Null, with the stream back
    // where it was, for anything else.
    static QTexPack* create_from_stream(QStream* a_strm);

    int32_t getwidth() const override { return m_width; }
    int32_t getheight() const override { return m_height; }
    // Read locks only; nested locks share one assembled picture.
    void* lock(int32_t a_mode, int32_t* a_pitch) override;
    void unlock() override;
    bool is_lockable(int32_t a_mode) const override { return a_mode == QIMG_LOCK_READ; }
    void draw(int32_t a_x, int32_t a_y) override;
    using QTex::draw;
    void drawrect(const QRect& a_dst, const QRect& a_src) override;
    // Writes the 24-byte "IMGP" record.
    void save_stream(QStream* a_strm) override;

    int32_t m_width = 0;
    int32_t m_height = 0;
    uint32_t m_handle = 0;
    QTexPackRegistry* m_registry = nullptr;
    QPic* m_pic = nullptr;
};
