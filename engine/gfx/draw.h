// Immediate-mode drawing on the video object's device: the vertex of all 2D drawing, untextured
// lines, rectangles, triangles and circular sectors, textured quads for images, and debug text.
// Every operation builds its few vertices on the stack, sends the world top and draws them from
// memory; vertex colours come from g_color (multiplied) and g_specular (added).
#pragma once

#include <cstdint>

#include "engine/app/app.h"

namespace plat {
class Font;
}

class QImg;
class QVideo;

struct QVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t diffuse;
    uint32_t specular;
    float u, v;
};
static_assert(sizeof(QVertex) == 40, "the engine vertex is 40 bytes");

constexpr uint32_t QVERTEX_FVF = 0x1D2;

extern float g_texel_offset;

// Position (0, 0, 0), normal (0, 0, -1), the colours, u = v = 0.
void qvideo_init_vertices(QVertex* a_vertices, int32_t a_count, uint32_t a_diffuse, uint32_t a_specular);

void qvideo_moveto(float a_x, float a_y);
void qvideo_lineto(float a_x, float a_y);
void qvideo_draw_rect(int32_t a_left, int32_t a_top, int32_t a_right, int32_t a_bottom);
void qvideo_fill_rect(const QRect& a_rect);
void qvideo_fill_triangle(float a_x0, float a_y0, float a_x1, float a_y1, float a_x2, float a_y2);
// Untextured primitives from memory in the engine's vertex format, through the world top.
void qvideo_draw_untextured(uint32_t a_type, uint32_t a_count, const QVertex* a_vertices);
// A sector around the world origin from a_start to a_end (radians), one triangle per step.
void qvideo_fill_arc(float a_radius, float a_start, float a_end, float a_step);

// A quad from (l, t) to (r, b) in strip order with the texel coordinates of a source rectangle
// (in texels, shifted by g_texel_offset) of a w x h texture, in g_color and g_specular.
void qvideo_make_quad(QVertex* a_q, float a_l, float a_t, float a_r, float a_b, float a_sl, float a_st, float a_sr,
                      float a_sb, float a_w, float a_h);
// Sends the world top and draws a_count primitives from memory with the current texture and
// vertex format.
void qvideo_draw_up(uint32_t a_type, uint32_t a_count, const QVertex* a_vertices);

// Draws an image with its origin at (x, y); through its bounds list when it has one.
void qvideo_drawimage(QImg* a_image, int32_t a_x, int32_t a_y);
void qvideo_drawimage_plain(QImg* a_image, int32_t a_x, int32_t a_y);
void qvideo_drawimage_packed(QImg* a_image, int32_t a_x, int32_t a_y);
// Draws a source rectangle (texels) of the image into a destination rectangle (world units).
void qvideo_drawimage_ex(QVideo* a_video, QImg* a_image, int32_t a_dl, int32_t a_dt, int32_t a_dr, int32_t a_db,
                         int32_t a_sl, int32_t a_st, int32_t a_sr, int32_t a_sb);

// Debug text at a world position, in g_color; the font is made on first use.
plat::Font* qvideo_create_debugfont(const char* a_face);
void qvideo_draw_debugtext(QVideo* a_video, const char* a_text, int32_t a_x, int32_t a_y);
void qvideo_draw_debugtextw(QVideo* a_video, const wchar_t* a_text, int32_t a_x, int32_t a_y);
void qvideo_draw_debugtextf(QVideo* a_video, int32_t a_x, int32_t a_y, const char* a_fmt, ...)
    __attribute__((format(printf, 4, 5)));
void qvideo_draw_debugtextwf(QVideo* a_video, int32_t a_x, int32_t a_y, const wchar_t* a_fmt, ...);

// Number of primitive draw calls made by the operations above since the program started (for
// tests that count triangles and quads).
uint64_t qvideo_draw_calls();

// One scene bracket of the video object: the device's scene begins when the depth goes from 0 to
// 1 and ends when it comes back to 0, so brackets nest.
void qvideo_open_scene(QVideo* a_video);
void qvideo_close_scene(QVideo* a_video);
