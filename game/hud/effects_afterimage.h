// Trails and glows: the after-image, a fading and growing copy of a character's current picture
// left behind by fast players, bosses and the title logo; the nano particles, small particles
// that drift upward curving toward a random heading and leave a trail of fading copies; and the
// title's pulsing glow light, whose values come from a Lua function of the title.
#pragma once

#include <cstdint>
#include <vector>

#include "game/core/chara.h"

class QAni;
class QAniPlay;
class QImg;
struct lua_State;

// How an after-image starts; read at creation and not kept.
struct tslAfterImageParams {
    int32_t updateGroup = 0;
    int32_t drawLayer = 0;
    float vx = 0.0f;
    float vy = 0.0f;
    float scale = 0.0f;
    float scaleGrowth = 0.0f; // mean growth per frame
    int32_t life = 0;
    uint32_t color = 0; // ARGB; its alpha is the opacity at the start
    uint32_t specular = 0;
    int32_t pivotX = 0; // the point, relative to the origin, about which it scales
    int32_t pivotY = 0;
};

// A copy of one picture (an image, or a page of a page animation) that slows, grows and fades.
class CAfterImage : public tslCChara {
public:
    explicit CAfterImage(const tslAfterImageParams& a_params);
    ~CAfterImage() override;
    void Step() override;
    void Draw() override;

    int32_t m_lifeLeft = 0;
    int32_t m_life = 0;
    int32_t m_extraLayer = 0;
    int32_t m_maxAlpha = 0;
    float m_scale = 0.0f;
    float m_scaleGrowth = 0.0f;
    QAni* m_ani = nullptr; // referenced, or none
    int32_t m_aniPage = 0;
    int32_t m_pivotX = 0;
    int32_t m_pivotY = 0;
    QImg* m_image = nullptr; // referenced, or none
    uint32_t m_color = 0;
    uint32_t m_specular = 0;
};

// Creators; each returns the after-image for the caller to queue. Of the source's flag word only
// the screen-space bit is taken over.
// The character's position, flags and facing with the picture a_image (facing left in its art).
CAfterImage* CAfterImage_CreateFromChara(tslCChara* a_chara, QImg* a_image, const tslAfterImageParams& a_params);
// The player's animation and current page at (x, y); facing 0, extra layer 0.
CAfterImage* CAfterImage_CreateWithParams(float a_x, float a_y, uint32_t a_flags, QAniPlay* a_play,
                                          const tslAfterImageParams& a_params);
// The character's position, flags and facing with the player's animation and current page.
CAfterImage* CAfterImage_CreateFromCharaAni(tslCChara* a_chara, QAniPlay* a_play, int32_t a_extra_layer,
                                            const tslAfterImageParams& a_params);
// The record of the characters' after-images: the "AFTERIMAGE_*" effect parameters with update
// group 1, draw layer 7, no x speed, scale 2.0 and the pivot at the origin.
tslAfterImageParams tslAfterImage_PresetParams();
// A player's after-image from the preset record.
CAfterImage* CAfterImage_CreatePreset(tslCChara* a_player, QAniPlay* a_play, int32_t a_extra_layer);

// One nano particle, relative to its character's origin.
struct tslNanoParticle {
    float x = 0.0f;
    float y = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f;
    int32_t lifeLeft = 0;
    int32_t life = 0;
    int32_t heading = 0;       // degrees
    int32_t targetHeading = 0; // degrees
    int32_t alpha = 255;
    float speed = 0.0f;
    int32_t alive = 1;
};

// A set of particles drawn with the picture of page 2 of shared animation 2.
class tslCNanoBase : public tslCChara {
public:
    tslCNanoBase();
    ~tslCNanoBase() override;
    void Draw() override;

    // Appends a live particle of 20 to 80 frames (global generator).
    void AddParticle(float a_x, float a_y, int32_t a_heading, int32_t a_target_heading, float a_speed);

    std::vector<tslNanoParticle> m_particles;
    int32_t m_counter = 0;
    int32_t m_interval = 0;
    float m_scale = 1.0f;
    float m_scaleGrowth = 0.0f;
};

// Particles that turn 3 degrees a frame toward their target heading and leave one after-image of
// the whole set every `interval` frames; gone once no particle lives.
class tslCNano : public tslCNanoBase {
public:
    tslCNano(float a_x, float a_y, float a_scale);
    void Step() override;
    // A particle of speed 1.0 to 2.0 heading upward within 45 degrees (global generator).
    void AddRandomParticle(float a_x, float a_y);
};

// The title's nano: scale 1.4; its generator sets its velocity.
class tslCTitleNano : public tslCNano {
public:
    tslCTitleNano(float a_x, float a_y);
};

// A fading copy of a nano's particles: "NANO_AI_TIME" frames, growing by "NANO_AI_SCALE_ADD".
class tslCNanoAfterImage : public tslCNanoBase {
public:
    void Step() override;
};

// The copy of the nano's position, groups, scale and particles; the caller queues it.
tslCNanoAfterImage* tslNanoAfterImage_Create(tslCNano* a_nano);

// The title's blurred point light: position, life, scale, pulse period, colour, velocity and
// fade-in length come from a Lua function with nine results; the light pulses from dark to full
// and back once per period, times its fade.
class tslCTitleMoyaLight : public tslCChara {
public:
    // Calls the global function a_function of a_ls; an error is reported and its values read 0.
    tslCTitleMoyaLight(lua_State* a_ls, const char* a_function);
    void Step() override;
    void Draw() override;
    int32_t GetAlpha() override;

    // Fades the light from its present fade to dark over a_frames frames (at once for 0 or
    // less); it stays dark until its life ends.
    void FadeOut(int32_t a_frames);

    float m_scale = 0.0f;
    int32_t m_lifeLeft = 0;
    int32_t m_life = 0;
    int32_t m_period = 0;
    int32_t m_fadeLeft = 0;
    int32_t m_fadeLength = 0;
    int32_t m_fade = 0;
    int32_t m_fadeStart = 0;
    int32_t m_fadeEnd = 255;
    int32_t m_reserved = 0;
    uint32_t m_color = 0;
};
