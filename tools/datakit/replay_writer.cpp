/*
 * Builds a replay in memory: the constructor puts down the header and each add call appends after
 * it, so the order of calls is the order in the file. add_short and add_full gather their values
 * and go through add_record, while write_file saves the bytes gathered so far.
 */
#include "tools/datakit/replay_writer.h"


#include "tools/datakit/le_bytes.h"
#include "tools/datakit/wave_writer.h"

namespace datakit {

ReplayWriter::ReplayWriter(int32_t a_seed, int32_t a_version, const std::string& a_sign)
{
    // The sign takes four bytes whatever its length: "AB" becomes 0x41 0x42 0 0, and a fifth
    // character is dropped.
    for (size_t i = 0; i < 4; ++i)
        m_bytes.push_back(i < a_sign.size() ? static_cast<uint8_t>(a_sign[i]) : 0);
    put32(m_bytes, static_cast<uint32_t>(a_version));
    put32(m_bytes, static_cast<uint32_t>(a_seed));
}

void ReplayWriter::add_record(uint16_t a_tag, const std::vector<int16_t>& a_values, uint32_t a_user_size,
                              const std::vector<uint8_t>& a_user)
{
    put16(m_bytes, a_tag);
    for (int16_t v : a_values)
        put16(m_bytes, static_cast<uint16_t>(v));
    put32(m_bytes, a_user_size);
    m_bytes.insert(m_bytes.end(), a_user.begin(), a_user.end());
}

namespace {

std::vector<uint8_t> user_bytes(uint32_t a_user)
{
    std::vector<uint8_t> bytes;
    put32(bytes, a_user);
    return bytes;
}

// a_buttons must stay within the 16 counters; 8 gives 10 values, so a short record is 2 + 20 + 4 +
// 4 = 30 bytes.
std::vector<int16_t> frame_values(const KeyFrame& a_frame, int a_buttons)
{
    std::vector<int16_t> values = {a_frame.x, a_frame.y};
    values.insert(values.end(), a_frame.counter, a_frame.counter + a_buttons);
    return values;
}

} // namespace

void ReplayWriter::add_short(const KeyFrame& a_frame, uint32_t a_user)
{
    add_record(kReplayShortTag, frame_values(a_frame, 8), 4, user_bytes(a_user));
}

void ReplayWriter::add_full(const KeyFrame& a_frame, uint32_t a_user)
{
    add_record(kReplayFullTag, frame_values(a_frame, 16), 4, user_bytes(a_user));
}

void ReplayWriter::add_raw(const std::vector<uint8_t>& a_bytes)
{
    m_bytes.insert(m_bytes.end(), a_bytes.begin(), a_bytes.end());
}

bool ReplayWriter::write_file(const std::string& a_path) const
{
    return write_bytes(a_path, m_bytes);
}

} // namespace datakit
