// Pseudo-random numbers from the 32-bit Mersenne Twister MT19937, exactly as published, so a seed
// reproduces its sequence (replays record the seed of the stage's generator).
#pragma once

#include <cstdint>

struct QRandom {
    static constexpr int32_t kWords = 624;

    uint32_t m_state[kWords] = {};
    int32_t m_pos = 0;   // next state word to temper
    int32_t m_left = 1;  // words left before the next twist
    int32_t m_draws = 0; // raised by every draw; only counts
};

// The global generator of the engine and the game's general randomness. At load it is seeded
// with 5489 and at once again from the current time, with its draw counter at 0.
extern QRandom g_qrand;

// Seeds the state; the first draw after it twists. The draw counter is left as it is.
void qrand_init(QRandom* a_rand, uint32_t a_seed);
// Twists all 624 state words and restarts reading at word 0.
void qrand_reload(QRandom* a_rand);
// The next tempered 32-bit output; qrand_next and qrand_int are built on it.
uint32_t qrand_next_u32(QRandom* a_rand);
// The next output shifted right by one bit: 0 .. 2^31 - 1.
int32_t qrand_next(QRandom* a_rand);
// An integer in [0, n) for n > 0: the high 32 bits of the next output times n.
int32_t qrand_int(QRandom* a_rand, int32_t a_n);
// A float in [0, 1] from g_qrand (the 64 largest outputs give exactly 1).
float qrand_float();
// a + (b - a) * qrand_float(): can return b itself.
float qrand_range_f(float a_a, float a_b);

// The C runtime's rand() and srand() of the original platform, for the draws that were made
// with them: state x 214013 + 2531011, result bits 16-30 (0 .. 32767). Each thread has its own
// state, seeded with 1 until srand.
int32_t qcrt_rand();
void qcrt_srand(uint32_t a_seed);
