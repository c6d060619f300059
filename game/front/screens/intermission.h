// The intermission scene: a conversation played on a black screen from "intermission<n>.txt"
// between two scenes of the stage sequence; once the conversation has closed itself the sequence
// moves on to its next scene.
#pragma once

#include <cstdint>
#include <string>

#include "game/core/scene.h"

struct tslMessageHost;

class tslCIntermission : public tslCScene {
public:
    explicit tslCIntermission(const char* a_file)
        : m_file(a_file ? a_file : "")
    {
    }
    ~tslCIntermission() override;
    // State 0 opens the text (read before: it can be hurried and skipped), state 1 runs it with
    // button 7 following the F9 key; the frame after the window has closed the sequence's cursor
    // advances and the scene of its next entry is returned.
    tslCScene* Step() override;
    // Black, and the conversation window when one is open.
    void Draw() override;
    // A new message host with the message script and fonts.
    void Start() override;
    // Releases the host (the conversation log is emptied with it).
    void End() override;
    void OnDisplayChange() override {}

    int32_t m_state = 0;
    int32_t m_frame = -1;
    tslMessageHost* m_host = nullptr;
    std::string m_file;
};
