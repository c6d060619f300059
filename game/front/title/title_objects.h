// The characters of the title picture: a full-screen fade, the scrolling background, the
// copyright line and the edition label, the heroine sliding in, the logo container with its
// animated logo, light ray, still logo image and flash, and the generator of nano particles.
// The title scene creates and steers them; each reads its tuning from the title script or from
// the title parameter block.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/core/chara.h"

class QAni;
class QAniPlay;
class QEdgePlayer;
class QLua;

// The title animation (the animated logo's pages; its last page is the flash), loaded by the
// title scene for its lifetime; null outside it.
extern QAni* g_titleAnime;

// A float of the title script; a missing key is reported ("qis13") and reads 0.
float tslTitle_ScriptFloat(QLua* a_script, const char* a_key);

// A value moved linearly toward a target over a number of steps, in integer arithmetic.
struct tslLinearFade {
    int32_t current = 0;
    int32_t start = 0;
    int32_t target = 0;
    int32_t framesLeft = 0;
    int32_t total = 0;

    // From the current value to a_target over a_frames steps; a run of 0 steps lands at once.
    void Start(int32_t a_target, int32_t a_frames);
    void Step();
};

// A title character: type code 0 and groups 0 (the title's own step updates and moves it), drawn
// on a_layer.
void tslTitle_InitChara(tslCChara* a_chara, int32_t a_layer);

// Covers the screen with page a_page of the title texture sheet, one 640 x 480 quad per screen
// from (a_x, a_y) (x in [-640, 0), y in [-480, 0)) until both edges are passed.
void tslTitle_DrawTiled(int32_t a_page, float a_x, float a_y);

// A coloured rectangle over the whole screen, faded by the caller.
class tslCTitleFade : public tslCChara {
public:
    tslCTitleFade();
    void Step() override;
    void Draw() override;
    int32_t GetAlpha() override;

    tslLinearFade m_alpha;
    uint32_t m_color = 0; // ARGB; the alpha comes from the fade
};

// The background: a scrolling base, a multiplying shade and a pulsing additive overlay.
class tslCTitleBG : public tslCChara {
public:
    tslCTitleBG(QLua* a_script, int32_t a_fade_in);
    ~tslCTitleBG() override;
    void Step() override;
    void Draw() override;

    tslLinearFade m_alpha;
    float m_scrollX = -640.0f;
    float m_scrollY = -480.0f;
    float m_overlayX = -640.0f;
    int32_t m_overlayAlpha = 0;
    int32_t m_overlayFrame = 0;
    QLua* m_script;
};

// The copyright line (page 4 of the sheet), fading in.
class tslCTitleCopyright : public tslCChara {
public:
    tslCTitleCopyright(float a_x, float a_y, int32_t a_fade_in);
    void Step() override;
    void Draw() override;

    tslLinearFade m_alpha;

protected:
    int32_t m_page = 4;
};

// The edition label (page 5 of the sheet), fading in.
class tslCTitleTrialEdition : public tslCTitleCopyright {
public:
    tslCTitleTrialEdition(float a_x, float a_y, int32_t a_fade_in);
};

// The heroine: an edge animation at twice its size gliding toward a target; her second layer is
// a silhouette the title scene draws over her in a colour of the script.
class tslCTitleNao : public tslCChara {
public:
    tslCTitleNao(float a_x, float a_y, QLua* a_script);
    ~tslCTitleNao() override;
    void Step() override;
    void Draw() override;
    int32_t GetAlpha() override;

    // True while she is 40 or more (in x and y distance added) from her target.
    bool IsMoving() const;
    // Lets the animation leave the loop section it is playing.
    void FinishMotion();
    void FadeOut();
    // Layer a_layer of the current page at the origin (no colour or blend set).
    void DrawLayer(int32_t a_layer);

    float m_targetX;
    float m_targetY;
    QEdgePlayer* m_player = nullptr;
    QTweenI m_alpha{0, 0, 0, 0, -1, 0, 0};
    QTweenI m_silhouetteAlpha{0, 0, 0, 0, -1, 0, 0};
    uint32_t m_silhouetteColor = 0;
    QLua* m_script;
};

class tslCTitleAniLogo;
class tslCTitleRay;
class tslCTitleLogoImage;
class tslCTitleLogoFlash;

// The logo container: owns its four children, steps and draws them itself (they are not in the
// character manager) and moves them all by its vertical offset.
class tslCTitleLogo : public tslCChara {
public:
    explicit tslCTitleLogo(QLua* a_script);
    ~tslCTitleLogo() override;
    void Step() override;
    void Draw() override;

    // The offset moves to a_offset over a_frames steps (at once for 0 or less).
    void MoveTo(int32_t a_offset, int32_t a_frames);
    void CreateAniLogo();
    void RemoveAniLogo();
    void SetRay(tslCTitleRay* a_ray);
    void SetImage(tslCTitleLogoImage* a_image);
    void StartFlash();
    void EndFlash();
    // Drops the animated logo and the flash and shows the still image (faded in when new).
    void SkipToImage();

    tslCTitleAniLogo* m_aniLogo = nullptr;
    tslCTitleRay* m_ray = nullptr;
    tslCTitleLogoImage* m_image = nullptr;
    tslCTitleLogoFlash* m_flash = nullptr;
    QLua* m_script;
    QTweenI m_offset{0, 0, 0, 0, -1, 0, 0};
};

// The animated logo: plays the title animation up to two pages before its end and sheds swaying
// after-images of its current page.
class tslCTitleAniLogo : public tslCChara {
public:
    tslCTitleAniLogo();
    ~tslCTitleAniLogo() override;
    void Step() override;
    void Draw() override;

    QAniPlay* m_play = nullptr;
    int32_t m_frame = 0;
    float m_angle = 0.0f;
    float m_afterImageY = 0.0f;
};

// The light ray across the logo: widens and brightens to half its life, then fades away.
class tslCTitleRay : public tslCChara {
public:
    tslCTitleRay();
    void Step() override;
    void Draw() override;

    int32_t m_alpha = 0;
    int32_t m_life = 0;
    int32_t m_framesLeft = 0;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
};

// The still logo (page 3 of the sheet).
class tslCTitleLogoImage : public tslCChara {
public:
    tslCTitleLogoImage();
    void Step() override;
    void Draw() override;
    int32_t GetAlpha() override;

    void FadeIn(int32_t a_frames);

    QTweenI m_alpha{0, 0, 0, 0, -1, 0, 0};
    QTweenI m_vertical{0, 0, 0, 0, -1, 0, 0};
};

// The flash over the logo: the title animation's last page, additive.
class tslCTitleLogoFlash : public tslCChara {
public:
    tslCTitleLogoFlash();
    void Step() override;
    void Draw() override;

    tslLinearFade m_alpha;
};

// Drifts sideways and lets one title nano rise per step for NANOGEN_TIME steps.
class tslCTitleNanoGenerator : public tslCChara {
public:
    tslCTitleNanoGenerator();
    void Step() override;

    int32_t m_total = 0;
    int32_t m_left = 0;
};
