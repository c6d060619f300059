/*
 * Loads the command inputs from a Lua table into a record, feeds that record's keys to its
 * recogniser, and picks which record a character reads. Loading has to come before recording for
 * the five commands to be in the list; selection depends only on life, the holds and who the
 * character is.
 */
#include "game/player/input_record.h"

#include <lua.hpp>

#include "engine/app/ref.h"
#include "engine/io/stream.h"
#include "engine/script/lua_binding.h"
#include "game/core/data.h"
#include "game/player/player.h"
#include "game/stage/holds.h"
#include "game/stage/stage.h"

tslInputRecord g_inputRecords[2];
// Shared by every caller that gets no live input, so a key written here would reach all of them.
tslInputRecord g_neutralInput;

void tslInputCommands_Load(tslInputRecord* a_record)
{
    QStream* chunk = tslData_OpenLuabin("command.lua");
    lua_State* ls = qlua_open(chunk);
    chunk->release();
    qcommand_names_clear();
    // Every stage start loads the table again: the commands of the last load go, so the list does
    // not grow by five a stage (the recogniser's frames and recent presses carry over).
    a_record->commands.clear_commands();
    tslInputCommands_RegisterOne(ls, "NaoWake", a_record, kCommandWake);
    tslInputCommands_RegisterOne(ls, "NaoRollFront", a_record, kCommandRollFront);
    tslInputCommands_RegisterOne(ls, "NaoRollBack", a_record, kCommandRollBack);
    tslInputCommands_RegisterOne(ls, "NaoSlash", a_record, kCommandSlash);
    tslInputCommands_RegisterOne(ls, "NaoThrow", a_record, kCommandThrow);
    if (ls)
        lua_close(ls);
}

void tslInputCommands_RegisterOne(lua_State* a_ls, const char* a_name, tslInputRecord* a_record, uint32_t a_id)
{
    QLuaref* table = new QLuaref(a_ls, a_name);
    QLuaref* keys = table->getindex(1);
    QLuaref* window = table->getindex(2);
    QLuaref* lenient = table->getindex(3);
    char text[16] = {};
    if (keys)
        keys->tostr(text, sizeof text);
    // A missing window counts as 0, missing keys as empty text and a missing third entry as not
    // lenient.
    a_record->commands.add_command(a_id, window ? window->toint() : 0, text, lenient && lenient->toint() != 0);
    qref_release(lenient);
    qref_release(window);
    qref_release(keys);
    qref_release(table);
}

void tslInputRecord_Record(tslInputRecord* a_record, int32_t a_facing)
{
    // The key must already be set for this update.
    a_record->commands.update(a_facing, a_record->key);
}

tslInputRecord* tslInputRecord_Select(const tslCChara* a_character, int32_t a_life)
{
    if (a_life <= 0 || g_holds.keyLock || g_holds.eventHold || g_holds.cutinHold)
        return &g_neutralInput;
    // The null test keeps a null character from matching an unset g_player.
    if (a_character && a_character == g_player)
        return &g_inputRecords[0];
    if (a_character && a_character == g_partner)
        return &g_inputRecords[1];
    return &g_neutralInput;
}
