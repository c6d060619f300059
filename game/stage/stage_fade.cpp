/*
 * Starts the stage's fades, counts them down and steps the draw-mode effects. A start puts the
 * requested mode in force, and that mode picks the path: 0 runs g_stageTransition through the
 * engine's active pointer, 2 drives the fade screen if there is one. Length has to be set before a
 * start, which uses it and then puts it back to 20.
 */
#include "game/stage/stage_fade.h"

#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/stage/fade_screen.h"

float g_stageViewAngle = 0.0f;
tslScreenFade g_stageScreenFade;
QTransition g_stageTransition;
tslCFadeScreen* g_stageFadeScreen = nullptr;
tslDrawModeState g_drawMode;

namespace {

// Frames and colour of a mode-2 fade.
constexpr int32_t kFadeScreenFrames = 120;
constexpr uint32_t kFadeScreenColor = 0xFF000000;

// Player shots: collision group 1, type code 3.
constexpr int32_t kPlayerGroup = 1;
constexpr int32_t kShotType = 3;

// Takes the request as the fade in force; mode 0 runs the stage's transition from a_from to a_to
// over the fade length.
int32_t begin_fade(float a_from, float a_to)
{
    g_stageScreenFade.mode = g_stageScreenFade.requestedMode;
    // Clearing the request makes a start with no new request a mode-0 fade.
    g_stageScreenFade.requestedMode = 0;
    if (g_stageScreenFade.mode == 0) {
        g_qtransition_active = &g_stageTransition;
        qtransition_init();
        qtransition_start(g_stageScreenFade.length);
        // Written after init and start, so neither call can overwrite the end points.
        g_stageTransition.m_from = a_from;
        g_stageTransition.m_to = a_to;
    }
    return g_stageScreenFade.mode;
}

} // namespace

void tslStage_StartFadeOut()
{
    if (begin_fade(0.0f, 1.0f) == 2 && g_stageFadeScreen) {
        g_stageFadeScreen->Reset();
        g_stageFadeScreen->Start(kFadeScreenColor, 255, kFadeScreenFrames);
    }
    g_stageScreenFade.length = 20;
}

void tslStage_StartFadeIn()
{
    if (begin_fade(1.0f, 0.0f) == 2 && g_stageFadeScreen) {
        g_stageFadeScreen->Start(kFadeScreenColor, 255, 0);
        g_stageFadeScreen->Start(kFadeScreenColor, 0, kFadeScreenFrames);
    }
    g_stageScreenFade.length = 20;
}

bool tslStage_IsFading()
{
    if (g_stageScreenFade.mode != 0)
        return false;
    // Each call takes a frame off, so poll once per frame. With 3 transition frames and a wait
    // count of 2, five calls answer true and the sixth false.
    if (g_qtransition_active && g_qtransition_active->m_frames_left > 0) {
        --g_qtransition_active->m_frames_left;
        return true;
    }
    if (g_stageScreenFade.waitCount > 0) {
        --g_stageScreenFade.waitCount;
        return true;
    }
    return false;
}

void tslStage_EndFade()
{
    if (g_stageScreenFade.mode == 0)
        g_qtransition_active = nullptr;
}

int32_t tslStage_CurrentFadeMode()
{
    return g_stageScreenFade.mode;
}

void tslStage_ClearTransition()
{
    g_qtransition_active = nullptr;
}

void tslStage_ResetScreenFade()
{
    g_stageScreenFade = tslScreenFade{};
    g_drawMode.level = QTweenF{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
}

void tslStage_StepDrawEffects()
{
    g_drawMode.maskPhase += 0.01f;
    g_drawMode.level.step();
    if (g_charaManager) {
        int32_t count = 0;
        tslCChara** run = g_charaManager->m_byCollGroup->GetGroupRange(kPlayerGroup, &count);
        for (int32_t i = 0; i < count; ++i) {
            tslCChara* chara = run[i];
            QVec2 point;
            if (chara->m_type != kShotType || !chara->GetPoint(&point, 0, TSL_SPACE_WORLD))
                continue;
            g_drawMode.trail.push_back({kShotLightFrames, point.x, point.y});
        }
        // Unlock pairs with a range that was handed out; a null run has nothing to unlock.
        if (run)
            g_charaManager->m_byCollGroup->Unlock();
    }
    // Erasing comes before ageing: a light added above at 120 ends this step at 119, reaches 0 in
    // its 120th step and goes in the 121st.
    std::erase_if(g_drawMode.trail, [](const tslShotLight& a_light) { return a_light.framesLeft < 1; });
    for (tslShotLight& light : g_drawMode.trail)
        --light.framesLeft;
}
