// Writes recorded-input files ("REPX"): a header with the random seed, then one record per game
// tick, short (x, y, buttons 0..7) or full (x, y, buttons 0..15), each with a 4-byte user value.
// Raw pieces and wrong sizes can be written on purpose for fixtures of broken files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datakit {

// One frame of input as hold counters (the 36-byte key state of the engine).
struct KeyFrame {
    int16_t x = 0;            // -n left / +n right held n frames
    int16_t y = 0;            // -n up / +n down held n frames
    int16_t counter[16] = {}; // button i held counter[i] frames
    bool operator==(const KeyFrame&) const = default;
};

constexpr uint16_t kReplayShortTag = 0xCAFE;
constexpr uint16_t kReplayFullTag = 0xCAFF;

class ReplayWriter {
public:
    explicit ReplayWriter(int32_t a_seed, int32_t a_version = 2, const std::string& a_sign = "REPX");

    // A short record: x, y and buttons 0..7 (buttons 8..15 are not stored).
    void add_short(const KeyFrame& a_frame, uint32_t a_user = 0);
    // A full record of all 16 buttons.
    void add_full(const KeyFrame& a_frame, uint32_t a_user = 0);
    // A record with any tag, values and user-data size (the user bytes follow as given).
    void add_record(uint16_t a_tag, const std::vector<int16_t>& a_values, uint32_t a_user_size,
                    const std::vector<uint8_t>& a_user);
    // Bytes appended as they are.
    void add_raw(const std::vector<uint8_t>& a_bytes);

    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    // The file; false when it cannot be written.
    bool write_file(const std::string& a_path) const;

private:
    std::vector<uint8_t> m_bytes;
};

} // namespace datakit
