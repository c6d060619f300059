// Setsu's fight AI: a 45-state machine (0..44; 32 and 38 only end the run) that Setsu's AI driver
// runs once a frame and again while a run changed the state. It walks the fight through the
// opening (music, block rain, fade from black, run to an edge), a shuffled cycle of attacks and
// the recovery between them, and spawns every attack object of the fight: mini walls, lightning
// rings and bolts, scissors, Konopi rings and falling block shots. Every random choice is drawn
// from the stage's play generator, and only once its step is reached, so a replay repeats it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/anim/tween.h"

class tslCChara;
class tslCSetsu;

struct tslSetsuAI {
    int32_t m_state = 0;
    int32_t m_counter = 0;    // the state's frame counter, counting up or down as the state needs
    int32_t m_repeat = 0;     // lightning dashes still to make
    int32_t m_seqIndex = -1;  // next entry of m_sequence; out of range makes the selector rebuild it
    int32_t m_wallsFirst = 1; // while set, raising the walls marks them raised
    // Bound by the driver for the length of one run; null otherwise.
    tslCSetsu* m_boss = nullptr;
    // The character the machine drives while no Setsu is bound: a stand-in that tests give.
    tslCChara* m_chara = nullptr;
    std::vector<int32_t> m_rings;    // ids of the current attack's lightning rings, in creation order
    std::vector<int32_t> m_sequence; // the shuffled attack cycle (state numbers)
    QTweenF m_carouselSpeed;         // degrees a frame the ring carousel turns
    QTweenI m_blackAlpha;            // the screen darkening, 0..255
    bool m_wallsRaised = false;      // the mini walls should be up (fallen ones are raised again)
    bool m_phase2 = false;
    bool m_invincible = true;
    bool m_carouselOn = false;
    float m_carouselAngle = 0.0f; // degrees

    // One run of the machine over m_boss. It first writes the darkening to the screen.
    void Run();
};

// Sets every field to its starting value (tweens idle at 0).
void tslSetsuAI_Init(tslSetsuAI* a_ai);
void tslSetsuAI_FreeVectors(tslSetsuAI* a_ai);
void tslSetsuAI_RaiseWalls(tslSetsuAI* a_ai);
void tslSetsuAI_LowerWalls(tslSetsuAI* a_ai);
// A Konopi ring k steps up and in from the boss: (x + (5 - k) 20 facing, y - 80 - 200 k).
void tslSetsuAI_SpawnKonopiRing(tslSetsuAI* a_ai, int32_t a_k);
// Places the listed rings on an ellipse above the boss, then turns it by the speed tween.
void tslSetsuAI_StepCarousel(tslSetsuAI* a_ai);
// Sixty falling block shots on a figure-eight above the boss, rain off; only when it is ready.
void tslSetsu_SpawnFallingBlocks(tslSetsuAI* a_ai);
// The rain countdown over m_counter: true while it runs, false once the rain is back on.
bool tslSetsu_PlayBlocksSound(tslSetsuAI* a_ai);
