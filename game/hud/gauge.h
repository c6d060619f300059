// The head-up display of a stage: one character per stage behind one global pointer (null
// outside a stage). It owns the HUD pieces, lays them out from gauge.lua, slides its two panels
// in and out, steps the pieces once per frame in a fixed order and draws them through two
// off-screen render targets. Other subsystems change it only through the operations below.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/anim/tween.h"
#include "game/core/chara.h"
#include "game/hud/gauge_bars.h"
#include "game/hud/gauge_counter.h"
#include "game/hud/gauge_multi.h"

class QTexRenderTarget;
class QEdge;
struct tslCallIndicator;
struct tslGaugeTimer;
struct tslRadar;
class tslCBossLifeBar;
class tslCManaDensityMeter;

// One panel's slide: current := target + (start - target) x sin(pi/2 x frames left / total).
struct tslGaugeSlide {
    float start = 0.0f;
    float target = 0.0f;
    float current = 0.0f;
    int32_t framesLeft = 0;
    int32_t total = 0;
};

class tslCGauge : public tslCChara {
public:
    tslCGauge();
    ~tslCGauge() override;
    void Step() override;
    void Draw() override;

    int32_t m_flashState = 0;
    bool m_shown = false;
    bool m_standHighlight = false;
    tslCallIndicator* m_call = nullptr;
    tslManaGauge m_mana;
    tslShieldGauge* m_shield = nullptr;
    tslRadar* m_radar = nullptr;
    tslGaugeTimer* m_timer = nullptr;
    tslCManaDensityMeter* m_density = nullptr;
    tslCBossLifeBar* m_bossBar = nullptr;
    tslGaugeCounter* m_score = nullptr;
    tslGaugeCounter* m_coins = nullptr;
    tslMultiGauge* m_multi = nullptr;
    QTweenI m_weaponA{0, 0, 0, 0, -1, 0, 0};     // added to MULTI_X: -200 out, 0 in
    QTweenI m_weaponB{0, 0, 0, 0, -1, 0, 0};     // added to SHIELD_X and MANA_X: -30 out, 0 in
    QTweenI m_flash{0, 0, 0, 0, -1, 0, 0};       // 0 to 255
    QTweenI m_densityHide{0, 0, 0, 0, -1, 0, 0}; // 0 shown, 100 hidden
    tslMultiOffsets m_offsets;
    tslGaugeSlide m_top;
    tslGaugeSlide m_bottom;
    bool m_downloadRings = false;
    int32_t m_frameCounter = 0;
    bool m_bottomIn = false;
    QTexRenderTarget* m_topTarget = nullptr;    // 640 x 128
    QTexRenderTarget* m_bottomTarget = nullptr; // 640 x 32
    bool m_targetReported = false;

private:
    void DrawTopPanel();
    void DrawBottomPanel();
    void DrawFlash();
    void DrawStandHighlight();
    // Draws the target as the panel's shadow and then itself, in screen space.
    void DrawShadow(QTexRenderTarget* a_target);
    // Makes the target current for a pass; false (reported once) when its surface is missing.
    bool BeginTarget(QTexRenderTarget* a_target);
    void EndTarget();
};

// The gauge of the running stage, or null.
extern tslCGauge* g_gauge;
// Frames of the item stand's highlight drawn in the program so far: its pulse runs on it.
extern int32_t tslGauge_StandHighlightFrame;

// Draws into a texture render target from here on, in its own pixels (origin at its top left), white,
// blend mode 2; false (reported once through a_reported) when its surface cannot be had, and then
// nothing is changed. tslHud_EndTarget returns to the screen.
bool tslHud_BeginTarget(QTexRenderTarget* a_target, bool* a_reported);
void tslHud_EndTarget();
// "window.edg" as textures, kept from tslGauge_Create to the stage's end.
extern QEdge* g_gaugeWindow;

// Loads "window.edg" and gauge.edg and makes the gauge (stored in g_gauge, one reference for the
// caller, who queues it). tslGauge_Release drops the global and "window.edg"; the caller releases
// its reference.
tslCGauge* tslGauge_Create();
void tslGauge_Release();

// Slides a panel from where it stands to the target over the frames.
void tslGaugeSlide_Start(tslGaugeSlide* a_slide, float a_target, int32_t a_frames);
void tslGaugeSlide_Step(tslGaugeSlide* a_slide);

// Operations (see the header comment). Those that need a gauge do nothing without one.
void tslGauge_Show();
void tslGauge_Hide();
bool tslGauge_IsRunning();
void tslGauge_ShowWeaponPanel();
void tslGauge_HideWeaponPanel();
void tslGauge_StartDownloadRings();
void tslGauge_OnDownloadDone();
void tslGauge_SetStandHighlight(bool a_on);
void tslGauge_DropBottomPanel();
void tslGauge_ShowBossBar(int32_t a_frames, tslCChara* a_chara);
void tslGauge_HideBossBar(int32_t a_frames);
void tslGauge_SetBossChara(tslCChara* a_chara);
void tslGauge_GlowBossBar(int32_t a_frames);
void tslGauge_ShowManaDensity(int32_t a_frames);
void tslGauge_HideManaDensity(int32_t a_frames);
void tslGauge_SetManaDensity(float a_value);
void tslGauge_TrackManaDensity(float a_value);
void tslGauge_ResetTimer();
int32_t tslGauge_GetTimeLeft();
void tslGauge_BuildLineList();
void tslGauge_RegisterRadarChara(tslCChara* a_chara);
void tslGauge_StartCall(int32_t a_left, int32_t a_right);
void tslGauge_EndCall();
void tslGauge_StopCallRinging();
// Read-only: the counters' shown numbers and whether both slides have ended.
tslGaugeCounter* tslGauge_ScoreCounter();
tslGaugeCounter* tslGauge_CoinCounter();
bool tslGauge_SlidesDone();
