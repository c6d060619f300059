// The blur: an image drawn into a render target through repeated halving and doubling in two
// temporary render targets. Each halving and doubling samples with linear filtering, which does
// the smoothing; 2-pixel borders copied from the opposite edge let a repeating image blur
// without a seam.
#pragma once

#include <cstdint>

class QImg;
class QTexRenderTarget;

// The pair of temporary targets of the blur in progress (null outside one).
extern QTexRenderTarget* g_blur_targets[2];

// Makes the two temporary targets, each width x height.
void qblur_create_targets(int32_t a_width, int32_t a_height);
void qblur_release_targets();
// The passes of the blur with the temporary targets already made; g_texel_offset is used as it
// is. The render-target stack is left as it was found, whatever fails.
void qblur_run(QImg* a_dst, QImg* a_src, int32_t a_passes);
// Blurs the source into the destination render target (a texture render target or a surface):
// a plain copy over white with passes <= 0, else halved and doubled passes times.
void qimg_draw_blurred(QImg* a_dst, QImg* a_src, int32_t a_passes);
