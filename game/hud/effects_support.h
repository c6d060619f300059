// What the dust, gun, after-image and nano effects share of the effect framework: the fading
// flash of the generic effect, the effect Lua state of the scene, the first picture of a page of
// a shared animation, queuing, and the drawing-state helpers.
#pragma once

#include <cstdint>

class QImg;
class tslCChara;
class tslCEff2;
struct lua_State;

// The scene's own state of "effect.lua", read at run time ("muzp_s", "muzp_c"); set by
// tslEffect_LoadResources, null while no scene has loaded the effect resources.
extern lua_State* g_effectLuaState;

// A 15-frame flash of shared animation 5 played over its pages from the second one on: scale
// s0 -> s1 and alpha 255 -> 0, linear, with the constant factors (x scale, y scale). The caller
// queues it. (Defined with the generic effect's other creators.)
tslCEff2* tslEff2_CreateFade(float a_x, float a_y, float a_s0, float a_s1, float a_scale_x, float a_scale_y);

// The picture of the first layer of page a_page of shared animation a_anim when it is a texture;
// null when the animation, the page, the layer or the picture is missing or not a texture.
QImg* tslEffect_FirstImage(int32_t a_anim, int32_t a_page);

// Hands a new effect (or any other new character, such as an item's split-off gems) to the
// character manager: true. Without a manager (no world) it is released at once: false. Null is
// ignored (false).
bool tslEffect_Queue(tslCChara* a_chara);

// Drawing state: the blend mode (nothing without a video object), the world matrix stack.
void tslEffect_SetBlend(int32_t a_mode);
// White at a_alpha (its low 8 bits) with no additive colour.
void tslEffect_SetWhite(int32_t a_alpha);
void tslEffect_PushWorld();
void tslEffect_PopWorld();

// a_max x a_left / a_life in integer division; 0 for a life of 0 or less.
int32_t tslEffect_AlphaByLife(int32_t a_left, int32_t a_life, int32_t a_max);
