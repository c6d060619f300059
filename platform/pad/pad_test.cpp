/*
 * Checks the pad interface and the plain joystick reads against virtual SDL devices that the tests
 * drive themselves. The pad tests share a fixture that starts the library and makes one interface;
 * open() then takes a device through data format, cooperative level, range and dead zone to
 * acquire. A test changes the virtual pad and compares what get_state returns, or checks the error
 * a refused call gives. The joystick test goes without the fixture, because joy_get_pos takes an
 * id and needs no interface object.
 */
#include "platform/pad/pad.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

namespace plat {
namespace {

// Brings the pad interface up around each test and opens the first attached device.
class PadFixture : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, but TearDown still runs, so it has
    // to cope with an empty m_input.
    void SetUp() override
    {
        ASSERT_EQ(PadInput::startup(), PAD_OK);
        ASSERT_EQ(PadInput::create(&m_input), PAD_OK);
        ASSERT_EQ(m_input->initialize(PAD_VERSION), PAD_OK);
    }
    void TearDown() override
    {
        // The interface goes before the library is shut down, the reverse of SetUp. Resetting an
        // already empty pointer does nothing.
        m_input.reset();
        PadInput::shutdown();
    }

    std::vector<PadInstance> attached()
    {
        std::vector<PadInstance> out;
        // Returning true keeps the enumeration going to the next device.
        m_input->enum_attached([&](const PadInstance& a_info) {
            out.push_back(a_info);
            return true;
        });
        return out;
    }

    // Opens the device named a_name, acquired with the engine's range and dead zone.
    std::shared_ptr<PadDevice> open(const std::string& a_name, bool a_exclusive = true)
    {
        // Names need not be unique: the first match in enumeration order is opened.
        for (const PadInstance& info : attached()) {
            if (info.instance_name != a_name)
                continue;
            std::shared_ptr<PadDevice> device;
            // EXPECT is used because the ASSERT macros return without a value and compile only in
            // functions returning void.
            EXPECT_EQ(m_input->create_device(info.instance, &device), PAD_OK);
            // The format has to come before acquire, which otherwise answers PAD_E_INVALIDARG.
            EXPECT_EQ(device->set_data_format(), PAD_OK);
            EXPECT_EQ(device->set_cooperative_level(nullptr, a_exclusive), PAD_OK);
            for (int axis = 0; axis < PAD_AXIS_COUNT; ++axis) {
                // A device may lack some axes, and set_range on a missing one gives
                // PAD_E_NOTFOUND, so those are skipped.
                if (device->query_axis(axis) == PAD_OK) {
                    EXPECT_EQ(device->set_range(axis, -1024, 1024), PAD_OK);
                    // The dead zone counts in ten-thousandths of the travel: 2500 is a quarter.
                    EXPECT_EQ(device->set_deadzone(axis, 2500), PAD_OK);
                }
            }
            EXPECT_EQ(device->acquire(), PAD_OK);
            return device;
        }
        // This records the failure but does not end the test, so callers check the pointer with
        // ASSERT_TRUE before using it.
        ADD_FAILURE() << "no pad named " << a_name;
        return nullptr;
    }

    std::shared_ptr<PadInput> m_input;
};

TEST_F(PadFixture, EnumerationListsControllersAndJoysticksWithDistinctInstances)
{
    VirtualPad first("Test Pad", true);
    VirtualPad second("Test Pad", true);
    VirtualPad stick("Test Stick", false, 4, 8, 1);
    const auto list = attached();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].device_type, PAD_DEVTYPE_GAMEPAD);
    EXPECT_EQ(list[2].device_type, PAD_DEVTYPE_JOYSTICK);
    EXPECT_EQ(list[2].instance_name, "Test Stick");
    EXPECT_FALSE(list[2].product_name.empty());
    // Two pads of the same model share the product id; the instance id tells them apart, which is
    // why open() creates devices by instance.
    EXPECT_EQ(list[0].product, list[1].product);
    EXPECT_FALSE(list[0].instance == list[1].instance);

    // A pad plugged in later is seen by the next enumeration.
    VirtualPad late("Late Pad", true);
    EXPECT_EQ(attached().size(), 4u);
}

TEST_F(PadFixture, AxesAreScaledToTheRangeWithTheDeadZone)
{
    VirtualPad pad("Stick", false, 6, 4, 0);
    auto device = open("Stick");
    ASSERT_TRUE(device);
    struct Case {
        int16_t raw;
        int32_t expected;
    };
    // The dead zone is a quarter of the travel; beyond it the value ramps to the end of the range.
    const Case cases[] = {
        {0, 0}, {8000, 0}, {-8000, 0}, {16384, 341}, {-16384, -341}, {32767, 1024}, {-32768, -1024}, {24576, 683},
    };
    // For raw 16384 the dead zone ends at 32768 / 4 = 8192, so (16384 - 8192) / (32768 - 8192) *
    // 1024 = 341.3 reads as 341. Raw 24576 gives 682.7 and reads as 683, so the result is rounded,
    // not cut off. Raw 8000 lies below 8192 and stays 0.
    for (const Case& c : cases) {
        pad.set_axis(PAD_AXIS_X, c.raw);
        PadState state;
        ASSERT_EQ(device->get_state(&state), PAD_OK);
        EXPECT_EQ(state.axes[PAD_AXIS_X], c.expected) << "raw " << c.raw;
    }
}

TEST_F(PadFixture, ButtonsHatAndMissingAxes)
{
    VirtualPad pad("Stick", false, 2, 20, 1);
    auto device = open("Stick");
    ASSERT_TRUE(device);
    EXPECT_EQ(device->query_axis(PAD_AXIS_Y), PAD_OK);
    EXPECT_EQ(device->query_axis(PAD_AXIS_Z), PAD_E_NOTFOUND);
    EXPECT_EQ(device->set_range(PAD_AXIS_Z, -1024, 1024), PAD_E_NOTFOUND);
    PadCaps caps;
    ASSERT_EQ(device->get_caps(&caps), PAD_OK);
    EXPECT_EQ(caps.axes, 2);
    EXPECT_EQ(caps.buttons, 20);
    EXPECT_EQ(caps.povs, 1);

    pad.set_button(0, true);
    pad.set_button(17, true);
    // Right and down together point 135 degrees clockwise from up, reported in hundredths of a
    // degree as 13500.
    pad.set_hat(0, SDL_HAT_RIGHT | SDL_HAT_DOWN);
    PadState state;
    ASSERT_EQ(device->get_state(&state), PAD_OK);
    EXPECT_EQ(state.buttons[0], 0x80);
    EXPECT_EQ(state.buttons[1], 0);
    EXPECT_EQ(state.buttons[17], 0x80);
    EXPECT_EQ(state.pov[0], 13500u);
    // The pad has one hat, so the second slot must read as centred; 0 would mean up.
    EXPECT_EQ(state.pov[1], PAD_POV_CENTERED);

    pad.set_hat(0, SDL_HAT_CENTERED);
    ASSERT_EQ(device->get_state(&state), PAD_OK);
    EXPECT_EQ(state.pov[0], PAD_POV_CENTERED);
}

TEST_F(PadFixture, ControllerReportsSticksAndButtonsInPadOrder)
{
    VirtualPad pad("Controller", true);
    auto device = open("Controller");
    ASSERT_TRUE(device);
    pad.set_axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    pad.set_axis(SDL_CONTROLLER_AXIS_RIGHTY, 32767);
    pad.set_button(SDL_CONTROLLER_BUTTON_B, true);
    // SDL numbers this button 9, but the state carries it at index 4, so the order is translated
    // and not copied.
    pad.set_button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    // SDL treats the D-pad as buttons, yet it arrives as a hat direction: left is 270 degrees, so
    // pov[0] is 27000.
    pad.set_button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    PadState state;
    ASSERT_EQ(device->get_state(&state), PAD_OK);
    EXPECT_EQ(state.axes[PAD_AXIS_X], -1024);
    EXPECT_EQ(state.axes[PAD_AXIS_Y], 0);
    EXPECT_EQ(state.axes[PAD_AXIS_RY], 1024);
    EXPECT_EQ(state.buttons[1], 0x80); // B
    EXPECT_EQ(state.buttons[4], 0x80); // left shoulder
    EXPECT_EQ(state.buttons[0], 0);
    EXPECT_EQ(state.pov[0], 27000u);
}

TEST_F(PadFixture, UnpluggedDeviceIsLostUntilReacquiredAfterReplugging)
{
    VirtualPad pad("Controller", true);
    auto device = open("Controller");
    ASSERT_TRUE(device);
    PadState state;
    ASSERT_EQ(device->get_state(&state), PAD_OK);

    pad.unplug();
    EXPECT_EQ(device->get_state(&state), PAD_E_INPUTLOST);
    EXPECT_EQ(device->acquire(), PAD_E_INPUTLOST);
    EXPECT_EQ(device->get_state(&state), PAD_E_INPUTLOST);

    // Pressed while unplugged, so the read after reacquiring must show the pad's present state,
    // not the one from before the loss.
    pad.set_button(SDL_CONTROLLER_BUTTON_A, true);
    ASSERT_TRUE(pad.plug());
    // Plugging the pad back in is not enough; the device stays lost until acquire succeeds.
    EXPECT_EQ(device->get_state(&state), PAD_E_INPUTLOST);
    ASSERT_EQ(device->acquire(), PAD_OK);
    ASSERT_EQ(device->get_state(&state), PAD_OK);
    EXPECT_EQ(state.buttons[0], 0x80);
    // The settings made before the loss still apply.
    pad.set_axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    ASSERT_EQ(device->get_state(&state), PAD_OK);
    EXPECT_EQ(state.axes[PAD_AXIS_X], 1024);
}

TEST_F(PadFixture, NotAcquiredDeviceRefusesToRead)
{
    VirtualPad pad("Controller", true);
    std::shared_ptr<PadDevice> device;
    // This bypasses open(), which would set the data format and acquire the device.
    ASSERT_EQ(m_input->create_device(attached()[0].instance, &device), PAD_OK);
    PadState state;
    EXPECT_EQ(device->acquire(), PAD_E_INVALIDARG); // no data format yet
    EXPECT_EQ(device->get_state(&state), PAD_E_NOTACQUIRED);
}

TEST_F(PadFixture, ConstantForcePlaysAsRumbleOnExclusiveDevices)
{
    VirtualPad pad("Controller", true);
    auto device = open("Controller");
    ASSERT_TRUE(device);
    PadCaps caps;
    ASSERT_EQ(device->get_caps(&caps), PAD_OK);
    EXPECT_TRUE(caps.force_feedback);

    std::unique_ptr<PadEffect> effect;
    // Strength 5000 of 10000 is half of the 16-bit motor range: 65535 * 5000 / 10000 = 32767.5,
    // cut to 32767 for both motors.
    ASSERT_EQ(device->create_constant_force(5000, 10000, &effect), PAD_OK);
    ASSERT_EQ(effect->start(), PAD_OK);
    ASSERT_EQ(effect->stop(), PAD_OK);
    const auto seen = pad.rumbles();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].low, 32767);
    EXPECT_EQ(seen[0].high, 32767);
    EXPECT_EQ(seen[1].low, 0);

    // Full strength, and a stopped device stays quiet when the effect is released.
    ASSERT_EQ(device->create_constant_force(10000, 10000, &effect), PAD_OK);
    ASSERT_EQ(effect->start(), PAD_OK);
    // Releasing an effect that is still playing has to silence the motors, seen as the zero in
    // after[3].
    effect.reset();
    const auto after = pad.rumbles();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[2].low, 65535);
    EXPECT_EQ(after[3].low, 0);
}

TEST_F(PadFixture, EffectsAreRefusedWithoutExclusiveUseOrRumble)
{
    VirtualPad pad("Controller", true);
    auto shared_device = open("Controller", false);
    ASSERT_TRUE(shared_device);
    std::unique_ptr<PadEffect> effect;
    EXPECT_EQ(shared_device->create_constant_force(10000, 10000, &effect), PAD_E_NOTEXCLUSIVE);
    EXPECT_FALSE(effect);

    // The last argument takes rumble away, so even exclusive use ends in PAD_E_NOTIMPL.
    VirtualPad quiet("Quiet", true, 6, 15, 0, false);
    auto device = open("Quiet");
    ASSERT_TRUE(device);
    PadCaps caps;
    ASSERT_EQ(device->get_caps(&caps), PAD_OK);
    EXPECT_FALSE(caps.force_feedback);
    EXPECT_EQ(device->create_constant_force(10000, 10000, &effect), PAD_E_NOTIMPL);
}

TEST_F(PadFixture, InterfaceFailuresCanBeInjected)
{
    m_input.reset();
    // An injected failure strikes once: this create fails and leaves the pointer empty, and the
    // same call succeeds right after.
    pad_fail_step(2);
    std::shared_ptr<PadInput> input;
    EXPECT_EQ(PadInput::create(&input), PAD_E_FAIL);
    EXPECT_FALSE(input);
    ASSERT_EQ(PadInput::create(&input), PAD_OK);
    EXPECT_EQ(input->initialize(0x0700), PAD_E_OLDVERSION);
    pad_fail_step(3);
    EXPECT_EQ(input->initialize(PAD_VERSION), PAD_E_FAIL);
    EXPECT_EQ(input->initialize(PAD_VERSION), PAD_OK);
}

TEST(JoystickPositions, ReadsRawPositionsButtonsAndUnpluggedIds)
{
    VirtualPad pad("Stick", false, 6, 12, 1);
    JoyPos pos;
    ASSERT_EQ(joy_get_pos(0, &pos), JOY_NOERROR);
    // Positions are the signed axis value plus 32768: 0 becomes 32768, -32768 becomes 0 and 32767
    // becomes 65535.
    EXPECT_EQ(pos.x, 32768u);
    pad.set_axis(0, -32768);
    pad.set_axis(1, 32767);
    pad.set_button(3, true);
    pad.set_button(11, true);
    pad.set_hat(0, SDL_HAT_UP);
    ASSERT_EQ(joy_get_pos(0, &pos), JOY_NOERROR);
    EXPECT_EQ(pos.x, 0u);
    EXPECT_EQ(pos.y, 65535u);
    EXPECT_EQ(pos.buttons, (1u << 3) | (1u << 11));
    EXPECT_EQ(pos.button_number, 2u);
    EXPECT_EQ(pos.pov, 0u);
    // Id 1 is valid but has no device, while 16 is out of range and counts as a bad parameter.
    EXPECT_EQ(joy_get_pos(1, &pos), JOY_ERR_UNPLUGGED);
    EXPECT_EQ(joy_get_pos(16, &pos), JOY_ERR_PARMS);

    pad.unplug();
    EXPECT_EQ(joy_get_pos(0, &pos), JOY_ERR_UNPLUGGED);
    // Unlike a PadDevice, a joystick id works again as soon as the pad is back, with no acquire
    // step.
    ASSERT_TRUE(pad.plug());
    EXPECT_EQ(joy_get_pos(0, &pos), JOY_NOERROR);
    joy_release();
}

} // namespace
} // namespace plat
