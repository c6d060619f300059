// Opaque-bounds scanning: the box around the values of a one-byte-per-pixel buffer, and the
// bounds list of an image (grid-aligned rectangles covering every pixel with alpha), which
// texture drawing draws as separate quads and IMG1 streams store.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/gfx/img.h"

class QStream;

// Cell size the bounds list starts from, and the most cells a row or column should have (the
// cell size doubles until it is reached). The application sets 8 and 32.
extern int32_t qbound_base_unit;
extern int32_t qbound_max_cells;

// Whether the region (a_start clipped to the buffer, or the whole buffer) holds a value at or
// above a_threshold. When it does and a_out is given, writes the content box: exact at the
// right and bottom, one empty column and row in front of the content at the left and top
// unless the content touches the region's edge. The buffer's row stride is its width.
bool qbound_rawscan(const uint8_t* a_buf, int32_t a_width, int32_t a_height, const QRect* a_start, QRect* a_out,
                    int32_t a_threshold);
// The same, with the box widened outward to multiples of a_unit; with a unit of 2 or more the
// start rectangle's edges must be multiples of it, a smaller unit must be 1.
bool qbound_rawscan2(const uint8_t* a_buf, int32_t a_width, int32_t a_height, const QRect* a_start, QRect* a_out,
                     int32_t a_unit, int32_t a_threshold);
// The box around every pixel whose red, green or blue reaches 8 (formats 0 and 7).
bool qimg_calc_bounds(QImg* a_img, QRect* a_out);
// Fills a_list with the image's bounds list: non-empty cells joined into runs along each cell
// row, then runs of nearly the same columns merged downward.
void qbound_build_list(QImg* a_img, QBoundList* a_list);

// 'B', 'R', count (u32), count x {left, top, right, bottom} (i32), 'R'; 'b' for no list.
// Reading: any leading byte but 'B' is no list; a bad rectangle block reports the data-format
// error and gives no list.
std::unique_ptr<QBoundList> qbound_read_list(QStream* a_strm);
void qbound_write_list(QStream* a_strm, const QBoundList* a_list);
void qbound_free_list(std::unique_ptr<QBoundList>& a_list);
// Outlines every rectangle in the current colour, untextured, through the world transform.
void qbound_draw_rects(const QBoundList* a_list);
