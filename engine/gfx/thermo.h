// The heat field: a small grid of cells, each with a value and a velocity coupled to its eight
// neighbours like a damped spring grid, so that a disturbance poked at a point spreads as a
// ripple and dies away; with an optional fade countdown after each poke. Its state is drawn as
// a deformed, shaded grid mesh (QMesh) whose buffers the fill operations write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class QMesh;

struct QThermoCell {
    float value = 0.0f;
    float velocity = 0.0f;
    float unused = 0.0f;
};

struct QThermoField {
    int32_t width = 0;
    int32_t height = 0;
    float value_coupling = 0.04f;
    float value_pull = 0.02f;
    float velocity_coupling = 0.04f;
    float velocity_damping = 0.03f;
    float value_min = -1.0f;
    float value_max = 1.0f;
    float velocity_min = -1.8f;
    float velocity_max = 1.8f;
    std::vector<QThermoCell> buffers[2];
    int32_t current = 0; // index of the current buffer; the other holds the previous state
    // Fade countdown: active when restart and total are both non-zero.
    int32_t total = 0;
    int32_t remaining = 0;
    int32_t restart = 0;
    float color_scale = 255.0f;
    float displacement_scale = 1.0f;

    QThermoCell& cell(int32_t a_x, int32_t a_y) { return buffers[current][static_cast<size_t>(a_y) * width + a_x]; }
};

// A zeroed field of w x h cells. Null after a report when the grid's vertex count does not fit
// the mesh's 16-bit indices (or a side is not positive).
QThermoField* qthermo_create(int32_t a_width, int32_t a_height);
void qthermo_free(QThermoField* a_field);
// Sets (not adds) the values of the four cells around a point given in 0 .. 1 across the field,
// each weighted by its diagonally opposite corner, and restarts the countdown.
void qthermo_poke(QThermoField* a_field, float a_x, float a_y, float a_strength);
// One step of dt; does nothing while the countdown has run out.
void qthermo_step(QThermoField* a_field, float a_dt);
// Weights of cells (ix, iy), (ix + 1, iy), (ix, iy + 1), (ix + 1, iy + 1) for the fractions.
void qthermo_splat_weights(float a_dx, float a_dy, float a_out[4]);
// The value gradient at a cell.
void qthermo_gradient(const QThermoField* a_field, int32_t a_x, int32_t a_y, float* a_gx, float* a_gy);
// Two triangles per cell, in row order, into the mesh's 16-bit index buffer.
void qthermo_fill_indices(QThermoField* a_field, QMesh* a_mesh);
// Resets every vertex and spreads the texture coordinates from (s0, t0) to (s1, t1).
void qthermo_fill_texcoords(QThermoField* a_field, QMesh* a_mesh, float a_s0, float a_t0, float a_s1, float a_t1);
// Positions moved by the values, normals from the gradient and colours from the values.
void qthermo_fill_vertices(QThermoField* a_field, QMesh* a_mesh);
