// The formatter cut-in: the screen-clearing attack that ends the formatter gun. While the gun
// charges the player is held and turned toward the place the attack lands; at full charge the
// world freezes, the HUD and the conversation window slide away, a slanted band opens across the
// screen over the cut-in layers and the player's cut-in animation, the band closes behind a white
// flash, the player drops back into the scene, every enemy-side character is struck and removed,
// the stage script's "OnFormatterEnd()" runs and the camera, the HUD and the player's control
// come back. One sequence (g_formatterCutin) runs at a time.
#pragma once

#include <array>
#include <cstdint>

#include "engine/anim/tween.h"

class QLua;
class tslCChara;

class CCutinAnimation {
public:
    // Reads "cutin.lua", freezes the world, hides the player and the HUD and makes the layers.
    CCutinAnimation();
    virtual ~CCutinAnimation();
    CCutinAnimation(const CCutinAnimation&) = delete;
    CCutinAnimation& operator=(const CCutinAnimation&) = delete;

    virtual void Draw();
    virtual void Step();

    // The layers in drawing order.
    enum : int32_t { kLayerBg, kLayerBackCode, kLayerPlayer, kLayerBall, kLayerFrontCode, kLayerCount };
    // The band's corners in the order top at x 0, top at x 640, bottom at x 0, bottom at x 640.
    enum : int32_t { kTopLeft, kTopRight, kBottomLeft, kBottomRight, kCornerCount };

    QTweenI m_edge{0, 0, 0, 0, -1, 0, 0}; // grey level (0-255) of the band's edge lines
    int32_t m_fadeLength = 8;
    int32_t m_state = 0; // 0 cut-in, 1 close, 2 closing, 3 strike, 4, 5 drop, 6 fall, 7 attack, 8 return
    int32_t m_frame = -1; // raised at the start of every Step
    int32_t m_attackTimer = 0;
    float m_savedY = 0.0f;
    uint32_t m_savedFlags = 0;
    std::array<tslCChara*, kLayerCount> m_layers{}; // owned references; null once released
    std::array<QTweenI, kCornerCount> m_mask{};      // y of the band's corners
    QLua* m_table = nullptr;                         // "cutin.lua"
    bool m_done = false;
    QTweenI m_flash{0, 0, 0, 0, -1, 0, 0}; // alpha of the white full-screen flash
    float m_targetX = 0.0f;
    float m_targetY = 0.0f;
    int32_t m_facing = 1; // the player's facing at creation

private:
    // The integer key of "cutin.lua"; 0 (reported) when missing.
    int32_t GetInt(const char* a_key);
    // A table of four of "cutin.lua" in corner order, mirrored for a player facing left.
    std::array<int32_t, kCornerCount> GetCorners(const char* a_key);
    // Runs the mask tweens to the corners of a_key over a_frames (curve 2; at once below 1).
    void MoveMask(const char* a_key, int32_t a_frames);
    void StepLayers();
    void Attack();
    void Finish();
};

// The running cut-in, or null.
extern CCutinAnimation* g_formatterCutin;

// The formatter gun's start of charging: the player becomes invincible without blinking, the
// player and the HUD countdown are held, and the player faces the attack's target.
void tslFormatterCutin_Prepare();
// The formatter gun's full charge: starts the cut-in (a running one is deleted first).
void tslFormatterCutin_Start();
// Whether a cut-in runs.
bool tslFormatterCutin_IsRunning();
// One frame of the running cut-in: true while it runs on, false without one and in the frame in
// which it ends (and is deleted).
bool tslFormatterCutin_Step();
// Deletes a running cut-in (a stage start or a map change).
void tslFormatterCutin_Delete();
// Draws the running cut-in (nothing while none runs).
void tslFormatterCutin_Draw();
// Where the attack lands: 320 before the leftmost wall and 200 above the ground below that
// point, or without a wall the current camera's aim point.
void tslFormatterCutin_GetTarget(float* a_x, float* a_y);

// Tests: while set, tslFormatterCutin_Prepare and tslFormatterCutin_Start call these instead of
// readying and starting the cut-in.
extern void (*tslFormatterCutin_PrepareHook)();
extern void (*tslFormatterCutin_StartHook)();
