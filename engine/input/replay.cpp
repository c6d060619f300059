/*
 * Checks a replay's header, then decodes its records one by one into key states and user values.
 * open builds a player once the header passes, with the stream just behind it, and read_frame
 * carries on from wherever the stream stands. That position is the player's sole progress, so
 * nobody else may move a shared stream during playback.
 */
#include "engine/input/replay.h"

#include <cstring>

#include "engine/app/log.h"
#include "engine/io/le_bytes.h"
#include "engine/io/stream.h"

namespace {

// Reads exactly a_count bytes; false (after reading what there was) when fewer arrive.
bool read_exact(QStream* a_stream, uint8_t* a_dst, int32_t a_count)
{
    return a_stream->read(a_dst, a_count) == a_count;
}

} // namespace

// The first failed check decides the result, so a wrong sign hides a wrong version. A null stream
// counts as cut. The stream is not rewound on failure.
QReplayHeader qreplay_read_header(QStream* a_stream, int32_t* a_seed)
{
    *a_seed = 0;
    uint8_t header[QREPLAY_HEADER_SIZE] = {};
    if (!a_stream || !read_exact(a_stream, header, QREPLAY_HEADER_SIZE))
        return QReplayHeader::cut;
    if (std::memcmp(header, REP_SIGN4, 4) != 0)
        return QReplayHeader::bad_sign;
    if (qio_le32(header + 4) != static_cast<uint32_t>(QREPLAY_VERSION))
        return QReplayHeader::bad_version;
    const int32_t seed = static_cast<int32_t>(qio_le32(header + 8));
    if (seed < 0)
        return QReplayHeader::bad_seed;
    *a_seed = seed;
    return QReplayHeader::ok;
}

const char* qreplay_header_problem(QReplayHeader a_header)
{
    switch (a_header) {
    case QReplayHeader::ok: break;
    case QReplayHeader::cut: return "the 12-byte header is cut short";
    case QReplayHeader::bad_sign: return "the sign is not \"" REP_SIGN4 "\"";
    case QReplayHeader::bad_version: return "the version is not 2";
    case QReplayHeader::bad_seed: return "the random seed is negative";
    }
    return "";
}

QReplayPlayer* QReplayPlayer::open(QStream* a_stream, QReplayHeader* a_header)
{
    int32_t seed = 0;
    const char* report = nullptr;
    const QReplayHeader header = qreplay_read_header(a_stream, &seed);
    // Stored before the switch, so the caller gets the result for a good header as well.
    if (a_header)
        *a_header = header;
    switch (header) {
    case QReplayHeader::ok: return new QReplayPlayer(a_stream, seed);
    case QReplayHeader::cut: report = "can not read replay header"; break;
    case QReplayHeader::bad_sign: report = "memcmp(fmt, REP_SIGN4, 4) == 0: リプレイのフォーマット"; break;
    case QReplayHeader::bad_version: report = "user_var == a_version: リプレイのバージョン"; break;
    case QReplayHeader::bad_seed: report = "m_seed >= 0: RandSeed"; break;
    }
    qerr_handle(report);
    return nullptr;
}

QReplayPlayer::QReplayPlayer(QStream* a_stream, int32_t a_seed)
    : m_stream(a_stream),
      m_seed(a_seed)
{
    // Paired with the release in the destructor, so the caller may drop its own reference once the
    // player exists.
    m_stream->addref();
    // Taken once: the end of playback is fixed here.
    m_size = m_stream->getsize();
}

QReplayPlayer::~QReplayPlayer()
{
    qref_release(m_stream);
}

bool QReplayPlayer::read_frame(QKeyState* a_state, uint32_t* a_user)
{
    QKeyState state = {};
    uint32_t user = 0;
    const char* report = nullptr;
    bool ok = false;

    // Standing exactly at the end leaves report null and so ends quietly; a single leftover byte
    // passes this test and is reported as an unreadable tag.
    if (m_stream && m_stream->tell() < m_size) {
        // Sized for the largest piece, the 18 values of a full state; the smaller fields reuse it.
        uint8_t bytes[36];
        if (!read_exact(m_stream, bytes, 2)) {
            report = "can not read replay signeture";
        } else {
            const uint16_t tag = qio_le16(bytes);
            if (tag == QREPLAY_TAG_SHORT || tag == QREPLAY_TAG_FULL) {
                // A record cut short is as bad as a missing one: never hand out a partial state.
                const int32_t values = tag == QREPLAY_TAG_SHORT ? 10 : 18;
                if (!read_exact(m_stream, bytes, values * 2)) {
                    report = "can not read replay key state";
                } else {
                    int16_t v[18] = {};
                    // Values are little-endian and signed: bytes FF FF become -1.
                    for (int i = 0; i < values; ++i)
                        v[i] = static_cast<int16_t>(qio_le16(bytes + 2 * i));
                    if (tag == QREPLAY_TAG_SHORT) {
                        state = qin_keystate_expand(v);
                    } else {
                        state.x = v[0];
                        state.y = v[1];
                        std::memcpy(state.counter, v + 2, sizeof(state.counter));
                    }
                }
            } else {
                report = "replay signeture not matched";
            }
            // The state is followed by a size, which must be 4, and the user value, so a short
            // record takes 2 + 20 + 4 + 4 = 30 bytes and a full one 46.
            if (!report) {
                if (!read_exact(m_stream, bytes, 4))
                    report = "can not read replay user data size";
                else if (qio_le32(bytes) != 4)
                    report = "replay user data size not matched";
                else if (!read_exact(m_stream, bytes, 4))
                    report = "can not read replay user data";
                else {
                    user = qio_le32(bytes);
                    ok = true;
                }
            }
        }
    }
    if (report)
        qerr_handle(report);
    // A state decoded before a later field failed is dropped here, as ok is set after the last
    // field. The stream stays where the failure left it.
    if (a_state)
        *a_state = ok ? state : QKeyState{};
    if (a_user)
        *a_user = ok ? user : 0;
    return ok;
}
