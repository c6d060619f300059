/*
 * Turns requests made by name into playing buffers. Music and tag streams take their loop settings
 * from the Lua sound table and start at once, while effects wait in a set until tslSound_FlushSE
 * plays them and then steps the fades. Functions without a manager argument reach it through
 * g_sound, which the caller of tslSound_Init has to set; the playing ones start nothing while it
 * is null or disabled. Table lookups hold the manager's lock to their end, but buffers are created
 * and started outside it.
 */
#include "game/core/sound.h"

#include <lua.hpp>

#include <strings.h>

#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/app/log.h"
#include "engine/io/stream.h"
#include "engine/script/lua_binding.h"
#include "game/core/data.h"
#include "game/core/data_limits.h"

tslSoundManager* g_sound = nullptr;
QSoundChannel tslSound_Groups[tslSound_GroupCount];
bool tslSound_SEEnabled = true;

namespace {

constexpr int32_t kMusicGroup = 0;
constexpr int32_t kEffectGroup = 1;
constexpr int32_t kTagGroup = 5;
constexpr int32_t kVoiceLimit = 8;
// Counted in tslSound_FlushSE calls, so the fade takes one second at 60 steps a second.
constexpr int32_t kMusicFadeFrames = 60;
// Records of "BGMTable" looked at in a search.
constexpr int32_t kMaxMusicRecords = 65536;

// References from the Lua binding are given back with release(), not delete. As a deleter this
// also covers the early returns and continues of the lookups.
struct RefRelease {
    void operator()(QLuaref* a_ref) const { a_ref->release(); }
};
using RefPtr = std::unique_ptr<QLuaref, RefRelease>;

// Separate from the manager's lock because the hook also works when no manager exists.
std::mutex g_play_hook_lock;
tslSoundPlayHook g_play_hook;

tslSoundManager* enabled_manager()
{
    return g_sound && !g_sound->m_disabled ? g_sound : nullptr;
}

// tslSound_ApplyVolumes and tslSound_Clear both choose the option through this test, so they
// cannot disagree about a group.
bool is_music_group(int32_t a_group)
{
    return a_group == kMusicGroup || a_group == kTagGroup;
}

// The text of a string (or number) value; false for any other value.
bool text_of(QLuaref* a_ref, std::string* a_out)
{
    lua_State* ls = a_ref ? a_ref->state() : nullptr;
    // Lua's special references are negative (LUA_REFNIL is -1, LUA_NOREF is -2) and stand for no
    // usable value.
    if (!ls || a_ref->ref() < 0)
        return false;
    a_ref->getref(ls);
    const int type = lua_type(ls, -1);
    // The type is tested first because lua_tolstring turns a number into a string in place. That
    // touches only the copy pushed here, not the value in the table.
    const bool ok = type == LUA_TSTRING || type == LUA_TNUMBER;
    if (ok) {
        size_t len = 0;
        const char* text = lua_tolstring(ls, -1, &len);
        // Copied before the pop, since Lua keeps the text valid only while the value is still
        // referenced.
        a_out->assign(text, len);
    }
    lua_pop(ls, 1);
    return ok;
}

// Copies a text into a 260-byte field; a longer one is refused with a report and gives "".
bool copy_field(const std::string& a_text, char* a_out, const char* a_what)
{
    // One byte is kept for the terminator: 259 characters fit, 260 do not.
    if (a_text.size() >= static_cast<size_t>(tslSound_NameSize)) {
        qerr_printf("tslSound: %s longer than %d characters: '%.64s...'\n", a_what, tslSound_NameSize - 1,
                    a_text.c_str());
        a_out[0] = '\0';
        return false;
    }
    std::memcpy(a_out, a_text.c_str(), a_text.size() + 1);
    return true;
}

// Runs "sound.lua" in a new state with every standard library; null (after the report) when
// it fails.
lua_State* run_sound_table()
{
    QStream* stream = tslData_OpenLuabin("sound.lua");
    lua_State* ls = qlua_newstate_with_libs();
    if (!qlua_dostream(ls, stream)) {
        // The report needs the stream's name, so the stream is released only after it.
        qlua_report_error(ls, "qis00: '%s'\n", stream->getname());
        lua_close(ls);
        ls = nullptr;
    }
    stream->release();
    return ls;
}

// Takes over the caller's reference to a_table; null just drops the current table. Readers hold
// the same lock for as long as they use the table, so the old one is not released in the middle of
// a lookup.
void set_table(tslSoundManager* a_manager, QLua* a_table)
{
    std::lock_guard hold(a_manager->m_lock);
    if (a_manager->m_table)
        a_manager->m_table->release();
    a_manager->m_table = a_table;
}

} // namespace

void tslSound_Init(tslSoundManager* a_manager, plat::Window* a_window)
{
    // Cleared again only at the end, so a return halfway leaves the playing functions shut.
    a_manager->m_disabled = true;
    a_manager->m_music.clear();
    set_table(a_manager, nullptr);
    a_manager->m_cache.reset();
    if (!qsound::ds_create(a_window))
        return;
    for (QSoundChannel& group : tslSound_Groups) {
        group.clear();
        group.m_volume = 255;
        group.m_voice_limit = kVoiceLimit;
    }
    // A script that fails gives a null state here. Sound is still enabled afterwards, but "@"
    // names and music tags then find nothing.
    set_table(a_manager, QLua::create(run_sound_table(), "sound.lua"));
    a_manager->m_cache = std::make_unique<QSoundCache>();
    a_manager->m_disabled = false;
}

void tslSound_Exit(tslSoundManager* a_manager)
{
    // The cache, the sounds and the table go before the device is released below.
    if (!a_manager->m_disabled) {
        a_manager->m_cache.reset();
        for (QSoundChannel& group : tslSound_Groups)
            group.clear();
        set_table(a_manager, nullptr);
        a_manager->m_disabled = true;
    }
    // Also when the start-up was cut short after the device was made (a missing sound table
    // ends the program through the normal shut-down).
    qsound::ds_release();
    std::lock_guard hold(a_manager->m_lock);
    a_manager->m_queue.clear();
    a_manager->m_music.clear();
}

void tslSound_LoadTable()
{
    if (!g_sound)
        return;
    QStream* stream = tslData_OpenLuabin("sound.lua");
    lua_State* ls = qlua_open(stream);
    stream->release();
    // The script has already run outside the lock by now. Only the exchange is locked, so name
    // lookups go on with the old table until the new one is ready.
    set_table(g_sound, QLua::create(ls, "sound.lua"));
}

void tslSound_ResolveName(const char* a_name, char a_out[tslSound_NameSize])
{
    // Emptied first, so that each early return below already gives the "no name" result.
    a_out[0] = '\0';
    if (!a_name || !g_sound)
        return;
    std::lock_guard hold(g_sound->m_lock);
    if (!g_sound->m_table)
        return;
    if (a_name[0] != '@') {
        copy_field(a_name, a_out, "sound name");
        return;
    }
    RefPtr global(g_sound->m_table->getglobal_ref(a_name + 1));
    std::string file;
    // The type test is stricter than text_of, which would also take numbers: with x = 5 in the
    // table, "@x" gives an empty name.
    if (global && global->type() == LUA_TSTRING && text_of(global.get(), &file))
        copy_field(file, a_out, "sound file name");
}

void tslSound_PlayFile(int32_t a_group, const char* a_file, float a_offset, int32_t a_loop_count, float a_loop_start,
                       float a_loop_end, bool a_streamed)
{
    tslSoundManager* manager = enabled_manager();
    if (!a_file || !*a_file || !manager || !manager->m_cache || a_group < 0 || a_group >= tslSound_GroupCount)
        return;
    const bool streamed = a_loop_count != 0 || a_streamed;
    QSoundBuffer* buffer = QStaticSoundBuffer::create_dupplicated(a_file, streamed);
    if (!buffer)
        return;
    // Loop and position are set before the buffer starts, so playback begins at the offset.
    buffer->set_loop_count(a_loop_count);
    buffer->set_loop_range(a_loop_start, a_loop_end);
    buffer->set_position_sec(a_offset);
    tslSound_Groups[a_group].play(buffer);
    // The group keeps its own reference while the sound is in it; this drops the one from
    // creation.
    buffer->release();
}

void tslSound_PlayInGroup(int32_t a_group, const char* a_name, float a_offset, int32_t a_loop_count, float a_loop_start,
                          float a_loop_end, bool a_streamed)
{
    char file[tslSound_NameSize];
    tslSound_ResolveName(a_name, file);
    if (file[0])
        tslSound_PlayFile(a_group, file, a_offset, a_loop_count, a_loop_start, a_loop_end, a_streamed);
}

// Walks the records upwards and stops at the first match, so the earlier of two equal tags wins.
// Without a match no output is written, and callers keep their defaults. A "File" that does not
// fit sets a_file to "" and leaves the loop settings alone.
bool tslSound_LookupBGM(const char* a_tag, char* a_file, float* a_offset, float* a_loop_start, float* a_loop_end,
                        int32_t* a_loop_count)
{
    if (!a_tag || !*a_tag || !g_sound)
        return false;
    // Declared before the references below, so they are released while the lock is still held.
    std::lock_guard hold(g_sound->m_lock);
    if (!g_sound->m_table)
        return false;
    RefPtr table(g_sound->m_table->getglobal_ref("BGMTable"));
    // A table without "BGMTable" (or with something else under that name) has no music.
    if (!table || table->type() != LUA_TTABLE)
        return false;
    // The table's length is Lua's border, which a few sparse keys can make huge; no music table
    // comes near the limit.
    const int32_t count = tslData_LimitCount(table->getlen(), kMaxMusicRecords, "sound.lua", "BGMTable");
    // Lua lists start at 1, so the last record looked at is number count itself.
    for (int32_t i = 1; i <= count; ++i) {
        RefPtr entry(table->getindex(i));
        if (!entry)
            continue;
        RefPtr tag_ref(entry->getfield("Tag"));
        std::string tag;
        if (!tag_ref || !text_of(tag_ref.get(), &tag))
            continue;
        // Only this record is passed over; the search goes on with the next.
        if (tag.size() >= static_cast<size_t>(tslSound_NameSize)) {
            qerr_printf("tslSound: music tag longer than %d characters: '%.64s...'\n", tslSound_NameSize - 1,
                        tag.c_str());
            continue;
        }
        if (strcasecmp(tag.c_str(), a_tag) != 0)
            continue;
        if (a_file) {
            // A record without a usable "File" still matches and gives an empty name.
            RefPtr file_ref(entry->getfield("File"));
            std::string file;
            if (file_ref)
                text_of(file_ref.get(), &file);
            if (!copy_field(file, a_file, "music file name"))
                return false;
        }
        const auto number = [&](const char* a_field) {
            RefPtr value(entry->getfield(a_field));
            return value ? value->tofloat() : 0.0f;
        };
        if (a_offset)
            *a_offset = number("Offset");
        if (a_loop_start)
            *a_loop_start = number("LoopStart");
        if (a_loop_end)
            *a_loop_end = number("LoopEnd");
        if (a_loop_count) {
            RefPtr value(entry->getfield("LoopCount"));
            *a_loop_count = value ? value->toint() : 0;
        }
        return true;
    }
    return false;
}

void tslSound_SetPlayHook(tslSoundPlayHook a_hook)
{
    std::lock_guard guard(g_play_hook_lock);
    g_play_hook = std::move(a_hook);
}

void tslSound_Play(int32_t a_kind, const char* a_name)
{
    if (a_name) {
        tslSoundPlayHook hook;
        {
            std::lock_guard guard(g_play_hook_lock);
            // The hook is copied and called outside the lock. It may then call tslSound_Play or
            // tslSound_SetPlayHook itself without blocking on this mutex, and replacing it
            // meanwhile does not destroy the copy being run.
            hook = g_play_hook;
        }
        if (hook)
            hook(a_kind, a_name);
    }
    tslSoundManager* manager = enabled_manager();
    if (!manager || !a_name)
        return;
    float offset = 0.0f;
    float loop_start = 0.0f;
    float loop_end = 0.0f;
    int32_t loop_count = 0;
    switch (a_kind) {
    case 0: {
        char file[tslSound_NameSize];
        if (!tslSound_LookupBGM(a_name, file, &offset, &loop_start, &loop_end, &loop_count))
            return;
        // Compared by file, not by tag: two tags naming "bgm/title.ogg" and "BGM/Title.OGG" are
        // the same music, which plays on undisturbed.
        if (strcasecmp(manager->m_music.c_str(), file) == 0)
            return;
        // Must come before the new music joins the group, or that would be faded too. With an
        // empty file name the old music fades and nothing follows it.
        tslSound_Groups[kMusicGroup].fadeout(kMusicFadeFrames);
        manager->m_music.clear();
        tslSound_PlayFile(kMusicGroup, file, offset, loop_count, loop_start, loop_end, true);
        manager->m_music = file;
        return;
    }
    case 1:
        if (tslSound_SEEnabled) {
            std::lock_guard hold(manager->m_lock);
            // The set merges equal requests by their unresolved text: "@menu_ok" three times plays
            // once, but "@menu_ok" and "se/ok.wav" are two entries.
            manager->m_queue.insert(a_name);
        }
        return;
    case 5:
        // The record supplies only the loop settings. What plays is the tag itself, resolved as a
        // name, so the record's "File" is not asked for.
        if (tslSound_LookupBGM(a_name, nullptr, &offset, &loop_start, &loop_end, &loop_count))
            tslSound_PlayInGroup(kTagGroup, a_name, offset, loop_count, loop_start, loop_end, true);
        return;
    default: return;
    }
}

void tslSound_FlushSE()
{
    tslSoundManager* manager = enabled_manager();
    if (!manager)
        return;
    std::set<std::string> queued;
    {
        std::lock_guard hold(manager->m_lock);
        // Swapping keeps the lock short, and a request that arrives during playback waits for the
        // next step.
        queued.swap(manager->m_queue);
    }
    for (const std::string& name : queued)
        tslSound_PlayInGroup(kEffectGroup, name.c_str(), 0.0f, 0, 0.0f, 0.0f, false);
    for (QSoundChannel& group : tslSound_Groups)
        group.update();
}

void tslSound_ApplyVolumes()
{
    tslSoundManager* manager = enabled_manager();
    if (!manager)
        return;
    for (int32_t i = 0; i < tslSound_GroupCount; ++i)
        tslSound_SetGroupVolume(i, is_music_group(i) ? manager->m_music_volume : manager->m_effects_volume);
}

bool tslSound_IsOn()
{
    return g_sound && !g_sound->m_disabled;
}

void tslSound_Clear()
{
    tslSoundManager* manager = enabled_manager();
    if (!manager)
        return;
    for (int32_t i = 0; i < tslSound_GroupCount; ++i) {
        tslSound_Groups[i].clear();
        // The group has just been emptied, so setting the field is enough and no buffer needs
        // telling.
        tslSound_Groups[i].m_volume = is_music_group(i) ? manager->m_music_volume : manager->m_effects_volume;
    }
    {
        std::lock_guard hold(manager->m_lock);
        manager->m_queue.clear();
    }
    // Without this, asking for the same music again would be taken for music still playing and
    // ignored.
    manager->m_music.clear();
}

void tslSound_SetGroupVolume(int32_t a_group, int32_t a_volume)
{
    if (!enabled_manager() || a_group < 0 || a_group >= tslSound_GroupCount)
        return;
    QSoundChannel& group = tslSound_Groups[a_group];
    group.m_volume = a_volume;
    // Buffers already in the group are told one by one, so the change is heard at once.
    for (QSoundBuffer* buffer : group.m_buffers)
        buffer->set_volume(a_volume);
}

int32_t tslSound_GetGroupVolume(int32_t a_group)
{
    // A result of 0 can therefore mean a silent group, disabled sound or a group number out of
    // range.
    if (!enabled_manager() || a_group < 0 || a_group >= tslSound_GroupCount)
        return 0;
    return tslSound_Groups[a_group].m_volume;
}
