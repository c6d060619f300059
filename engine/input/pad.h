// Game pads: the abstract pad with its key-state processing, the pad list, and the pads read
// through the numbered-joystick positions (no vibration).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/input/keystate.h"
#include "platform/pad/pad.h"

namespace plat {
class Window;
}

class QPad {
public:
    explicit QPad(plat::Window* a_window)
        : m_window(a_window)
    {
    }
    QPad(const QPad&) = delete;
    QPad& operator=(const QPad&) = delete;

    virtual void reset() = 0;
    // poll, then process.
    virtual void update();
    virtual void poll() = 0;
    // previous := current; advance the direction and button counters.
    virtual void process() = 0;
    // Bit i set while button i is down.
    virtual uint32_t getbuttons() = 0;
    virtual int32_t getaxis(int32_t a_axis) = 0;
    virtual float getaxis_f(int32_t a_axis) = 0;
    // -2: x, -1: y, 0..15: counter[i], else 0.
    virtual int32_t getcounter(int32_t a_index);
    virtual bool has_axis(int32_t a_axis) = 0;
    virtual bool has_forcefeedback() = 0;
    virtual void vibrate(float a_strength, float a_seconds) = 0;
    virtual void stop_vibration() = 0;
    // Button i (0..15) went down this frame / is down / went up this frame.
    virtual bool pushed(int32_t a_index);
    virtual bool pressed(int32_t a_index);
    virtual bool released(int32_t a_index);
    virtual ~QPad() = default;

    const QKeyState& state() const { return m_state; }
    const QKeyState& prev_state() const { return m_prev; }

protected:
    // previous := current, then one frame of the directions (-1, 0, +1 per axis) and the buttons
    // (bit i down), counting up while held and saturating at the counter maximum.
    void advance(int a_side_x, int a_side_y, uint32_t a_buttons);
    void clear_states();

    QKeyState m_state = {};
    QKeyState m_prev = {};
    plat::Window* m_window;
};

class QPads {
public:
    QPads() = default;
    QPads(const QPads&) = delete;
    QPads& operator=(const QPads&) = delete;
    virtual int32_t getcount() = 0;
    // The pad, or null when a_index is out of range.
    virtual QPad* get(int32_t a_index) = 0;
    virtual ~QPads() = default;
};

// A pad read through the numbered-joystick positions (0..65535 per axis).
class QWinPad : public QPad {
public:
    QWinPad(plat::Window* a_window, uint32_t a_id)
        : QPad(a_window),
          m_id(a_id)
    {
        centre();
    }

    void reset() override;
    void poll() override;
    void process() override;
    uint32_t getbuttons() override { return m_pos.buttons; }
    int32_t getaxis(int32_t a_axis) override;
    float getaxis_f(int32_t a_axis) override { return static_cast<float>(getaxis(a_axis)) / 32767.0f; }
    bool has_axis(int32_t a_axis) override { return a_axis == 0 || a_axis == 1; }
    bool has_forcefeedback() override { return false; }
    void vibrate(float, float) override {}
    void stop_vibration() override {}

    uint32_t id() const { return m_id; }

private:
    void centre();
    uint32_t m_id;
    plat::JoyPos m_pos;
};

class QWinPads : public QPads {
public:
    explicit QWinPads(plat::Window* a_window);
    ~QWinPads() override;
    int32_t getcount() override { return static_cast<int32_t>(m_pads.size()); }
    QPad* get(int32_t a_index) override;

private:
    std::vector<std::unique_ptr<QWinPad>> m_pads;
};
