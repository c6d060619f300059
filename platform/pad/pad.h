// Game pads: a device interface with enumeration, per-device state in the six-axis / 32-button
// layout, axis ranges and dead zones, exclusive acquisition with loss and re-acquisition, and
// constant-force effects played as rumble; plus the simpler numbered-joystick readings
// (0..65535 positions, button bits). Backed by SDL's game-controller and joystick API; no SDL
// type appears here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// Result codes of the pad interface.
constexpr int32_t PAD_OK = 0;
constexpr int32_t PAD_E_FAIL = int32_t(0x80004005);
constexpr int32_t PAD_E_NOTIMPL = int32_t(0x80004001);
constexpr int32_t PAD_E_INVALIDARG = int32_t(0x80070057);
constexpr int32_t PAD_E_NOTFOUND = int32_t(0x80070002);
constexpr int32_t PAD_E_NOTACQUIRED = int32_t(0x8007000C);
constexpr int32_t PAD_E_INPUTLOST = int32_t(0x8007001E);
constexpr int32_t PAD_E_NOTEXCLUSIVE = int32_t(0x80040205);
constexpr int32_t PAD_E_OLDVERSION = int32_t(0x8007047E);

// The interface version the engine asks for.
constexpr uint32_t PAD_VERSION = 0x0800;

// Device types reported by the enumeration.
constexpr uint32_t PAD_DEVTYPE_JOYSTICK = 0x14;
constexpr uint32_t PAD_DEVTYPE_GAMEPAD = 0x15;

// Axes of the standard layout, in the order of its six axis fields.
enum PadAxis : int32_t { PAD_AXIS_X = 0, PAD_AXIS_Y, PAD_AXIS_Z, PAD_AXIS_RX, PAD_AXIS_RY, PAD_AXIS_RZ };
constexpr int32_t PAD_AXIS_COUNT = 6;

// Dead zones and saturation are in units of 1/10000 of an axis's travel from its centre.
constexpr int32_t PAD_DEADZONE_MAX = 10000;

// A centred point-of-view hat.
constexpr uint32_t PAD_POV_CENTERED = 0xFFFFFFFFu;

struct PadGuid {
    uint8_t bytes[16] = {};
    bool operator==(const PadGuid&) const = default;
};

struct PadInstance {
    PadGuid instance; // this device (stays the same when it is unplugged and plugged again)
    PadGuid product;  // its make and model
    uint32_t device_type = 0;
    std::string instance_name;
    std::string product_name;
};

// The standard device state: six axes, two sliders, four point-of-view hats (hundredths of a degree
// clockwise from up, PAD_POV_CENTERED when centred) and 32 buttons (0x80 while down).
struct PadState {
    int32_t axes[PAD_AXIS_COUNT] = {};
    int32_t sliders[2] = {};
    uint32_t pov[4] = {PAD_POV_CENTERED, PAD_POV_CENTERED, PAD_POV_CENTERED, PAD_POV_CENTERED};
    uint8_t buttons[32] = {};
};

struct PadCaps {
    bool force_feedback = false;
    int32_t axes = 0;
    int32_t buttons = 0;
    int32_t povs = 0;
};

class PadDevice;
struct PadDeviceImpl;

// A constant force on a device, played as rumble. Starting it plays until stop(), unload() or the
// end of the effect.
class PadEffect {
public:
    ~PadEffect();
    PadEffect(const PadEffect&) = delete;
    PadEffect& operator=(const PadEffect&) = delete;

    int32_t start();
    int32_t stop();
    // Takes the effect off the device (stops it); start() may load it again.
    int32_t unload();
    // The rumble intensity (0..65535) this effect plays at.
    uint16_t intensity() const { return m_intensity; }

private:
    friend class PadDevice;
    PadEffect(std::shared_ptr<PadDeviceImpl> a_device, uint16_t a_intensity);
    std::shared_ptr<PadDeviceImpl> m_device;
    uint16_t m_intensity;
};

// One pad opened through the interface.
class PadDevice {
public:
    ~PadDevice();
    PadDevice(const PadDevice&) = delete;
    PadDevice& operator=(const PadDevice&) = delete;

    // Only the standard layout is offered; accepted once before acquisition.
    int32_t set_data_format();
    // Background reading is always on; an exclusive device may play effects.
    int32_t set_cooperative_level(void* a_window, bool a_exclusive);
    int32_t get_instance(PadInstance* a_out) const;
    int32_t get_caps(PadCaps* a_out) const;
    // PAD_OK when the device has the axis, PAD_E_NOTFOUND otherwise.
    int32_t query_axis(int32_t a_axis) const;
    int32_t set_range(int32_t a_axis, int32_t a_min, int32_t a_max);
    int32_t set_deadzone(int32_t a_axis, int32_t a_deadzone);
    int32_t set_saturation(int32_t a_axis, int32_t a_saturation);
    int32_t acquire();
    int32_t unacquire();
    // Reads the device. PAD_E_INPUTLOST once the device has been unplugged, until acquire()
    // succeeds again (which needs the same device plugged in); PAD_E_NOTACQUIRED before acquire().
    int32_t get_state(PadState* a_out);
    // A constant force of the magnitude (0..10000) scaled by the gain (0..10000), endless.
    // Refused on a device without rumble or one that is not acquired exclusively.
    int32_t create_constant_force(int32_t a_magnitude, int32_t a_gain, std::unique_ptr<PadEffect>* a_out);

private:
    friend class PadInput;
    explicit PadDevice(std::shared_ptr<PadDeviceImpl> a_impl);
    std::shared_ptr<PadDeviceImpl> m_impl;
};

// The pad interface.
class PadInput {
public:
    // Brings up the pad subsystem (reference counted; pair every success with shutdown()).
    static int32_t startup();
    static void shutdown();
    static int32_t create(std::shared_ptr<PadInput>* a_out);
    ~PadInput();

    int32_t initialize(uint32_t a_version);
    // Calls back for every attached pad in device order; the callback returns false to stop.
    int32_t enum_attached(const std::function<bool(const PadInstance&)>& a_callback);
    int32_t create_device(const PadGuid& a_instance, std::shared_ptr<PadDevice>* a_out);

private:
    PadInput() = default;
    bool m_initialized = false;
};

// Test hook: makes the next startup(), create() or initialize() fail (1, 2 or 3; 0 for none).
void pad_fail_step(int32_t a_step);

// Numbered joysticks 0..15: positions 0..65535 (centre 32767/32768), button bits, hat in hundredths
// of a degree or 0xFFFF when centred.
constexpr uint32_t JOY_NOERROR = 0;
constexpr uint32_t JOY_ERR_PARMS = 165;
constexpr uint32_t JOY_ERR_UNPLUGGED = 167;
constexpr uint32_t JOY_POV_CENTERED = 0xFFFF;

struct JoyPos {
    uint32_t x = 0, y = 0, z = 0, r = 0, u = 0, v = 0;
    uint32_t buttons = 0;
    uint32_t button_number = 0;
    uint32_t pov = JOY_POV_CENTERED;
};

uint32_t joy_get_pos(uint32_t a_id, JoyPos* a_out);
// Closes the joysticks joy_get_pos opened.
void joy_release();

// Test hook: a pad made up by a test and seen by everything above like a plugged-in device.
// A game-controller pad has the six controller axes (left x, left y, right x, right y, left
// trigger, right trigger) and 15 buttons (A, B, X, Y, back, guide, start, left stick, right stick,
// left shoulder, right shoulder, pad up, down, left, right); a joystick has what it is given.
class VirtualPad {
public:
    struct Rumble {
        uint16_t low;
        uint16_t high;
    };
    // a_rumble: the pad takes rumble requests (it has force feedback).
    VirtualPad(const std::string& a_name, bool a_game_controller, int a_axes = 6, int a_buttons = 15, int a_hats = 0,
               bool a_rumble = true);
    ~VirtualPad();
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool plugged() const;
    void unplug();
    bool plug();
    void set_axis(int a_axis, int16_t a_value);
    void set_button(int a_button, bool a_down);
    // a_hat_bits: 1 up, 2 right, 4 down, 8 left.
    void set_hat(int a_hat, uint8_t a_hat_bits);
    std::vector<Rumble> rumbles() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace plat
