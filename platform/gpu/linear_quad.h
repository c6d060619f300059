// Linear filtering of a screen-aligned rectangle (the blur's halving and doubling passes, the
// title's full-screen layers), on 256-bit integer lanes where the processor has them. The
// results are the same integers as the rasterizer's own rows.
#pragma once

#include <cstdint>

#include "platform/gpu/pixel_pipeline.h"
#include "platform/gpu/rasterizer.h"

namespace plat {

// What becomes of the filtered texels: with the defaults they replace the target's pixels
// unchanged; otherwise each row goes through span_modulate_blend with these.
struct LinearQuadOutput {
    SpanBlend blend = SpanBlend::replace;
    uint32_t mod = 0xFFFFFFFFu, add_rgb = 0;
};

// Draws pixels x0 .. x1 (exclusive), rows y0 .. y1 (exclusive) of the target: each the linear
// sample at the pixel, u from up along x and v from vpl along y (the texture's address modes,
// border excepted), its alpha squared when square_alpha, then output's combiner and blend.
// False, having written nothing, when the processor lacks the wide lanes or the vector kernels
// are off (set_simd_enabled): the caller then draws the rows itself.
bool linear_quad_draw(const TextureView& tex, const SamplerSettings& smp, const Plane& up, const Plane& vpl,
                      int64_t x0, int64_t x1, int64_t y0, int64_t y1, bool square_alpha, const LinearQuadOutput& output,
                      uint32_t* color, uint32_t color_stride);

// Test hook: whether the wide lanes are used on this processor.
bool linear_quad_wide_available();

// Test hook: how the last call on this thread drew: not at all, row by row, pixel by pixel (too
// narrow for blocks), or with the kernels of rows that halve or double their texture across.
enum class LinearQuadKernel : uint8_t { none, rows, pixels, halving, doubling };
LinearQuadKernel linear_quad_last_kernel();

} // namespace plat
