// The helper library's upload of pixels from memory into a surface, converting to the surface's
// format and scaling when the rectangles differ in size.
#pragma once

#include "platform/gpu/gpu_types.h"

namespace plat {

class Surface;

// Copies src_rect of an A8R8G8B8 or X8R8G8B8 picture (rows src_pitch bytes apart) into dst_rect
// of dst (whole rectangles when null). Equal sizes copy pixel for pixel; other sizes are scaled
// with point sampling (filter 1) or linear filtering (any other filter value). A non-zero
// colour key turns source pixels equal to it into transparent black. Destinations of a
// block-compressed format are refused (gpu_err_invalid_call), as are palettes.
GpuResult load_surface_from_memory(Surface* dst, const void* dst_palette, const Rect* dst_rect, const void* src,
                                   uint32_t src_format, uint32_t src_pitch, const void* src_palette,
                                   const Rect* src_rect, uint32_t filter, uint32_t color_key);

// One A8R8G8B8 word in a plain surface format (rounded to nearest), written at out.
void encode_pixel(uint32_t format, uint32_t argb, uint8_t* out);

} // namespace plat
