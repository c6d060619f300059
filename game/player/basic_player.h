// A playable character on the player base alone: it walks, looks up, crouches, jumps, slides and
// falls by the shared action logic, with no gun and no attacks of its own. It stands in for the
// two playable characters until their own classes exist.
#pragma once

#include <cstdint>

#include "game/player/player.h"

class tslCBasicPlayer : public tslCPlayer {
public:
    // Kind 0 is Nao (type code 1, "nao" files and motions), kind 1 Rie (type code 2).
    explicit tslCBasicPlayer(int32_t a_kind);

    // The action code is stored and handed to the shared action entry; setting the action the
    // character already has marks it restarted, so Control runs its frame events again.
    void SetAction(int32_t a_action) override;

    void CreateAfterImage() override;
    void DrawBody() override;
    // From standing: the pad starts a look-up, a crouch or a run; every other action is the shared
    // handler's. A down-and-jump press in a slide-ready action slides first.
    void UpdateAction(bool a_ended) override;
    void StartSlash() override {}
    QAni* GetMotionAni(int32_t a_motion) override;
    // One frame: the animation steps, the input tail runs, and every action change within the
    // frame gets its frame events and handler before the frame ends.
    void Control() override;
    void CancelShot() override {}
    bool IsRie() override { return m_playerKind == 1; }
    tslInputRecord* GetInputRecord() override;
    QKeyState GetPad() override;

    int32_t m_playerKind;
};
