/*
 * Turns Lua parameter files into C++ values. For a tuning block, load_block runs the file in its
 * own state, a read_block generated from the key list in params.h copies the globals into the
 * block, and the state is then released, so later reads need no Lua call. The settings table is
 * kept instead: its getters look a global up by name at each call, holding tslSettings_Lock
 * meanwhile. Both paths share the read_value and read_rect helpers, so a missing key is handled
 * alike in both.
 */
#include "game/core/params.h"

#include <lua.hpp>

#include "engine/app/log.h"
#include "engine/app/strutil.h"
#include "engine/io/stream.h"
#include "engine/script/lua_value.h"
#include "game/core/data.h"
#include "game/core/sound.h"

tslParamsCutin tslParams_Cutin;
tslParamsEffect tslParams_Effect;
tslParamsSlash tslParams_Slash;
tslParamsStage tslParams_Stage;
tslParamsTitle tslParams_Title;
tslParamsEnemy tslParams_Enemy;
tslParamsPause tslParams_Pause;
tslParamsCamera tslParams_Camera;

QLua* tslSettings = nullptr;

namespace {

// Runs one parameter file in a new state with the standard libraries. A file that fails to run
// gives a table without a state, in which every key is missing.
QLua* run_table(const char* a_file)
{
    QStream* stream = tslData_OpenLuabin(a_file);
    lua_State* ls = qlua_open(stream);
    stream->release();
    return QLua::create(ls, a_file);
}

// True when the table has a state and the global is not nil.
bool has_global(QLua* a_table, const char* a_key)
{
    QLuaref* ref = a_table->getglobal_ref(a_key);
    // Only nil counts as missing below: a global set to false or 0 is present.
    if (!ref)
        return false;
    const bool present = ref->type() != LUA_TNIL;
    ref->release();
    return present;
}

void read_value(QLua* a_table, const char* a_key, int32_t* a_out)
{
    *a_out = a_table->getint(a_key);
}

void read_value(QLua* a_table, const char* a_key, float* a_out)
{
    if (a_table->getglobal_float(a_key, a_out))
        return;
    // The default is stored after the report, so it does not matter what the failed call left in
    // a_out.
    qerr_printf("qis13: [%s] '%s'\n", a_table->name().c_str(), a_key);
    *a_out = 0.0f;
}

void read_value(QLua* a_table, const char* a_key, tslParamPair* a_out)
{
    *a_out = a_table->getvec2(a_key);
}

void read_rect(QLua* a_table, const char* a_key, QRect* a_out)
{
    int32_t v[4] = {0, 0, 0, 0};
    if (!a_table->getrect(a_key, v))
        qerr_printf("qis17: [%s] '%s'\n", a_table->name().c_str(), a_key);
    *a_out = QRect{v[0], v[1], v[2], v[3]};
}

// The colour kinds are read by the strict readers, which stop the program on a value of the
// wrong type; a missing value (or a table without a state) is reported and gives the default.
uint32_t read_color_text(QLua* a_table, const char* a_key)
{
    // Must come before the strict read, which would stop the program on nil.
    if (!has_global(a_table, a_key)) {
        qerr_printf("qis10: [%s] '%s'\n", a_table->name().c_str(), a_key);
        return 0;
    }
    char text[65] = {};
    qlua::getglobal_str(a_table->state(), a_key, text);
    return tslParams_ColorFromText(text);
}

uint32_t read_color_number(QLua* a_table, const char* a_key)
{
    if (!has_global(a_table, a_key)) {
        qerr_printf("qis10: [%s] '%s'\n", a_table->name().c_str(), a_key);
        return 0xFF000000u;
    }
    // The OR replaces whatever alpha the number had: 0x00123456 becomes 0xFF123456, and 0 gives
    // the same opaque black as a missing key.
    return static_cast<uint32_t>(qlua::getglobal_int(a_table->state(), a_key)) | 0xFF000000u;
}

// Pastes the value type into a function name: an INT line calls read_INT. A new value type
// therefore needs a read_ function here and a tslParam alias in params.h. The names table and
// a_block are the parameters of the generated read_block.
#define TSL_PARAMS_READ(type, member, key) read_##type(table, key, &a_block.member);
#define TSL_PARAMS_DEFINE_LOADER(block_type, list)                                                                     \
    void read_block(QLua* table, block_type& a_block)                                                                  \
    {                                                                                                                  \
        list(TSL_PARAMS_READ)                                                                                          \
    }

void read_INT(QLua* a_table, const char* a_key, int32_t* a_out)
{
    read_value(a_table, a_key, a_out);
}
void read_FLOAT(QLua* a_table, const char* a_key, float* a_out)
{
    read_value(a_table, a_key, a_out);
}
void read_PAIR(QLua* a_table, const char* a_key, tslParamPair* a_out)
{
    read_value(a_table, a_key, a_out);
}
void read_RECT(QLua* a_table, const char* a_key, QRect* a_out)
{
    read_rect(a_table, a_key, a_out);
}
void read_RECTWH(QLua* a_table, const char* a_key, QRect* a_out)
{
    tslParams_GetRectWH(a_table, a_key, a_out);
}
void read_COLORTEXT(QLua* a_table, const char* a_key, uint32_t* a_out)
{
    *a_out = read_color_text(a_table, a_key);
}
void read_COLORNUM(QLua* a_table, const char* a_key, uint32_t* a_out)
{
    *a_out = read_color_number(a_table, a_key);
}

// Each line generates one read_block overload, told apart by block type. They must stay above
// load_block: overloads in this unnamed namespace that are declared after the template would not
// be found when it is instantiated.
TSL_PARAMS_DEFINE_LOADER(tslParamsCutin, TSL_PARAMS_CUTIN)
TSL_PARAMS_DEFINE_LOADER(tslParamsEffect, TSL_PARAMS_EFFECT)
TSL_PARAMS_DEFINE_LOADER(tslParamsSlash, TSL_PARAMS_SLASH)
TSL_PARAMS_DEFINE_LOADER(tslParamsStage, TSL_PARAMS_STAGE)
TSL_PARAMS_DEFINE_LOADER(tslParamsTitle, TSL_PARAMS_TITLE)
TSL_PARAMS_DEFINE_LOADER(tslParamsEnemy, TSL_PARAMS_ENEMY)
TSL_PARAMS_DEFINE_LOADER(tslParamsPause, TSL_PARAMS_PAUSE)
TSL_PARAMS_DEFINE_LOADER(tslParamsCamera, TSL_PARAMS_CAMERA)

#undef TSL_PARAMS_DEFINE_LOADER
#undef TSL_PARAMS_READ

template <class Block>
void load_block(const char* a_file, Block& a_block)
{
    QLua* table = run_table(a_file);
    // Writes every member, so on a reload a key that has gone from the file falls back to its
    // default instead of keeping the old value.
    read_block(table, a_block);
    table->release();
}

// The table the settings getters read: the settings table, or while none is loaded an empty one
// under the same name, so that every key reads as missing.
QLua* settings_table()
{
    // Created once, at the first call, and kept for the rest of the run.
    static QLua* const empty = QLua::create(nullptr, "settings.lua");
    return tslSettings ? tslSettings : empty;
}

} // namespace

void tslParams_LoadCutin()
{
    load_block("cutin.lua", tslParams_Cutin);
}
void tslParams_LoadEffect()
{
    load_block("effect.lua", tslParams_Effect);
}
void tslParams_LoadSlash()
{
    load_block("slash.lua", tslParams_Slash);
}
void tslParams_LoadStage()
{
    load_block("stage.lua", tslParams_Stage);
}
void tslParams_LoadTitle()
{
    load_block("title.lua", tslParams_Title);
}
void tslParams_LoadEnemy()
{
    load_block("enemy.lua", tslParams_Enemy);
}
void tslParams_LoadPause()
{
    load_block("pause.lua", tslParams_Pause);
}
void tslParams_LoadCamera()
{
    load_block("camera.lua", tslParams_Camera);
}

void tslParams_LoadSceneParams()
{
    tslParams_LoadCutin();
    tslParams_LoadEffect();
    tslParams_LoadSlash();
    tslParams_LoadStage();
    tslParams_LoadTitle();
    tslParams_LoadEnemy();
    tslParams_LoadPause();
    if (tslSound_IsOn())
        tslSound_LoadTable();
}

void tslParams_GetRectWH(QLua* a_table, const char* a_key, QRect* a_out)
{
    int32_t v[4] = {0, 0, 0, 0};
    // For example {10, 20, 30, 40} is stored as {10, 20, 40, 60}.
    if (!a_table->getglobal_ints(a_key, v, 4)) {
        qlua_report_error(a_table->state(), "qis01: '%s'\n", a_key);
        *a_out = QRect{};
        return;
    }
    *a_out = QRect{v[0], v[1], v[0] + v[2], v[1] + v[3]};
}

uint32_t tslParams_ColorFromText(const char* a_text)
{
    uint32_t value = 0;
    // A failed conversion discards value, so a text that is only partly a number gives 0.
    return qstr_to_uint(a_text, &value) ? value : 0;
}

// ---------------------------------------------------------------------------------------------
// Settings

std::recursive_mutex& tslSettings_Lock()
{
    // Recursive, so a thread that already holds the lock to work on the table's state can still
    // call the getters, which lock again.
    static std::recursive_mutex lock;
    return lock;
}

void tslSettings_Load()
{
    // The file runs before the lock is taken, so readers wait only for the swap. The old table is
    // released under the lock because a getter on another thread may be using it until then.
    QLua* table = run_table("settings.lua");
    std::lock_guard hold(tslSettings_Lock());
    if (tslSettings)
        tslSettings->release();
    tslSettings = table;
}

void tslSettings_Release()
{
    // Waits for a getter in progress, which holds the lock until its value is copied out.
    std::lock_guard hold(tslSettings_Lock());
    qref_release(tslSettings);
}

int32_t tslSettings_GetInt(const char* a_key)
{
    std::lock_guard hold(tslSettings_Lock());
    int32_t value = 0;
    read_value(settings_table(), a_key, &value);
    return value;
}

float tslSettings_GetFloat(const char* a_key)
{
    std::lock_guard hold(tslSettings_Lock());
    float value = 0.0f;
    read_value(settings_table(), a_key, &value);
    return value;
}

tslParamPair tslSettings_GetPair(const char* a_key)
{
    std::lock_guard hold(tslSettings_Lock());
    tslParamPair value;
    read_value(settings_table(), a_key, &value);
    return value;
}

void tslSettings_GetRect(const char* a_key, QRect* a_out)
{
    std::lock_guard hold(tslSettings_Lock());
    read_rect(settings_table(), a_key, a_out);
}
