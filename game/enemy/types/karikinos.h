// The Karikinos: a flyer that comes a random margin into the view and then hops from waypoint to
// waypoint, turning to each with an ease-out and gliding there; at about every second waypoint it
// ejects a Chalazi behind itself and hides for a while. Shot down it bursts into enemy shots by
// its action type. Its generator, placed by the map, releases them one by one.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/core/chara.h"

class QEdge;

// Creation flags: colour (0xF: 0 "karikinos_a.edg" scoring 500, else "karikinos_b.edg" scoring
// 250), action type (0xF0: 0x00 to 0x40, the defeat burst; 0x30 also glides at half speed), enter
// type (0xF00) and trigger (0xF000) of the generator.
class CKarikinos : public tslCChara {
public:
    // Draws the margin from the stage generator.
    CKarikinos(float a_x, float a_y, int32_t a_flags);
    ~CKarikinos() override;
    CKarikinos(const CKarikinos&) = delete;
    CKarikinos& operator=(const CKarikinos&) = delete;

    void Step() override;
    void Draw() override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override;
    bool OnDamaged(tslHitRecord* a_hit) override;

    // The page of the picture and whether it is mirrored for a heading in degrees (any value).
    struct Pose {
        int32_t page;
        bool mirrored;
    };
    static Pose PoseFor(float a_heading);

    int32_t m_timer = 0;         // frames of the turn; the hiding countdown
    float m_speedFactor = 0.04f; // share of the remaining way covered per frame
    int32_t m_createFlags;
    QVec2 m_waypoint;
    QEdge* m_picture = nullptr;                                  // counted reference
    QTweenF m_heading{180.0f, 180.0f, 180.0f, 180.0f, -1, 0, 0}; // degrees, 0 to +x, 90 down
    uint8_t m_bounced = 0;                                       // the next waypoint is chosen at random
    QTweenI m_alpha{255, 255, 255, 255, -1, 0, 0};               // the body layer's opacity
    // 0 waiting, 1 entering the view, 2 choose waypoint, 3 turning, 4 gliding, 5 ejecting,
    // 6 hidden, 7 reappearing.
    int32_t m_state = 0;
    float m_margin; // how far into the view it comes before it hops

private:
    void StepEntering();
    void StepChoose();
    void StepGlide();
    void StepEject();
    void StepHidden();
    void Burst(const QVec2& a_at, float a_heading);
};

// The hidden map object that releases "count" Karikinos (at least one), interval + 0..9 frames
// apart, once its trigger fires.
class CKarikinosGenerator : public tslCChara {
public:
    CKarikinosGenerator(float a_x, float a_y, int32_t a_flags, int32_t a_count, int32_t a_interval);

    void Step() override;

    int32_t m_createFlags;
    int32_t m_count;
    int32_t m_interval;
    int32_t m_countdown = 0;
    int32_t m_state = 0; // 0 waiting, 1 release, 2 counting down, 3 finished
};
