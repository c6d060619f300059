// Fighting-game style command input: registered key sequences (written for a character facing
// right) recognised from the fresh presses of the last frames, whichever way the character faces.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/input/keystate.h"

class QCommandRecognizer {
public:
    struct Command {
        uint32_t id;    // reported when recognised (0 is "none")
        int32_t window; // only events of the last window frames count
        char keys[8];   // "6" forward, "4" back, "8" up, "2" down, "A".."H" buttons 0..7
        bool lenient;   // unrelated events between the keys are allowed
    };
    struct Event {
        int32_t frame;
        int32_t facing;
        char key; // absolute: "6" right, "4" left
    };

    explicit QCommandRecognizer(int32_t a_history = 30)
        : m_history(a_history)
    {
    }

    // Frame counter 0, no events, no commands (the history length stays).
    void reset();
    // Drops the registered commands only: the frame counter and the events stay.
    void clear_commands() { m_commands.clear(); }
    // Appends a command; the key text is cut to 7 characters and upper-cased.
    void add_command(uint32_t a_id, int32_t a_window, const char* a_keys, bool a_lenient);
    // One frame: records the fresh presses of a_keys (facing +1 right, -1 left), drops old events
    // and tests the commands in registration order; the first match is left in recognized().
    void update(int32_t a_facing, const QKeyState& a_keys);
    // Whether the command matches the pending events, and the facing it was matched with.
    bool match(const Command& a_command, int32_t* a_facing) const;

    int32_t recognized() const { return static_cast<int32_t>(m_recognized); }
    int32_t recognized_facing() const { return m_recognized_facing; }
    int32_t history() const { return m_history; }
    void set_history(int32_t a_frames) { m_history = a_frames; }
    const std::vector<Event>& events() const { return m_events; }
    const std::vector<Command>& commands() const { return m_commands; }

private:
    int32_t m_recognized = 0;
    int32_t m_recognized_facing = 0;
    int32_t m_history;
    std::vector<Command> m_commands;
    int32_t m_frame = 0;
    std::vector<Event> m_events;
};

// The process-wide command-name table (nothing adds names to it; it is created, emptied and freed).
struct QCommandNames {
    std::map<int32_t, std::string> m_names;
    int32_t m_count0 = 0;
    int32_t m_count1 = 0;
};
extern QCommandNames* g_command_names;

void qcommand_names_init();
void qcommand_names_clear();
void qcommand_names_free();
