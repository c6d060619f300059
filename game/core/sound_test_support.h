// A recorder of the sounds the game asks for: while one exists, every tslSound_Play call is kept
// in order (kind and name), whether or not a sound manager runs. For tests of code that must play
// a named sound at a given moment.
#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "game/core/sound.h"

namespace sound_test {

struct PlayedSound {
    int32_t kind;
    std::string name;
    bool operator==(const PlayedSound&) const = default;
};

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
    // The names only, in order, joined by spaces; the record is emptied.
    std::string take_names()
    {
        std::string out;
        for (const PlayedSound& sound : take())
            out += (out.empty() ? "" : " ") + sound.name;
        return out;
    }
    // How many calls since the last take asked for the name (any kind).
    int32_t count(const std::string& a_name) const
    {
        std::lock_guard guard(m_lock);
        return static_cast<int32_t>(std::count_if(m_played.begin(), m_played.end(),
                                                  [&](const PlayedSound& a_sound) { return a_sound.name == a_name; }));
    }
    void clear() { take(); }

private:
    mutable std::mutex m_lock;
    std::vector<PlayedSound> m_played;
};

} // namespace sound_test
