// The title scene: the scene the program opens on and every finished run returns to. It owns the
// title's menus, "title.lua" and a mana particle layer; its pictures are title characters
// (background, heroine, logo, flares, lights, copyright, edition label, fade) that live in the
// character manager. Its step runs a state machine: the opening logo, the intro timeline while
// it waits for OK, the root menu and its sub-menus, and the ways out (a new game, the idle demo,
// quitting).
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/core/scene.h"

class QLua;
class QTexRenderTarget;
class tslCMenu;
struct tslStageSequence;
class tslCTitleRootMenu;
class tslCOptionMenu;
class tslCPadMenu;
class tslCStageSelectMenu;
struct tslManaParticleLayer;

class tslCTitle : public tslCScene {
public:
    // Rewinds the stage sequence's cursor to its first entry.
    tslCTitle();
    tslCScene* Step() override;
    void Draw() override;
    void Start() override;
    void End() override;
    // Releases the title render target; the next Draw makes it again.
    void OnDisplayChange() override;

    // The state machine between the step's common head and tail: the title itself to go on, a
    // new scene (a new game or the demo), or null to end the program; m_stepEnded tells the tail
    // not to run when the state machine returned.
    tslCScene* StepStates();
    // The intro timeline: creates and changes the title characters at the frames "title.lua"
    // gives; run once per step in state 7 only.
    void RunTimeline();
    // The common head of every step (flares and generator forgotten once killed, the menus, the
    // band, the music at TT_BGM, the particle layer from TT_MANA) and the common tail (update
    // group 0 stepped, the clock advanced, the end-of-tick character clean-up).
    void StepHead();
    void StepTail();

    int32_t m_state = 0;
    int32_t m_resultMode = 0; // 0 none, 1 new game, 2 demo
    bool m_menuOpen = false;  // OK was pressed on the intro
    QTweenI m_logoFade;       // the opening logo's alpha
    int32_t m_introCounter = 0;
    int32_t m_frame = 0;      // the timeline clock, +1 at the end of every step
    tslCTitleRootMenu* m_rootMenu = nullptr;
    tslCOptionMenu* m_optionMenu = nullptr;
    tslCPadMenu* m_padMenu = nullptr;
    tslCStageSelectMenu* m_stageSelectMenu = nullptr;
    tslCMenu* m_spareA = nullptr; // nothing fills the spare slots; stepped, drawn, deleted if set
    tslCMenu* m_spareB = nullptr;
    QTweenI m_bandTop;    // the dark band behind the open menu
    QTweenI m_bandBottom;
    QTweenI m_exitFade;   // the black cover when quitting
    QLua* m_script = nullptr;
    int32_t m_idleCountdown = 0;
    int32_t m_idleTime = 0;        // autoclose_timelen_sec x 60
    int32_t m_subMenuIdleTime = 0; // that + 1800
    tslManaParticleLayer* m_particles = nullptr;
    bool m_bgmStarted = false;
    bool m_stepEnded = false;
};

// The title characters the scene keeps weak slots to (the character manager owns them), and the
// title animation and render target; one title exists at a time.
class tslCTitleFlare;
class tslCTitleNao;
class tslCTitleLogo;
class tslCTitleBG;
class tslCTitleCopyright;
class tslCTitleTrialEdition;
class tslCTitleFade;
class tslCTitleBlurredPointLightGenerator;
struct tslTitleSlots {
    tslCTitleFlare* flare1 = nullptr;
    tslCTitleFlare* flare2 = nullptr;
    tslCTitleNao* nao = nullptr;
    tslCTitleLogo* logo = nullptr;
    tslCTitleBG* bg = nullptr;
    tslCTitleCopyright* copyright = nullptr;
    tslCTitleTrialEdition* edition = nullptr;
    tslCTitleFade* fade = nullptr;
    tslCTitleBlurredPointLightGenerator* lights = nullptr;
    void* spare = nullptr;
    QTexRenderTarget* target = nullptr;
};
extern tslTitleSlots g_titleSlots;

// The scene the title hands over to: for a new game the scene the factory makes at the
// sequence's cursor, for the demo a new demo stage of scene 0. Tests replace it with a double.
extern tslCScene* (*tslTitle_CreateSceneHook)(tslStageSequence* a_sequence, bool a_demo);

// The wait a title script gives in seconds under a_key; a missing key is reported and waits
// tslTitle_DefaultSeconds (a wait of 0 would end before the player could act).
inline constexpr int32_t tslTitle_DefaultSeconds = 30;
int32_t tslTitle_ReadSeconds(QLua* a_script, const char* a_key);
