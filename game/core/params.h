// Tuning numbers: eight parameter files, each copied key by key into a block of globals that the
// game's code reads directly, and the settings table ("settings.lua"), kept for the whole run
// and read by name through typed getters.
//
// Each block lists its keys once, in reading order, as (type, member, key); the loader reads
// them in that order. A key the file lacks is reported once and reads as its default (0, (0, 0),
// {0, 0, 0, 0}; a colour number 0xFF000000), also when the whole file failed to run.
#pragma once

#include <cstdint>
#include <mutex>

#include "engine/app/app.h"
#include "engine/script/lua_binding.h"

using tslParamPair = QLuaPoint;

// Value types: INT integer, FLOAT float, PAIR two integers, RECT {left, top, right, bottom},
// RECTWH {x, y, width, height} kept as a rectangle, COLORTEXT a text holding an unsigned number
// (0x hexadecimal, leading 0 octal, else decimal; 0 unless the whole text is a number),
// COLORNUM a number whose alpha byte is forced to 255.
#define TSL_PARAMS_CUTIN(X)                                                                                            \
    X(INT, CUTIN_BALL_X, "CUTIN_BALL_X")                                                                               \
    X(INT, CUTIN_BALL_Y, "CUTIN_BALL_Y")                                                                               \
    X(FLOAT, CUTIN_EFFECT_FRONT_SPEED, "CUTIN_EFFECT_FRONT_SPEED")                                                     \
    X(FLOAT, CUTIN_EFFECT_BACK_SPEED, "CUTIN_EFFECT_BACK_SPEED")                                                       \
    X(INT, CUTIN_BALL_DELAY_TIME, "CUTIN_BALL_DELAY_TIME")                                                             \
    X(INT, CUTIN_BALL_FADEIN_TIME, "CUTIN_BALL_FADEIN_TIME")                                                           \
    X(INT, CUTIN_BALL_STAY_TIME, "CUTIN_BALL_STAY_TIME")                                                               \
    X(INT, CUTIN_BALL_FADEOUT_TIME, "CUTIN_BALL_FADEOUT_TIME")                                                         \
    X(INT, CUTIN_BALL_ALPHA_MIN, "CUTIN_BALL_ALPHA_MIN")                                                               \
    X(INT, CUTIN_BALL_ALPHA_MAX, "CUTIN_BALL_ALPHA_MAX")                                                               \
    X(INT, CUTIN_BALL_RADIUS_MIN, "CUTIN_BALL_RADIUS_MIN")                                                             \
    X(INT, CUTIN_BALL_RADIUS_MAX, "CUTIN_BALL_RADIUS_MAX")                                                             \
    X(INT, CUTIN_BG_FADEIN_TIME, "CUTIN_BG_FADEIN_TIME")                                                               \
    X(INT, CUTIN_BG_WAIT_TIME, "CUTIN_BG_WAIT_TIME")                                                                   \
    X(INT, CUTIN_BG_FADEOUT_TIME, "CUTIN_BG_FADEOUT_TIME")                                                             \
    X(INT, CUTIN_BG_SCROLL_SPEED, "CUTIN_BG_SCROLL_SPEED")                                                             \
    X(INT, STAGECUTIN_TIME, "STAGECUTIN_TIME")

// Keys of "effect.lua". The list is expanded twice: with TSL_PARAMS_MEMBER it declares the members
// of tslParamsEffect, and with the reader macro in params.cpp it fills them, so one new line here
// gives both the member and its read. The two colours are written differently in the file.
// AFTERIMAGE_COLOR is a text and keeps its top byte, so "0x00FFFFFF" stays 0x00FFFFFF;
// AFTERIMAGE_SPECULAR is a number, and 0x00FFFFFF becomes 0xFFFFFFFF.
#define TSL_PARAMS_EFFECT(X)                                                                                           \
    X(INT, DAM_TIME, "DAM_TIME")                                                                                       \
    X(FLOAT, DAM_SCALING_START, "DAM_SCALING_START")                                                                   \
    X(FLOAT, DAM_SCALING_END, "DAM_SCALING_END")                                                                       \
    X(FLOAT, DAM_SCALING_X, "DAM_SCALING_X")                                                                           \
    X(FLOAT, DAM_SCALING_Y, "DAM_SCALING_Y")                                                                           \
    X(INT, CSHOT_TIME, "CSHOT_TIME")                                                                                   \
    X(FLOAT, CSHOT_SCALING_START, "CSHOT_SCALING_START")                                                               \
    X(FLOAT, CSHOT_SCALING_END, "CSHOT_SCALING_END")                                                                   \
    X(FLOAT, CSHOT_SCALING_X, "CSHOT_SCALING_X")                                                                       \
    X(FLOAT, CSHOT_SCALING_Y, "CSHOT_SCALING_Y")                                                                       \
    X(INT, TOUCHDOWN_TIME, "TOUCHDOWN_TIME")                                                                           \
    X(INT, TOUCHDOWN_ALPHA, "TOUCHDOWN_ALPHA")                                                                         \
    X(FLOAT, TOUCHDOWN_SCALING, "TOUCHDOWN_SCALING")                                                                   \
    X(FLOAT, TOUCHDOWN_VY, "TOUCHDOWN_VY")                                                                             \
    X(INT, SHOTSPARK_TIME, "SHOTSPARK_TIME")                                                                           \
    X(INT, SHOTSPARK_BOUNCE, "SHOTSPARK_BOUNCE")                                                                       \
    X(FLOAT, SHOTSPARK_SCALING, "SHOTSPARK_SCALING")                                                                   \
    X(FLOAT, SHOTSPARK_GRAV, "SHOTSPARK_GRAV")                                                                         \
    X(INT, MUZZLE_TIME, "MUZZLE_TIME")                                                                                 \
    X(FLOAT, MUZZLE_SCALING, "MUZZLE_SCALING")                                                                         \
    X(INT, CMUZZLE_RADIUS_MIN, "CMUZZLE_RADIUS_MIN")                                                                   \
    X(INT, CMUZZLE_RADIUS_MAX, "CMUZZLE_RADIUS_MAX")                                                                   \
    X(FLOAT, CMUZZLE_ROTATE_DEG, "CMUZZLE_ROTATE_DEG")                                                                 \
    X(FLOAT, CSHOT_CLOUD_BACK_SCALING, "CSHOT_CLOUD_BACK_SCALING")                                                     \
    X(INT, CSHOT_CLOUD_BACK_X, "CSHOT_CLOUD_BACK_X")                                                                   \
    X(FLOAT, CSHOT_CLOUD_FRONT_SCALING, "CSHOT_CLOUD_FRONT_SCALING")                                                   \
    X(INT, CSHOT_CLOUD_FRONT_X, "CSHOT_CLOUD_FRONT_X")                                                                 \
    X(COLORTEXT, AFTERIMAGE_COLOR, "AFTERIMAGE_COLOR")                                                                 \
    X(COLORNUM, AFTERIMAGE_SPECULAR, "AFTERIMAGE_SPECULAR")                                                            \
    X(INT, AFTERIMAGE_TIME, "AFTERIMAGE_TIME")                                                                         \
    X(FLOAT, AFTERIMAGE_SPEED_Y, "AFTERIMAGE_SPEED_Y")                                                                 \
    X(FLOAT, AFTERIMAGE_SCALING_ADD, "AFTERIMAGE_SCALING_ADD")                                                         \
    X(INT, AFTERIMAGE_INTERVAL, "AFTERIMAGE_INTERVAL")                                                                 \
    X(INT, ITEMGET_TIME, "ITEMGET_TIME")                                                                               \
    X(FLOAT, ITEMGET_SCALING_START, "ITEMGET_SCALING_START")                                                           \
    X(FLOAT, ITEMGET_SCALING_END, "ITEMGET_SCALING_END")                                                               \
    X(INT, HITEFF_TIME, "HITEFF_TIME")                                                                                 \
    X(FLOAT, HITEFF_SCALING_START, "HITEFF_SCALING_START")                                                             \
    X(FLOAT, HITEFF_SCALING_END, "HITEFF_SCALING_END")                                                                 \
    X(INT, NANO_AI_TIME, "NANO_AI_TIME")                                                                               \
    X(FLOAT, NANO_AI_SCALE_ADD, "NANO_AI_SCALE_ADD")                                                                   \
    X(INT, DEAD_PAGE, "DEAD_PAGE")                                                                                     \
    X(INT, DEAD_TIME, "DEAD_TIME")                                                                                     \
    X(FLOAT, DEAD_SCALING, "DEAD_SCALING")                                                                             \
    X(FLOAT, DEAD_SCALING_ADD, "DEAD_SCALING_ADD")

// Keys of "slash.lua": two groups, s_ and c_, with the same three entries each. The rectangles are
// of type RECT, so the file gives edges and they are stored unchanged: {10, 20, 30, 40} is 20 wide
// and 20 high. Changing the type to RECTWH would still compile, since both types are a QRect, but
// would turn the same four numbers into {10, 20, 40, 60}.
#define TSL_PARAMS_SLASH(X)                                                                                            \
    X(PAIR, s_pos, "s_pos")                                                                                            \
    X(INT, s_delay, "s_delay")                                                                                         \
    X(RECT, s_sens_rect, "s_sens_rect")                                                                                \
    X(PAIR, c_pos, "c_pos")                                                                                            \
    X(INT, c_delay, "c_delay")                                                                                         \
    X(RECT, c_sens_rect, "c_sens_rect")

// Keys of "stage.lua". Here the member and the key differ: except for timelimit_sec, each key
// starts with two underscores that the member name drops, as C++ reserves names containing a
// double underscore. Only the quoted key is looked up in the file, so a member can be renamed
// freely in the code, while a changed key must be changed in the file too. The colon and the ten
// digits have a rectangle each, given as position and size; one that is missing becomes an empty
// rectangle at the origin without affecting the others.
#define TSL_PARAMS_STAGE(X)                                                                                            \
    X(INT, stagetext_movex, "__stagetext_movex")                                                                       \
    X(PAIR, stagenum_pos, "__stagenum_pos")                                                                            \
    X(PAIR, stagename_pos, "__stagename_pos")                                                                          \
    X(PAIR, stagetime_pos, "__stagetime_pos")                                                                          \
    X(PAIR, stagesong_pos, "__stagesong_pos")                                                                          \
    X(INT, timelimit_sec, "timelimit_sec")                                                                             \
    X(RECTWH, colon_rect_wh, "__colon_rect_wh")                                                                        \
    X(RECTWH, dig0_rect_wh, "__dig0_rect_wh")                                                                          \
    X(RECTWH, dig1_rect_wh, "__dig1_rect_wh")                                                                          \
    X(RECTWH, dig2_rect_wh, "__dig2_rect_wh")                                                                          \
    X(RECTWH, dig3_rect_wh, "__dig3_rect_wh")                                                                          \
    X(RECTWH, dig4_rect_wh, "__dig4_rect_wh")                                                                          \
    X(RECTWH, dig5_rect_wh, "__dig5_rect_wh")                                                                          \
    X(RECTWH, dig6_rect_wh, "__dig6_rect_wh")                                                                          \
    X(RECTWH, dig7_rect_wh, "__dig7_rect_wh")                                                                          \
    X(RECTWH, dig8_rect_wh, "__dig8_rect_wh")                                                                          \
    X(RECTWH, dig9_rect_wh, "__dig9_rect_wh")

// Keys of "title.lua". Five names also occur in the effect list: AFTERIMAGE_INTERVAL,
// AFTERIMAGE_SPEED_Y, AFTERIMAGE_TIME, AFTERIMAGE_COLOR and AFTERIMAGE_SPECULAR. They are separate
// values, read from another file into another struct, so a change to one leaves its namesake
// alone. Some similar keys are spelled differently: this list has AFTERIMAGE_SCALE_ADD where the
// effect list has AFTERIMAGE_SCALING_ADD. Lua names must match exactly, so a key copied from one
// file to the other under the wrong spelling would read as missing.
#define TSL_PARAMS_TITLE(X)                                                                                            \
    X(INT, NAO_FADEIN_TIME, "NAO_FADEIN_TIME")                                                                         \
    X(INT, NAO_FADEOUT_TIME, "NAO_FADEOUT_TIME")                                                                       \
    X(INT, NAO_ALPHA, "NAO_ALPHA")                                                                                     \
    X(INT, ANILOGO_X, "ANILOGO_X")                                                                                     \
    X(INT, ANILOGO_Y, "ANILOGO_Y")                                                                                     \
    X(INT, SCREEN_FLASH_TIME, "SCREEN_FLASH_TIME")                                                                     \
    X(INT, SCREEN_FLASH_ALPHA, "SCREEN_FLASH_ALPHA")                                                                   \
    X(INT, AFTERIMAGE_INTERVAL, "AFTERIMAGE_INTERVAL")                                                                 \
    X(FLOAT, AFTERIMAGE_SPEED_X, "AFTERIMAGE_SPEED_X")                                                                 \
    X(FLOAT, AFTERIMAGE_SPEED_Y, "AFTERIMAGE_SPEED_Y")                                                                 \
    X(INT, AFTERIMAGE_TIME, "AFTERIMAGE_TIME")                                                                         \
    X(INT, AFTERIMAGE_ALPHA, "AFTERIMAGE_ALPHA")                                                                       \
    X(FLOAT, AFTERIMAGE_SCALE_ADD, "AFTERIMAGE_SCALE_ADD")                                                             \
    X(FLOAT, AFTERIMAGE_RAD_SPEED, "AFTERIMAGE_RAD_SPEED")                                                             \
    X(COLORTEXT, AFTERIMAGE_COLOR, "AFTERIMAGE_COLOR")                                                                 \
    X(COLORNUM, AFTERIMAGE_SPECULAR, "AFTERIMAGE_SPECULAR")                                                            \
    X(INT, AFTERIMAGE_LAYER, "AFTERIMAGE_LAYER")                                                                       \
    X(INT, LIGHT_X, "LIGHT_X")                                                                                         \
    X(INT, LIGHT_Y, "LIGHT_Y")                                                                                         \
    X(INT, LIGHT_SPEED, "LIGHT_SPEED")                                                                                 \
    X(INT, LIGHT_TIME, "LIGHT_TIME")                                                                                   \
    X(FLOAT, LIGHT_SCALE_X_MIN, "LIGHT_SCALE_X_MIN")                                                                   \
    X(FLOAT, LIGHT_SCALE_X, "LIGHT_SCALE_X")                                                                           \
    X(FLOAT, LIGHT_SCALE_Y, "LIGHT_SCALE_Y")                                                                           \
    X(INT, NANOGEN_X, "NANOGEN_X")                                                                                     \
    X(INT, NANOGEN_Y, "NANOGEN_Y")                                                                                     \
    X(INT, NANOGEN_TIME, "NANOGEN_TIME")                                                                               \
    X(FLOAT, NANOGEN_SPEED, "NANOGEN_SPEED")                                                                           \
    X(INT, NANOGEN_STEP, "NANOGEN_STEP")                                                                               \
    X(INT, NANO_DEG, "NANO_DEG")                                                                                       \
    X(INT, NANO_RAND, "NANO_RAND")                                                                                     \
    X(INT, NANO_DEG2, "NANO_DEG2")                                                                                     \
    X(INT, NANO_RAND2, "NANO_RAND2")                                                                                   \
    X(FLOAT, NANO_SPEED, "NANO_SPEED")                                                                                 \
    X(INT, IMGLOGO_FADEIN_TIME, "IMGLOGO_FADEIN_TIME")                                                                 \
    X(INT, LAST_FADEOUT_TIME, "LAST_FADEOUT_TIME")                                                                     \
    X(INT, TITLE_LOGO_YOFF, "TITLE_LOGO_YOFF")                                                                         \
    X(INT, TITLE_MOVE_TIME, "TITLE_MOVE_TIME")                                                                         \
    X(INT, LOGOFLASH_OUT_TIME, "LOGOFLASH_OUT_TIME")

// Keys of "enemy.lua". Both are integers, so a missing one reads as 0, which code using the block
// cannot tell from a 0 written in the file.
#define TSL_PARAMS_ENEMY(X)                                                                                            \
    X(INT, damage_blink_time, "damage_blink_time")                                                                     \
    X(INT, item_delay, "item_delay")

// Keys of "pause.lua". Points are given as separate x and y keys, not as a PAIR, so when one half
// is missing only that half becomes 0 and the other keeps its value. The two amavi_motion_rate
// keys and the four logo_move keys are FLOAT and can hold fractions; the remaining keys are INT.
// Changing a type here changes the C++ type of the member as well, and with it the arithmetic of
// the code that reads it.
#define TSL_PARAMS_PAUSE(X)                                                                                            \
    X(INT, menu_x, "menu_x")                                                                                           \
    X(INT, menu_y, "menu_y")                                                                                           \
    X(INT, menu2_x, "menu2_x")                                                                                         \
    X(INT, menu2_y, "menu2_y")                                                                                         \
    X(INT, open_time, "open_time")                                                                                     \
    X(INT, close_time, "close_time")                                                                                   \
    X(INT, belt_center_y, "belt_center_y")                                                                             \
    X(INT, amavi_x0, "amavi_x0")                                                                                       \
    X(INT, amavi_y0, "amavi_y0")                                                                                       \
    X(INT, amavi_x1, "amavi_x1")                                                                                       \
    X(INT, amavi_y1, "amavi_y1")                                                                                       \
    X(FLOAT, amavi_motion_rate_in, "amavi_motion_rate_in")                                                             \
    X(FLOAT, amavi_motion_rate_out, "amavi_motion_rate_out")                                                           \
    X(INT, amavi_caffe_percent, "amavi_caffe_percent")                                                                 \
    X(INT, blink_time, "blink_time")                                                                                   \
    X(INT, blink_count, "blink_count")                                                                                 \
    X(INT, blink_cycle, "blink_cycle")                                                                                 \
    X(INT, blur, "blur")                                                                                               \
    X(INT, bg_bright, "bg_bright")                                                                                     \
    X(INT, overlay_fadein_time, "overlay_fadein_time")                                                                 \
    X(INT, yuge_x, "yuge_x")                                                                                           \
    X(INT, yuge_y, "yuge_y")                                                                                           \
    X(INT, yuge_interval, "yuge_interval")                                                                             \
    X(FLOAT, logo_move_from_x, "logo_move_from_x")                                                                     \
    X(FLOAT, logo_move_from_y, "logo_move_from_y")                                                                     \
    X(FLOAT, logo_move_to_x, "logo_move_to_x")                                                                         \
    X(FLOAT, logo_move_to_y, "logo_move_to_y")

// "camera.lua": the player camera's dead zone and its neutral offset from the player. The two
// vertical offsets and the motion delay are read with the others but steer nothing.
#define TSL_PARAMS_CAMERA(X)                                                                                           \
    X(RECT, free_area, "free_area")                                                                                    \
    X(PAIR, neutral_pos, "neutral_pos")                                                                                \
    X(INT, offset_up, "offset_up")                                                                                     \
    X(INT, offset_down, "offset_down")                                                                                 \
    X(INT, motion_delay, "motion_delay")                                                                               \
    X(INT, motion_time, "motion_time")

// C++ types of the value types.
using tslParamINT = int32_t;
using tslParamFLOAT = float;
using tslParamPAIR = tslParamPair;
using tslParamRECT = QRect;
using tslParamRECTWH = QRect;
using tslParamCOLORTEXT = uint32_t;
using tslParamCOLORNUM = uint32_t;

// Turns a list line into a member declaration: X(INT, item_delay, "item_delay") becomes
// "tslParamINT item_delay{};", an int32_t. The key is ignored here and used only by the loader.
// The braces zero the member, so a block that has not been loaded holds zeros; this includes the
// COLORNUM members, which get their forced alpha only from a load. A value type used in a list
// must have a tslParam alias above, or the struct does not compile.
#define TSL_PARAMS_MEMBER(type, member, key) tslParam##type member{};
// Two members, the front and back effect speeds, are floats and the others integers. The MIN and
// MAX bounds are independent values copied as the file gives them, so keeping each MIN at or below
// its MAX is up to the file.
struct tslParamsCutin {
    TSL_PARAMS_CUTIN(TSL_PARAMS_MEMBER)
};
// Both colours end up as uint32_t although the file writes one as text and the other as a number,
// so code reading the block treats them alike; the difference is settled while loading.
struct tslParamsEffect {
    TSL_PARAMS_EFFECT(TSL_PARAMS_MEMBER)
};
// The positions are integer pairs and the rectangles hold left, top, right and bottom, so a width
// is right minus left.
struct tslParamsSlash {
    TSL_PARAMS_SLASH(TSL_PARAMS_MEMBER)
};
// The rectangles are written as x, y, width, height in the file but held here as edges: {100, 0,
// 16, 24} is stored as {100, 0, 116, 24}. Code using them gets the width as 116 - 100 = 16 and
// must not add a size to the position again.
struct tslParamsStage {
    TSL_PARAMS_STAGE(TSL_PARAMS_MEMBER)
};
// Has members with the same names as some in tslParamsEffect, which is why the values live in
// structs and not as loose globals: the block's name tells the two apart.
struct tslParamsTitle {
    TSL_PARAMS_TITLE(TSL_PARAMS_MEMBER)
};
// Expands to just two int32_t members, damage_blink_time and item_delay, in that order.
struct tslParamsEnemy {
    TSL_PARAMS_ENEMY(TSL_PARAMS_MEMBER)
};
// Holds plain int32_t and float members only; a point such as menu_x and menu_y is two members
// that the reading code combines itself.
struct tslParamsPause {
    TSL_PARAMS_PAUSE(TSL_PARAMS_MEMBER)
};
// The only block that tslParams_LoadSceneParams leaves alone. Until tslParams_LoadCamera has run,
// free_area is an empty rectangle and neutral_pos and the times are zero.
struct tslParamsCamera {
    TSL_PARAMS_CAMERA(TSL_PARAMS_MEMBER)
};
#undef TSL_PARAMS_MEMBER

// The blocks; each keeps the values of its last load.
extern tslParamsCutin tslParams_Cutin;
// Filled by tslParams_LoadEffect. No lock guards this or the other blocks: a load writes one
// member after another, so it must not overlap with reads from another thread.
extern tslParamsEffect tslParams_Effect;
// Filled by tslParams_LoadSlash. A second load overwrites every member, so changes made to the
// block by code are lost.
extern tslParamsSlash tslParams_Slash;
// Filled by tslParams_LoadStage. The values are copies, so they stay usable after the Lua state
// they came from has been released.
extern tslParamsStage tslParams_Stage;
// Filled by tslParams_LoadTitle, and left unchanged by a load of the effect block in spite of the
// shared key names.
extern tslParamsTitle tslParams_Title;
// Filled by tslParams_LoadEnemy; reading a member is a plain memory access with no lookup by name.
extern tslParamsEnemy tslParams_Enemy;
// Filled by tslParams_LoadPause, the last of the block loads in tslParams_LoadSceneParams.
extern tslParamsPause tslParams_Pause;
// Filled by tslParams_LoadCamera alone, so reloading the scene parameters keeps the camera values
// as they were.
extern tslParamsCamera tslParams_Camera;

// Run "cutin.lua", "effect.lua", "slash.lua", "stage.lua", "title.lua", "enemy.lua", "pause.lua",
// "camera.lua" and fill their blocks. A missing file ends the program.
void tslParams_LoadCutin();
// Like the other loaders, runs its file in a new Lua state and releases that state afterwards.
// Globals set by one file are therefore not visible to the next, and AFTERIMAGE_TIME can mean one
// value here and another in "title.lua".
void tslParams_LoadEffect();
// Can be called on its own to refresh only this block; the other blocks are not touched.
void tslParams_LoadSlash();
// Converts the colon and digit rectangles from sizes to edges as it copies them, so each load must
// start from the file's values, not from the block's.
void tslParams_LoadStage();
// Stops the program if one of the colours has the wrong Lua type, as does tslParams_LoadEffect; a
// colour that is merely missing is reported and gets its default.
void tslParams_LoadTitle();
// If the file exists but fails to run, both values become 0 instead of keeping those of an earlier
// load.
void tslParams_LoadEnemy();
// Depends on no other loader having run before it, as its file gets a state of its own.
void tslParams_LoadPause();
// Must be called separately by whoever needs the camera block, since tslParams_LoadSceneParams
// does not include it. The order relative to the other loads does not matter.
void tslParams_LoadCamera();
// What the title and the stage load at their start: the seven blocks above but the camera's, in
// that order, then the sound table when sound is on.
void tslParams_LoadSceneParams();

// Reads the size rectangle {x, y, width, height} a_key of a_table as {x, y, x + width,
// y + height}; {0, 0, 0, 0} after a report when it is missing or short.
void tslParams_GetRectWH(QLua* a_table, const char* a_key, QRect* a_out);
// A colour text as the loaders convert it: the unsigned number the whole text holds (base by
// prefix), else 0.
uint32_t tslParams_ColorFromText(const char* a_text);

// The settings table: the state of "settings.lua" from start-up to shut-down. Its getters may be
// called from the main thread and the loading worker; each holds the table's lock.
extern QLua* tslSettings;
// Runs "settings.lua" and keeps it as the settings table (replacing a previous one).
void tslSettings_Load();
// Releases the settings table (shut-down).
void tslSettings_Release();
// The lock every reader of the settings table's state holds.
std::recursive_mutex& tslSettings_Lock();

// Looks the global up at each call, so after a new tslSettings_Load the next call sees the new
// value. Gives 0 for a missing key, also while no settings table is loaded; a caller that must
// tell this from a real 0 cannot do so from the result.
int32_t tslSettings_GetInt(const char* a_key);
// Works like tslSettings_GetInt but reads a float, with 0.0f as the default. Two calls in a row
// lock separately, so a reload may fall between them; hold tslSettings_Lock around both when the
// values must belong together.
float tslSettings_GetFloat(const char* a_key);
// Reads both integers in one call under one lock, so the two always come from the same table; a
// missing key gives (0, 0).
tslParamPair tslSettings_GetPair(const char* a_key);
// Reads four edges, {left, top, right, bottom}, and does no size conversion: {10, 20, 30, 40} is
// stored as it is. For a rectangle written with width and height, tslParams_GetRectWH does the
// conversion. a_out must point to a QRect and is overwritten even when the key is missing, then
// with {0, 0, 0, 0}, so a default put there beforehand does not survive.
void tslSettings_GetRect(const char* a_key, QRect* a_out);
