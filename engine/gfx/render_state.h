// The engine's transform state kept on the CPU: world, view and projection matrix stacks and a
// viewport stack, each top mirrored into the device whenever it changes; the pixel setup for 2D
// drawing; point projection; and the stack of saved render targets.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/gpu/gpu_math.h"

class QImg;

extern plat::MatrixStack* g_world_stack;
extern plat::MatrixStack* g_projection_stack;
extern plat::MatrixStack* g_view_stack;
extern std::deque<plat::Viewport> g_viewport_stack;
// Each entry is the render target that was current before a push (one reference each).
extern std::vector<plat::Surface*> g_rendertarget_stack;

// Binding to the video object's device (null unbinds).
void qvideo_matrix_init(plat::Device* a_dev);
void qvideo_rendertarget_init(plat::Device* a_dev);

// Size of the device's current render target 0; 0 without a device.
int32_t qvideo_get_target_width();
int32_t qvideo_get_target_height();

// World operations (local frame); each sends the new world top to the device.
void qvideo_set_world();
void qvideo_pop_world();
void qvideo_rotate_axis(float a_x, float a_y, float a_z, float a_angle);
void qvideo_rotate_x(float a_angle);
void qvideo_rotate_y(float a_angle);
void qvideo_rotate_z(float a_angle);
void qvideo_translate(float a_x, float a_y, float a_z);
void qvideo_translate_x(float a_x);
void qvideo_translate_y(float a_y);
void qvideo_translate_i(int32_t a_x, int32_t a_y, int32_t a_z);
void qvideo_scale(float a_x, float a_y, float a_z);
void qvideo_scale_x(float a_x);
void qvideo_scale_y(float a_y);
void qvideo_scale_i(int32_t a_x, int32_t a_y, int32_t a_z);

// The whole transform state (world, view, viewport, projection).
void qvideo_push_transform();
void qvideo_pop_transform();

void qvideo_set_perspective(float a_fovy, float a_aspect, float a_zn, float a_zf);
void qvideo_set_ortho(float a_w, float a_h, float a_zn, float a_zf);
void qvideo_apply_viewport();
// Pixel coordinates for a w x h target: (0, 0) is the top-left pixel, y grows downwards.
void qvideo_set_screen(int32_t a_width, int32_t a_height);
void qvideo_reset_screen();

plat::Matrix qvideo_get_viewport_matrix();
plat::Matrix qvideo_get_screen_matrix();
// The screen pixel a world point lands on.
void qvideo_project(float a_x, float a_y, float a_z, int32_t* a_px, int32_t* a_py);

// Render-target stack. A push saves the current target, selects the new one and clears it to
// transparent black. A push that cannot select its target saves the current target again, so
// the matching pop leaves the current target in place. Both return whether the new target was
// selected.
bool qvideo_push_rendertarget_surface(plat::Surface* a_surface);
bool qvideo_push_rendertarget(QImg* a_image);
void qvideo_pop_rendertarget();
