// Images: the abstract reference-counted image with its pixel format, palette, origin and
// bounds list; the memory picture QPic; the row accessors every conversion goes through; and
// the rectangle, copy and channel helpers. Textures, surfaces and pack images derive from QImg
// (tex.h); the IMG1 stream format is in img1_io.h, bounds scanning in bounds.h.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/app/app.h"
#include "engine/app/ref.h"
#include "engine/gfx/palette.h"

class QStream;

// Kind tags of the concrete classes; bit 0x1000 marks every image backed by a device texture.
constexpr int32_t QIMG_KIND_PIC = 1;
constexpr int32_t QIMG_KIND_SURF = 2;
constexpr int32_t QIMG_KIND_TEX = 0x1000;
constexpr int32_t QIMG_KIND_RENDERTARGET = 0x1004;
constexpr int32_t QIMG_KIND_TEXPACK = 0x1005;
constexpr int32_t QIMG_KIND_TEXTURE_BIT = 0x1000;

// Pixel formats, as stored in every image and in the IMG1 header.
constexpr int32_t QFMT_ARGB32 = 0; // bytes B, G, R, A
constexpr int32_t QFMT_XRGB32 = 1; // as ARGB32; the top byte is not alpha
constexpr int32_t QFMT_ARGB16 = 2; // 4 bits each: A 15-12, R 11-8, G 7-4, B 3-0
constexpr int32_t QFMT_UNNAMED32 = 3;
constexpr int32_t QFMT_P1 = 4; // palette indices, first pixel in the top bits
constexpr int32_t QFMT_P2 = 5;
constexpr int32_t QFMT_P4 = 6;
constexpr int32_t QFMT_P8 = 7;
constexpr int32_t QFMT_A16B16G16R16F = 8;
constexpr int32_t QFMT_R16F = 9;
constexpr int32_t QFMT_A8 = 10;
constexpr int32_t QFMT_DXT1 = 11;
constexpr int32_t QFMT_DXT2 = 12;
constexpr int32_t QFMT_DXT3 = 13;
constexpr int32_t QFMT_DXT4 = 14;
constexpr int32_t QFMT_DXT5 = 15;
constexpr int32_t QFMT_NONE = 16;

// Lock modes.
constexpr int32_t QIMG_LOCK_WRITE = 0;
constexpr int32_t QIMG_LOCK_READ = 1;
constexpr int32_t QIMG_LOCK_READWRITE = 2;

// Bits per pixel of a format (0 for the block-compressed formats, QFMT_NONE and unknown ones).
int32_t qimg_format_bits(int32_t a_format);
// Palette entries of a format: 2, 4, 16, 256 for the indexed formats and A8; 0 otherwise.
int32_t qimg_palette_entries(int32_t a_format);
// Row pitch of a memory image: ((bits x width + 31) / 32) x 4 bytes, rows on 4-byte boundaries.
// Computed in 64 bits so that no width overflows it.
int64_t qimg_calc_pitch(int32_t a_format, int64_t a_width);

// Opaque rectangles of an image, right and bottom exclusive.
using QBoundList = std::vector<QRect>;

class QImg : public QRef {
public:
    QImg() = default;
    ~QImg() override;

    virtual int32_t getwidth() const = 0;
    virtual int32_t getheight() const = 0;
    // The first pixel row, or null; writes the row pitch in bytes when a_pitch is given. Locks
    // nest; every successful lock is paired with one unlock.
    virtual void* lock(int32_t a_mode, int32_t* a_pitch) = 0;
    virtual void unlock() = 0;
    virtual bool is_lockable(int32_t a_mode) const = 0;
    // Drawing; an image class that cannot be drawn stops the program.
    virtual void draw(int32_t a_x, int32_t a_y);
    virtual void draw();
    virtual void drawf(float a_x, float a_y);
    virtual void drawrect(const QRect& a_dst, const QRect& a_src);
    // Writes the image as IMG1 to a new file (img1_io.cpp).
    virtual void save(const char* a_path);
    virtual void save_stream(QStream* a_strm);

    int32_t getfmt() const { return m_format; }
    // Stores the format and gives indexed formats (and A8) a new grey-ramp palette.
    void set_format(int32_t a_format);
    // Replaces the bounds list with a fresh one built from the image's alpha (bounds.cpp).
    void build_bounds();

    // Row y in the row format (4 bytes per pixel for formats 0 and 1, 2 for format 2, one index
    // byte per pixel for 4-7; indexed rows unpacked up to the next whole byte). A row outside
    // the image gives zeros.
    static void getline(QImg* a_img, int32_t a_y, void* a_buf, int32_t a_size);
    // Stores a_len bytes of row format into row y (packing indexed rows); rows outside the
    // image are ignored.
    static void setline(QImg* a_img, int32_t a_y, const void* a_buf, int32_t a_len);
    // Copies a rectangle (inclusive) of the source into a 32-bit destination, converting
    // formats 0, 4, 5, 6 and 7 to 32-bit colour.
    static void copyrect(QImg* a_dst, const QRect& a_drect, QImg* a_src, const QRect& a_srect);

    std::unique_ptr<QPalette> m_palette;
    int32_t m_format = QFMT_NONE;
    int32_t m_kind = 0;
    int32_t m_ox = 0;
    int32_t m_oy = 0;
    std::unique_ptr<QBoundList> m_bounds;
};

// A picture in system memory.
class QPic : public QImg {
public:
    QPic(int32_t a_width, int32_t a_height, int32_t a_format);
    // A new picture, or null (after a report) when its size cannot be allocated.
    static QPic* create(int32_t a_width, int32_t a_height, int32_t a_format);
    // A new 32-bit picture whose alpha is the red byte of the alpha source (a_fill when absent)
    // and whose blue, green and red come from their sources (0 when absent); size and origin
    // are those of the first source given.
    static QPic* create_copy_channels(QImg* a_alpha, QImg* a_blue, QImg* a_green, QImg* a_red, uint8_t a_fill);

    int32_t getwidth() const override { return m_width; }
    int32_t getheight() const override { return m_height; }
    void* lock(int32_t a_mode, int32_t* a_pitch) override;
    void unlock() override {}
    bool is_lockable(int32_t a_mode) const override { return true; }

    int32_t pitch() const { return m_pitch; }
    uint8_t* pixels() { return m_pixels.get(); }

private:
    struct FreeDeleter {
        void operator()(uint8_t* a_p) const { std::free(a_p); }
    };

    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_pitch = 0;
    std::unique_ptr<uint8_t, FreeDeleter> m_pixels;
};

// Rectangles here are inclusive: right and bottom are the last column and row.
void qimg_clip_rect(QRect* a_rect, const QImg* a_img);
// Fills the clipped rectangle with a value (32 bits for formats 0 and 1, the low 16 for
// format 2, the low byte for 4-7); other formats are left unchanged.
void qimg_fill_rect(QImg* a_img, const QRect& a_rect, uint32_t a_value);
// Clips the destination to its bounds and the source to its own, moving the other rectangle's
// matching edge by the same amount. False when either is inverted or either ends up empty.
bool qimg_clip_rect_pair(QRect* a_drect, QRect* a_srect, const QRect& a_dbounds, const QRect& a_sbounds);
bool qimg_clip_copy_rects(QRect* a_drect, QRect* a_srect, const QImg* a_dst, const QImg* a_src);
// Every pixel equal to the key becomes the value.
void qimg_replace_color(QImg* a_img, uint32_t a_key, uint32_t a_value);
// Makes pixels of an ARGB colour (an index for indexed formats) 0.
void qimg_clear_color(uint32_t a_color, QImg* a_img);

// Byte a_dch (0 blue, 1 green, 2 red, 3 alpha) of every pixel of a 32-bit destination gets byte
// a_sch of the source pixel at the same position (of its palette colour for format 7); without
// a source, or where the source has no pixel, it gets a_fill.
void qimg_copychannel(QImg* a_dst, int32_t a_dch, QImg* a_src, int32_t a_sch, uint8_t a_fill);
// One byte per pixel, rows without gaps: the largest of red, green and blue (formats 0 and 7).
void qimg_export_grayscale(QImg* a_img, uint8_t* a_buf, int32_t a_bufsize);
// One byte per pixel: alpha for format 0; 0 for the transparent index, else 255, for format 7.
void qimg_export_alpha(QImg* a_img, uint8_t* a_buf, int32_t a_bufsize);
