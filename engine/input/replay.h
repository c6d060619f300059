// Reading recorded input: a replay holds the random seed its recording started from and one
// key-state record per game tick, read back one frame at a time.
#pragma once

#include <cstdint>

#include "engine/app/ref.h"
#include "engine/input/keystate.h"

class QStream;

// The opening sign of a replay.
#define REP_SIGN4 "REPX"

// Frame record tags.
constexpr uint16_t QREPLAY_TAG_SHORT = 0xCAFE; // 20-byte short key state follows
constexpr uint16_t QREPLAY_TAG_FULL = 0xCAFF;  // 36-byte key state follows
constexpr int32_t QREPLAY_VERSION = 2;
constexpr int32_t QREPLAY_HEADER_SIZE = 12;

// Result of reading a replay header.
enum class QReplayHeader { ok, bad_sign, bad_version, bad_seed, cut };

// Reads and checks the 12-byte header at the stream's position; a_seed receives the seed of a
// good header (0 otherwise).
QReplayHeader qreplay_read_header(QStream* a_stream, int32_t* a_seed);
// The check a header failed, in words for the log ("the version is not 2"); empty for ok.
const char* qreplay_header_problem(QReplayHeader a_header);

class QReplayPlayer : public QRef {
public:
    // A player over the stream, positioned at its first frame record, holding a reference to
    // the stream. A header that is cut short or has a wrong sign, version or seed is reported
    // and gives null: a broken replay is not played, and never stops the program. a_header, when
    // given, receives the result of the header's checks, so that a caller can say why.
    static QReplayPlayer* open(QStream* a_stream, QReplayHeader* a_header = nullptr);
    ~QReplayPlayer() override;

    int32_t getseed() const { return m_seed; }
    // The next frame record: true with the key state and the user value, false (zero state, zero
    // value) at the end of the data or on a bad record, which is reported.
    bool read_frame(QKeyState* a_state, uint32_t* a_user);

private:
    QReplayPlayer(QStream* a_stream, int32_t a_seed);

    QStream* m_stream;
    int32_t m_seed = 0;
    int32_t m_size = 0;
};
