// The walls that bar the way until their enemies are gone, as the rest of the game finds them:
// walls are the characters of collision group 4.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "engine/anim/tween.h"
#include "engine/app/app.h"
#include "game/core/chara.h"

class QEdgePlayer;

// The wall's timings and blink range, read from the settings table when a wall is made.
struct tslSeptumTimings {
    int32_t animInterval = 0;     // frames between two starts of the glow
    int32_t animFadeOut = 0;      // frames of the glow's fade from 255 to 0
    int32_t counterRollTime = 0;  // frames the counter rolls
    int32_t counterBlinkTime = 0; // frames the counter blinks
    int32_t flashInTime = 0;      // frames of the opening flash up to 255
    int32_t flashOutTime = 0;     // frames of the opening flash down to 0
    int32_t blinkCycle = 0;       // period of the closed wall's blink
    int32_t blinkAlphaMin = 0;
    int32_t blinkAlphaMax = 0;
};

// A gate: a solid box from its x rightwards until every enemy of the usergroups it watches is
// gone (or its time runs out, or a script opens it). It shows an enemy counter, glows while
// closed, flashes when it opens, and then runs its script call, triggers its linked event boxes
// and may show the go sign.
class CSeptum : public tslCChara {
public:
    // Opening states.
    enum : int32_t { OPEN_CLOSED = 0, OPEN_FLASH_START = 1, OPEN_FLASH_IN = 2, OPEN_FLASH_OUT = 3, OPEN_OPENED = 4, OPEN_GONE = 5 };
    // Counter states: hidden, rolling (1, 2), blinking (3, 4), steady.
    enum : int32_t { COUNTER_HIDDEN = 0, COUNTER_STEADY = 5 };

    CSeptum(int32_t a_x, int32_t a_y, const std::string& a_name, const std::array<int32_t, 8>& a_conditions,
            const std::string& a_callText, const std::string& a_link, bool a_gosign, int32_t a_openDelay);
    ~CSeptum() override;
    CSeptum(const CSeptum&) = delete;
    CSeptum& operator=(const CSeptum&) = delete;

    void OnCommand(const char* a_command) override;
    // 401: 1 once the conditions were met; 403..410: the usergroup of the first to eighth
    // condition in ascending order, -1 past the last.
    float GetParam(int32_t a_id) override;
    // 400 with 0 cuts a rolling or blinking counter to its last 90 frames; 402 sets auto-open.
    void SetParam(int32_t a_id, float a_value) override;
    void Step() override;
    void Draw() override;
    // ACT_DEAD starts the opening at once; other codes are ignored.
    void SetAction(int32_t a_action) override;
    int32_t GetAlpha() override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override;
    bool OnDamaged(tslHitRecord* a_hit) override;
    virtual const std::string& GetName() const;

    // Whether the wall is to open now; updates the conditions, the time-out and the counter.
    bool CheckConditions();

    QEdgePlayer* m_anim = nullptr; // the glow, on shared animation 74 (counted reference)
    QTweenI m_glowTween{0, 0, 0, 0, -1, 0, 0};
    bool m_animPlaying = false;
    int32_t m_frameCount = 0;
    int32_t m_animCount = 0;
    QRect m_solidRect{};
    int32_t m_blinkCount = 0;
    tslSeptumTimings m_timings;
    int32_t m_autoOpenTimer = -1;
    bool m_openedByTimeout = false;
    bool m_opened = false;
    std::string m_link;
    std::string m_callText;
    int32_t m_openState = OPEN_CLOSED;
    int32_t m_counterState = COUNTER_HIDDEN;
    int32_t m_counterTimer = 0;
    bool m_autoOpen = true;
    QTweenI m_flashTween{0, 0, 0, 0, -1, 0, 0};
    std::map<int32_t, bool> m_conditions; // usergroup -> done, ascending
    int32_t m_lastCount = -1;
    std::string m_name;
    bool m_gosign = false;
    int32_t m_openDelay = 0;

private:
    void StepClosedAnimation();
    void StepOpening();
    // Advances the opening flash; true once it has reached its target.
    bool FlashFinished();
    void FinishOpening();
    void StepCounter();
    void DrawCounter();
};

// The wall with the smallest x (the first of equals), or null when none stands.
tslCChara* tslSeptum_GetLeftmost();

// Set when a wall opens because its time ran out; cleared by a wall's construction and when a
// wall's conditions are met.
extern bool g_septumTimedOut;

// A new wall at (a_x, a_y) waiting for the usergroups of a_conditions (those above 0); on opening
// it starts a_callText in the stage script and triggers the event boxes of a_link. a_openDelay is
// the time-out in seconds (0 none). The caller queues it.
tslCChara* tslSeptum_Create(int32_t a_x, int32_t a_y, const std::string& a_name,
                            const std::array<int32_t, 8>& a_conditions, const std::string& a_callText,
                            const std::string& a_link, bool a_gosign, int32_t a_openDelay);
// The first wall whose name equals a_name exactly, or null.
tslCChara* tslSeptum_FindByName(const std::string& a_name);
// Whether a wall stands strictly beyond a_x: to the right for a_dir >= 0, else to the left.
bool tslSeptum_ExistsBeyond(float a_x, int32_t a_dir);
