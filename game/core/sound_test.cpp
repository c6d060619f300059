/*
 * Runs the sound manager on generated tones and a small Lua sound table, and checks which buffers
 * end up in the groups. SetUp writes the data files, but each fixture test calls start() itself,
 * so that it can first replace a file or refuse the device. No test here renders audio, so sounds
 * do not run out on their own, and fades move only with tslSound_FlushSE, one step a call. The
 * groups, g_sound and the effects switch are globals, so a test that changes them has to put them
 * back. The recorder test at the end works without the fixture or a manager.
 */
#include "game/core/sound.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "engine/script/lua_binding.h"
#include "game/core/core_test_support.h"
#include "game/core/sound_test_support.h"
#include "platform/audio/audio.h"
#include "tools/datakit/ogg_writer.h"
#include "tools/datakit/wave_writer.h"

namespace {

using core_test::DataTreeTest;
using core_test::loose;
using core_test::packed;
using core_test::ReportWatch;

// The loop positions expected in the tag stream test are worked out from this rate.
constexpr uint32_t kRate = 22050;

// Several entries exist for one edge case each. "Title_Again" names the title's file in other
// letter case, long_name and "toolong" exceed the 259 characters that fit, not_text is a global of
// the wrong type, and the "File" of "@wind" is a name that must not be played.
const char* const kSoundTable = R"(
menu_ok = "se/ok.wav"
wind = "se/wind.wav"
long_name = string.rep("a", 300)
not_text = {}
BGMTable = {
  { Tag = "title", File = "bgm/title.ogg", Offset = 0, LoopStart = 0.5, LoopEnd = 0, LoopCount = -1 },
  { Tag = "Title_Again", File = "BGM/Title.OGG", Offset = 0, LoopStart = 0, LoopEnd = 0, LoopCount = 0 },
  { Tag = "stage1", File = "bgm/stage1.wav", Offset = 0.25, LoopStart = 0, LoopEnd = 0, LoopCount = 0 },
  { Tag = "@wind", File = "unused", Offset = 0.5, LoopStart = 0.25, LoopEnd = 0.75, LoopCount = 2 },
  { Tag = "toolong", File = string.rep("x", 300), Offset = 0, LoopStart = 0, LoopEnd = 0, LoopCount = 0 },
}
)";

std::vector<uint8_t> tone_wave(double a_seconds, double a_hz)
{
    // Whole frames, rounded down: 1.0 s gives 22050 frames, which is 88200 bytes of 16-bit stereo.
    const auto frames = static_cast<uint32_t>(a_seconds * kRate);
    return datakit::wave_file(2, kRate, 16, datakit::pcm16_bytes(datakit::sine_tone(frames, 2, kRate, a_hz)));
}

// The manager is a member of the fixture and g_sound points at it while started, so stop() has to
// run before the object goes away.
class SoundManagerTest : public DataTreeTest {
protected:
    void SetUp() override
    {
        DataTreeTest::SetUp();
        const std::vector<int16_t> music = datakit::sine_tone(kRate * 2, 2, kRate, 330.0);
        // Written as "sound.luabin", although the manager asks tslData_OpenLuabin for "sound.lua".
        write({packed("sound.luabin", kSoundTable),
               {"bgm/title.ogg", datakit::ogg_vorbis_file(music, 2, kRate), true},
               {"bgm/stage1.wav", tone_wave(2.0, 440.0), false},
               {"se/ok.wav", tone_wave(1.0, 880.0), false},
               {"se/wind.wav", tone_wave(1.0, 220.0), true}});
    }
    void TearDown() override
    {
        stop();
        DataTreeTest::TearDown();
    }

    // Starts the manager on a silent device that plays only as far as the test renders.
    void start(bool a_device = true)
    {
        if (a_device)
            plat::audio_use_capture(44100);
        else
            plat::audio_fail_next_create(plat::kAudioNoDriver);
        // The address of an int serves as the window, so nothing may read through this pointer.
        tslSound_Init(&m_manager, reinterpret_cast<plat::Window*>(&m_window));
        plat::audio_use_capture(0);
        // Set even when the device was refused, so that the calls of a test meet a disabled
        // manager and not a missing one.
        g_sound = &m_manager;
    }
    void stop()
    {
        // Does nothing when already stopped, so a test may call it and TearDown can follow.
        if (g_sound) {
            tslSound_Exit(g_sound);
            g_sound = nullptr;
        }
    }

    // A reference to the live list in play order, with the oldest sound first; its content changes
    // with later plays and steps.
    static std::vector<QSoundBuffer*>& group(int32_t a_group) { return tslSound_Groups[a_group].m_buffers; }

    tslSoundManager m_manager;
    int m_window = 0;
};

TEST_F(SoundManagerTest, SameMusicFileUnderAnotherTagKeepsPlaying)
{
    start();
    // Upper case on purpose: the table has "title", and tags are compared without regard to case.
    tslSound_Play(0, "TITLE");
    ASSERT_EQ(group(0).size(), 1u);
    QSoundBuffer* music = group(0)[0];
    EXPECT_EQ(m_manager.m_music, "bgm/title.ogg");
    EXPECT_NE(music->getreader(), nullptr); // streamed
    EXPECT_EQ(music->get_loop_count(), -1);

    // This finds the second record, whose "BGM/Title.OGG" equals the current music when case is
    // ignored, so tslSound_Play returns before the fade.
    tslSound_Play(0, "title_again");
    tslSound_Play(0, "title");
    ASSERT_EQ(group(0).size(), 1u);
    EXPECT_EQ(group(0)[0], music);
    // -1 means that no fade is running.
    EXPECT_EQ(music->m_fade_left, -1);
    // An unknown tag changes nothing either.
    tslSound_Play(0, "no such tag");
    EXPECT_EQ(group(0).size(), 1u);
}

TEST_F(SoundManagerTest, NewMusicStartsAtOnceWhileTheOldFadesOver60Frames)
{
    start();
    tslSound_Play(0, "title");
    QSoundBuffer* old_music = group(0)[0];
    // The extra reference keeps the buffer readable after the group has dropped it. At the end a
    // count of 1 shows that the group kept none.
    old_music->addref();
    tslSound_Play(0, "stage1");
    ASSERT_EQ(group(0).size(), 2u);
    QSoundBuffer* new_music = group(0)[1];
    EXPECT_EQ(m_manager.m_music, "bgm/stage1.wav");
    EXPECT_TRUE(old_music->m_stop_at_fade_end);
    // The full length is still left, because no frame step has run since the change.
    EXPECT_EQ(old_music->m_fade_left, 60);
    EXPECT_EQ(new_music->m_fade_left, -1);
    EXPECT_FLOAT_EQ(new_music->m_fade, 1.0f);
    // The "Offset" of stage1 is 0.25 s; the margin allows for rounding to whole frames.
    EXPECT_NEAR(new_music->get_position_sec(), 0.25f, 0.01f);

    // Sixty steps lower the volume to its last sixtieth; the next one stops and removes it.
    for (int frame = 1; frame <= 60; ++frame)
        tslSound_FlushSE();
    EXPECT_TRUE(old_music->is_playing());
    EXPECT_FLOAT_EQ(old_music->m_fade, 1.0f / 60.0f);
    EXPECT_EQ(group(0).size(), 2u);
    // Step 61 is the one that takes the old music out, leaving the new one as the first entry.
    tslSound_FlushSE();
    EXPECT_FALSE(old_music->is_playing());
    ASSERT_EQ(group(0).size(), 1u);
    EXPECT_EQ(group(0)[0], new_music);
    EXPECT_EQ(old_music->refcount(), 1);
    old_music->release();
}

TEST_F(SoundManagerTest, EffectsRequestedInAFramePlayOnceAtTheNextStep)
{
    start();
    // Three equal requests make one entry in the queue, so a single buffer is expected after the
    // step.
    for (int i = 0; i < 3; ++i)
        tslSound_Play(1, "@menu_ok");
    EXPECT_TRUE(group(1).empty());
    tslSound_FlushSE();
    ASSERT_EQ(group(1).size(), 1u);
    EXPECT_EQ(group(1)[0]->getreader(), nullptr); // a static duplicate
    EXPECT_TRUE(group(1)[0]->is_playing());

    // With the switch off requests are dropped, not delayed.
    tslSound_SEEnabled = false;
    tslSound_Play(1, "@menu_ok");
    // Switched on again before the step: a request that had only been held back would now play and
    // make two buffers.
    tslSound_SEEnabled = true;
    tslSound_FlushSE();
    EXPECT_EQ(group(1).size(), 1u);

    // Kinds 2 to 4 and above 5 play nothing.
    for (int32_t kind : {2, 3, 4, 6, -1})
        tslSound_Play(kind, "@menu_ok");
    // A kind queued by mistake would show only after a step, so one is run before counting.
    tslSound_FlushSE();
    EXPECT_EQ(group(1).size(), 1u);
}

TEST_F(SoundManagerTest, NinthEffectReleasesTheOldest)
{
    start();
    tslSound_Play(1, "@menu_ok");
    tslSound_FlushSE();
    ASSERT_EQ(group(1).size(), 1u);
    QSoundBuffer* oldest = group(1)[0];
    // Besides allowing the count check, this reference keeps the address from being reused, so the
    // search by pointer below cannot mistake a newer buffer for this one.
    oldest->addref();
    // One request a frame, because equal names within a frame are merged. Frames 2 to 8 add seven
    // sounds to the first and fill the limit of 8.
    for (int frame = 2; frame <= 8; ++frame) {
        tslSound_Play(1, "@menu_ok");
        tslSound_FlushSE();
    }
    ASSERT_EQ(group(1).size(), 8u);
    EXPECT_EQ(group(1)[0], oldest);
    tslSound_Play(1, "@menu_ok");
    tslSound_FlushSE();
    EXPECT_EQ(group(1).size(), 8u);
    EXPECT_EQ(std::count(group(1).begin(), group(1).end(), oldest), 0);
    EXPECT_EQ(oldest->refcount(), 1);
    oldest->release();
}

TEST_F(SoundManagerTest, TagStreamPlaysTheResolvedNameWithTheTableLoop)
{
    start();
    char file[tslSound_NameSize];
    float offset = 0, loop_start = 0, loop_end = 0;
    int32_t loop_count = 0;
    // The "@" is part of the tag here and is compared like any other character, which is why plain
    // "wind" finds nothing below.
    ASSERT_TRUE(tslSound_LookupBGM("@WIND", file, &offset, &loop_start, &loop_end, &loop_count));
    EXPECT_STREQ(file, "unused");
    EXPECT_FLOAT_EQ(offset, 0.5f);
    EXPECT_FLOAT_EQ(loop_start, 0.25f);
    EXPECT_FLOAT_EQ(loop_end, 0.75f);
    EXPECT_EQ(loop_count, 2);
    // An empty tag is refused before the table is searched. Null outputs are allowed in both
    // calls.
    EXPECT_FALSE(tslSound_LookupBGM("", nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(tslSound_LookupBGM("wind", nullptr, nullptr, nullptr, nullptr, nullptr));

    tslSound_Play(5, "@wind");
    ASSERT_EQ(group(5).size(), 1u);
    QSoundBuffer* stream = group(5)[0];
    EXPECT_NE(stream->getreader(), nullptr);
    // The loop section in whole frames of 16-bit stereo (0.25 s and 0.75 s at 22050 Hz).
    EXPECT_EQ(stream->get_loop_start(), 5512 * 4);
    // 0.25 * 22050 = 5512.5 and 0.75 * 22050 = 16537.5, both rounded down. At 4 bytes a frame that
    // makes 22048 and 66148.
    EXPECT_EQ(stream->get_loop_end(), 16537 * 4);
    // A tag stream does not count as the current music, so it neither fades nor replaces what
    // group 0 plays.
    EXPECT_TRUE(m_manager.m_music.empty());
}

TEST_F(SoundManagerTest, NamesResolveThroughTheTableAndLongOnesAreRefused)
{
    start();
    const struct {
        const char* name;
        const char* file;
        bool reported;
    } cases[] = {
        {"@menu_ok", "se/ok.wav", false},        {"@nothing", "", false},  {"@not_text", "", false},
        {"se/plain.wav", "se/plain.wav", false}, {"@long_name", "", true},
    };
    for (const auto& c : cases) {
        ReportWatch reports;
        // Filled beforehand to show that a refused name is overwritten with an empty one, not just
        // left alone.
        char file[tslSound_NameSize] = "stale";
        tslSound_ResolveName(c.name, file);
        EXPECT_STREQ(file, c.file) << c.name;
        EXPECT_EQ(reports.count(), c.reported ? 1 : 0) << c.name;
    }
    const std::string long_plain(300, 'p');
    char file[tslSound_NameSize] = "stale";
    tslSound_ResolveName(long_plain.c_str(), file);
    EXPECT_STREQ(file, "");

    // Created after the long plain name was refused, so that only the report about the music file
    // is counted.
    ReportWatch reports;
    // The lookup fails on the 300-character "File", so tslSound_Play returns before touching group
    // 0.
    tslSound_Play(0, "toolong");
    EXPECT_TRUE(group(0).empty());
    EXPECT_EQ(reports.count(), 1);
    EXPECT_NE(reports.last().find("music file name longer than 259 characters"), std::string::npos) << reports.last();
}

TEST_F(SoundManagerTest, VolumesFollowTheOptionsAndClearResetsEverything)
{
    start();
    tslSound_Play(0, "title");
    tslSound_Play(1, "@menu_ok");
    tslSound_FlushSE();
    // Two different values, so that a group following the wrong option is noticed. Writing the
    // fields changes nothing audible until tslSound_ApplyVolumes.
    m_manager.m_music_volume = 100;
    m_manager.m_effects_volume = 50;
    tslSound_ApplyVolumes();
    for (int32_t i = 0; i < tslSound_GroupCount; ++i)
        EXPECT_EQ(tslSound_GetGroupVolume(i), i == 0 || i == 5 ? 100 : 50) << i;
    EXPECT_EQ(group(0)[0]->get_volume(), 100);
    EXPECT_EQ(group(1)[0]->get_volume(), 50);

    // A level set directly lasts until the options are applied again; after tslSound_Clear group 3
    // is back at 50.
    tslSound_SetGroupVolume(3, 7);
    EXPECT_EQ(tslSound_GetGroupVolume(3), 7);
    // Left in the queue without a step, so that tslSound_Clear has a waiting request to drop.
    tslSound_Play(1, "@menu_ok");
    tslSound_Clear();
    for (int32_t i = 0; i < tslSound_GroupCount; ++i) {
        EXPECT_TRUE(group(i).empty()) << i;
        EXPECT_EQ(tslSound_GetGroupVolume(i), i == 0 || i == 5 ? 100 : 50) << i;
    }
    EXPECT_TRUE(m_manager.m_music.empty());
    tslSound_FlushSE();
    EXPECT_TRUE(group(1).empty()); // the queue was emptied too
    // The music starts again after a clear.
    tslSound_Play(0, "title");
    EXPECT_EQ(group(0).size(), 1u);
}

TEST_F(SoundManagerTest, DisabledManagerIgnoresEverything)
{
    // With the device refused, tslSound_Init returns before it loads the table or makes the cache.
    // The calls below then stop at the disabled flag or, for a name lookup, at the missing table.
    start(false);
    EXPECT_TRUE(m_manager.m_disabled);
    for (int32_t i = 0; i < tslSound_GroupCount; ++i)
        EXPECT_EQ(tslSound_GetGroupVolume(i), 0);
    tslSound_Play(0, "title");
    tslSound_Play(1, "@menu_ok");
    tslSound_Play(5, "@wind");
    tslSound_PlayInGroup(3, "@menu_ok", 0, 0, 0, 0, false);
    tslSound_FlushSE();
    tslSound_SetGroupVolume(1, 10);
    tslSound_ApplyVolumes();
    tslSound_Clear();
    for (int32_t i = 0; i < tslSound_GroupCount; ++i)
        EXPECT_TRUE(group(i).empty());
    EXPECT_EQ(tslSound_GetGroupVolume(1), 0);
}

// A music search looks at no more records than the limit: a longer table, or a sparse one whose
// Lua length is a huge border, is reported and searched no further.
TEST_F(SoundManagerTest, AMusicSearchLooksAtNoMoreRecordsThanItsLimit)
{
    // The first two cases sit on either side of the limit: "last" as record 65536 is found, as
    // record 65537 it is not. In the sparse case 65519 holes and the limit's own report add up to
    // 65520.
    const struct {
        std::string table;
        bool found;
        int32_t reports;  // each hole looked at is reported as a missing record too
        const char* last; // how the last report begins, when it is checked
    } cases[] = {
        {"BGMTable = {} for i = 1, 65535 do BGMTable[i] = {Tag = 'x'} end "
         "BGMTable[65536] = {Tag = 'last', File = 'a.ogg'}",
         true, 0, nullptr},
        {"BGMTable = {} for i = 1, 65536 do BGMTable[i] = {Tag = 'x'} end "
         "BGMTable[65537] = {Tag = 'last', File = 'a.ogg'}",
         false, 1, "[sound.lua] 'BGMTable' 65537 is above the limit 65536; 65536 is used\n"},
        // The limit's report and the 65536 - 17 holes among the keys 1, 2, 4, ... 65536.
        {"BGMTable = " + lua_test::sparse_list("{Tag = 'x'}") + " BGMTable[2^29] = {Tag = 'last', File = 'a.ogg'}",
         false, 1 + 65536 - 17, nullptr},
        // A tag of 259 characters is looked at, one of 260 is refused with a report.
        {"BGMTable = {{Tag = string.rep('t', 259)}, {Tag = 'last', File = 'a.ogg'}}", true, 0, nullptr},
        {"BGMTable = {{Tag = string.rep('t', 260)}, {Tag = 'last', File = 'a.ogg'}}", true, 1,
         "tslSound: music tag longer than 259 characters: 'ttt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table.substr(0, 80));
        write({packed("sound.luabin", c.table)});
        // Each case writes its table under the same name, so the cache is emptied before start()
        // loads it again.
        tslData_ClearLuabinCache();
        stop();
        start();
        // Created after start(), so that only reports made by the search are counted.
        ReportWatch reports;
        EXPECT_EQ(tslSound_LookupBGM("last", nullptr, nullptr, nullptr, nullptr, nullptr), c.found);
        EXPECT_EQ(reports.count(), c.reports);
        if (c.last)
            EXPECT_EQ(reports.last().substr(0, std::strlen(c.last)), c.last);
    }
}

TEST_F(SoundManagerTest, TableThatFailsToRunResolvesNothing)
{
    // The global is set before the error, which shows that nothing is kept from a script that
    // fails halfway.
    write({loose("sound.luabin", "menu_ok = 'se/ok.wav'\nerror('broken')\n")});
    // Has to exist before start(), because the failure is reported while the table is loaded.
    ReportWatch reports;
    start();
    // A broken table does not turn sound off; it only leaves names and tags without an answer.
    EXPECT_FALSE(m_manager.m_disabled);
    EXPECT_NE(reports.last().find("qis00: 'sound.luabin'"), std::string::npos) << reports.last();
    char file[tslSound_NameSize];
    tslSound_ResolveName("@menu_ok", file);
    EXPECT_STREQ(file, "");
    tslSound_Play(0, "title");
    EXPECT_TRUE(group(0).empty());

    // Reloading the table picks up the mended file.
    write({loose("sound.luabin", kSoundTable)});
    tslData_ClearLuabinCache();
    tslSound_LoadTable();
    tslSound_ResolveName("@menu_ok", file);
    EXPECT_STREQ(file, "se/ok.wav");
}

} // namespace

namespace {

// A stage's start reloads the sound table on the loading worker while the main thread runs
// frames that resolve names.
TEST_F(SoundManagerTest, TableReloadsBesideTheFrameStep)
{
    start();
    std::thread worker([] {
        for (int i = 0; i < 50; ++i)
            tslSound_LoadTable();
    });
    // Counted over the whole loop: a single lookup that met no table would bring it below 200. The
    // exchange happens under the lock, so a reader finds either the old table or the new one.
    int resolved = 0;
    for (int i = 0; i < 200; ++i) {
        char file[tslSound_NameSize];
        tslSound_ResolveName("@menu_ok", file);
        resolved += std::strcmp(file, "se/ok.wav") == 0;
        float offset = 0;
        EXPECT_TRUE(tslSound_LookupBGM("title", nullptr, &offset, nullptr, nullptr, nullptr));
    }
    // Joined before the test ends, because TearDown stops the manager that the worker is still
    // loading into.
    worker.join();
    EXPECT_EQ(resolved, 200);
}

// The recorder sees every request in order, kind and name, with or without a manager (and
// whatever the effects switch), and leaves no hook behind. Its names and counts tell the kinds
// apart: a call of the wrong kind (which may play nothing) never passes for the effect it names.
TEST(SoundRecorder, KeepsEveryRequestInOrderWhileItExists)
{
    using sound_test::PlayedSound;
    // The recorder has to work without a manager, so one left behind by an earlier test would
    // spoil the check.
    ASSERT_EQ(g_sound, nullptr);
    {
        sound_test::SoundRecorder recorder;
        tslSound_Play(1, "@a");
        tslSound_Play(0, "title");
        tslSound_Play(1, "@a");
        tslSound_Play(2, "@a");
        // A call without a name does not reach the hook, so the list taken below has four entries
        // and not five.
        tslSound_Play(1, nullptr);
        // Counting by name alone covers kind 1 only: the kind 2 call with "@a" is left out, and
        // "title", asked for as music, gives 0.
        EXPECT_EQ(recorder.count("@a"), 2);
        EXPECT_EQ(recorder.count(2, "@a"), 1);
        EXPECT_EQ(recorder.count("title"), 0);
        EXPECT_EQ(recorder.count(0, "title"), 1);
        EXPECT_EQ(recorder.take(), (std::vector<PlayedSound>{{1, "@a"}, {0, "title"}, {1, "@a"}, {2, "@a"}}));
        tslSound_SEEnabled = false;
        // The hook runs before the effects switch or the manager is looked at, so requests are
        // recorded in either state.
        tslSound_Play(5, "@b");
        tslSound_SEEnabled = true;
        tslSound_Play(1, "@c");
        tslSound_Play(0, "title");
        tslSound_Play(2, "@c");
        // Effects appear as the bare name and other kinds with their number in front. The list
        // begins at "@b" because take() had already emptied the record.
        EXPECT_EQ(recorder.take_names(), "5:@b @c 0:title 2:@c");
        EXPECT_EQ(recorder.take_names(), "");
    }
    // A hook left behind would write into the destroyed recorder (the sanitizer build sees it).
    tslSound_Play(1, "@c");
}

} // namespace
