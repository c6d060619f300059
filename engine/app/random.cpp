/*
 * Keeps a block of 624 state words per generator, twists the block when it is used up and tempers
 * one word for each draw. The integer and float draws all go through qrand_next_u32, so each costs
 * one output and raises the counter. The qcrt functions are a separate generator with one state
 * per thread.
 */
#include "engine/app/random.h"

#include <ctime>

namespace {

constexpr int32_t kShift = 397;
constexpr uint32_t kMatrix = 0x9908B0DFu;
constexpr uint32_t kUpper = 0x80000000u;
constexpr uint32_t kLower = 0x7FFFFFFFu;

uint32_t twist(uint32_t a_high, uint32_t a_low, uint32_t a_far)
{
    const uint32_t y = (a_high & kUpper) | (a_low & kLower);
    return a_far ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
}

QRandom seeded_at_load()
{
    QRandom rand;
    qrand_init(&rand, 5489u);
    qrand_init(&rand, static_cast<uint32_t>(std::time(nullptr)));
    rand.m_draws = 0;
    return rand;
}

} // namespace

QRandom g_qrand = seeded_at_load();

void qrand_init(QRandom* a_rand, uint32_t a_seed)
{
    uint32_t* s = a_rand->m_state;
    s[0] = a_seed;
    for (int32_t i = 1; i < QRandom::kWords; ++i)
        s[i] = 1812433253u * (s[i - 1] ^ (s[i - 1] >> 30)) + static_cast<uint32_t>(i);
    // Makes the next draw twist first, which also resets m_pos.
    a_rand->m_left = 1;
}

void qrand_reload(QRandom* a_rand)
{
    uint32_t* s = a_rand->m_state;
    const int32_t n = QRandom::kWords;
    // Works in place, so later words use new values: from i = 227 on, the far word (227 + 397) %
    // 624 = 0 is already twisted.
    for (int32_t i = 0; i < n; ++i)
        s[i] = twist(s[i], s[(i + 1) % n], s[(i + kShift) % n]);
    a_rand->m_pos = 0;
    a_rand->m_left = n;
}

uint32_t qrand_next_u32(QRandom* a_rand)
{
    ++a_rand->m_draws;
    if (--a_rand->m_left <= 0)
        qrand_reload(a_rand);
    uint32_t y = a_rand->m_state[a_rand->m_pos++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

int32_t qrand_next(QRandom* a_rand)
{
    return static_cast<int32_t>(qrand_next_u32(a_rand) >> 1);
}

int32_t qrand_int(QRandom* a_rand, int32_t a_n)
{
    // Scales without a modulo: output 0x80000000 with n = 6 gives 3. The 64-bit product cannot
    // overflow, and n = 0 gives 0 but still uses a draw.
    const int64_t product = static_cast<int64_t>(qrand_next_u32(a_rand)) * a_n;
    return static_cast<int32_t>(product >> 32);
}

float qrand_float()
{
    return static_cast<float>(qrand_next(&g_qrand) * (1.0 / 2147483648.0));
}

float qrand_range_f(float a_a, float a_b)
{
    return a_a + (a_b - a_a) * qrand_float();
}

namespace {
thread_local uint32_t t_crt_state = 1;
}

int32_t qcrt_rand()
{
    // From state 1 this gives 2745024, whose bits 16-30 are 41.
    t_crt_state = t_crt_state * 214013u + 2531011u;
    return static_cast<int32_t>((t_crt_state >> 16) & 0x7FFF);
}

void qcrt_srand(uint32_t a_seed)
{
    t_crt_state = a_seed;
}
