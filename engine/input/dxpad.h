// Pads read through the pad device interface: set-up with its three log sections, per-frame
// reading with re-acquisition after a loss, and constant-force vibration timed by a thread of its
// own per request.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/input/pad.h"
#include "platform/pad/pad.h"

class QDxPad : public QPad {
public:
    QDxPad(std::shared_ptr<plat::PadDevice> a_device, plat::Window* a_window);
    ~QDxPad() override;

    void reset() override;
    void poll() override;
    void process() override;
    uint32_t getbuttons() override;
    int32_t getaxis(int32_t a_axis) override;
    float getaxis_f(int32_t a_axis) override { return static_cast<float>(getaxis(a_axis)) / 1024.0f; }
    bool has_axis(int32_t a_axis) override;
    bool has_forcefeedback() override;
    // Plays a constant force of a_strength (0..1) for a_seconds; a running vibration is stopped
    // first. A negative time starts and stops the effect at once.
    void vibrate(float a_strength, float a_seconds) override;
    void stop_vibration() override;

    const plat::PadState& device_state() const { return m_devstate; }

private:
    void vibration_thread();

    std::shared_ptr<plat::PadDevice> m_device;
    std::unique_ptr<plat::PadEffect> m_effect;
    float m_vib_strength = 0.0f;
    float m_vib_seconds = 0.0f;
    std::thread m_vib_thread;
    // The vibration thread sleeps on m_vib_wake; stop_vibration raises the flag and wakes it.
    std::mutex m_vib_mutex;
    std::condition_variable m_vib_wake;
    bool m_vib_stop = false;
    plat::PadState m_devstate;
};

// The interface's attached game controllers, each created once (a device listed twice by
// instance and type is skipped).
class QDirectInputDeviceList {
public:
    explicit QDirectInputDeviceList(std::shared_ptr<plat::PadInput> a_directinput);
    ~QDirectInputDeviceList();
    QDirectInputDeviceList(const QDirectInputDeviceList&) = delete;
    QDirectInputDeviceList& operator=(const QDirectInputDeviceList&) = delete;

    bool contains(const plat::PadInstance& a_instance) const;
    // Lists the device unless it is listed already; always asks for the next one.
    bool enum_callback(const plat::PadInstance& a_instance);

    struct Entry {
        plat::PadInstance instance;
        std::shared_ptr<plat::PadDevice> device;
    };
    const std::vector<Entry>& devices() const { return m_devices; }

private:
    std::shared_ptr<plat::PadInput> m_directinput;
    std::vector<Entry> m_devices;
};

class QDxPads : public QPads {
public:
    QDxPads(plat::Window* a_window, bool a_exclusive);
    ~QDxPads() override;
    int32_t getcount() override { return static_cast<int32_t>(m_pads.size()); }
    QPad* get(int32_t a_index) override;

    bool has_interface() const { return m_directinput != nullptr; }

private:
    std::shared_ptr<plat::PadInput> m_directinput;
    bool m_started = false;
    std::vector<std::unique_ptr<QDxPad>> m_pads;
};

// Brings the interface up (subsystem, instance, initialisation, each step logged or reported);
// null on failure. a_started tells whether the subsystem came up (to be shut down later).
std::shared_ptr<plat::PadInput> create_direct_input(plat::Window* a_window, bool* a_started = nullptr);
// Format, cooperative level, the three log sections, acquisition; null when the device refuses
// its format or cooperative level.
std::unique_ptr<QDxPad> qdxpad_setup(std::shared_ptr<plat::PadDevice> a_device, plat::Window* a_window,
                                     bool a_exclusive);
// The pad list, or null when the interface cannot be had.
QDxPads* qdxpads_create(plat::Window* a_window);

void qdinput_log_caps(plat::PadDevice* a_device);
void qdinput_set_ranges(plat::PadDevice* a_device);
void qdinput_set_deadzones(plat::PadDevice* a_device);
// A constant force of a_strength (0..1) on the device, or null (reported) when it cannot be made.
std::unique_ptr<plat::PadEffect> qdinput_create_effect(plat::PadDevice* a_device, float a_strength);
// The result code of the device's query for axis a_axis (0 when it has the axis).
int32_t qdinput_get_axis_info(plat::PadDevice* a_device, int32_t a_axis);
