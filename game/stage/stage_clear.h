// The stage-clear screen: the result presentation played when a stage is cleared (jingle, black
// bars, tiled wipe and flash, noise, program code inside the bars, the player's cut-in placed by
// Lua, the main label and four sliding result labels), and after the last scene of the sequence
// a tally of every scene. Its timing is data: "stageclear.lua" gives the frame numbers and
// durations as globals and three functions that place the cut-in. Also the clear statistics per
// scene that the stage records and the tally shows.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/anim/tween.h"

struct lua_State;
class QAniList;
class QAniPlay;
class QTexRenderTarget;
class tslCNoise;
class tslCCutinProgramCode;
class tslCStageStartBlack;
class tslCStageStartTileAnimation;
class tslCStageStartFlash;

// Per sequence scene id 0..6: the continues after a game over and the time played in frames.
struct tslStageClearStatsRecord {
    int32_t retries[7] = {};
    int32_t frames[7] = {};
};
extern tslStageClearStatsRecord tslStageClearStats;

// Zeroes both arrays (the title's new game).
void tslStageClear_ResetStats();
// Whether a scene id has statistics (0..6).
bool tslStageClear_HasStats(int32_t a_sceneid);
// Every scene 0..6 played without a continue and with a recorded time: the no-miss bonus.
bool tslStageClear_IsNoMiss();
// Fragments (game flag 36) x 1000 + the score total (game flag 35) + 100000 for no miss.
uint32_t tslStageClear_GetTotalScore();

class tslCStageClear {
public:
    tslCStageClear(int32_t a_time_left, float a_defeat_rate, int32_t a_fragments, int32_t a_score,
                   bool a_intermission);
    ~tslCStageClear();
    tslCStageClear(const tslCStageClear&) = delete;
    tslCStageClear& operator=(const tslCStageClear&) = delete;

    // One frame: 1 while running, 2 once when it closes towards an intermission, 3 when finished
    // (and on every later call).
    int32_t Step();
    void Draw();
    void DrawCutin();

    // The four result labels in the order the script and the label pictures number them.
    enum Label { kRestTime, kDefeatRate, kFragments, kScore, kLabels };
    // The final tally's four blocks.
    enum Block { kTotalTime, kTallyFragments, kGrandTotal, kNoMiss, kBlocks };

    int32_t m_state = 0;
    lua_State* m_script = nullptr;
    bool m_intermission = false;
    int32_t m_frame = -1;
    int32_t m_counter = 0;
    QTexRenderTarget* m_labelTarget = nullptr;
    tslCNoise* m_noise = nullptr;
    std::unique_ptr<tslCStageStartBlack> m_black;
    std::unique_ptr<tslCStageStartTileAnimation> m_tiles;
    std::unique_ptr<tslCStageStartFlash> m_flash;
    tslCCutinProgramCode* m_code[2] = {};
    QTweenI m_overlayAlpha{};
    QTweenI m_mainLabelAlpha{};
    QTweenI m_labelAlpha[kLabels]{};
    QTweenI m_labelX[kLabels]{};
    QTweenI m_cutinAlpha{};
    QTweenI m_fillAlpha{};
    QTweenI m_mainLabelBright{};
    QTweenF m_shadowOffset{};
    QTweenI m_rowX[7]{};
    QTweenI m_rowAlpha[7]{};
    QTweenI m_blockAlpha[kBlocks]{};
    QTweenI m_blockX[kBlocks]{};
    int32_t m_mainLabelPos[2] = {};
    QAniPlay* m_cutin = nullptr;
    int32_t m_cutinFrame = 0;
    int32_t m_labelPitch = 0;
    int32_t m_labelValueX = 0;
    int32_t m_scriptStep = -1;
    bool m_scriptCutin = false;
    int32_t m_timeLeft = 0;
    int32_t m_fragments = 0;
    int32_t m_score = 0;
    float m_defeatRate = 0.0f;

private:
    int32_t Clock(const char* a_key) const;
    void StepObjects();
    void StepCutin();
    void StepTimeline();
    void EndDisplay();
    void CloseWithoutIntermission();
    void CloseTowardsIntermission();
    void CountDownClose();
    void CallScript(const char* a_function, const char* a_where);
    void DrawStrips();
    void DrawLabels();
    void DrawLabel(int32_t a_label);
    void DrawTally();
    void DrawMainLabel();
};

// The animation list the screens share ("stageclear.edg"); null while no screen exists.
QAniList* tslStageClear_AniList();

// The running screen; null when none.
extern tslCStageClear* g_stageClear;

// Replaces any screen by a new one, which has taken its first step.
void tslStageClear_Create(int32_t a_time_left, float a_defeat_rate, int32_t a_fragments, int32_t a_score,
                          bool a_intermission);
// Deletes the screen; nothing without one.
void tslStageClear_Destroy();
// One step of the screen; 0 without one.
int32_t tslStageClear_Step();
