// Izuminus's core: the animated heart of the boss with its turning halo, the mana flowing in,
// smoke puffs, a red low-life tint and the offset of the core point. It carries a swarm of
// panels that fly around the core during its opening action and in waves later. The boss owns
// the record, writes its state, shake, halo flash, auto switch and blink counter, steps it first
// in each frame and draws it at the core point.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "engine/anim/tween.h"
#include "game/boss/common/particles.h"
#include "game/core/chara_query.h"
#include "game/hud/items/mana_emitter.h"

class QEdge;
class QEdgePlayer;

// One panel of the swarm: a flat picture that grows in, plays, and shrinks away.
struct tslIzuminusPanel {
    QEdge* m_frames = nullptr;        // shared animation 38 (counted): the still pictures
    QEdgePlayer* m_current = nullptr; // one of the two players below (counted)
    QEdgePlayer* m_playerA = nullptr; // shared animation 39
    QEdgePlayer* m_playerB = nullptr; // shared animation 40
    QTweenF m_scale;                  // height scale
    int32_t m_counter = 0;
    int32_t m_delay = -1; // frames before m_nextState is taken; -1 none
    int32_t m_life = 0;   // frames of play
    int32_t m_state = 0;  // 0..10
    int32_t m_nextState = 0;
    float m_tilt = 0.0f;  // radians
    float m_angle = 0.0f; // radians
    float m_radius = 0.0f;
};

// The panels and the generator every draw of the swarm and its panels uses.
struct tslIzuminusBlocks {
    int32_t m_state = 0; // 0..10; 0 and 10 idle
    int32_t m_counter = 0;
    float m_angle = 0.0f; // radians
    float m_angleSpeed = 0.0f;
    std::vector<tslIzuminusPanel*> m_panels; // owned
    std::mt19937 m_rand;
};

struct tslIzuminusBlockAttack {
    QTweenF m_flash;                   // damage flash
    QEdgePlayer* m_coreAnim = nullptr; // shared animation 34 (counted)
    tslParticleStream m_puffs;
    tslIzuminusBlocks* m_swarm = nullptr; // owned
    QTweenF m_halo;                       // halo scale, 1.0 at rest
    int32_t m_shake = 0;                  // frames of shaking left
    int32_t m_haloFlash = 0;              // frames left of the halo's flash page
    int32_t m_counter = 0;                // frames in the current state
    int32_t m_auto = 0;                   // 0 off, 1..5 the automatic open/close cycle
    int32_t m_autoCounter = 0;
    float m_spin = 0.0f; // the halo's turn, radians
    int32_t m_state = 0; // 0..18
    tslCManaEmitter m_emitter;
    bool m_repulsion = false; // the boss pushes the player away while set
    bool m_raised = false;    // the core is (being) raised for the beam attack
    tslDamageBlink m_blink;
    QTweenF m_xOffset; // the core point's offset from the boss
    QTweenF m_yOffset;
    int32_t m_coreTarget = -1; // the loop section the core animation heads for; -1 none
};

void tslIzuminusBlockAttack_Init(tslIzuminusBlockAttack* a_core);
void tslIzuminusBlockAttack_Release(tslIzuminusBlockAttack* a_core);
void tslIzuminusBlockAttack_Step(tslIzuminusBlockAttack* a_core, int32_t a_lifePercent);
// Draws at the current world transform (the core point).
void tslIzuminusBlockAttack_Draw(tslIzuminusBlockAttack* a_core, int32_t a_lifePercent);
// The red added to the core, 0..255: rising from half life to 255 at none, and never below the
// blink while any life is left.
int32_t tslIzuminusBlockAttack_Tint(const tslIzuminusBlockAttack* a_core, int32_t a_lifePercent);
// True in the open loop, false in the closed one, and in between true when heading for the open.
bool tslIzuminusBlockAttack_IsCoreOpen(const tslIzuminusBlockAttack* a_core);
void tslIzuminusBlockAttack_OpenCore(tslIzuminusBlockAttack* a_core);
void tslIzuminusBlockAttack_CloseCore(tslIzuminusBlockAttack* a_core);
// One frame of the automatic open/close cycle.
void tslIzuminusBlockAttack_StepAutoOpen(tslIzuminusBlockAttack* a_core);
// True when the core animation's current frame lies in the open loop itself.
bool tslIzuminusBlockAttack_InOpenLoop(const tslIzuminusBlockAttack* a_core);

void tslIzuminusBlocks_Step(tslIzuminusBlocks* a_swarm);
void tslIzuminusBlocks_Draw(tslIzuminusBlocks* a_swarm);
void tslIzuminusBlocks_AddOrbiting(tslIzuminusBlocks* a_swarm);
void tslIzuminusBlocks_AddWave(tslIzuminusBlocks* a_swarm);

// Sets a new panel up; tslIzuminusPanel_Release frees what it holds.
void tslIzuminusFx_Init(tslIzuminusPanel* a_panel);
void tslIzuminusPanel_Release(tslIzuminusPanel* a_panel);
// One frame; true when the panel has ended.
bool tslIzuminusPanel_Step(tslIzuminusPanel* a_panel);
void tslIzuminusPanel_Draw(tslIzuminusPanel* a_panel);
