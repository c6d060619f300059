// The screen transition: a grid of 40-pixel cells that fill with black (or empty) along a
// diagonal sweep from the top-left corner to the bottom-right one. The owner points
// g_qtransition_active at the state, calls init and start, writes from and to, counts frames
// left down once per frame and clears the pointer when it is done.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/gfx/draw.h"

struct QTransition {
    int32_t m_cols = 0;
    int32_t m_rows = 0;
    int32_t m_frames_left = 0;
    int32_t m_total = 0;
    int32_t m_cellsize = 0;
    float m_from = 0.0f;
    float m_to = 0.0f;
    QRect m_rect;
    // Per cell, row by row: the frame at which the cell reaches the end coverage.
    std::vector<int32_t> m_delays;
    QVertex m_quad[4] = {};
};

extern QTransition g_qtransition;
extern QTransition* g_qtransition_active;

// Puts every field of the state back to zero.
void qtransition_clear(QTransition* a_state);
// Sizes the grid of the active state for the current render target.
void qtransition_init();
// Arms a run of n frames and computes the cell delays.
void qtransition_start(int32_t a_frames);
void qtransition_draw();
void qtransition_draw_cell(int32_t a_col, int32_t a_row, float a_coverage);
void qtransition_fill();
// The fraction of the run a cell has done (0 to 1) after the frames already counted down.
float qtransition_progress(const QTransition& a_state, int32_t a_col, int32_t a_row);
