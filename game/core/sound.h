// The game sound manager: every sound of the game is asked for by name here. It owns the six
// sound groups, resolves "@" names and music tags through the sound table "sound.lua", plays
// music streamed with its loop points and a cross-fade, queues the effects requested during a
// frame and plays each of them once at the next frame step, and applies the two volume options.
//
// Groups: 0 music, 1 queued effects, 2 never played into, 3 and 4 stage and boss sounds played
// directly, 5 tag-played streams. Groups 0 and 5 follow the music option, 1 to 4 the effects one.
//
// Without a sound device the manager stays disabled for the whole run: every operation does
// nothing and the getters return 0.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "engine/sound/sound_buffer.h"

class QLua;

namespace plat {
class Window;
}

inline constexpr int32_t tslSound_GroupCount = 6;
inline constexpr int32_t tslSound_NameSize = 260;

struct tslSoundManager {
    bool m_disabled = true;
    // The "File" of the music playing on group 0; empty when none.
    std::string m_music;
    // The volume options (0..255), kept in the ini file.
    int32_t m_music_volume = 255;
    int32_t m_effects_volume = 255;
    // The sound table; replaced on the loading worker while the main thread runs frames, so
    // it and the effect queue are used under m_lock.
    QLua* m_table = nullptr;
    std::unique_ptr<QSoundCache> m_cache;
    std::set<std::string> m_queue;
    std::recursive_mutex m_lock;
};

// The application's one manager (null before start-up and after shut-down).
extern tslSoundManager* g_sound;
// The six groups.
extern QSoundChannel tslSound_Groups[tslSound_GroupCount];
// While off, effect requests (kind 1) are dropped. On at program start.
extern bool tslSound_SEEnabled;

// Creates the device for the window, sets up the groups (volume 255, 8 voices), loads the sound
// table and creates the file-name cache. Without a device the manager stays disabled.
void tslSound_Init(tslSoundManager* a_manager, plat::Window* a_window);
// Releases what tslSound_Init made.
void tslSound_Exit(tslSoundManager* a_manager);
// Loads "sound.lua" again as the sound table (releasing the previous one).
void tslSound_LoadTable();

// The file name of an "@" name (the string global of the sound table named by the rest), or the
// name itself; empty when there is no table, the global is missing or not a text, or the text
// does not fit the 260-byte buffer (reported).
void tslSound_ResolveName(const char* a_name, char a_out[tslSound_NameSize]);
// Creates a buffer for the file (streamed when a_loop_count is not 0 or a_streamed is set) with
// its loop count, loop range and start position in seconds, and starts it in the group.
void tslSound_PlayFile(int32_t a_group, const char* a_file, float a_offset, int32_t a_loop_count, float a_loop_start,
                       float a_loop_end, bool a_streamed);
// Resolves the name and plays it through tslSound_PlayFile.
void tslSound_PlayInGroup(int32_t a_group, const char* a_name, float a_offset, int32_t a_loop_count, float a_loop_start,
                          float a_loop_end, bool a_streamed);
// Kind 0 music (by "BGMTable" tag), 1 queued effect, 5 tag-played stream; 2 to 4 do nothing.
void tslSound_Play(int32_t a_kind, const char* a_name);
// Test hook: while set, every tslSound_Play call with a name is passed to it (kind and name)
// before it is handled as usual, with or without a manager. nullptr restores.
using tslSoundPlayHook = std::function<void(int32_t a_kind, const char* a_name)>;
void tslSound_SetPlayHook(tslSoundPlayHook a_hook);
// The first "BGMTable" entry whose "Tag" equals a_tag ignoring ASCII case: its "File" into
// a_file (260 bytes, when given) and its loop settings. False when there is none (or its "File"
// does not fit, reported). Every output may be null.
bool tslSound_LookupBGM(const char* a_tag, char* a_file, float* a_offset, float* a_loop_start, float* a_loop_end,
                        int32_t* a_loop_count);
// The frame step: plays the queued effects in ascending order on group 1, empties the queue
// and steps the fades of all six groups.
void tslSound_FlushSE();
// A sound manager exists and sound is on.
bool tslSound_IsOn();
// Stops and releases every sound, resets the group volumes from the options, empties the queue
// and forgets the current music.
void tslSound_Clear();
// Group volumes from the options, applied to every playing buffer.
void tslSound_ApplyVolumes();
void tslSound_SetGroupVolume(int32_t a_group, int32_t a_volume);
int32_t tslSound_GetGroupVolume(int32_t a_group);
