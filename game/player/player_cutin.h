// The player's cut-in picture: the player's CUTIN motion played once at double size inside the
// formatter cut-in's band, facing as the player faces. It kills itself the frame after the
// animation ends; the cut-in owns, steps and draws it (it never joins the character manager).
#pragma once

#include <cstdint>

#include "game/core/chara.h"

class QAniPlay;
class tslCPlayer;

class tslCPlayerCutin : public tslCChara {
public:
    explicit tslCPlayerCutin(tslCPlayer* a_player);
    ~tslCPlayerCutin() override;

    void Step() override;
    void Draw() override;

    QAniPlay* m_aniPlay = nullptr; // one counted reference
    int32_t m_state = 0;           // 0 playing, 1 played
};
