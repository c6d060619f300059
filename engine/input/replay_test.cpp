/*
 * Plays replays assembled in memory and checks what the player returns, what it reports and where
 * it leaves the stream. ReplayWriter or a key script supplies the bytes, player_of opens them, and
 * a Reports object counts the errors raised after its construction, so it has to be made before
 * the calls it watches. Streams and players are reference counted, and the tests release by hand
 * the references they hold.
 */
#include "engine/input/replay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/app/log.h"
#include "engine/io/stream.h"
#include "tools/datakit/keyscript.h"
#include "tools/datakit/replay_writer.h"

namespace {

// Counts the error reports made while it lives and keeps the last text.
class Reports {
public:
    // The count is remembered rather than reset, so several objects in one thread can each measure
    // from their own start. The text is cleared so that one left by an earlier test cannot satisfy
    // a comparison.
    Reports()
    {
        qerr_flags = 0;
        std::lock_guard<std::recursive_mutex> hold(qerr_lock());
        QErrorRecord* record = qerr_get_thread_record();
        m_start = record->m_count;
        record->m_last.clear();
    }
    int count()
    {
        std::lock_guard<std::recursive_mutex> hold(qerr_lock());
        return qerr_get_thread_record()->m_count - m_start;
    }
    std::string last()
    {
        // The text is copied while the lock is held, so the caller can compare it afterwards
        // without the lock.
        std::lock_guard<std::recursive_mutex> hold(qerr_lock());
        return qerr_get_thread_record()->m_last;
    }

private:
    int m_start = 0;
};

// The caller receives a reference and has to release it.
QStream* stream_of(const std::vector<uint8_t>& a_bytes)
{
    return QMemoryStream::create_from_buffer("test.rep", a_bytes.data(), static_cast<int32_t>(a_bytes.size()));
}

// A player over the bytes; the player holds the only reference to the stream.
QReplayPlayer* player_of(const std::vector<uint8_t>& a_bytes, QStream** a_stream = nullptr)
{
    QStream* stream = stream_of(a_bytes);
    QReplayPlayer* player = QReplayPlayer::open(stream);
    // A fatal assertion needs a function returning void, so this one records the failure and
    // carries on.
    EXPECT_NE(player, nullptr);
    if (a_stream)
        *a_stream = stream;
    // open took a reference for the player, so the stream outlives this release. The pointer given
    // through a_stream is borrowed and is valid as long as the player lives.
    stream->release();
    return player;
}

// Comparing bytes is exact because the 36-byte state consists of 18 two-byte values without
// padding.
bool is_zero(const QKeyState& a_state)
{
    const QKeyState zero = {};
    return std::memcmp(&a_state, &zero, sizeof(zero)) == 0;
}

datakit::KeyFrame frame(int16_t a_x, int16_t a_y, std::initializer_list<std::pair<int, int16_t>> a_counters)
{
    datakit::KeyFrame f;
    f.x = a_x;
    f.y = a_y;
    for (const auto& [i, v] : a_counters)
        f.counter[i] = v;
    return f;
}

TEST(ReplayPlayer, ReadsShortAndFullRecordsWithUserValues)
{
    datakit::ReplayWriter writer(4242);
    // Button 9 is set in both records: the short form has to drop it and the full form below has
    // to keep it.
    writer.add_short(frame(-1, 0, {{0, 3}, {7, 1}, {9, 5}}), 0xDEADBEEF);
    writer.add_full(frame(2, -3, {{0, 1}, {9, 5}, {15, 32767}}), 7);
    // Made before the player, so a report from opening it would be counted too.
    Reports reports;
    QReplayPlayer* player = player_of(writer.bytes());
    EXPECT_EQ(player->getseed(), 4242);

    // Left uninitialised, since read_frame writes the state on success and on failure.
    QKeyState state;
    uint32_t user = 0;
    ASSERT_TRUE(player->read_frame(&state, &user));
    EXPECT_EQ(state.x, -1);
    EXPECT_EQ(state.counter[0], 3);
    EXPECT_EQ(state.counter[7], 1);
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(state.counter[i], 0); // a short record has no buttons 8..15
    EXPECT_EQ(user, 0xDEADBEEFu);

    ASSERT_TRUE(player->read_frame(&state, &user));
    EXPECT_EQ(state.x, 2);
    EXPECT_EQ(state.y, -3);
    EXPECT_EQ(state.counter[9], 5);
    EXPECT_EQ(state.counter[15], 32767);
    EXPECT_EQ(user, 7u);

    // Past the end: false, zero state, no report, as often as asked.
    for (int i = 0; i < 3; ++i) {
        // Set to nonzero before each call, so the 0 expected below must have been written by
        // read_frame.
        user = 9;
        EXPECT_FALSE(player->read_frame(&state, &user));
        EXPECT_TRUE(is_zero(state));
        EXPECT_EQ(user, 0u);
    }
    EXPECT_EQ(reports.count(), 0);
    player->release();
}

TEST(ReplayPlayer, HeaderOnlyReplayEndsAtOnceQuietly)
{
    Reports reports;
    // With nothing behind the 12 header bytes, the stream is at its end as soon as the player
    // opens. Seed 0 is accepted, as the header check refuses negative ones alone.
    QReplayPlayer* player = player_of(datakit::ReplayWriter(0).bytes());
    QKeyState state;
    uint32_t user = 5;
    EXPECT_FALSE(player->read_frame(&state, &user));
    EXPECT_TRUE(is_zero(state));
    EXPECT_EQ(user, 0u);
    EXPECT_EQ(reports.count(), 0);
    player->release();
}

TEST(ReplayPlayer, BadRecordsAreReportedAndReadAsZero)
{
    const auto good = frame(1, 1, {{0, 1}});
    struct Case {
        const char* name;
        std::vector<uint8_t> tail; // after the header
        const char* report;
        int32_t stream_after; // stream position after the bad read, -1 to skip
    };
    // Builds a whole replay with one record and strips the 12 header bytes, so the result can be
    // appended after another record.
    auto record = [](uint16_t a_tag, std::vector<int16_t> a_values, uint32_t a_size, std::vector<uint8_t> a_user) {
        datakit::ReplayWriter w(1);
        w.add_record(a_tag, a_values, a_size, a_user);
        return std::vector<uint8_t>(w.bytes().begin() + 12, w.bytes().end());
    };
    // a_drop must not exceed the size, or the unsigned subtraction wraps to a huge length.
    auto cut = [](std::vector<uint8_t> a_bytes, size_t a_drop) {
        a_bytes.resize(a_bytes.size() - a_drop);
        return a_bytes;
    };
    // The cuts must fall inside the field each row names. In the full state row, 17 values give 34
    // of the 36 state bytes; the size field has to go as well, or its first two bytes would
    // complete the state.
    const Case cases[] = {
        {"unknown tag", record(0xBEEF, {}, 4, {1, 2, 3, 4}), "replay signeture not matched", 14},
        {"one byte of tag", {0xFE}, "can not read replay signeture", -1},
        {"user data size 8", record(0xCAFE, std::vector<int16_t>(10, 1), 8, {1, 2, 3, 4, 5, 6, 7, 8}),
         "replay user data size not matched", 12 + 2 + 20 + 4},
        {"short state cut short", record(0xCAFE, std::vector<int16_t>(5, 1), 4, {}), "can not read replay key state",
         -1},
        {"full state cut short", cut(record(0xCAFF, std::vector<int16_t>(17, 1), 4, {}), 4),
         "can not read replay key state", -1},
        {"no key state", record(0xCAFF, {}, 4, {}), "can not read replay key state", -1},
        {"no user data size", cut(record(0xCAFE, std::vector<int16_t>(10, 1), 4, {}), 4),
         "can not read replay user data size", -1},
        {"user data size cut short", cut(record(0xCAFE, std::vector<int16_t>(10, 1), 4, {}), 2),
         "can not read replay user data size", -1},
        {"no user data", record(0xCAFE, std::vector<int16_t>(10, 1), 4, {}), "can not read replay user data", -1},
        {"user data cut short", record(0xCAFE, std::vector<int16_t>(10, 1), 4, {1, 2}), "can not read replay user data",
         -1},
    };
    for (const Case& c : cases) {
        datakit::ReplayWriter writer(1);
        // A good record comes first, so a successful first read shows that the header and the
        // player work and that the failure belongs to the tail.
        writer.add_short(good, 1);
        writer.add_raw(c.tail);
        Reports reports;
        QStream* stream = nullptr;
        QReplayPlayer* player = player_of(writer.bytes(), &stream);
        QKeyState state;
        uint32_t user = 0;
        ASSERT_TRUE(player->read_frame(&state, &user)) << c.name;
        user = 9;
        EXPECT_FALSE(player->read_frame(&state, &user)) << c.name;
        EXPECT_TRUE(is_zero(state)) << c.name;
        EXPECT_EQ(user, 0u) << c.name;
        // Exactly one report: none from opening or from the good record, and no second one for the
        // same bad record.
        EXPECT_EQ(reports.count(), 1) << c.name;
        EXPECT_EQ(reports.last(), c.report) << c.name;
        // The table counts from a bad record directly after the header, so the 30 bytes of the
        // good record are added. For the unknown tag that is 14 + 30 = 44: reading stops right
        // after the tag.
        if (c.stream_after >= 0) {
            EXPECT_EQ(stream->tell(), c.stream_after + 2 + 20 + 4 + 4) << c.name; // after the good record too
        }
        // This drops the last reference to the stream, so its position had to be read before.
        player->release();
    }
}

TEST(ReplayPlayer, NoResynchronisationAfterABadRecord)
{
    datakit::ReplayWriter writer(1);
    // The record is valid up to its size field, so the read fails 26 bytes into it and leaves the
    // eight user bytes unread.
    writer.add_record(0xCAFE, std::vector<int16_t>(10, 2), 8, {1, 2, 3, 4, 5, 6, 7, 8});
    // This record is valid, but the second read does not reach it, because the player does not
    // search for the next tag.
    writer.add_short(frame(0, 0, {{1, 1}}), 3);
    Reports reports;
    QReplayPlayer* player = player_of(writer.bytes());
    QKeyState state;
    uint32_t user = 0;
    EXPECT_FALSE(player->read_frame(&state, &user));
    EXPECT_EQ(reports.last(), "replay user data size not matched");
    // The next read starts inside the user data of the bad record: bytes 1, 2 are no tag.
    EXPECT_FALSE(player->read_frame(&state, &user));
    EXPECT_EQ(reports.last(), "replay signeture not matched");
    player->release();
}

TEST(ReplayPlayer, KeyScriptRoundTrip)
{
    // The script gives six frames: two for right*2, one for right+z, two for left+right*2 and one
    // for the dash.
    const datakit::ReplaySource source = datakit::parse_replay_source("seed 9\nright*2 right+z left+right*2 -");
    const auto& frames = source.frames;
    ASSERT_EQ(frames.size(), 6u);
    // User values for the first frames only: the rest are written as 0.
    const std::vector<uint32_t> users = {7, 0xFFFFFFFFu, 40};
    // Both record forms have to give back the same frames and user values.
    for (bool full : {false, true}) {
        QReplayPlayer* player = player_of(datakit::keyscript_replay(source.seed, frames, full, users));
        EXPECT_EQ(player->getseed(), 9);
        for (size_t i = 0; i < frames.size(); ++i) {
            QKeyState state;
            uint32_t user = 1;
            ASSERT_TRUE(player->read_frame(&state, &user));
            EXPECT_EQ(state.x, frames[i].x);
            EXPECT_EQ(state.y, frames[i].y);
            // The whole counter array is compared, so the short form passes as long as the script
            // holds none of buttons 8..15, which that form cannot store.
            EXPECT_EQ(std::memcmp(state.counter, frames[i].counter, sizeof(state.counter)), 0);
            EXPECT_EQ(user, i < users.size() ? users[i] : 0u) << i;
        }
        QKeyState state;
        uint32_t user = 0;
        EXPECT_FALSE(player->read_frame(&state, &user));
        player->release();
    }
}

TEST(ReplayPlayer, KeyScriptSourceNeedsASeedFirst)
{
    // The sources fail in turn for a missing seed line, a missing value, a negative seed, a seed
    // one past INT32_MAX, a wrong keyword and a repeat count that is no number.
    for (const char* text :
         {"right*2", "seed", "seed -1\nright", "seed 2147483648\nright", "seeds 3\nright", "seed 3\nright*x"})
        EXPECT_THROW(datakit::parse_replay_source(text), std::invalid_argument) << text;
    EXPECT_EQ(datakit::parse_replay_source("seed 2147483647").seed, INT32_MAX);
    // A seed line alone is a complete source without frames.
    EXPECT_TRUE(datakit::parse_replay_source("seed 0").frames.empty());
}

TEST(ReplayPlayer, BadHeadersAreReportedAndNotPlayed)
{
    const std::vector<uint8_t> good = datakit::ReplayWriter(77).bytes();
    struct Case {
        std::vector<uint8_t> bytes;
        QReplayHeader header;
        const char* report;
    };
    // Each of these rows spoils one header field and keeps the others valid, so the result points
    // to that one check.
    std::vector<Case> cases = {
        {datakit::ReplayWriter(1, 2, "REPY").bytes(), QReplayHeader::bad_sign,
         "memcmp(fmt, REP_SIGN4, 4) == 0: リプレイのフォーマット"},
        {datakit::ReplayWriter(1, 3).bytes(), QReplayHeader::bad_version,
         "user_var == a_version: リプレイのバージョン"},
        {datakit::ReplayWriter(-1).bytes(), QReplayHeader::bad_seed, "m_seed >= 0: RandSeed"},
    };
    // Cut anywhere inside the header, even after a whole sign and version.
    for (size_t cut = 0; cut < 12; ++cut)
        cases.push_back({{good.begin(), good.begin() + cut}, QReplayHeader::cut, "can not read replay header"});
    for (const Case& c : cases) {
        QStream* stream = stream_of(c.bytes);
        // Starts nonzero to show that a refused header still sets the seed to 0.
        int32_t seed = 5;
        EXPECT_EQ(qreplay_read_header(stream, &seed), c.header) << c.bytes.size();
        EXPECT_EQ(seed, 0);
        // The direct read has moved the stream, and open reads from the current position; without
        // the rewind a bad sign would show up as a cut header.
        stream->seek(0, 0);
        // Made after the direct read, so the single report expected below comes from open.
        Reports reports;
        QReplayHeader refused = QReplayHeader::ok;
        EXPECT_EQ(QReplayPlayer::open(stream, &refused), nullptr) << c.bytes.size();
        EXPECT_EQ(refused, c.header) << c.bytes.size();
        EXPECT_EQ(reports.count(), 1);
        EXPECT_EQ(reports.last(), c.report);
        // A refused open builds no player and takes no reference, so this release drops the one
        // from stream_of.
        stream->release();
    }
    QStream* stream = stream_of(good);
    QReplayPlayer* player = QReplayPlayer::open(stream);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->getseed(), 77);
    // The player starts at the first record, directly behind the 12-byte header.
    EXPECT_EQ(stream->tell(), 12);
    player->release();
    stream->release();
}

} // namespace
