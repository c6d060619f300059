/*
 * Turns key script text into the keys held in each frame, and those into virtual-key codes, signed
 * hold counters or replay bytes. The parser cuts the text into steps, reads a step's keys and
 * count, and repeats the keys for that many frames. The counters depend on the frames before them,
 * so frames must be passed in order and from the start. A replay source is a seed followed by such
 * a script and goes through the same parser and counters.
 */
#include "tools/datakit/keyscript.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace datakit {

namespace {

// A letter's position is its bit in HeldKeys::buttons, from Z at bit 0 to D at bit 5. Parsing and
// held_virtual_keys both rely on this order.
constexpr char kButtonKeys[] = "ZXCASD";

std::string upper(std::string a_text)
{
    // toupper is undefined for negative values, which a plain char can hold, hence the cast.
    for (char& c : a_text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return a_text;
}

void add_key(HeldKeys* a_keys, const std::string& a_name)
{
    const std::string name = upper(a_name);
    if (name == "LEFT")
        a_keys->left = true;
    else if (name == "RIGHT")
        a_keys->right = true;
    else if (name == "UP")
        a_keys->up = true;
    else if (name == "DOWN")
        a_keys->down = true;
    else if (name.size() == 1 && std::string(kButtonKeys).find(name[0]) != std::string::npos)
        a_keys->buttons |= static_cast<uint8_t>(1u << std::string(kButtonKeys).find(name[0]));
    else
        throw std::invalid_argument("unknown key in key script: " + a_name);
}

HeldKeys parse_keys(const std::string& a_text)
{
    HeldKeys keys;
    // '-' counts as nothing only when it stands alone. In "-+x" it is looked up as a key name and
    // throws, as does the empty name in "left+".
    if (a_text == "-")
        return keys;
    size_t start = 0;
    while (true) {
        const size_t plus = a_text.find('+', start);
        add_key(&keys, a_text.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
        if (plus == std::string::npos)
            break;
        start = plus + 1;
    }
    return keys;
}

int parse_count(const std::string& a_text)
{
    // Seven digits at most keep stoi within int. A count of 0 is accepted and adds no frames.
    if (a_text.empty() || a_text.size() > 7 || !std::all_of(a_text.begin(), a_text.end(), ::isdigit))
        throw std::invalid_argument("bad frame count in key script: " + a_text);
    return std::stoi(a_text);
}

int16_t count_up(int16_t a_value)
{
    // Stopping at 32767 keeps a very long hold from wrapping to a negative count, which would flip
    // its direction.
    return a_value < 32767 ? static_cast<int16_t>(a_value + 1) : a_value;
}

} // namespace

std::vector<HeldKeys> parse_keyscript(const std::string& a_text)
{
    std::vector<HeldKeys> frames;
    std::string step;
    auto flush = [&] {
        // Several separators in a row reach this with an empty step and add nothing.
        if (step.empty())
            return;
        // For "right+z*3" the keys are "right+z" and the count is 3. Without a star, substr takes
        // the whole step.
        const size_t star = step.find('*');
        const HeldKeys keys = parse_keys(step.substr(0, star));
        const int count = star == std::string::npos ? 1 : parse_count(step.substr(star + 1));
        frames.insert(frames.end(), static_cast<size_t>(count), keys);
        step.clear();
    };
    for (char c : a_text) {
        if (c == ' ' || c == ',' || c == '\n' || c == '\r' || c == '\t')
            flush();
        else
            step.push_back(c);
    }
    // The last step may have no separator after it.
    flush();
    return frames;
}

std::vector<int> held_virtual_keys(const HeldKeys& a_keys)
{
    std::vector<int> out;
    if (a_keys.left)
        out.push_back(0x25);
    if (a_keys.up)
        out.push_back(0x26);
    if (a_keys.right)
        out.push_back(0x27);
    if (a_keys.down)
        out.push_back(0x28);
    for (int i = 0; i < 6; ++i)
        if (a_keys.buttons & (1u << i))
            out.push_back(kButtonKeys[i]);
    return out;
}

std::vector<int> keyscript_virtual_keys()
{
    return {0x25, 0x26, 0x27, 0x28, 'Z', 'X', 'C', 'A', 'S', 'D'};
}

std::vector<KeyFrame> keyscript_frames(const std::vector<HeldKeys>& a_frames)
{
    std::vector<KeyFrame> out;
    int16_t left = 0, right = 0, up = 0, down = 0;
    int16_t buttons[6] = {};
    for (const HeldKeys& keys : a_frames) {
        left = keys.left ? count_up(left) : 0;
        right = keys.right ? count_up(right) : 0;
        up = keys.up ? count_up(up) : 0;
        down = keys.down ? count_up(down) : 0;
        KeyFrame frame;
        // With left held for 3 frames and right for 1, x is -3. If left is then released, x
        // becomes 2, as right kept counting meanwhile.
        frame.x = left > right ? static_cast<int16_t>(-left) : right;
        frame.y = up > down ? static_cast<int16_t>(-up) : down;
        for (int i = 0; i < 6; ++i) {
            buttons[i] = (keys.buttons & (1u << i)) ? count_up(buttons[i]) : 0;
            frame.counter[i] = buttons[i];
        }
        out.push_back(frame);
    }
    return out;
}

std::vector<uint8_t> keyscript_replay(int32_t a_seed, const std::vector<KeyFrame>& a_frames, bool a_full,
                                      const std::vector<uint32_t>& a_users)
{
    ReplayWriter writer(a_seed);
    for (size_t i = 0; i < a_frames.size(); ++i) {
        const uint32_t user = i < a_users.size() ? a_users[i] : 0;
        if (a_full)
            writer.add_full(a_frames[i], user);
        else
            writer.add_short(a_frames[i], user);
    }
    return writer.bytes();
}

ReplaySource parse_replay_source(const std::string& a_text)
{
    std::istringstream text(a_text);
    std::string word;
    long long seed = -1;
    // Reading into a long long lets a seed just above INT32_MAX be seen and refused.
    if (!(text >> word >> seed) || word != "seed" || seed < 0 || seed > INT32_MAX)
        throw std::invalid_argument("the first line must be \"seed N\" (N from 0)");
    const std::string script((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    return ReplaySource{static_cast<int32_t>(seed), keyscript_frames(parse_keyscript(script))};
}

} // namespace datakit
