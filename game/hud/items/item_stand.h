// The item stand: a spinning pedestal that marks where an item is delivered and heals player 1
// while the player stands in its sensor box (1 % of the maximum life every "itemstand_interval"
// frames), with rising recovery particles, the player's pulsing glow and the HUD's highlight.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "engine/app/mathutil.h"
#include "game/core/chara.h"

class tslCEff2;

enum : int32_t { TSL_TYPE_ITEM_STAND = 12 };

class tslCItemStand : public tslCChara {
public:
    // Reads the stand's globals of the item script; a missing one (or one of the wrong type)
    // stops the program. The creator places the stand.
    tslCItemStand();
    ~tslCItemStand() override;

    void Step() override;
    void Draw() override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnTouch(tslCChara* a_other, tslContactRecord* a_contact, bool* a_retire) override;

    int32_t m_age = 0;
    int32_t m_interval = 1;
    QRect m_sensor;
    int32_t m_touch = 0; // 2 when touched in the last contact pass, counting down
    int32_t m_sparkles = 0;
    float m_rotSpeed = 0.0f;
    tslCEff2* m_ring = nullptr;
    QTweenI m_fade{0, 0, 0, 0, -1, 0, 0};

private:
    void Recover();
};

// The rotation phase shared by every stand: each stand drawn adds its speed.
extern float g_itemStandPhase;
