// Shared pieces of the player tests: a data tree holding a generated playable character (motion
// animations, character document, parameter tables, command table, vibration table and settings),
// the stage around it (a map from the test's lines, a camera, a seeded stage random generator,
// the stage globals cleared afterwards), scripted pad input fed into player 1's input record, and
// the frame step the stage runs for the player's update group.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/random.h"
#include "engine/input/keystate.h"
#include "engine/input/pad.h"
#include "game/core/chara_test_support.h"
#include "game/core/core_test_support.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/hud/effects_art_support.h"
#include "game/player/input_record.h"
#include "game/player/motion_ani_set.h"
#include "game/player/vibration.h"
#include "game/stage/holds.h"
#include "game/stage/stage.h"
#include "game/stage/stage_step.h"
#include "tools/datakit/player_kit.h"

namespace player_test {

// Both characters with a handful of described motions; the rest take the kit's defaults.
inline constexpr const char* kDefaultKit = R"(
chara nao nao_b nao_s
colour 3070D0
motion STAND pages 2 delay 8
motion RUN pages 4 delay 3 loops 1:3 velocity 6 0
motion VERTJUMP pages 4 delay 3 loops 1:1 2:1 velocity 0 -14 floating 1-2
motion FRONTJUMP pages 3 delay 3 loops 1:1 velocity 5 -13 floating 1
motion HIGHJUMP pages 3 delay 3 loops 1:1 velocity 0 -18 floating 1
motion SLIDING pages 3 delay 4 loops 1:1 velocity 12 0
frame SLIDING 0 callonce0=CreateSlidingSmoke callonce1=SlidingSound
frame SLIDING 1 call0=EndSlidingBySpeed call1=EndSlidingByFlag call2=SlidingAfterImageProc
motion SLASH pages 3 delay 3 attack 1 24 20 40 50 10
)";

// Rie's character: the same motions under her prefixes and document.
inline std::string rie_kit(const std::string& a_kit = kDefaultKit)
{
    std::string text = a_kit;
    const std::string from = "chara nao nao_b nao_s";
    if (const size_t at = text.find(from); at != std::string::npos)
        text.replace(at, from.size(), "chara rie rie_b rie_s");
    return text;
}

// The parameter table of both characters.
inline constexpr const char* kDefaultParams = R"(
ARM_TIMER = 30
ARM_DELAY = 8
SLIDING_MINSPEED = 3
ACCEL_GRAV_Y = 0.8
ACCEL_GRAV2_Y = 0.45
MAX_FALL_SPEED_Y = 14
JUMP_SPEED_Y_UP = -4
jx0 = 0.8
jx1 = 1.0
START_CHARGE_TIME = 20
DOWN_MUTEKI_TIME = 60
DAMAGE_VX = -4
DAMAGE_VY = -6
DEAD_VX = -3
DEAD_VY = -8
MIN_SLIDING_TIME = 8
PLAYER_HP = 100
PLAYER_MANA = 100
PLAYER_MAX_CHARGE = 60
PLAYER_MANA_DELAY = 30
PLAYER_MANA_GAIN = 1
PLAYER_MANA_GAIN_QUICK = 2
PLAYER_CHARGE_SPEED = 1
DAMAGE_WAVE_X = 3
PLAYER_NO_RECOVERY_TIME = 30
SHOT_RECOIL_SPEED_MIN = 1
SHOT_RECOIL_SPEED_MAX = 3
SHOT_RECOIL_FRICTION = 0.8
ENEMY_KNOCKBACK_SPEED = 4
DAMAGE_KNOCKBACK_SPEED_MIN = 2
DAMAGE_KNOCKBACK_SPEED_MAX = 6
DAMAGE_KNOCKBACK_FRICTION = 0.85
DAMAGE_KNOCKBACK_TIME_MAX = 20
DAMAGE_CHANGE_ANI_TIME = 10
DAMAGE_RECOVERY_TIME = 30
DAMAGE_MUTEKI_TIME = 90
MUZZLE_EFF_MINSCALING = 0.8
MUZZLE_EFF_MAXSCALING = 1.2
SCREEN_BLACK_MAXALPHA = 128
KNOCKBACK_MAX_TIME = 12
HIT_WAIT = 4
FallQuakeX = 2
FallQuakeY = 6
FallQuakeTime = 10
HitHeadQuakeX = 2
HitHeadQuakeY = 4
HitHeadQuakeTime = 8
HitHeadEffectY = -150
DAMAGE_TIME = 20
DAMAGE_DOWN_VAL = 30
RollingFallSpeedX = 3
RollingFallSpeedY = 2
HitHeadSpeedY = 2
)";

// The settings keys the player reads.
inline constexpr const char* kDefaultSettings = R"(
PlayerDamageRect_Stand = {-20, -140, 20, 0}
PlayerDamageRect_Jump = {-20, -120, 20, -10}
PlayerDamageRect_Crouch = {-20, -80, 20, 0}
PlayerSlidingPermissibleSinRange = 0.5
PlayerBouncePermissibleSinRange = 0.3
PlayerBounceSpeedX = 3
PlayerBounceSpeedY = -6
PlayerJumpAttackMinHeight = 40
)";

// The command table: rolls, wake-up, slash and throw.
inline constexpr const char* kDefaultCommands = R"(
NaoWake = {"AB", 10, 1}
NaoRollFront = {"2366", 20, 1}
NaoRollBack = {"2144", 20, 1}
NaoSlash = {"2369", 20, 0}
NaoThrow = {"4123", 20, 0}
)";

inline constexpr const char* kDefaultVibration = R"(
damage = {0.8, 0.3}
down = {1.0, 0.5}
landing = {0.3, 0.1}
)";

// A small glow for every file of the shared animation table: what the effects of players, guns
// and shots (dust, smoke, trails, sparks, muzzle flashes) draw.
inline std::vector<datakit::DataTreeFile> shared_animation_files()
{
    std::vector<std::string> shared;
    for (int32_t id = 0; tslEdgeRes_FileName(id); ++id) {
        const std::string name = tslEdgeRes_FileName(id);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".edg") == 0)
            shared.push_back(effects_test::shared_file(id));
    }
    std::sort(shared.begin(), shared.end());
    shared.erase(std::unique(shared.begin(), shared.end()), shared.end());
    std::vector<datakit::DataTreeFile> files;
    for (const std::string& name : shared)
        files.push_back({name, effects_test::glow_anim({0xFFFFFF, 0xC0C0C0}, 16), false});
    return files;
}

// Both characters' kits, the shared animations the effects draw, the parameter tables (a_params_extra appended, so that a key given there
// overrides the default), the command, vibration and settings tables.
inline std::vector<datakit::DataTreeFile> kit_files(const std::string& a_kit = kDefaultKit,
                                                    const std::string& a_params_extra = "")
{
    std::vector<datakit::DataTreeFile> files = datakit::player_kit_files(a_kit);
    for (datakit::DataTreeFile& file : datakit::player_kit_files(rie_kit(a_kit)))
        files.push_back(std::move(file));
    const std::string params = std::string(kDefaultParams) + a_params_extra;
    files.push_back(core_test::loose("nao.luabin", params));
    files.push_back(core_test::loose("rie.luabin", params));
    files.push_back(core_test::loose("command.luabin", kDefaultCommands));
    files.push_back(core_test::loose("vib.luabin", kDefaultVibration));
    files.push_back(core_test::loose("settings.luabin", kDefaultSettings));
    for (datakit::DataTreeFile& file : shared_animation_files())
        files.push_back(std::move(file));
    return files;
}

// The data tree, the stage and the scripted input of a player test. The test writes the tree
// (WriteKit, possibly with its own description or parameters) and installs the stage (SetMap)
// before it builds a player.
template <class Base>
class PlayerFixtureOn : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        tslStageHolds_Reset();
        tslParams_Effect.AFTERIMAGE_INTERVAL = 4;
        qrand_init(&m_stageRand, 4242);
        g_stageRand = &m_stageRand;
        g_inputRecords[0] = tslInputRecord{};
        g_inputRecords[1] = tslInputRecord{};
        m_keys = QKeyState{};
        m_prefixes[0] = tslMotionAni_Nao.m_prefix;
        m_prefixes[1] = tslMotionAni_Rie.m_prefix;
        tslMotionAni_Nao.m_prefix = "nao_s";
        tslMotionAni_Rie.m_prefix = "rie_s";
    }
    void TearDown() override
    {
        m_stage.reset();
        g_player = nullptr;
        g_partner = nullptr;
        g_stageRand = nullptr;
        tslStageHolds_Reset();
        tslMotionAni_ClearBoth();
        tslEdgeRes_Clear(); // the shared animations the player's effects loaded
        tslMotionAni_Nao.m_prefix = m_prefixes[0];
        tslMotionAni_Rie.m_prefix = m_prefixes[1];
        g_inputRecords[0] = tslInputRecord{};
        g_inputRecords[1] = tslInputRecord{};
        tslParams_Effect = tslParamsEffect{};
        tslSettings_Release();
        tslVib_Release(); // loaded from the kit's table by the first vibration, and kept
        Base::TearDown();
    }

    // Writes the files of kit_files and loads the settings.
    void WriteKit(const std::string& a_kit = kDefaultKit, const std::string& a_params_extra = "")
    {
        this->write(kit_files(a_kit, a_params_extra));
        tslData_ClearLuabinCache();
        tslData_ClearXmlCache();
        tslMotionAni_ClearBoth();
        tslSettings_Release();
        tslSettings_Load();
    }

    // Installs the stage double with the map's lines (world coordinates).
    void SetMap(const std::vector<QMapLine>& a_lines)
    {
        m_stage.reset();
        m_stage = std::make_unique<TestStage>(a_lines);
    }

    // The pad of this frame, raw (held or not): x and y -1, 0 or 1, the buttons A, B and C. It is
    // advanced from the last frame's state into player 1's record and recorded with the facing.
    void SetKeys(int a_x, int a_y, bool a_a = false, bool a_b = false, bool a_c = false, int32_t a_facing = 1)
    {
        QKeyState raw{};
        raw.x = static_cast<int16_t>(a_x);
        raw.y = static_cast<int16_t>(a_y);
        raw.counter[0] = a_a ? 1 : 0;
        raw.counter[1] = a_b ? 1 : 0;
        raw.counter[2] = a_c ? 1 : 0;
        m_keys = qin_keystate_advance(m_keys, raw);
        g_inputRecords[0].key = m_keys;
        tslInputRecord_Record(&g_inputRecords[0], a_facing);
    }

    // One frame of the character as the stage's update group 1 steps it.
    void Frame(tslCChara* a_chara) { tslStage_StepChara(a_chara, 1); }

    std::unique_ptr<TestStage> m_stage;
    QRandom m_stageRand{};
    QKeyState m_keys{};
    std::string m_prefixes[2]; // the motion caches' prefixes before the test
};

using PlayerFixture = PlayerFixtureOn<core_test::DataTreeTest>;
// With a video object on a windowless device, for tests that draw.
using PlayerVideoFixture = PlayerFixtureOn<core_test::DataTreeVideoTest>;

// A pad list of one pad (while connected) that keeps every vibration asked of it: strength and
// length in seconds.
class RecordingPads : public QPads {
public:
    class Pad : public QPad {
    public:
        Pad()
            : QPad(nullptr)
        {
        }
        void reset() override {}
        void poll() override {}
        void process() override {}
        uint32_t getbuttons() override { return 0; }
        int32_t getaxis(int32_t) override { return 0; }
        float getaxis_f(int32_t) override { return 0.0f; }
        bool has_axis(int32_t) override { return false; }
        bool has_forcefeedback() override { return true; }
        void vibrate(float a_strength, float a_seconds) override { calls.push_back({a_strength, a_seconds}); }
        void stop_vibration() override {}

        std::vector<std::pair<float, float>> calls;
    };

    int32_t getcount() override { return connected ? 1 : 0; }
    QPad* get(int32_t a_index) override { return connected && a_index == 0 ? &pad : nullptr; }

    Pad pad;
    bool connected = true;
};

} // namespace player_test
