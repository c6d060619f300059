// The screen objects of the stage-start screen: the player's cut-in, four sliding captions (level,
// stage name, music title, clock), black bars, a flash band, a tiled wipe and a blurred copy of
// the scene. The stage-clear screen uses the bars, the wipe and the flash too. They are not
// characters: their owner keeps them in a list, steps and draws them once a frame in list order
// and deletes them. They draw in 640 x 480 screen coordinates under the current world transform.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"

class QAniPlay;
class QImg;
class QTex;
class tslCPlayer;

// The shared animations the captions and the flash draw from.
inline constexpr int32_t tslStageStart_CaptionEdge = 77; // "stage.edg"
inline constexpr int32_t tslStageStart_FlashEdge = 9;    // "effect17.edg"

class tslCStageStartObj {
public:
    virtual ~tslCStageStartObj() = default;
    virtual void Draw() {}
    virtual void Step() {}
    // Drops the textures that do not survive a display change.
    virtual void ReleaseTextures() {}
};

// The player character's stage-start cut-in animation, played once, doubled, at the centre.
class CStageStartCutin : public tslCStageStartObj {
public:
    explicit CStageStartCutin(tslCPlayer* a_player);
    ~CStageStartCutin() override;
    void Draw() override;
    void Step() override;

    QAniPlay* m_play = nullptr;
    bool m_running = true;
};

// A caption that slides in, holds and slides out while fading in and out.
class CStageStartCaption : public tslCStageStartObj {
public:
    // a_direction +1 enters from the left and leaves to the right, -1 the other way.
    CStageStartCaption(int32_t a_x, int32_t a_y, int32_t a_move, int32_t a_hold, int32_t a_value,
                       int32_t a_direction = 1);
    void Step() override;
    void Draw() override = 0;

    enum Phase : int32_t { kSlideIn = 0, kHold = 1, kSlideOut = 2, kDone = 3 };

    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_fromX = 0.0f;
    float m_toX = 0.0f;
    int32_t m_move = 0;
    int32_t m_hold = 0;
    int32_t m_counter = 0;
    int32_t m_counterTotal = 0;
    int32_t m_alpha = 0;
    int32_t m_phase = kSlideIn;
    int32_t m_direction = 1;
    int32_t m_age = 0;
    int32_t m_value = 0;

protected:
    // Pushes the world transform moved to the caption and sets white at the caption's alpha.
    void BeginDraw() const;
    void EndDraw() const;

private:
    void Slide();
};

// "STAGE" and the level digit (page 0).
class CLevelCaption : public CStageStartCaption {
public:
    using CStageStartCaption::CStageStartCaption;
    void Draw() override;
};

// The stage name: the row of the level on page 1.
class CStageName : public CStageStartCaption {
public:
    using CStageStartCaption::CStageStartCaption;
    void Draw() override;
};

// The music title: a row of page 2 (the value is the row); enters from the right.
class CMusicName : public CStageStartCaption {
public:
    CMusicName(int32_t a_x, int32_t a_y, int32_t a_move, int32_t a_hold, int32_t a_row);
    void Draw() override;
};

// The scene's time of day from the glyph cells of page 1, row 0, with a blinking colon.
class CClock : public CStageStartCaption {
public:
    CClock(int32_t a_x, int32_t a_y, int32_t a_move, int32_t a_hold, int32_t a_hour, int32_t a_minute);
    void Draw() override;

    int32_t m_minute = 0;
};

// Two black bars, top and bottom; a new one covers the whole screen.
class tslCStageStartBlack : public tslCStageStartObj {
public:
    tslCStageStartBlack();
    void Draw() override;
    void Step() override;
    // Bars to a window from y 182 to 294, or fully open, over n frames (at once below 1).
    void SetLetterbox(int32_t a_frames);
    void SetOpen(int32_t a_frames);

    uint32_t m_leftColor = 0xFF000000u;
    uint32_t m_rightColor = 0xFF000000u;
    QTweenI m_top;       // the lower edge of the top bar
    QTweenI m_bottom;    // the upper edge of the bottom bar
    QTweenI m_leftGrey;  // grey level of the bars' left ends
    QTweenI m_rightGrey; // and of their right ends
};

// A wipe of white tiles and grid lines across the strip y 183 to 295, column by column.
class tslCStageStartTileAnimation : public tslCStageStartObj {
public:
    static constexpr int32_t kRows = 7;
    static constexpr int32_t kLineRows = 8;
    static constexpr int32_t kColumns = 40;
    static constexpr int32_t kCell = 16;
    static constexpr int32_t kTop = 183;

    struct Record {
        int32_t alpha = 0;
        int32_t start = 0;
    };
    struct LineCell {
        Record horizontal;
        Record vertical;
    };

    void Draw() override;
    void Step() override;
    // Makes the wipe visible and starts it over n frames; the jitter draws from the engine's
    // global generator.
    void Start(int32_t a_frames);

    bool m_visible = false;
    int32_t m_frame = 0;
    int32_t m_duration = 0;
    Record m_tiles[kRows][kColumns];
    LineCell m_lines[kLineRows][kColumns];
};

// An additive light band across the screen centre.
class tslCStageStartFlash : public tslCStageStartObj {
public:
    void Draw() override;
    void Step() override;
    // Strength 0 -> 255 or 255 -> 0 over n frames, linear (at once below 1).
    void FadeIn(int32_t a_frames);
    void FadeOut(int32_t a_frames);

    QTweenI m_strength;
};

// A blurred full-screen copy of the scene, captured at its first draw after creation, after
// FadeIn and after a display change.
class CStageStartBlurBG : public tslCStageStartObj {
public:
    ~CStageStartBlurBG() override;
    void Draw() override;
    void Step() override;
    void ReleaseTextures() override;
    // Captures anew at the next draw and fades in over n frames (at once below 1).
    void FadeIn(int32_t a_frames);
    void FadeOut(int32_t a_frames);

    QTex* m_capture = nullptr;
    QTex* m_blurred = nullptr;
    bool m_needsCapture = true;
    QTweenI m_alpha;

private:
    // Draws the scene into the capture and blurs it; false (nothing kept) when a target cannot
    // be made or selected.
    bool Capture();
    bool m_reported = false;
};
