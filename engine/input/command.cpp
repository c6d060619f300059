/*
 * Turns each frame's fresh key presses into frame-stamped events and looks for registered key
 * sequences among them. An update appends the new events, drops those that are too old, then tries
 * the commands in registration order until one matches, which uses up the events. Since reset also
 * empties the command list, commands have to be added after it. The functions at the end manage
 * the lifetime of a separate global name table.
 */
#include "engine/input/command.h"

#include <algorithm>
#include <cctype>
#include <cstring>

void QCommandRecognizer::reset()
{
    m_frame = 0;
    m_events.clear();
    m_commands.clear();
}

void QCommandRecognizer::add_command(uint32_t a_id, int32_t a_window, const char* a_keys, bool a_lenient)
{
    Command c = {};
    c.id = a_id;
    c.window = a_window;
    c.lenient = a_lenient;
    if (a_keys) {
        // c starts zeroed and its last byte is never written, so the text stays terminated. A null
        // a_keys leaves it empty, and an empty command never matches.
        for (size_t i = 0; i < sizeof(c.keys) - 1 && a_keys[i]; ++i)
            c.keys[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(a_keys[i])));
    }
    m_commands.push_back(c);
}

void QCommandRecognizer::update(int32_t a_facing, const QKeyState& a_keys)
{
    m_recognized = 0;
    auto add = [&](char a_key) { m_events.push_back({m_frame, a_facing, a_key}); };
    if (a_keys.x == 1)
        add('6');
    if (a_keys.x == -1)
        add('4');
    if (a_keys.y == -1)
        add('8');
    if (a_keys.y == 1)
        add('2');
    // Directions are recorded before buttons, so 2 and A pressed in the same frame count as 2 then
    // A.
    for (int i = 0; i < 8; ++i)
        if (a_keys.counter[i] == 1)
            add(static_cast<char>('A' + i));

    const int64_t oldest = static_cast<int64_t>(m_frame) - m_history;
    // Events are stored in frame order, so the expired ones form a prefix.
    const auto keep = std::find_if(m_events.begin(), m_events.end(), [&](const Event& e) { return e.frame >= oldest; });
    m_events.erase(m_events.begin(), keep);

    for (const Command& c : m_commands) {
        int32_t facing = 0;
        if (match(c, &facing)) {
            m_recognized = static_cast<int32_t>(c.id);
            m_recognized_facing = facing;
            m_events.clear();
            break;
        }
    }
    ++m_frame;
}

namespace {

bool key_matches(char a_key, char a_event, int32_t a_facing)
{
    if (a_key == '6' || a_key == '4') {
        const char forward = a_key == '6' ? '6' : '4';
        const char back = a_key == '6' ? '4' : '6';
        if (a_facing == 1)
            return a_event == forward;
        if (a_facing == -1)
            return a_event == back;
        return false;
    }
    return a_key == a_event;
}

} // namespace

bool QCommandRecognizer::match(const Command& a_command, int32_t* a_facing) const
{
    const size_t length = strnlen(a_command.keys, sizeof(a_command.keys));
    if (length == 0)
        return false;
    // Window 3 at frame 4 gives start 1: a press from frame 0 no longer counts.
    const int64_t start = std::max<int64_t>(0, static_cast<int64_t>(m_frame) - a_command.window);
    size_t matched = 0;
    bool captured = false;
    int32_t facing = 0;
    for (const Event& e : m_events) {
        if (e.frame < start)
            continue;
        // The facing at the first matched key holds for the whole sequence, so turning round
        // midway does not swap 6 and 4.
        const int32_t in_force = captured ? facing : e.facing;
        if (key_matches(a_command.keys[matched], e.key, in_force)) {
            if (matched == 0) {
                captured = true;
                facing = e.facing;
            }
            if (++matched == length) {
                if (a_facing)
                    *a_facing = facing;
                return true;
            }
        } else if (!a_command.lenient) {
            // The event that broke the sequence is not tried again as a first key: strict "26A"
            // fails on 2, 2, 6, A.
            matched = 0;
            captured = false;
        }
    }
    return false;
}

QCommandNames* g_command_names = nullptr;

void qcommand_names_init()
{
    if (!g_command_names)
        g_command_names = new QCommandNames();
}

void qcommand_names_clear()
{
    if (g_command_names) {
        g_command_names->m_names.clear();
        g_command_names->m_count0 = 0;
        g_command_names->m_count1 = 0;
    }
}

void qcommand_names_free()
{
    delete g_command_names;
    g_command_names = nullptr;
}
