// Pads on SDL's game-controller and joystick API.
#include "platform/pad/pad.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace plat {

namespace {

// Rumble is issued in chunks SDL accepts and renewed while an endless effect plays.
constexpr uint32_t kRumbleChunkMs = 60000;
// Half a chunk, so a renewal that comes somewhat late still finds the previous rumble running.
constexpr uint32_t kRumbleRenewMs = 30000;

// The step that is to fail next, set by pad_fail_step(); 0 means none. Startup asks for step 1,
// create for step 2 and initialize for step 3.
int32_t g_fail_step = 0;

// Works once: the matching step clears the request, so the next try at the same step goes through.
bool take_failure(int32_t a_step)
{
    if (g_fail_step != a_step)
        return false;
    g_fail_step = 0;
    return true;
}

PadGuid product_guid(SDL_JoystickGUID a_guid)
{
    PadGuid out;
    std::memcpy(out.bytes, a_guid.data, sizeof(out.bytes));
    return out;
}

// A device's own identity: its product identity with the first two bytes replaced by the number of
// earlier attached devices of the same product, so two identical pads differ.
PadGuid instance_guid(const PadGuid& a_product, uint16_t a_occurrence)
{
    PadGuid out = a_product;
    // Low byte first: the first pad of a product gets 00 00, the second 01 00. The number depends
    // on which equal devices come earlier in the current list.
    out.bytes[0] = static_cast<uint8_t>(a_occurrence & 0xFF);
    out.bytes[1] = static_cast<uint8_t>(a_occurrence >> 8);
    return out;
}

// The raw readings of one device in SDL's units, arranged as the standard layout: six axes and
// two sliders (-32768..32767), four hats (SDL hat bits), 32 buttons.
struct RawState {
    int32_t axes[PAD_AXIS_COUNT] = {};
    bool has_axis[PAD_AXIS_COUNT] = {};
    int32_t sliders[2] = {};
    uint8_t hats[4] = {};
    bool buttons[32] = {};
    // What the device reports, which may differ from the slots filled: a joystick with 9 axes has
    // naxes 9, with six in axes and two in sliders.
    int32_t naxes = 0, nbuttons = 0, nhats = 0;
};

// Controller buttons in the order a pad of this kind reports them as numbered buttons.
constexpr SDL_GameControllerButton kControllerButtons[] = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_GUIDE,
    SDL_CONTROLLER_BUTTON_MISC1,
    SDL_CONTROLLER_BUTTON_PADDLE1,
    SDL_CONTROLLER_BUTTON_PADDLE2,
    SDL_CONTROLLER_BUTTON_PADDLE3,
    SDL_CONTROLLER_BUTTON_PADDLE4,
    SDL_CONTROLLER_BUTTON_TOUCHPAD,
};

// Controller axes in the order of the layout's X, Y, Z, Rx, Ry, Rz.
constexpr SDL_GameControllerAxis kControllerAxes[PAD_AXIS_COUNT] = {
    SDL_CONTROLLER_AXIS_LEFTX,  SDL_CONTROLLER_AXIS_LEFTY,  SDL_CONTROLLER_AXIS_TRIGGERLEFT,
    SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
};

bool is_trigger(SDL_GameControllerAxis a_axis)
{
    return a_axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || a_axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
}

// Fills fixed positions: a control the pad lacks keeps its place and reads as released, so the
// numbers of the others do not shift. The counts cover just the controls that are present, so
// nbuttons may be less than the highest button number in use.
void read_controller(SDL_GameController* a_gc, RawState* a_out)
{
    for (int i = 0; i < PAD_AXIS_COUNT; ++i) {
        const SDL_GameControllerAxis axis = kControllerAxes[i];
        a_out->has_axis[i] = SDL_GameControllerHasAxis(a_gc, axis) == SDL_TRUE;
        const int32_t value = SDL_GameControllerGetAxis(a_gc, axis);
        // A trigger rests at 0 and goes to 32767; spread it over the whole axis like a stick.
        a_out->axes[i] = is_trigger(axis) ? value * 2 - 32767 : value;
        if (a_out->has_axis[i])
            ++a_out->naxes;
    }
    int n = 0;
    for (SDL_GameControllerButton b : kControllerButtons) {
        a_out->buttons[n++] = SDL_GameControllerGetButton(a_gc, b) != 0;
        if (SDL_GameControllerHasButton(a_gc, b))
            ++a_out->nbuttons;
    }
    // The direction pad is reported as buttons and is turned into hat 0 here. Up and right
    // together give the bits of SDL_HAT_RIGHTUP, which hat_angle() maps to 4500.
    uint8_t hat = 0;
    if (SDL_GameControllerGetButton(a_gc, SDL_CONTROLLER_BUTTON_DPAD_UP))
        hat |= SDL_HAT_UP;
    if (SDL_GameControllerGetButton(a_gc, SDL_CONTROLLER_BUTTON_DPAD_RIGHT))
        hat |= SDL_HAT_RIGHT;
    if (SDL_GameControllerGetButton(a_gc, SDL_CONTROLLER_BUTTON_DPAD_DOWN))
        hat |= SDL_HAT_DOWN;
    if (SDL_GameControllerGetButton(a_gc, SDL_CONTROLLER_BUTTON_DPAD_LEFT))
        hat |= SDL_HAT_LEFT;
    a_out->hats[0] = hat;
    a_out->nhats = SDL_GameControllerHasButton(a_gc, SDL_CONTROLLER_BUTTON_DPAD_UP) ? 1 : 0;
}

// Takes the controls in SDL's own order. SDL returns a negative count on failure, which is raised
// to 0; buttons and hats are also cut to the array sizes because their loops run up to the stored
// counts.
void read_joystick(SDL_Joystick* a_joy, RawState* a_out)
{
    a_out->naxes = std::max(0, SDL_JoystickNumAxes(a_joy));
    a_out->nbuttons = std::min(32, std::max(0, SDL_JoystickNumButtons(a_joy)));
    a_out->nhats = std::min(4, std::max(0, SDL_JoystickNumHats(a_joy)));
    for (int i = 0; i < PAD_AXIS_COUNT && i < a_out->naxes; ++i) {
        a_out->has_axis[i] = true;
        a_out->axes[i] = SDL_JoystickGetAxis(a_joy, i);
    }
    // The seventh and eighth axes become the sliders. They have no presence flag, so a missing
    // slider stays at 0, the middle of the raw range.
    for (int i = 0; i < 2 && PAD_AXIS_COUNT + i < a_out->naxes; ++i)
        a_out->sliders[i] = SDL_JoystickGetAxis(a_joy, PAD_AXIS_COUNT + i);
    for (int i = 0; i < a_out->nbuttons; ++i)
        a_out->buttons[i] = SDL_JoystickGetButton(a_joy, i) != 0;
    for (int i = 0; i < a_out->nhats; ++i)
        a_out->hats[i] = SDL_JoystickGetHat(a_joy, i);
}

// Clears the output first. With both handles null, as after a pad was closed, it stays cleared: no
// axis present and all counts 0.
void read_raw(SDL_Joystick* a_joy, SDL_GameController* a_gc, RawState* a_out)
{
    *a_out = RawState{};
    if (a_gc)
        read_controller(a_gc, a_out);
    else if (a_joy)
        read_joystick(a_joy, a_out);
}

// Hundredths of a degree clockwise from up, or -1 (all bits) for a centred hat.
int32_t hat_angle(uint8_t a_bits)
{
    // SDL's diagonal values are two direction bits combined. The default takes the centred hat and
    // also opposite directions pressed together, which have no angle.
    switch (a_bits) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return -1;
    }
}

// Position of a raw reading on a range with a dead zone and a saturation point: inside the dead
// zone the axis reads its centre; from the edge of the dead zone to the saturation point the value
// ramps linearly from the centre to the end of the range; beyond it the axis reads its end.
int32_t scale_axis(int32_t a_raw, int32_t a_min, int32_t a_max, int32_t a_deadzone, int32_t a_saturation)
{
    // The negative side has one step more, so each side has its own divisor; both -32768 and 32767
    // then reach the very end of the range.
    const double unit = a_raw < 0 ? a_raw / 32768.0 : a_raw / 32767.0; // -1..1
    const double travel = std::fabs(unit) * PAD_DEADZONE_MAX;
    double ramp = 0.0;
    // With a dead zone of 20% of PAD_DEADZONE_MAX, saturation at the maximum and a push of 60%,
    // the ramp is 0.4 / 0.8 = 0.5. On a range of 0 to 65535 that gives 32767.5 + 16383.75, rounded
    // to 49151.
    if (travel > a_deadzone) {
        const double span = static_cast<double>(a_saturation) - a_deadzone;
        // A saturation at or below the dead zone leaves no slope and would divide by zero or less;
        // the axis then jumps from its centre straight to its end.
        ramp = span <= 0.0 ? 1.0 : std::min(1.0, (travel - a_deadzone) / span);
    }
    // Converted before subtracting, since the width of a wide range may not fit in 32 bits.
    const double half = (static_cast<double>(a_max) - a_min) / 2.0;
    const double centre = a_min + half;
    const double value = centre + (unit < 0 ? -ramp : ramp) * half;
    return static_cast<int32_t>(std::lround(value));
}

// The controller subsystem reads the controller mapping database the way SDL always does: its
// built-in mappings, then the SDL_GAMECONTROLLERCONFIG variable and the file named by
// SDL_GAMECONTROLLERCONFIG_FILE.
struct SdlPadSubsystem {
    // SDL counts the initialisations of a subsystem, so each successful up() needs one down(), and
    // the subsystem closes with the last. Startup, each device, the joystick cache and each
    // virtual pad take a count of their own.
    static bool up()
    {
        // Lets SDL report pad input while no window of the program has the focus.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        return SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    }
    static void down() { SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER); }
};

// Opens device `index` as a game controller when SDL has a mapping for it, else as a plain
// joystick. *a_gc is null for a plain joystick; *a_joy is null when the device cannot be opened.
bool open_pad(int a_index, SDL_Joystick** a_joy, SDL_GameController** a_gc)
{
    // A controller is opened through its own call and the joystick is asked from it, so code that
    // needs just the joystick handle works for both kinds.
    if (SDL_IsGameController(a_index)) {
        *a_gc = SDL_GameControllerOpen(a_index);
        *a_joy = *a_gc ? SDL_GameControllerGetJoystick(*a_gc) : nullptr;
    } else {
        *a_gc = nullptr;
        *a_joy = SDL_JoystickOpen(a_index);
    }
    return *a_joy != nullptr;
}

// Closes what open_pad opened (a controller owns its joystick).
void close_pad(SDL_Joystick** a_joy, SDL_GameController** a_gc)
{
    if (*a_gc)
        SDL_GameControllerClose(*a_gc);
    else if (*a_joy)
        SDL_JoystickClose(*a_joy);
    *a_gc = nullptr;
    *a_joy = nullptr;
}

// An entry of one enumeration. The index is valid until SDL's device list changes, so callers open
// by it right after listing; the id stays with the device while it is plugged in.
struct Attached {
    int index;
    SDL_JoystickID id;
    PadInstance info;
};

// The attached devices in device order with their identities.
std::vector<Attached> list_attached()
{
    std::vector<Attached> out;
    SDL_JoystickUpdate();
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        Attached a;
        a.index = i;
        a.id = SDL_JoystickGetDeviceInstanceID(i);
        // The device has gone since it was counted. Skipping it means an entry's place in the list
        // can differ from its index, which is why the index is stored.
        if (a.id < 0)
            continue;
        const bool controller = SDL_IsGameController(i) == SDL_TRUE;
        a.info.product = product_guid(SDL_JoystickGetDeviceGUID(i));
        // Counts the equal products already listed. With two pads of one product around a
        // different one, the numbers are 0, 0, 1.
        uint16_t occurrence = 0;
        for (const Attached& earlier : out)
            if (earlier.info.product == a.info.product)
                ++occurrence;
        a.info.instance = instance_guid(a.info.product, occurrence);
        a.info.device_type = controller ? PAD_DEVTYPE_GAMEPAD : PAD_DEVTYPE_JOYSTICK;
        // The mapping's name is preferred for the product and the joystick's own name for the
        // instance. Each falls back on the other, and on an empty text if SDL has neither, because
        // a null must not reach the string.
        const char* name = controller ? SDL_GameControllerNameForIndex(i) : nullptr;
        const char* joy_name = SDL_JoystickNameForIndex(i);
        a.info.product_name = name ? name : (joy_name ? joy_name : "");
        a.info.instance_name = joy_name ? joy_name : a.info.product_name;
        out.push_back(std::move(a));
    }
    return out;
}

} // namespace

// ---- devices ----

struct PadDeviceImpl {
    // Guards the members below against a device and its effects being used from different threads.
    std::mutex lock;
    SDL_Joystick* joy = nullptr; // owned unless a controller owns it
    SDL_GameController* gc = nullptr;
    PadInstance info;
    bool format_set = false;
    bool exclusive = false;
    bool acquired = false;
    bool lost = false;
    // By default an axis runs from 0 to 65535 with no dead zone and saturates at full travel, so
    // an untouched stick rounds to 32768.
    int32_t range_min[PAD_AXIS_COUNT];
    int32_t range_max[PAD_AXIS_COUNT];
    int32_t deadzone[PAD_AXIS_COUNT] = {};
    int32_t saturation[PAD_AXIS_COUNT];
    bool playing = false;
    // The rumble belongs to the device and not to an effect: it is kept here so that get_state()
    // can renew it and acquire() can start it again on a reopened pad.
    uint16_t intensity = 0;
    uint32_t rumble_issued = 0;

    PadDeviceImpl()
    {
        std::fill(std::begin(range_min), std::end(range_min), 0);
        std::fill(std::begin(range_max), std::end(range_max), 65535);
        std::fill(std::begin(saturation), std::end(saturation), PAD_DEADZONE_MAX);
    }
    ~PadDeviceImpl()
    {
        // The handles are closed while the subsystem is still up; the count given back after that
        // is the one create_device() took.
        close();
        SdlPadSubsystem::down();
    }

    bool open(int a_index) { return open_pad(a_index, &joy, &gc); }
    void close() { close_pad(&joy, &gc); }
    SDL_JoystickID id() const { return joy ? SDL_JoystickInstanceID(joy) : -1; }
    bool attached() const { return joy && SDL_JoystickGetAttached(joy) == SDL_TRUE; }

    // The callers hold the lock. Issuing a rumble replaces the one that is running, and an
    // intensity of 0 ends it. The time is noted for the renewal in get_state().
    int rumble(uint16_t a_intensity)
    {
        if (!attached())
            return -1;
        rumble_issued = SDL_GetTicks();
        return SDL_JoystickRumble(joy, a_intensity, a_intensity, a_intensity ? kRumbleChunkMs : 0);
    }
};

namespace {

// acquire() takes this lock while it holds a device's lock, so code that holds this one must not
// lock a device, or two threads could wait for each other.
std::mutex g_registry_lock;
std::vector<PadDeviceImpl*> g_registry;

// Compares SDL's instance ids, which tell two equal pads apart where the product identity cannot.
// A closed device has id -1 and so matches no attached pad.
bool held_by_other(SDL_JoystickID a_id, const PadDeviceImpl* a_self)
{
    std::lock_guard<std::mutex> hold(g_registry_lock);
    for (const PadDeviceImpl* d : g_registry)
        if (d != a_self && d->id() == a_id)
            return true;
    return false;
}

void register_device(PadDeviceImpl* a_device)
{
    std::lock_guard<std::mutex> hold(g_registry_lock);
    g_registry.push_back(a_device);
}

void unregister_device(PadDeviceImpl* a_device)
{
    std::lock_guard<std::mutex> hold(g_registry_lock);
    g_registry.erase(std::remove(g_registry.begin(), g_registry.end(), a_device), g_registry.end());
}

} // namespace

PadDevice::PadDevice(std::shared_ptr<PadDeviceImpl> a_impl)
    : m_impl(std::move(a_impl))
{
    register_device(m_impl.get());
}

// Leaves the registry first, so that no other device looks at this one any more, then ends a
// rumble that is playing. The handles may live on, because effects share ownership of the same
// m_impl.
PadDevice::~PadDevice()
{
    unregister_device(m_impl.get());
    std::lock_guard<std::mutex> hold(m_impl->lock);
    if (m_impl->playing)
        m_impl->rumble(0);
    m_impl->playing = false;
    m_impl->acquired = false;
}

int32_t PadDevice::set_data_format()
{
    std::lock_guard<std::mutex> hold(m_impl->lock);
    // The format has to be set before acquire(), which refuses without it, and cannot be set while
    // the device is acquired.
    if (m_impl->acquired)
        return PAD_E_FAIL;
    m_impl->format_set = true;
    return PAD_OK;
}

int32_t PadDevice::set_cooperative_level(void* a_window, bool a_exclusive)
{
    std::lock_guard<std::mutex> hold(m_impl->lock);
    if (m_impl->acquired)
        return PAD_E_FAIL;
    // Kept for create_constant_force(), which refuses to make an effect unless the level is
    // exclusive. The window is not used.
    m_impl->exclusive = a_exclusive;
    return PAD_OK;
}

int32_t PadDevice::get_instance(PadInstance* a_out) const
{
    if (!a_out)
        return PAD_E_INVALIDARG;
    std::lock_guard<std::mutex> hold(m_impl->lock);
    *a_out = m_impl->info;
    return PAD_OK;
}

// Reads the device itself, so it works without acquiring; once the handle is closed every count
// comes back as 0.
int32_t PadDevice::get_caps(PadCaps* a_out) const
{
    if (!a_out)
        return PAD_E_INVALIDARG;
    std::lock_guard<std::mutex> hold(m_impl->lock);
    RawState raw;
    read_raw(m_impl->joy, m_impl->gc, &raw);
    a_out->axes = raw.naxes;
    a_out->buttons = raw.nbuttons;
    a_out->povs = raw.nhats;
    a_out->force_feedback = m_impl->joy && SDL_JoystickHasRumble(m_impl->joy) == SDL_TRUE;
    return PAD_OK;
}

int32_t PadDevice::query_axis(int32_t a_axis) const
{
    if (a_axis < 0 || a_axis >= PAD_AXIS_COUNT)
        return PAD_E_NOTFOUND;
    std::lock_guard<std::mutex> hold(m_impl->lock);
    RawState raw;
    read_raw(m_impl->joy, m_impl->gc, &raw);
    return raw.has_axis[a_axis] ? PAD_OK : PAD_E_NOTFOUND;
}

int32_t PadDevice::set_range(int32_t a_axis, int32_t a_min, int32_t a_max)
{
    if (a_axis < 0 || a_axis >= PAD_AXIS_COUNT || a_min > a_max)
        return PAD_E_INVALIDARG;
    // query_axis() takes the device's lock itself, so it has to be called before the lock below.
    // The mutex is not recursive, and nesting the two would hang.
    if (query_axis(a_axis) != PAD_OK)
        return PAD_E_NOTFOUND;
    std::lock_guard<std::mutex> hold(m_impl->lock);
    m_impl->range_min[a_axis] = a_min;
    m_impl->range_max[a_axis] = a_max;
    return PAD_OK;
}

int32_t PadDevice::set_deadzone(int32_t a_axis, int32_t a_deadzone)
{
    // The dead zone is a share of the travel from the centre to either end: a tenth of
    // PAD_DEADZONE_MAX ignores the first tenth of a push in each direction, whatever the range is.
    if (a_axis < 0 || a_axis >= PAD_AXIS_COUNT || a_deadzone < 0 || a_deadzone > PAD_DEADZONE_MAX)
        return PAD_E_INVALIDARG;
    if (query_axis(a_axis) != PAD_OK)
        return PAD_E_NOTFOUND;
    std::lock_guard<std::mutex> hold(m_impl->lock);
    m_impl->deadzone[a_axis] = a_deadzone;
    return PAD_OK;
}

int32_t PadDevice::set_saturation(int32_t a_axis, int32_t a_saturation)
{
    // A value at or below the dead zone is accepted; scale_axis() then treats the axis as a
    // switch.
    if (a_axis < 0 || a_axis >= PAD_AXIS_COUNT || a_saturation < 0 || a_saturation > PAD_DEADZONE_MAX)
        return PAD_E_INVALIDARG;
    if (query_axis(a_axis) != PAD_OK)
        return PAD_E_NOTFOUND;
    std::lock_guard<std::mutex> hold(m_impl->lock);
    m_impl->saturation[a_axis] = a_saturation;
    return PAD_OK;
}

// Succeeds at once for an attached device, even if it is already acquired. Otherwise it looks for
// a replacement, and a caller that got PAD_E_INPUTLOST can call it again until the pad is back.
// Ranges, dead zones and the stored identity stay as they were.
int32_t PadDevice::acquire()
{
    std::lock_guard<std::mutex> hold(m_impl->lock);
    if (!m_impl->format_set)
        return PAD_E_INVALIDARG;
    SDL_JoystickUpdate();
    if (!m_impl->attached()) {
        // The device went away: take the first attached device of the same product that nobody
        // else holds (the same pad plugged in again).
        m_impl->close();
        for (const Attached& a : list_attached()) {
            if (a.info.product == m_impl->info.product && !held_by_other(a.id, m_impl.get())) {
                if (m_impl->open(a.index))
                    break;
            }
        }
        if (!m_impl->attached()) {
            m_impl->close();
            return PAD_E_INPUTLOST;
        }
        // The reopened pad does not know about the effect that was playing, so it is issued again.
        if (m_impl->playing)
            m_impl->rumble(m_impl->intensity);
    }
    m_impl->acquired = true;
    m_impl->lost = false;
    return PAD_OK;
}

int32_t PadDevice::unacquire()
{
    std::lock_guard<std::mutex> hold(m_impl->lock);
    // The lost flag is left as it is: after a disconnection get_state() goes on reporting
    // PAD_E_INPUTLOST until acquire() succeeds.
    m_impl->acquired = false;
    return PAD_OK;
}

// Reports a disconnection first, then a device that is not acquired, and reads the pad after both
// tests. On failure *a_out is left untouched, because the new state is built in a local and copied
// at the end.
int32_t PadDevice::get_state(PadState* a_out)
{
    if (!a_out)
        return PAD_E_INVALIDARG;
    std::lock_guard<std::mutex> hold(m_impl->lock);
    if (m_impl->acquired) {
        SDL_JoystickUpdate();
        // The loss is remembered, so later calls give the same result without asking SDL again,
        // even if the pad has come back meanwhile.
        if (!m_impl->attached()) {
            m_impl->acquired = false;
            m_impl->lost = true;
        }
    }
    if (m_impl->lost)
        return PAD_E_INPUTLOST;
    if (!m_impl->acquired)
        return PAD_E_NOTACQUIRED;
    // The renewal depends on the caller polling: without calls here the rumble ends with its
    // chunk. The unsigned subtraction stays right when the tick counter wraps round.
    if (m_impl->playing && SDL_GetTicks() - m_impl->rumble_issued >= kRumbleRenewMs)
        m_impl->rumble(m_impl->intensity);

    RawState raw;
    read_raw(m_impl->joy, m_impl->gc, &raw);
    PadState state;
    for (int i = 0; i < PAD_AXIS_COUNT; ++i) {
        // An absent axis reads 0, whatever its range, and not the centre of that range.
        state.axes[i] = raw.has_axis[i] ? scale_axis(raw.axes[i], m_impl->range_min[i], m_impl->range_max[i],
                                                     m_impl->deadzone[i], m_impl->saturation[i])
                                        : 0;
    }
    // The sliders have a fixed range and no dead zone; a missing one has the raw value 0 and so
    // reads 32768.
    for (int i = 0; i < 2; ++i)
        state.sliders[i] = scale_axis(raw.sliders[i], 0, 65535, 0, PAD_DEADZONE_MAX);
    for (int i = 0; i < 4; ++i)
        state.pov[i] = i < raw.nhats ? static_cast<uint32_t>(hat_angle(raw.hats[i])) : PAD_POV_CENTERED;
    for (int i = 0; i < 32; ++i)
        state.buttons[i] = raw.buttons[i] ? 0x80 : 0;
    *a_out = state;
    return PAD_OK;
}

int32_t PadDevice::create_constant_force(int32_t a_magnitude, int32_t a_gain, std::unique_ptr<PadEffect>* a_out)
{
    if (!a_out)
        return PAD_E_INVALIDARG;
    // Done before locking: an effect still held in *a_out stops itself when destroyed and takes
    // the lock of its device, which may be this one.
    a_out->reset();
    std::lock_guard<std::mutex> hold(m_impl->lock);
    if (!m_impl->joy || SDL_JoystickHasRumble(m_impl->joy) != SDL_TRUE)
        return PAD_E_NOTIMPL;
    if (!m_impl->exclusive)
        return PAD_E_NOTEXCLUSIVE;
    // Widened before taking the absolute value, since the smallest 32-bit number has no positive
    // counterpart. The sign is dropped because a rumble has no direction.
    const int64_t magnitude = std::min<int64_t>(std::abs(static_cast<int64_t>(a_magnitude)), PAD_DEADZONE_MAX);
    const int64_t gain = std::clamp<int64_t>(a_gain, 0, PAD_DEADZONE_MAX);
    // Both factors are shares of PAD_DEADZONE_MAX: half the magnitude at full gain gives 32767.5,
    // cut to 32767. Multiplying before dividing keeps the precision and needs the 64 bits.
    const auto intensity
        = static_cast<uint16_t>(magnitude * gain * 65535 / (int64_t{PAD_DEADZONE_MAX} * PAD_DEADZONE_MAX));
    a_out->reset(new PadEffect(m_impl, intensity));
    return PAD_OK;
}

// ---- effects ----

PadEffect::PadEffect(std::shared_ptr<PadDeviceImpl> a_device, uint16_t a_intensity)
    : m_device(std::move(a_device)),
      m_intensity(a_intensity)
{
}

// Destroying an effect ends the rumble of its device, so an owner has to keep the effect for as
// long as it should be felt.
PadEffect::~PadEffect()
{
    unload();
}

// Replaces whatever the device was playing. An intensity of 0 silences the motors and leaves
// playing false, so nothing is renewed.
int32_t PadEffect::start()
{
    std::lock_guard<std::mutex> hold(m_device->lock);
    if (!m_device->attached())
        return PAD_E_INPUTLOST;
    m_device->intensity = m_intensity;
    m_device->playing = m_intensity != 0;
    m_device->rumble(m_intensity);
    return PAD_OK;
}

int32_t PadEffect::stop()
{
    std::lock_guard<std::mutex> hold(m_device->lock);
    if (m_device->playing)
        m_device->rumble(0);
    m_device->playing = false;
    return PAD_OK;
}

int32_t PadEffect::unload()
{
    return stop();
}

// ---- the interface ----

int32_t PadInput::startup()
{
    // The requested failure is tested first, so a startup that is made to fail takes no subsystem
    // count and needs no shutdown.
    if (take_failure(1) || !SdlPadSubsystem::up())
        return PAD_E_FAIL;
    return PAD_OK;
}

void PadInput::shutdown()
{
    SdlPadSubsystem::down();
}

int32_t PadInput::create(std::shared_ptr<PadInput>* a_out)
{
    if (!a_out)
        return PAD_E_INVALIDARG;
    a_out->reset();
    // Does not start the subsystem itself: startup() or another user of it must have done so
    // before.
    if (take_failure(2) || !SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        return PAD_E_FAIL;
    a_out->reset(new PadInput());
    return PAD_OK;
}

PadInput::~PadInput() = default;

int32_t PadInput::initialize(uint32_t a_version)
{
    if (take_failure(3))
        return PAD_E_FAIL;
    // enum_attached() and create_device() refuse until this version test has been passed once.
    if (a_version != PAD_VERSION)
        return PAD_E_OLDVERSION;
    m_initialized = true;
    return PAD_OK;
}

int32_t PadInput::enum_attached(const std::function<bool(const PadInstance&)>& a_callback)
{
    if (!m_initialized)
        return PAD_E_FAIL;
    // Walks a list made before the first call, so devices that come or go during a callback do not
    // disturb the loop. A callback that returns false ends it, and the result is still PAD_OK.
    for (const Attached& a : list_attached())
        if (!a_callback(a.info))
            break;
    return PAD_OK;
}

// Lists the devices afresh and looks for the identity that enum_attached() handed out. As that
// includes the number among equal pads, it can stop matching when such a pad is plugged or
// unplugged.
int32_t PadInput::create_device(const PadGuid& a_instance, std::shared_ptr<PadDevice>* a_out)
{
    if (!a_out)
        return PAD_E_INVALIDARG;
    a_out->reset();
    if (!m_initialized)
        return PAD_E_FAIL;
    for (const Attached& a : list_attached()) {
        if (!(a.info.instance == a_instance))
            continue;
        // This has to succeed before the impl exists, because the impl's destructor gives the
        // count back, also when opening fails below.
        if (!SdlPadSubsystem::up())
            return PAD_E_FAIL;
        auto impl = std::make_shared<PadDeviceImpl>();
        impl->info = a.info;
        if (!impl->open(a.index))
            return PAD_E_FAIL;
        a_out->reset(new PadDevice(std::move(impl)));
        return PAD_OK;
    }
    return PAD_E_NOTFOUND;
}

void pad_fail_step(int32_t a_step)
{
    g_fail_step = a_step;
}

// ---- numbered joysticks ----

namespace {

// Keeps the numbered joysticks open between calls, one slot for each number from 0 to 15, so that
// polling does not reopen a device each time.
struct JoyCache {
    std::mutex lock;
    bool up = false;
    SDL_Joystick* joy[16] = {};
    SDL_GameController* gc[16] = {};

    bool open(uint32_t a_id, int a_index) { return open_pad(a_index, &joy[a_id], &gc[a_id]); }
    void close(uint32_t a_id) { close_pad(&joy[a_id], &gc[a_id]); }
    // Keeps a pad on its number when SDL's indices shift. If pad 0 is unplugged, the pad in slot 1
    // moves to index 0; slot 0 then finds it held and reports unplugged instead of opening it
    // twice.
    bool held(SDL_JoystickID a_id) const
    {
        for (SDL_Joystick* j : joy)
            if (j && SDL_JoystickInstanceID(j) == a_id)
                return true;
        return false;
    }
};

JoyCache g_joys;

// Shifts the signed reading to an unsigned one: -32768 becomes 0, 0 becomes 32768 and 32767
// becomes 65535.
uint32_t joy_position(int32_t a_raw)
{
    return static_cast<uint32_t>(std::clamp(a_raw + 32768, 0, 65535));
}

} // namespace

// Starts the subsystem and opens the joystick on first use, so callers need no setup;
// joy_release() undoes both.
uint32_t joy_get_pos(uint32_t a_id, JoyPos* a_out)
{
    if (!a_out || a_id >= 16)
        return JOY_ERR_PARMS;
    std::lock_guard<std::mutex> hold(g_joys.lock);
    if (!g_joys.up) {
        if (!SdlPadSubsystem::up())
            return JOY_ERR_UNPLUGGED;
        g_joys.up = true;
    }
    SDL_JoystickUpdate();
    // Frees the slot of a pad that has gone, so this same call can open whatever device now has
    // that index.
    if (g_joys.joy[a_id] && !SDL_JoystickGetAttached(g_joys.joy[a_id]))
        g_joys.close(a_id);
    if (!g_joys.joy[a_id]) {
        const int index = static_cast<int>(a_id);
        if (index >= SDL_NumJoysticks() || g_joys.held(SDL_JoystickGetDeviceInstanceID(index)))
            return JOY_ERR_UNPLUGGED;
        if (!g_joys.open(a_id, index))
            return JOY_ERR_UNPLUGGED;
    }
    RawState raw;
    read_raw(g_joys.joy[a_id], g_joys.gc[a_id], &raw);
    JoyPos pos;
    uint32_t* fields[PAD_AXIS_COUNT] = {&pos.x, &pos.y, &pos.z, &pos.r, &pos.u, &pos.v};
    // An absent axis reads 32767, near the middle, so that it does not look like a stick pushed to
    // one end.
    for (int i = 0; i < PAD_AXIS_COUNT; ++i)
        *fields[i] = raw.has_axis[i] ? joy_position(raw.axes[i]) : 32767;
    for (int i = 0; i < 32; ++i) {
        if (raw.buttons[i]) {
            pos.buttons |= 1u << i;
            // Goes up by one for each button held, so it is a count and not the number of a
            // button.
            ++pos.button_number;
        }
    }
    const int32_t angle = raw.nhats > 0 ? hat_angle(raw.hats[0]) : -1;
    pos.pov = angle < 0 ? JOY_POV_CENTERED : static_cast<uint32_t>(angle);
    *a_out = pos;
    return JOY_NOERROR;
}

void joy_release()
{
    std::lock_guard<std::mutex> hold(g_joys.lock);
    if (!g_joys.up)
        return;
    // The handles are closed before the subsystem goes down. Clearing the flag afterwards lets a
    // later joy_get_pos() start again from nothing.
    for (uint32_t i = 0; i < 16; ++i)
        g_joys.close(i);
    SdlPadSubsystem::down();
    g_joys.up = false;
}

// ---- virtual pads for tests ----

struct VirtualPad::Impl {
    std::string name;
    bool controller;
    bool rumble = true;
    int naxes, nbuttons, nhats;
    SDL_JoystickID id = -1;
    // The values last set. They are kept while the pad is unplugged and given back to SDL when it
    // is plugged in again.
    std::vector<int16_t> axes;
    std::vector<bool> buttons;
    std::vector<uint8_t> hats;
    mutable std::mutex rumble_lock;
    std::vector<Rumble> rumbles;

    // SDL calls this with the userdata from attach(), so the Impl must keep its address while
    // attached. It records each request, also the zeros that end a rumble.
    static int SDLCALL on_rumble(void* a_self, Uint16 a_low, Uint16 a_high)
    {
        auto* self = static_cast<Impl*>(a_self);
        std::lock_guard<std::mutex> hold(self->rumble_lock);
        self->rumbles.push_back({a_low, a_high});
        return 0;
    }

    // Looked up afresh each time, because SDL's device indices shift as other devices come and go
    // while the instance id stays.
    int index() const
    {
        if (id < 0)
            return -1;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id)
                return i;
        return -1;
    }

    bool attach()
    {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = controller ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = static_cast<Uint16>(naxes);
        desc.nbuttons = static_cast<Uint16>(nbuttons);
        desc.nhats = static_cast<Uint16>(nhats);
        desc.vendor_id = 0x1209;
        // The two kinds get different product ids, so the code above does not take one for the
        // other when it matches products.
        desc.product_id = controller ? 0x7001 : 0x7002;
        // One bit for each button: 15 buttons give 0x7FFF. Shifting a 32-bit value by 32 is
        // undefined, so a full set has its own case.
        desc.button_mask = nbuttons >= 32 ? 0xFFFFFFFFu : ((1u << nbuttons) - 1);
        desc.axis_mask = naxes >= 32 ? 0xFFFFFFFFu : ((1u << naxes) - 1);
        desc.name = name.c_str();
        desc.userdata = this;
        desc.Rumble = rumble ? &Impl::on_rumble : nullptr;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0)
            return false;
        // SDL gives a new instance id each time, so a pad that is plugged in again is a new device
        // to its users, with the same product identity.
        id = SDL_JoystickGetDeviceInstanceID(index);
        for (int i = 0; i < naxes; ++i)
            SDL_JoystickSetVirtualAxis(virtual_joystick(), i, axes[i]);
        return true;
    }

    // SDL sets virtual values through an opened joystick; keep one open while plugged.
    SDL_Joystick* handle = nullptr;
    SDL_Joystick* virtual_joystick()
    {
        if (!handle) {
            const int i = index();
            if (i >= 0)
                handle = SDL_JoystickOpen(i);
        }
        // Null while the pad is not attached, which the setters test before they pass a value on.
        return handle;
    }
};

VirtualPad::VirtualPad(const std::string& a_name, bool a_game_controller, int a_axes, int a_buttons, int a_hats,
                       bool a_rumble)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->rumble = a_rumble;
    SdlPadSubsystem::up();
    m_impl->name = a_name;
    m_impl->controller = a_game_controller;
    // A game controller has SDL's fixed set of axes and buttons and ignores the counts asked for.
    // Its direction pad consists of buttons, so it has no hat.
    m_impl->naxes = a_game_controller ? SDL_CONTROLLER_AXIS_MAX : std::clamp(a_axes, 0, 16);
    m_impl->nbuttons = a_game_controller ? SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1 : std::clamp(a_buttons, 0, 32);
    m_impl->nhats = a_game_controller ? 0 : std::clamp(a_hats, 0, 4);
    m_impl->axes.assign(m_impl->naxes, 0);
    m_impl->buttons.assign(m_impl->nbuttons, false);
    m_impl->hats.assign(m_impl->nhats, 0);
    // The stored values have to be sized before this, because attach() reads one for every axis.
    // Whether it worked can be seen from plugged().
    m_impl->attach();
}

VirtualPad::~VirtualPad()
{
    unplug();
    SdlPadSubsystem::down();
}

bool VirtualPad::plugged() const
{
    return m_impl->index() >= 0;
}

void VirtualPad::unplug()
{
    // The pad's own handle is closed before the device is detached, and cleared so that a later
    // plug opens the new device and not this one.
    if (m_impl->handle) {
        SDL_JoystickClose(m_impl->handle);
        m_impl->handle = nullptr;
    }
    const int index = m_impl->index();
    if (index >= 0)
        SDL_JoystickDetachVirtual(index);
    // Cleared after index() has used it; from here on plugged() gives false. The update lets SDL
    // take note of the removal.
    m_impl->id = -1;
    SDL_JoystickUpdate();
}

bool VirtualPad::plug()
{
    if (plugged())
        return true;
    if (!m_impl->attach())
        return false;
    // The axes were restored in attach(); buttons and hats follow here, so the pad comes back with
    // the controls held as they were last set.
    for (int i = 0; i < m_impl->nbuttons; ++i)
        SDL_JoystickSetVirtualButton(m_impl->virtual_joystick(), i, m_impl->buttons[i] ? 1 : 0);
    for (int i = 0; i < m_impl->nhats; ++i)
        SDL_JoystickSetVirtualHat(m_impl->virtual_joystick(), i, m_impl->hats[i]);
    // Values of a virtual joystick take effect at an update, so this one makes the restored state
    // visible to readers.
    SDL_JoystickUpdate();
    return true;
}

void VirtualPad::set_axis(int a_axis, int16_t a_value)
{
    if (a_axis < 0 || a_axis >= m_impl->naxes)
        return;
    // Stored even when unplugged, so a change made meanwhile shows once the pad is plugged in
    // again.
    m_impl->axes[a_axis] = a_value;
    if (SDL_Joystick* j = m_impl->virtual_joystick())
        SDL_JoystickSetVirtualAxis(j, a_axis, a_value);
}

void VirtualPad::set_button(int a_button, bool a_down)
{
    if (a_button < 0 || a_button >= m_impl->nbuttons)
        return;
    m_impl->buttons[a_button] = a_down;
    if (SDL_Joystick* j = m_impl->virtual_joystick())
        SDL_JoystickSetVirtualButton(j, a_button, a_down ? 1 : 0);
}

void VirtualPad::set_hat(int a_hat, uint8_t a_hat_bits)
{
    if (a_hat < 0 || a_hat >= m_impl->nhats)
        return;
    m_impl->hats[a_hat] = a_hat_bits;
    if (SDL_Joystick* j = m_impl->virtual_joystick())
        SDL_JoystickSetVirtualHat(j, a_hat, a_hat_bits);
}

std::vector<VirtualPad::Rumble> VirtualPad::rumbles() const
{
    // Returns a copy made under the lock, as on_rumble() may add to the list while the caller
    // looks at its result.
    std::lock_guard<std::mutex> hold(m_impl->rumble_lock);
    return m_impl->rumbles;
}

} // namespace plat
