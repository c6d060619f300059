/*
 * Turns joystick readings into hold counters. In QWinPad, poll stores a reading and process
 * reduces it to a side per axis for advance, which keeps the old state for released to compare
 * with. Both steps therefore have to run once per frame, in that order. QWinPads probes the ids at
 * construction and owns the pads it finds.
 */
#include "engine/input/pad.h"

#include "engine/app/log.h"

void QPad::update()
{
    poll();
    process();
}

int32_t QPad::getcounter(int32_t a_index)
{
    if (a_index == -2)
        return m_state.x;
    if (a_index == -1)
        return m_state.y;
    if (a_index >= 0 && a_index < 16)
        return m_state.counter[a_index];
    return 0;
}

bool QPad::pushed(int32_t a_index)
{
    return a_index >= 0 && a_index < 16 && m_state.counter[a_index] == 1;
}

bool QPad::pressed(int32_t a_index)
{
    return a_index >= 0 && a_index < 16 && m_state.counter[a_index] >= 1;
}

// True for one frame: the next advance copies the zero counter into m_prev.
bool QPad::released(int32_t a_index)
{
    return a_index >= 0 && a_index < 16 && m_state.counter[a_index] == 0 && m_prev.counter[a_index] > 0;
}

namespace {

// A reversal restarts at one: 12 with side -1 gives -1, not 11.
int16_t advance_side(int16_t a_value, int a_side)
{
    if (a_side < 0)
        return a_value < 0 ? qin_count_down(a_value) : int16_t{-1};
    if (a_side > 0)
        return a_value > 0 ? qin_count_up(a_value) : int16_t{1};
    return 0;
}

} // namespace

void QPad::advance(int a_side_x, int a_side_y, uint32_t a_buttons)
{
    // Must come before the counting, or both states would be equal and released could not fire.
    m_prev = m_state;
    m_state.x = advance_side(m_state.x, a_side_x);
    m_state.y = advance_side(m_state.y, a_side_y);
    for (int i = 0; i < 16; ++i)
        m_state.counter[i] = (a_buttons & (1u << i)) ? qin_count_up(m_state.counter[i]) : int16_t{0};
}

void QPad::clear_states()
{
    m_state = {};
    m_prev = {};
}

// ---- numbered joysticks ----

void QWinPad::centre()
{
    m_pos = plat::JoyPos{};
    // 32767 gives side 0 in winpad_side and 0 from getaxis.
    m_pos.x = m_pos.y = m_pos.z = m_pos.r = m_pos.u = m_pos.v = 32767;
}

void QWinPad::reset()
{
    m_pos = plat::JoyPos{};
    clear_states();
}

void QWinPad::poll()
{
    plat::JoyPos pos;
    if (plat::joy_get_pos(m_id, &pos) == plat::JOY_NOERROR)
        m_pos = pos;
    else
        centre(); // an unplugged pad lets go of everything instead of holding its last reading
}

namespace {

int winpad_side(uint32_t a_position)
{
    // Positions 16383 to 49151 are neutral.
    if (a_position < 16383)
        return -1;
    if (a_position >= 49152)
        return 1;
    return 0;
}

} // namespace

void QWinPad::process()
{
    advance(winpad_side(m_pos.x), winpad_side(m_pos.y), m_pos.buttons);
}

int32_t QWinPad::getaxis(int32_t a_axis)
{
    const uint32_t positions[6] = {m_pos.x, m_pos.y, m_pos.z, m_pos.r, m_pos.u, m_pos.v};
    if (a_axis < 0 || a_axis >= 6)
        return 0;
    return static_cast<int32_t>(positions[a_axis]) - 32767;
}

QWinPads::QWinPads(plat::Window* a_window)
{
    qlog_puts("WindowsMultiMediaを使ってパッドを検出します\n");
    // Indices follow the order found: if just ids 0 and 3 answer, index 1 is id 3.
    for (uint32_t id = 0; id < 8; ++id) {
        plat::JoyPos pos;
        if (plat::joy_get_pos(id, &pos) == plat::JOY_NOERROR)
            m_pads.push_back(std::make_unique<QWinPad>(a_window, id));
    }
    qlog_printf("パッドの検出を完了しました (検出したパッド %d 個)\n", static_cast<int>(m_pads.size()));
}

QWinPads::~QWinPads()
{
    qlog_puts("WindowsMultiMediaによるパッドの管理を終了しました");
    // Pointers handed out by get end here, before the joystick layer is released.
    m_pads.clear();
    plat::joy_release();
}

QPad* QWinPads::get(int32_t a_index)
{
    if (a_index < 0 || a_index >= getcount())
        return nullptr;
    return m_pads[a_index].get();
}
