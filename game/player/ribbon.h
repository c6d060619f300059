// The ribbon strip: a chain of ten points hanging from an anchor on its owner and trailing behind
// it like a streamer. The head follows the anchor; every other point is pulled toward the rest
// distance from its predecessor and drifts by an offset the owner sets each frame. It is drawn as
// a glowing band into a 512 x 512 target around the head, then shown additively at twice its size.
//
// The owner creates the strip and holds it; each step it calls SetHead with the anchor's world
// position (when there is one) and then Update; in its Draw it undoes its own translation so that
// the world transform maps world coordinates, and calls Draw. SetHead comes before the first Draw.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/app/app.h"

class QTexRenderTarget;

class tslIRibbon {
public:
    virtual ~tslIRibbon() = default;
    virtual void Update() = 0;
    virtual void Draw() = 0;
    virtual void SetHead(float a_x, float a_y, float a_driftX, float a_driftY) = 0;
};

class tslCRibbon2 : public tslIRibbon {
public:
    struct Point {
        float x = 0.0f;
        float y = 0.0f;
        float nextX = 0.0f;
        float nextY = 0.0f;
    };

    static constexpr int32_t kPoints = 10;
    static constexpr int32_t kTargetSize = 512;

    tslCRibbon2();
    ~tslCRibbon2() override;
    tslCRibbon2(const tslCRibbon2&) = delete;
    tslCRibbon2& operator=(const tslCRibbon2&) = delete;

    // One step of the chain from the positions before it; nothing until the head is placed.
    void Update() override;
    // The band through the render target, then the target doubled around the head. Nothing
    // without a render target; without its surface a report and nothing drawn.
    void Draw() override;
    // Places the head and sets the drift; the first call hangs the chain straight down from it.
    void SetHead(float a_x, float a_y, float a_driftX, float a_driftY) override;

    std::vector<Point> m_points;
    bool m_unplaced = true;
    float m_segment = 4.0f;
    float m_driftX = 0.0f;
    float m_driftY = 0.0f;
    QTexRenderTarget* m_target = nullptr; // one reference; null when it could not be made

private:
    void DrawBand();
    QRect BandBox() const;
};

// A new strip, or null when the allocation fails.
tslCRibbon2* tslRibbon_Create();
