// The screen objects the stage-start screen shows and the stage-clear screen borrows: the black
// bars, the tiled wipe and the flash band. Each is stepped once per frame and drawn in screen
// coordinates by its owner.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"

class tslCStageStartObj {
public:
    virtual ~tslCStageStartObj() = default;
    virtual void Draw() {}
    virtual void Step() {}
    // Drops textures that do not survive a display change.
    virtual void ReleaseTextures() {}
};

// Two black bars: the top one from y 0 down to m_top, the bottom one from m_bottom to 480. New
// bars meet at 240 and so cover the screen; their left and right ends take grey levels of their
// own.
class tslCStageStartBlack : public tslCStageStartObj {
public:
    tslCStageStartBlack();
    void Step() override;
    void Draw() override;
    // The bars move to leave a window from y 182 to 294 (sine ease-out over a_frames).
    void SetLetterbox(int32_t a_frames);
    // The bars move off the screen (sine ease-out over a_frames).
    void SetOpen(int32_t a_frames);

    uint32_t m_leftColor = 0xFF000000u;
    uint32_t m_rightColor = 0xFF000000u;
    QTweenI m_top{240, 240, 240, 240, -1, 0, 0};
    QTweenI m_bottom{240, 240, 240, 240, -1, 0, 0};
    QTweenI m_leftGrey{0, 0, 0, 0, -1, 0, 0};
    QTweenI m_rightGrey{0, 0, 0, 0, -1, 0, 0};

private:
    void MoveTo(int32_t a_top, int32_t a_bottom, int32_t a_frames);
};

// A wipe of white 16 x 16 tiles and grid lines over the strip y 183..295, fading in column by
// column with a little jitter from the engine's global generator.
class tslCStageStartTileAnimation : public tslCStageStartObj {
public:
    struct Cell {
        int32_t alpha = 0;
        int32_t start = 0;
    };
    struct LineCell {
        Cell horizontal;
        Cell vertical;
    };
    static constexpr int32_t kRows = 7;
    static constexpr int32_t kColumns = 40;

    // Makes the wipe visible and runs it over a_frames.
    void Start(int32_t a_frames);
    void Step() override;
    void Draw() override;

    bool m_visible = false;
    int32_t m_frame = 0;
    int32_t m_duration = 0;
    Cell m_tiles[kRows][kColumns] = {};
    LineCell m_lines[kRows + 1][kColumns] = {};
};

// An additive light band across the screen centre, from shared animation 9, page 0.
class tslCStageStartFlash : public tslCStageStartObj {
public:
    void Step() override;
    void Draw() override;
    // Strength 0 to 255, or 255 to 0, linearly over a_frames.
    void FadeIn(int32_t a_frames);
    void FadeOut(int32_t a_frames);

    QTweenI m_strength{0, 0, 0, 0, -1, 0, 0};
};
