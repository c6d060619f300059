// The cube-cell renderer: small textured cubes lit by one directional light, which the bosses'
// walls, rings and blocks are built of. One set of shared resources (a 640 x 480 target, the cube
// mesh, two cube textures, a light and a material) lives while at least one owner exists. A pass
// renders a list of cells with a perspective camera into the target and lays it, doubled, over the
// current scene centred on the caller's origin. Beside the cells: glow sprites, the three-sprite
// ring glow, a burst of sparks and the per-cell motions the owners call.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/anim/tween.h"
#include "platform/sys/rect.h"

class QMesh;
class QTex;
class QTexRenderTarget;

namespace plat {
class Mesh;
} // namespace plat

// One cube cell. Owners keep cells in growable arrays and pass them to tslCell_DrawCells.
struct tslCell {
    float m_homeX = 0.0f, m_homeY = 0.0f, m_homeZ = 0.0f; // where the motions ease toward
    float m_wayX = 0.0f, m_wayY = 0.0f, m_wayZ = 0.0f;    // the jitter's fly-out point, then home
    float m_posX = 0.0f, m_posY = 0.0f, m_posZ = 0.0f;    // where the cell is drawn
    int32_t m_framesLeft = 0;
    int32_t m_flightLength = 0; // frames of a jitter flight
    int32_t m_delay = 0;        // frames to wait before a motion moves the cell
    int32_t m_fadeCounter = 0;  // frames left of the appear fade-in
    int32_t m_fadeLength = 0;
    int32_t m_alpha = 0;       // 0..255
    float m_heat = 0.0f;       // colour mode 0: 0 white .. 255 red
    float m_spin = 0.0f;       // rotation about the viewing axis, radians
    bool m_present = false;    // belongs to the owner's current pattern
    int32_t m_jitterState = 0; // 0 none, 1..8
    QTweenF m_tweenX;
    QTweenF m_tweenY;
    float m_radiusFactor = 0.0f; // ring scattering; 1.0 after tslCell_Init
    float m_spare[2] = {0.0f, 0.0f};
    bool m_heatByDepth = false; // colour mode 0 adds 80 x |depth| to the heat
};

// The three-sprite glow of a ring, owned and stepped by its owner (angle advanced and both tweens
// stepped once a frame).
struct tslCellGlow {
    int32_t m_angle = 0; // degrees
    QTweenF m_scaleX;
    QTweenF m_factor;
    float m_thirdOffset = 0.0f;
    float m_firstOffset = 0.0f;
    int32_t m_mode = 0; // 1 after tslCell_InitRingDefaults, 2 after tslCell_FadeRingGlow
};

// The shared renderer state.
struct tslCellShared {
    int32_t m_users = 0;
    QTexRenderTarget* m_target = nullptr;
    QTex* m_glow[4] = {nullptr, nullptr, nullptr, nullptr}; // 2 "cube.png", 3 "cube2.png"
    QMesh* m_mesh = nullptr;
};
extern tslCellShared g_cellShared;

// Sets a present cell up to fly in to its home from a random point of the 800 x 800 square round
// it (the walls' rise): 80 frames of flight after a delay of a_rowDelay plus 0..19 frames, fading
// in over 40, transparent and cold until then. Draws the delay, then x, then y from the stage's
// generator.
void tslCell_SetUpFlyIn(tslCell* a_cell, int32_t a_rowDelay);
// The heat a spreading ring of heat of radius a_radius adds to a cell a_distance from its centre:
// a band a third of the radius wide, rising from 0 at 4/6 of the radius to 40 at 5/6 and falling
// back to 0 at the radius (nothing exactly on the crest, nothing outside the band).
float tslCell_RingHeat(float a_distance, float a_radius);
// 0 heat colours, 1 white, 2 red, anything else opaque white. Owners set it before each draw.
extern int32_t tslCell_ColorMode;

// Create and release the shared state. Owners go through the user pair below instead.
void tslCell_InitShared();
void tslCell_ReleaseShared();
// Every owner takes one renderer user at construction and drops it at destruction: the first
// user creates the shared state and the last one releases it.
void tslCell_AddUser();
void tslCell_DropUser();

// The material from an ARGB colour.
void tslCell_SetLightColor(uint32_t a_argb);
// The render-state bracket around drawing the cube mesh.
void tslCell_BeginRender();
void tslCell_EndRender();
// Draws the mesh with the current material (nothing without a mesh).
void tslCell_DrawMesh();
// The pixels of the current render target that tslCell_DrawMesh may have written since the last
// tslCell_ResetDrawn (right/bottom exclusive; empty for none).
void tslCell_ResetDrawn();
plat::Rect tslCell_Drawn();
// Lays a_target over the scene with its top-left at (a_x, a_y) in target pixels, as its draw()
// would. The target was cleared to transparent black, which leaves the scene as it is under the
// alpha blending, so only the part a_drawn covers is laid over, widened by a_margin texels on
// every side for a filtered lay-over; all of it when the target has no surface to read.
void tslCell_CompositeDrawn(QTexRenderTarget* a_target, int32_t a_x, int32_t a_y, const plat::Rect& a_drawn,
                            int32_t a_margin);

// Draws cells through the cell target onto the current scene. a_mode: 0 all, 1 only x < 0,
// 2 only x >= 0 (x truncated toward zero). a_angle: turn of the set about the vertical axis.
// a_textureMode: below 0 one shared depth test and "cube.png"; 0 each cell alone with
// "cube2.png"; above 0 each cell alone with "cube.png".
void tslCell_DrawCells(const std::vector<tslCell>& a_cells, int32_t a_mode, float a_angle, int32_t a_textureMode);
// One cube in its own render-state bracket.
void tslCell_DrawLitCube(uint32_t a_argb, bool a_useFirstTexture);
// The ARGB colour a cell is drawn in under the current colour mode.
uint32_t tslCell_Color(const tslCell& a_cell);

void tslCell_Init(tslCell* a_cell);
// One frame of a motion; true while it still runs.
bool tslCell_StepAppear(tslCell* a_cell);
bool tslCell_StepVanish(tslCell* a_cell);
bool tslCell_StepMove(tslCell* a_cell);
// One frame of the idle jitter.
void tslCell_StepJitter(tslCell* a_cell);

// Four fading sparks flying from (x, y) along a_angle at random speeds; queued.
void tslCell_SpawnBurst(float a_x, float a_y, float a_speedScale, float a_angle, int32_t a_life);

void tslCell_DrawGlowSprite(int32_t a_index, float a_scaleX, float a_scaleY);
void tslCell_InitRingDefaults(tslCellGlow* a_glow);
void tslCell_FadeRingGlow(tslCellGlow* a_glow, int32_t a_frames);
void tslCell_DrawRingGlow(const tslCellGlow& a_glow);

// The words of a vertex format ("NORMAL XYZ TEX1 ") into a_out (a_size bytes).
void tslCell_FormatMeshFormat(uint32_t a_fvf, char* a_out, int32_t a_size);
// Writes the words of a mesh's vertex format and a newline to the log.
void tslCell_LogMeshFormat(const plat::Mesh* a_mesh);
