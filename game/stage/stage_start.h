// The stage-start screen: the short scripted presentation that opens a stage. Its timeline is the
// Lua script "stagestart.lua", whose global "OnStep" runs once a frame and makes and drives the
// screen's objects through the host function "l_op" (besides the stage library). The controller
// owns the script and the objects, lets a player skip a screen already seen and, at its end,
// hands the stage over to play. There is at most one controller, in g_stageStart.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/stage/stage_start_objects.h"

class QLua;

class tslCStageStart {
public:
    tslCStageStart() = default;
    ~tslCStageStart();
    tslCStageStart(const tslCStageStart&) = delete;
    tslCStageStart& operator=(const tslCStageStart&) = delete;

    enum State : int32_t { kScript = 0, kSkipRequested = 1, kFadingOut = 2, kFadingIn = 3, kEnding = 4 };

    // Frames that must pass on a screen already seen before a skip is accepted.
    static constexpr int32_t kSkipDelay = 40;

    // Before every step: a skip of a screen already seen.
    void SkipTest();
    void Step();
    void Draw();
    void ReleaseTextures();
    // The single objects, made and appended to the list on first request.
    CStageStartBlurBG* BlurBG();
    tslCStageStartFlash* Flash();
    tslCStageStartBlack* Black();
    tslCStageStartTileAnimation* TileAnimation();
    // Appends an object to the list (which owns it).
    void Add(tslCStageStartObj* a_obj);
    // Deletes every object (their textures first).
    void DeleteObjects();

    std::vector<std::unique_ptr<tslCStageStartObj>> m_objects;
    CStageStartBlurBG* m_blurBG = nullptr;
    tslCStageStartFlash* m_flash = nullptr;
    tslCStageStartBlack* m_black = nullptr;
    tslCStageStartTileAnimation* m_tileAnimation = nullptr;
    QLua* m_script = nullptr;
    int32_t m_frame = -1;
    int32_t m_sceneId = 0;
    int32_t m_skipDelay = kSkipDelay;
    bool m_running = false;
    bool m_skippable = false;
    int32_t m_state = kScript;

private:
    template <class T>
    T* Single(T*& a_slot);
    void StepScript();
    void StepFadingOut();
    void StepEnding();
    bool m_seenStored = false;
    bool m_crouchEndSeen = false; // the ending has seen the player rising from a crouch
};

// Null while no screen exists.
extern tslCStageStart* g_stageStart;

// The save-store name that records a scene's screen as seen ("@StartStart<scene id>").
void tslStageStart_SeenKey(int32_t a_sceneid, char a_out[32]);

// Whether a screen exists and still runs.
bool tslStageStart_IsRunning();

// Makes the screen of a sequence scene (replacing any), applies the skip test and runs the first
// step.
void tslStageStart_Create(int32_t a_sceneid);
// The skip test and one step; whether the screen still runs (false without one).
bool tslStageStart_Step();
// Ends and frees the screen; nothing without one.
void tslStageStart_Destroy();
// Draws the screen's objects, and the screen transition over them while the skip fades run.
void tslStageStart_Draw();
// Lets the screen's objects release their textures before a display change.
void tslStageStart_ReleaseTextures();
// The operations of "l_op" (op, a, b): captions, cut-in, flash, bars, wipe, blurred background,
// the player's shadow and the map's first objects. Nothing without a screen or for another op.
void tslStageStart_CreateObject(int32_t a_op, int32_t a_a, int32_t a_b);
