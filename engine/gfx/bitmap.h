// BMP export: QBitmap builds the two headers, the colour table and the bottom-up pixel rows of
// an uncompressed Windows bitmap from an image and writes them to a stream. There is no reader.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/app/ref.h"

class QImg;
class QPalette;
class QStream;

struct QBmpFileHeader {
    uint16_t bfType = 0x4D42; // "BM"
    uint32_t bfSize = 0;
    uint16_t bfReserved1 = 0;
    uint16_t bfReserved2 = 0;
    uint32_t bfOffBits = 0;
};

struct QBmpInfoHeader {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0; // positive: rows stored bottom-up
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};

class QBitmap : public QRef {
public:
    // Prepares an empty bitmap: headers, a zeroed colour table (2^bits entries up to 8 bits per
    // pixel) and zeroed rows padded to 4 bytes.
    void load(int32_t a_width, int32_t a_height, int32_t a_pixelbits);
    // Picks the depth for the image's format (24 bits for 32- and 16-bit images, the index
    // width for indexed ones, 2-bit indices widened to 4) and fills rows and colour table.
    void importimg(QImg* a_src);
    // Indexed rows copied as they are, image row y into bitmap row height - 1 - y.
    void importpixels(QImg* a_src);
    void importpixels_32to24(QImg* a_src);
    void importpixels_16to24(QImg* a_src);
    // 2-bit indices written as 4-bit ones, which every BMP reader accepts.
    void importpixels_2to4(QImg* a_src);
    // Entry i = blue, green, red of colour i and 0; entries past the palette's count are 0.
    void importpalette(const QPalette* a_palette);
    // File header, information header, colour table, pixel rows.
    void save(QStream* a_strm);

    int32_t stride() const { return m_stride; }

    QBmpFileHeader m_filehead;
    QBmpInfoHeader m_infohead;
    // A copy of the information header followed by the colour table.
    std::vector<uint8_t> m_info;
    std::vector<uint8_t> m_pixels;
    int32_t m_pixelsize = 0;

private:
    void check_size(QImg* a_src) const;
    uint8_t* row(int32_t a_y) { return m_pixels.data() + static_cast<size_t>(a_y) * static_cast<size_t>(m_stride); }

    int32_t m_stride = 0;
};

// Writes the image as a BMP file to the stream, or to a new file at the path.
void qbmp_save(QStream* a_strm, QImg* a_img);
void qbmp_save(const char* a_path, QImg* a_img);
