// The small characters that put map and screen features into the character lists: the action
// restriction area, the glowing block, the black background screen and one character per
// background layer.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/anim/tween.h"
#include "engine/app/app.h"
#include "game/core/chara.h"

class QBGLayer;

// An area that stops the player's slide (kind 1) or roll (kind 2) while the player touches it.
class tslCRestrictAction : public tslCChara {
public:
    // a_world in world units.
    tslCRestrictAction(const QRect& a_world, int32_t a_kind);
    // Sensor box 0: the area.
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    // Marks the player for this frame; the player clears the marks at the end of its step.
    void OnTouch(tslCChara* a_other, tslContactRecord* a_contact, bool* a_retire) override;

    int32_t m_restrictKind;
    QRect m_box; // relative to the position
};

// A glowing solid block; also adds its rectangle to the collision world.
tslCChara* CBlock_Create(const QRect& a_world);

// A white box pulsing over 60 frames, with a grey additive glow that widens from it for 10 frames
// every 30 (from frame 15 of its life).
class CBlock : public tslCChara {
public:
    explicit CBlock(const QRect& a_world);
    void Step() override;
    void Draw() override;
    int32_t GetAlpha() override;

    QRect m_box; // relative to the position
    // Finished at 1 (no glow) until the first glow starts.
    QTweenF m_glow{1.0f, 1.0f, 1.0f, 1.0f, -1, 0, 0};
    int32_t m_counter = 0;
};

// The black screen behind the scene, as dark as the larger of the two black alphas.
class tslCBlackScreen : public tslCChara {
public:
    tslCBlackScreen();
    void Draw() override;
};

// One background layer of the map (the map's background owns the layer; the character holds a
// reference while it lives).
class tslCBGLayerChara : public tslCChara {
public:
    tslCBGLayerChara(bool a_front, int32_t a_depth, QBGLayer* a_layer);
    ~tslCBGLayerChara() override;
    void Step() override;
    void Draw() override;
    int32_t GetAlpha() override;
    // Sensor box i: the opaque parts of an alpha-blended front layer.
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    // Keeps the appear guide of an enemy behind the layer lit.
    void OnTouch(tslCChara* a_other, tslContactRecord* a_contact, bool* a_retire) override;

    QBGLayer* m_layer;
    std::vector<QRect> m_sensors;
    int32_t m_wavePeriod = 0;
    int32_t m_waveLow = 255;
    int32_t m_waveHigh = 255;
    int32_t m_frame = 0;
    int32_t m_scrollCounter = 0;
    float m_scrollOffset = 0.0f;
    bool m_widthReported = false; // a scrolling layer without a width is reported once
    bool m_copiesReported = false; // so is one that needs more copies than the limit

private:
    void BuildSensors();
    void DrawScrolled(float a_width);
};

// The draw layer of a background layer: 33 in front; else 23 for a layer with its own order
// (negative depth); else 5 down to 1 for depth indices 0 to 4, and 0 beyond.
int32_t tslBGLayer_DrawLayer(bool a_front, int32_t a_depth, int32_t a_layer_order);
