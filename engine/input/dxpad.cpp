/*
 * Finds the attached pads, sets each one up and reads its state. The pad list starts the input
 * subsystem, enumerates the devices and keeps a pad for each one that accepts its set-up. From
 * then on poll copies the device state into m_devstate, and process, getbuttons and getaxis work
 * from that copy, so poll has to come first in a frame. Vibration runs beside this: vibrate starts
 * a force effect and a thread that stops it when its time is up, and that thread must be joined
 * before the effect is released.
 */
#include "engine/input/dxpad.h"

#include <cmath>

#include "engine/app/diag.h"
#include "engine/app/log.h"
#include "engine/app/memory.h"
#include "engine/input/input.h"
#include "platform/sys/clock.h"

namespace {

// Axes report -1024..1024 once this range is set. getaxis_f divides by the same 1024, and
// dxpad_side puts its threshold at half of it, so the three have to change together.
constexpr int32_t kAxisRange = 1024;
constexpr int32_t kDeadZone = 2500;

const char* const kAxisNames[plat::PAD_AXIS_COUNT] = {"X", "Y", "Z", "Rx", "Ry", "Rz"};

const char* ok_or(bool a_ok, const char* a_otherwise)
{
    return a_ok ? "OK" : a_otherwise;
}

// strength × 10000, truncated, kept to the magnitudes a force can have.
int32_t force_magnitude(float a_strength)
{
    // The negated test also catches NaN, which fails every comparison. NaN gives 0, 3.0 gives
    // 10000 and 0.5 goes on to give 5000.
    if (!(std::fabs(a_strength) <= 1.0f))
        return std::isnan(a_strength) ? 0 : (a_strength < 0 ? -10000 : 10000);
    return static_cast<int32_t>(a_strength * 10000.0f);
}

// seconds × 1000, truncated, kept within 32 bits.
int32_t duration_ms(float a_seconds)
{
    // The limits are tested in double, which holds both exactly, because converting an
    // out-of-range value to int32_t is undefined. 1.5 seconds gives 1500.
    const double ms = static_cast<double>(a_seconds) * 1000.0;
    if (std::isnan(ms))
        return 0;
    if (ms >= 2147483647.0)
        return INT32_MAX;
    if (ms <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(ms);
}

} // namespace

// ---- the pad ----

QDxPad::QDxPad(std::shared_ptr<plat::PadDevice> a_device, plat::Window* a_window)
    : QPad(a_window),
      m_device(std::move(a_device))
{
}

QDxPad::~QDxPad()
{
    // The vibration thread calls m_effect->stop() as it ends, so it is joined before the effect
    // goes, and the effect goes before its device.
    stop_vibration();
    if (m_effect) {
        m_effect->stop();
        m_effect->unload();
        m_effect.reset();
    }
    m_device.reset();
}

void QDxPad::reset()
{
    m_devstate = plat::PadState{};
    clear_states();
}

void QDxPad::poll()
{
    // Reading into a local keeps the previous state when the call fails. Only a lost device is
    // acquired again and set to neutral; after other errors the last state stays in force.
    plat::PadState state;
    const int32_t hr = m_device->get_state(&state);
    if (hr == plat::PAD_OK) {
        m_devstate = state;
    } else if (hr == plat::PAD_E_INPUTLOST) {
        m_device->acquire();
        reset();
    }
}

namespace {

int dxpad_side(int32_t a_axis)
{
    // Exactly -512 and 512 still count as centred.
    if (a_axis < -512)
        return -1;
    if (a_axis > 512)
        return 1;
    return 0;
}

} // namespace

void QDxPad::process()
{
    advance(dxpad_side(m_devstate.axes[plat::PAD_AXIS_X]), dxpad_side(m_devstate.axes[plat::PAD_AXIS_Y]), getbuttons());
}

uint32_t QDxPad::getbuttons()
{
    uint32_t bits = 0;
    // Button i becomes bit i: buttons 0 and 3 held give 9.
    for (int i = 0; i < 16; ++i)
        if (m_devstate.buttons[i])
            bits |= 1u << i;
    return bits;
}

int32_t QDxPad::getaxis(int32_t a_axis)
{
    if (a_axis < 0 || a_axis >= plat::PAD_AXIS_COUNT)
        return 0;
    return m_devstate.axes[a_axis];
}

bool QDxPad::has_axis(int32_t a_axis)
{
    return qdinput_get_axis_info(m_device.get(), a_axis) == plat::PAD_OK;
}

bool QDxPad::has_forcefeedback()
{
    plat::PadCaps caps;
    return m_device->get_caps(&caps) == plat::PAD_OK && caps.force_feedback;
}

void QDxPad::vibrate(float a_strength, float a_seconds)
{
    // The old thread still uses m_effect, so it is stopped and joined before the effect is
    // unloaded and replaced.
    if (m_effect) {
        stop_vibration();
        m_effect->unload();
        m_effect.reset();
    }
    // Stored before the thread starts, since the thread reads m_vib_seconds without taking the
    // lock.
    m_vib_strength = a_strength;
    m_vib_seconds = a_seconds;
    if (!has_forcefeedback())
        return;
    m_effect = qdinput_create_effect(m_device.get(), a_strength);
    if (!m_effect)
        return;
    m_effect->start();
    m_vib_stop = false;
    qthread_start(m_vib_thread, "starting a pad's vibration", "timing a pad's vibration", [this] { vibration_thread(); });
}

void QDxPad::vibration_thread()
{
    const uint32_t start = qtime_get_ms();
    const int32_t duration = duration_ms(m_vib_seconds);
    std::unique_lock<std::mutex> hold(m_vib_mutex);
    // The unsigned difference survives a wrap of the millisecond counter: from 0xFFFFFFF0 to 0x10
    // is 32 ms. A zero or negative duration skips the loop, so the effect stops at once.
    while (!m_vib_stop && static_cast<int32_t>(qtime_get_ms() - start) < duration) {
        if (plat::manual_clock_installed()) {
            // The test clock moves only when told: its wait passes at once.
            hold.unlock();
            qtime_busywait_ms(1);
            // The loop condition reads m_vib_stop, so the mutex must be held again. It was
            // released for the wait so that stop_vibration could set the flag.
            hold.lock();
        } else {
            // Sleep a millisecond between looks at the clock (a stop request wakes it at
            // once) rather than spinning a core for the whole rumble.
            m_vib_wake.wait_for(hold, std::chrono::milliseconds(1), [this] { return m_vib_stop; });
        }
    }
    hold.unlock();
    m_effect->stop();
}

void QDxPad::stop_vibration()
{
    // A thread that has run out its time is still joinable, so it passes through here too and is
    // joined.
    if (!m_vib_thread.joinable())
        return;
    {
        // Setting the flag under the mutex keeps the wake-up from falling between the thread's
        // check and its sleep. The block ends before the join, because the thread needs the mutex
        // to finish.
        std::lock_guard<std::mutex> hold(m_vib_mutex);
        m_vib_stop = true;
    }
    m_vib_wake.notify_all();
    m_vib_thread.join();
    m_vib_stop = false;
}

// ---- set-up ----

std::shared_ptr<plat::PadInput> create_direct_input(plat::Window* a_window, bool* a_started)
{
    QASSERT(a_window != NULL, "%s", "");
    if (a_started)
        *a_started = false;
    int32_t hr = plat::PadInput::startup();
    if (hr != plat::PAD_OK) {
        qerr_printf_win32(hr, "COMの初期化に失敗しました\n");
        return nullptr;
    }
    // Set as soon as the subsystem is up, even if a later step fails and null is returned: the
    // caller then still owes the shutdown.
    if (a_started)
        *a_started = true;
    else
        plat::PadInput::shutdown(); // nobody will shut it down; the interface keeps nothing up
    qlog_puts("COMを初期化しました\n");
    std::shared_ptr<plat::PadInput> input;
    hr = plat::PadInput::create(&input);
    if (hr != plat::PAD_OK) {
        qerr_printf_win32(hr, "DirectInputのインスタンスを取得できません\n");
        return nullptr;
    }
    qlog_puts("DirectInputのインスタンスを取得しました\n");
    hr = input->initialize(plat::PAD_VERSION);
    if (hr != plat::PAD_OK) {
        qerr_printf_win32(hr, "DirectInputの初期化に失敗しました\n");
        return nullptr;
    }
    qlog_puts("DirectInputを初期化しました\n");
    return input;
}

QDirectInputDeviceList::QDirectInputDeviceList(std::shared_ptr<plat::PadInput> a_directinput)
{
    QASSERT(a_directinput, "%s", "");
    m_directinput = a_directinput;
    m_directinput->enum_attached([this](const plat::PadInstance& a_instance) { return enum_callback(a_instance); });
}

QDirectInputDeviceList::~QDirectInputDeviceList()
{
    // The devices are let go before the interface that created them.
    m_devices.clear();
    m_directinput.reset();
}

bool QDirectInputDeviceList::contains(const plat::PadInstance& a_instance) const
{
    for (const Entry& e : m_devices)
        if (e.instance.instance == a_instance.instance && e.instance.device_type == a_instance.device_type)
            return true;
    return false;
}

bool QDirectInputDeviceList::enum_callback(const plat::PadInstance& a_instance)
{
    if (!contains(a_instance)) {
        std::shared_ptr<plat::PadDevice> device;
        // A device that cannot be created is left out without ending the enumeration, and it is
        // not remembered as listed.
        if (m_directinput->create_device(a_instance.instance, &device) == plat::PAD_OK && device)
            m_devices.push_back({a_instance, std::move(device)});
    }
    return true;
}

int32_t qdinput_get_axis_info(plat::PadDevice* a_device, int32_t a_axis)
{
    return a_device->query_axis(a_axis);
}

void qdinput_log_caps(plat::PadDevice* a_device)
{
    plat::PadInstance info;
    a_device->get_instance(&info);
    qlog_puts("[パッドの機能チェック]\n");
    qlog_indent();
    qlog_printf("InstanceName : %s\n", info.instance_name.c_str());
    qlog_printf("ProductName  : %s\n", info.product_name.c_str());
    for (int axis = 0; axis < plat::PAD_AXIS_COUNT; ++axis) {
        const std::string label = std::string("Axis-") + kAxisNames[axis];
        qlog_printf("%-13s: %s\n", label.c_str(), ok_or(qdinput_get_axis_info(a_device, axis) == plat::PAD_OK, "N/A"));
    }
    plat::PadCaps caps;
    const bool ff = a_device->get_caps(&caps) == plat::PAD_OK && caps.force_feedback;
    qlog_printf("ForceFeedback: %s\n", ok_or(ff, "N/A"));
    qlog_unindent();
}

void qdinput_set_ranges(plat::PadDevice* a_device)
{
    qlog_puts("[パッドの軸の有効範囲を設定]\n");
    qlog_indent();
    for (int axis = 0; axis < plat::PAD_AXIS_COUNT; ++axis) {
        // A refused range is only logged; the pad is still used.
        const bool ok = a_device->set_range(axis, -kAxisRange, kAxisRange) == plat::PAD_OK;
        qlog_printf("%s-axis range: %s\n", kAxisNames[axis], ok_or(ok, "Failed"));
    }
    qlog_unindent();
}

void qdinput_set_deadzones(plat::PadDevice* a_device)
{
    qlog_puts("[パッドの軸の遊びを設定]\n");
    qlog_indent();
    for (int axis = 0; axis < plat::PAD_AXIS_COUNT; ++axis) {
        const bool ok = a_device->set_deadzone(axis, kDeadZone) == plat::PAD_OK;
        qlog_printf("%s-axis deadzone: %s\n", kAxisNames[axis], ok_or(ok, "Failed"));
    }
    qlog_unindent();
}

std::unique_ptr<plat::PadEffect> qdinput_create_effect(plat::PadDevice* a_device, float a_strength)
{
    std::unique_ptr<plat::PadEffect> effect;
    const int32_t hr = a_device->create_constant_force(force_magnitude(a_strength), 10000, &effect);
    if (hr != plat::PAD_OK || !effect) {
        qerr_printf_win32(hr, "左フォースフィードバック用のエフェクトを生成できません\n");
        return nullptr;
    }
    return effect;
}

std::unique_ptr<QDxPad> qdxpad_setup(std::shared_ptr<plat::PadDevice> a_device, plat::Window* a_window,
                                     bool a_exclusive)
{
    // Format and cooperative level decide whether the pad exists at all. Ranges and dead zones
    // follow, and acquisition comes last, once the device is configured.
    if (a_device->set_data_format() != plat::PAD_OK)
        return nullptr;
    if (a_device->set_cooperative_level(a_window, a_exclusive) != plat::PAD_OK)
        return nullptr;
    qlog_puts("パッドを検出しました\n");
    qlog_indent();
    qdinput_log_caps(a_device.get());
    qdinput_set_ranges(a_device.get());
    qdinput_set_deadzones(a_device.get());
    if (!a_exclusive)
        qlog_puts("(注意: 排他モードでないため、振動機能は使えません)\n");
    qlog_unindent();
    a_device->acquire();
    return std::make_unique<QDxPad>(std::move(a_device), a_window);
}

// ---- the list ----

QDxPads::QDxPads(plat::Window* a_window, bool a_exclusive)
{
    qlog_puts("DirectInputを初期化します\n");
    m_directinput = create_direct_input(a_window, &m_started);
    if (!m_directinput) {
        qerr_handle("DirectInput の初期化に失敗したため、パッドを検出することができません\n");
        return;
    }
    qlog_puts("DirectInput の初期化を完了しました\n");
    qlog_puts("接続されているパッドを検出します\n");
    {
        // The list lives only for this block; accepted pads keep their devices through shared
        // ownership. Refused devices are skipped, so a pad's index counts accepted pads, not
        // enumerated ones.
        QDirectInputDeviceList list(m_directinput);
        for (const QDirectInputDeviceList::Entry& entry : list.devices())
            if (std::unique_ptr<QDxPad> pad = qdxpad_setup(entry.device, a_window, a_exclusive))
                m_pads.push_back(std::move(pad));
    }
    qlog_printf("パッドの検出を完了しました (検出したパッド %d 個)\n", static_cast<int>(m_pads.size()));
}

QDxPads::~QDxPads()
{
    // Pads go first, which ends their vibration threads and drops their devices, then the
    // interface, then the subsystem. The shutdown depends on m_started alone, as start-up may have
    // succeeded without yielding an interface.
    m_pads.clear();
    if (m_directinput) {
        m_directinput.reset();
        qlog_puts("DirectInputを解放しました\n");
    }
    if (m_started)
        plat::PadInput::shutdown();
    qlog_puts("DirectInputによるパッドの管理を終了しました\n");
}

QPad* QDxPads::get(int32_t a_index)
{
    if (a_index < 0 || a_index >= getcount())
        return nullptr;
    // The list keeps ownership; the pointer is valid only while the list lives.
    return m_pads[a_index].get();
}

QDxPads* qdxpads_create(plat::Window* a_window)
{
    auto pads = std::make_unique<QDxPads>(a_window, g_dinput_exclusive);
    // Returning here destroys the list, whose destructor shuts the subsystem down if it had
    // started. On success the caller owns the result.
    if (!pads->has_interface())
        return nullptr;
    return pads.release();
}
