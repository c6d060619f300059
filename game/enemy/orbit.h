// The satellites that circle a preset enemy along one of eight paths and become enemy parts when
// it dies. All satellites and enemy parts share one animation, "enemy01.edg", taken by the first
// and released by the last (a count of the live ones).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/app/mathutil.h"
#include "game/core/chara.h"

class QAni;
class tslCEnemy;

// One satellite: its offset from the owner, alpha, depth (positive: behind the owner) and colour.
// Never given to the character manager; its set steps and draws it.
class tslCOrbit : public tslCChara {
public:
    tslCOrbit();
    ~tslCOrbit() override;

    // Draws page 3 of the shared animation at the owner's (x, y) offset plus its own offset,
    // faded by the owner's alpha.
    void DrawAt(tslCEnemy* a_owner, int32_t a_x, int32_t a_y);
    // The same with the owner's alpha given: the set draws with the alpha its owner hands it.
    void DrawFaded(int32_t a_ownerAlpha, int32_t a_x, int32_t a_y);

    QVec2 m_offset;
    int32_t m_alpha = 255;
    float m_depth = 0.0f;
    uint8_t m_r = 0;
    uint8_t m_g = 0;
    uint8_t m_b = 0;
};

class tslOrbitSet {
public:
    tslOrbitSet(int32_t a_type, int32_t a_count, bool a_materialize);
    // Deletes the satellites (whatever the materialize flag says).
    ~tslOrbitSet();
    tslOrbitSet(const tslOrbitSet&) = delete;
    tslOrbitSet& operator=(const tslOrbitSet&) = delete;

    void Step(tslCEnemy* a_owner);
    void DrawBehind(int32_t a_dx, int32_t a_dy, int32_t a_ownerAlpha);
    void DrawInFront(int32_t a_dx, int32_t a_dy, int32_t a_ownerAlpha);
    // Flings an enemy part from every satellite (velocity or null); the satellites stay.
    void Release(tslCEnemy* a_owner, const QVec2& a_pos, const QVec2* a_velocity);

    std::vector<tslCOrbit*> m_satellites;
    int32_t m_frame;
    int32_t m_type;
    uint8_t m_materialize;
};

// The satellite colour of an offset and depth on a path of radius r (at least 1).
void tslOrbit_ColourFromPosition(tslCOrbit* a_orbit, float a_r);
// Page 3 of the shared animation at 2x at its origin, not mirrored; nothing while the animation
// is not loaded.
void tslOrbit_DrawSprite();
// Takes and releases the shared "enemy01.edg" for one satellite or part.
QAni* tslOrbit_AcquireAnimation();
void tslOrbit_ReleaseAnimation();
