// The IMG1 stream format of every stored image: "IMG1", width, height, format, origin, the
// palette block of indexed formats, the bounds block ('b', or 'B' and a rectangle block), the
// pixel block ('Z' and a zlib stream, or 'z' and raw rows of the pitch rule) and a closing
// "IMG1". Writing is QImg::save / QImg::save_stream (img.h).
//
// Malformed data never stops the program: every reader here reports the data-format error (or
// the footer mismatch) and fails, and sizes are checked against what the stream holds before
// anything is allocated.
#pragma once

#include <cstdint>

class QImg;
class QPic;
class QStream;

// Pixel blocks are written zlib-compressed while this is on (off by default).
extern bool qimg_save_compressed;

// Loads an IMG1 stream into a new picture. Null without a report when the stream does not
// start with "IMG1"; null after a report when the data is malformed.
QPic* qimg_load(QStream* a_strm);

// The header after the "IMG1" sign: width, height and format. False after a report when the
// format cannot be a memory picture (above 10) or the pixels are larger than 1 GiB or than the
// rest of the stream could hold even compressed.
bool qimg_read_header(QStream* a_strm, int32_t* a_width, int32_t* a_height, int32_t* a_format);
// Everything after the header, into an image of that size and format: origin, palette (when
// the image has one), bounds list and pixel rows.
bool qimg_read_body(QStream* a_strm, QImg* a_img);
// The pixel block into a_len bytes: 'Z' inflates a zlib stream that must give exactly a_len
// bytes; any other leading byte is followed by a_len raw bytes.
bool qimg_read_pixels(QStream* a_strm, void* a_buf, int32_t a_len);
// The closing "IMG1"; a mismatch logs the stream's name and reports.
bool qimg_read_footer(QStream* a_strm);
