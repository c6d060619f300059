// The loading scene: a scene that wants loading (a stage) is started on a worker thread while
// this screen shows a progress bar fed by the scene's progress word, a spinning disc, a tip
// picture and a slowly growing and turning wallpaper; once the load has finished it waits for a
// button (or 1200 frames), fades out and hands the started scene back to the application.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "engine/anim/tween.h"
#include "engine/app/app.h"
#include "game/core/scene.h"

class QEdge;
class QImg;
class QTex;
class QTexRenderTarget;
class tslCCutinProgramCode;

// The wallpaper behind the loading screen (shared with the coming-soon screen).
struct tslWallpaper {
    float m_scale = 1.0f;
    float m_angle = 0.0f; // radians
    QTex* m_tex = nullptr;
};

// The two scrolling program-code decorations and their horizontal offset.
struct tslLoadingDeco {
    tslCCutinProgramCode* m_deco[2] = {nullptr, nullptr};
    int32_t m_offset = 0;
};

class tslCLoading : public tslCScene {
public:
    explicit tslCLoading(tslCScene* a_scene);
    // Releases the disc target. A loaded scene that was never handed over (the program ended
    // during the load) is ended and deleted here.
    ~tslCLoading() override;

    tslCScene* Step() override;
    void Draw() override;
    void Start() override;
    void End() override;
    void OnDisplayChange() override;

    int32_t m_frame = 0;   // frames spent waiting and fading out
    int32_t m_timer = 0;   // frames left in the waiting or fade-out state
    int32_t m_state = 0;   // 0 start, 10 loading, 40 waiting for the player, 50 fading out
    QTweenF m_tippos{};    // top edge of the tip picture, pixels
    int32_t m_tippage = 0; // page 0..6 of the tips animation
    tslCScene* m_scene;    // the scene being loaded (not owned until the program ends mid-load)
    QTweenI m_tipalpha{};
    QTweenI m_progress{}; // the progress the bar shows
    QRect m_bar{140, 400, 500, 416};
    tslWallpaper* m_wallpaper = nullptr;
    tslLoadingDeco* m_deco = nullptr;
    QTweenI m_promptalpha{};
    QTweenI m_baralpha{};
    QTweenI m_discalpha{};
    QTweenF m_tipzoom{};
    QTweenF m_disczoom{};
    QTexRenderTarget* m_disctarget = nullptr;

    // Pictures of the shared animations the screen draws, taken by Start on the main thread
    // before the worker starts (so the worker's loads never race with them): layer 0 of the tip
    // page of "tips.edg", layer 2 of page 4 of "gauge.edg", layer 0 of pages 0 and 1 of
    // "button.edg". Null when a page or layer is missing. The screen holds a reference to each
    // of the three animations (m_edges) until its End, so a worker that empties the shared table
    // leaves the pictures valid.
    QEdge* m_edges[3] = {nullptr, nullptr, nullptr};
    QImg* m_tipimg = nullptr;
    QImg* m_gaugeimg = nullptr;
    QImg* m_buttonimg[2] = {nullptr, nullptr};
    bool m_handedover = false; // the loaded scene went back to the application
};

// The worker thread (not joinable when there is none), set to 1 just before the worker starts
// and to 0 once it has run the scene's start.
extern std::thread tslLoading_Thread;
extern std::atomic<int32_t> tslLoading_Running;
// 0 while the worker runs a scene's start, 1 otherwise (also at program load): the end-of-tick
// character clean-up runs only while it is 1.
extern std::atomic<int32_t> tslLoadIdle;

// The spinning disc: angle and speed in radians (per frame), and its fixed setup.
struct tslLoadingDisc {
    float angle = 0.0f;
    float speed = 0.0f;
    float accel = 0.0087266f;  // 0.5 degrees per frame
    float maxspeed = 0.34907f; // 20 degrees per frame
    float fov = 0.87266f;      // 50 degrees
    float x = 320.0f;
    float y = 240.0f;
    float z = 400.0f;
    float tilt = -1.2217f; // -70 degrees about x
};
extern tslLoadingDisc tslLoading_Disc;
// The three disc pictures made from "cd.edg" (null without it).
extern QTex* tslLoading_DiscTex[3];

// The shared animations of the loading screen.
inline constexpr int32_t tslLoading_DiscEdge = 76;   // "cd.edg"
inline constexpr int32_t tslLoading_TipsEdge = 79;   // "tips.edg"
inline constexpr int32_t tslLoading_GaugeEdge = 26;  // "gauge.edg"
inline constexpr int32_t tslLoading_ButtonEdge = 80; // "button.edg"

uint32_t tslLoading_ThreadProc(tslCLoading* a_loading);
void tslLoading_MakeDiscTextures();
void tslLoading_DrawDisc(tslCLoading* a_loading);
void tslLoading_DrawBar(tslCLoading* a_loading);
void tslLoading_DrawTipAndPrompt(tslCLoading* a_loading);

void tslWallpaper_Create(tslWallpaper* a_wallpaper);
void tslWallpaper_Draw(tslWallpaper* a_wallpaper);
// One frame of the wallpaper's slow zoom and turn.
void tslWallpaper_Step(tslWallpaper* a_wallpaper);
// Releases the texture and deletes the wallpaper (null is ignored).
void tslWallpaper_Delete(tslWallpaper* a_wallpaper);
void tslLoadingDeco_Create(tslLoadingDeco* a_deco, float a_first, float a_second);
void tslLoadingDeco_Draw(tslLoadingDeco* a_deco);
void tslLoadingDeco_Step(tslLoadingDeco* a_deco);
void tslLoadingDeco_Reset(tslLoadingDeco* a_deco);
// Deletes both decoration characters and the pair (null is ignored).
void tslLoadingDeco_Delete(tslLoadingDeco* a_deco);
