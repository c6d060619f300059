// A recorder of the sounds the game asks for: while one exists, every tslSound_Play call is kept
// in order (kind and name), whether or not a sound manager runs. For tests of code that must play
// a named sound at a given moment. And a silent sound in each group, to see the fades that code
// gives the groups.
#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/script/lua_binding.h"
#include "game/core/sound.h"
#include "platform/audio/audio.h"

namespace sound_test {

struct PlayedSound {
    int32_t kind;
    std::string name;
    bool operator==(const PlayedSound&) const = default;
};

// The kind of a queued sound effect; the others are music (0) and a group's tag sound (5), and a
// call of any other kind plays nothing.
inline constexpr int32_t kEffect = 1;

// How a call reads in a test: an effect by its bare name, any other kind as "<kind>:<name>"
// ("0:bgm_stage1"), so that a call of the wrong kind never reads like the right one.
inline std::string label(const PlayedSound& a_sound)
{
    return a_sound.kind == kEffect ? a_sound.name : std::to_string(a_sound.kind) + ":" + a_sound.name;
}

class SoundRecorder {
public:
    SoundRecorder()
    {
        tslSound_SetPlayHook([this](int32_t a_kind, const char* a_name) {
            std::lock_guard guard(m_lock);
            m_played.push_back({a_kind, a_name});
        });
    }
    ~SoundRecorder() { tslSound_SetPlayHook(nullptr); }
    SoundRecorder(const SoundRecorder&) = delete;
    SoundRecorder& operator=(const SoundRecorder&) = delete;

    // Every call since the recorder was made or last taken from, in order; the record is emptied.
    std::vector<PlayedSound> take()
    {
        std::lock_guard guard(m_lock);
        std::vector<PlayedSound> out;
        out.swap(m_played);
        return out;
    }
    // The calls in order, each as label() writes it, joined by spaces; the record is emptied.
    std::string take_names()
    {
        std::string out;
        for (const PlayedSound& sound : take())
            out += (out.empty() ? "" : " ") + label(sound);
        return out;
    }
    // How many calls since the last take asked for the name as a sound effect.
    int32_t count(const std::string& a_name) const { return count(kEffect, a_name); }
    // How many calls since the last take asked for the name with the kind.
    int32_t count(int32_t a_kind, const std::string& a_name) const
    {
        std::lock_guard guard(m_lock);
        return static_cast<int32_t>(std::count(m_played.begin(), m_played.end(), PlayedSound{a_kind, a_name}));
    }
    void clear() { take(); }

private:
    mutable std::mutex m_lock;
    std::vector<PlayedSound> m_played;
};

// A sound that plays nothing and needs no device.
class SilentBuffer : public QSoundBuffer {
public:
    QSoundReader* getreader() override { return nullptr; }
    void play() override { m_playing = true; }
    void stop() override { m_playing = false; }
    bool is_playing() override { return m_playing; }
    void set_raw_volume(int32_t a_volume) override { m_raw = a_volume; }
    int32_t get_raw_volume() override { return m_raw; }
    void set_position(int32_t) override {}
    int32_t get_position() override { return 0; }
    int32_t getlength() override { return 0; }

private:
    bool m_playing = false;
    int32_t m_raw = 0;
};

// While one exists each of the six groups plays one silent sound; the groups are emptied after.
class GroupSounds {
public:
    GroupSounds()
    {
        for (QSoundChannel& group : tslSound_Groups) {
            group.clear();
            auto* sound = new SilentBuffer;
            group.play(sound);
            sound->release();
        }
    }
    ~GroupSounds()
    {
        for (QSoundChannel& group : tslSound_Groups)
            group.clear();
    }
    GroupSounds(const GroupSounds&) = delete;
    GroupSounds& operator=(const GroupSounds&) = delete;

    // For each group, the frames of the fade-out its sound was given, or -1 when none was.
    std::vector<int32_t> fadeouts() const
    {
        std::vector<int32_t> out;
        for (const QSoundChannel& group : tslSound_Groups) {
            const QSoundBuffer* sound = group.m_buffers.empty() ? nullptr : group.m_buffers.front();
            out.push_back(sound && sound->m_stop_at_fade_end ? sound->m_fade_length : -1);
        }
        return out;
    }
};

// A sound manager that is the game's while it lives.
struct ScopedSoundManager {
    ScopedSoundManager() { g_sound = &manager; }
    // A stage started under it loads the sound table into it; that goes with it.
    ~ScopedSoundManager()
    {
        if (manager.m_table)
            manager.m_table->release();
        g_sound = nullptr;
    }
    ScopedSoundManager(const ScopedSoundManager&) = delete;
    ScopedSoundManager& operator=(const ScopedSoundManager&) = delete;
    tslSoundManager manager;
};

// The game's sound manager, on, with the capture device standing in for a sound card; it is shut
// down and let go of when it goes out of scope, whatever the checks before found.
struct CapturedSoundManager {
    CapturedSoundManager()
    {
        plat::audio_use_capture(44100);
        tslSound_Init(&manager, reinterpret_cast<plat::Window*>(&window));
        plat::audio_use_capture(0);
        g_sound = &manager;
    }
    ~CapturedSoundManager()
    {
        tslSound_Exit(&manager);
        g_sound = nullptr;
    }
    CapturedSoundManager(const CapturedSoundManager&) = delete;
    CapturedSoundManager& operator=(const CapturedSoundManager&) = delete;
    int window = 0; // the window the device is opened for: only its address is used
    tslSoundManager manager;
};

} // namespace sound_test
