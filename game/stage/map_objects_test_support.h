// Recording creators for the map object factory: every creator of tslMapCreators is replaced by
// one that logs its name and arguments and returns a plain character that remembers the
// parameters, facing, action and position set on it. Used by the factory's tests, its fuzz target
// and its benchmark.
#pragma once

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io/stream.h"
#include "engine/io/xml.h"
#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/stage/map_data.h"
#include "game/stage/map_objects.h"

namespace map_test {

// A character that remembers what the factory set on it.
class RecordedChara : public tslCChara {
public:
    // The value is stored per id and then passed on, so the base class still reacts as usual. A
    // second call with the same id overwrites the first, and params shows the last value, not the
    // number of calls.
    void SetParam(int32_t a_id, float a_value) override
    {
        params[a_id] = a_value;
        tslCChara::SetParam(a_id, a_value);
    }
    void SetDirection(int32_t a_dir) override
    {
        direction = a_dir;
        tslCChara::SetDirection(a_dir);
    }
    // Unlike the other setters this one does not call the base class, so an action set by the
    // factory is noted but not carried out.
    void SetAction(int32_t a_action) override { action = a_action; }
    void SetPosition(const QVec2& a_pos) override
    {
        // Just the fact of the call is noted here; the point itself goes to the base class.
        positioned = true;
        tslCChara::SetPosition(a_pos);
    }

    // An id missing from the map was not set through SetParam. direction and action have no such
    // sign: 0 there can mean "set to 0" or "not set".
    std::map<int32_t, float> params;
    int32_t direction = 0;
    int32_t action = 0;
    bool positioned = false;
};

// One creator call: the creator's name in the table, its arguments as text and what it returned.
struct Call {
    std::string creator;
    std::string args;
    // Not owned by the log. It is the same pointer the creator returned, so it dangles once that
    // character is deleted; null when the call ran with returnNull.
    RecordedChara* chara = nullptr;
};

// Settings and log share one object that RecordingCreators resets as a whole, so a test has to
// change the settings after constructing it.
struct Recorder {
    std::vector<Call> calls;
    bool returnNull = false; // creators return null (as the real ones do until they exist)
    bool wallBeyond = false; // what the wall test answers
    uint32_t initialFlags = 0; // the flag word of every character made
    // The x and direction of each septumExistsBeyond call, in order. Those calls make no character
    // and do not appear in calls.
    std::vector<std::pair<float, int32_t>> wallAsks;
};

// The creators capture nothing and reach their state through here. A static inside an inline
// function is one object for the whole program, so creators and tests see the same log whichever
// source file they are in.
inline Recorder& recorder()
{
    static Recorder r;
    return r;
}

// Parts are separated by spaces, so a rectangle 1, 2, 30, 40 reads "(1 2 30 40)" and its commas
// cannot be confused with those between arguments.
inline void put(std::ostringstream& a_out, const QRect& a_rect)
{
    a_out << '(' << a_rect.left << ' ' << a_rect.top << ' ' << a_rect.right << ' ' << a_rect.bottom << ')';
}
// The texts a and b give "[a|b]". Nothing is escaped, and an empty list and a list of one empty
// text both give "[]".
inline void put(std::ostringstream& a_out, const std::vector<std::string>& a_texts)
{
    a_out << '[';
    for (size_t i = 0; i < a_texts.size(); ++i)
        a_out << (i ? "|" : "") << a_texts[i];
    a_out << ']';
}
template <size_t N>
inline void put(std::ostringstream& a_out, const std::array<int32_t, N>& a_values)
{
    a_out << '[';
    for (size_t i = 0; i < N; ++i)
        a_out << (i ? " " : "") << a_values[i];
    a_out << ']';
}
// Being an exact non-template match, this wins over the general template, which would print 1 or
// 0.
inline void put(std::ostringstream& a_out, bool a_value)
{
    a_out << (a_value ? "true" : "false");
}
inline void put(std::ostringstream& a_out, const char* a_text)
{
    // Streaming a null char pointer is undefined, so null gets a text of its own.
    a_out << (a_text ? a_text : "(null)");
}
// An address would differ from run to run and could not be compared with an expected text, so just
// the presence of a layer is logged.
inline void put(std::ostringstream& a_out, QBGLayer* a_layer)
{
    a_out << (a_layer ? "layer" : "(null)");
}
// Takes what no overload above fits, such as numbers and std::string. Floats use the stream's
// default six significant digits: 3.0 reads "3" and 1234567.0 reads "1.23457e+06".
template <class T>
inline void put(std::ostringstream& a_out, const T& a_value)
{
    a_out << a_value;
}

// Turns the arguments into one text, makes the character and logs both: record("token2", 1.5f,
// 2.0f) logs the args "1.5, 2", and a call without arguments logs an empty text. A new put
// overload must be declared above this template, because lookup by argument type does not search
// map_test for standard or built-in types.
template <class... Args>
tslCChara* record(const char* a_creator, const Args&... a_args)
{
    std::ostringstream out;
    // The fold runs left to right; first suppresses the separator before the first argument and is
    // cleared after it.
    bool first = true;
    ((out << (first ? "" : ", "), put(out, a_args), first = false), ...);
    Call call{a_creator, out.str(), nullptr};
    // With returnNull the call is still logged, with a null character, so a test can see that the
    // factory asked.
    if (!recorder().returnNull) {
        call.chara = new RecordedChara;
        // Replaces the whole flag word, including anything the constructor put there, before the
        // factory sees the character.
        call.chara->m_flags = recorder().initialFlags;
    }
    recorder().calls.push_back(call);
    return call.chara;
}

// The table of recording creators.
inline tslMapCreators recording_creators()
{
    // Value-initialised, so an entry that gets no recorder below does not hold an indeterminate
    // value.
    tslMapCreators c{};
    c.eventBox = [](const QRect& r, int32_t action, const std::vector<std::string>& args, int32_t repeat,
                    int32_t delay, int32_t trigger, int32_t lag, bool impassable, const std::string& name,
                    const std::string& link, int32_t muki) {
        return record("eventBox", r, action, args, repeat, delay, trigger, lag, impassable, name, link, muki);
    };
    // Arguments are logged in the order of the creator's own signature, which differs between
    // entries: the rectangle comes last here but first in eventBox.
    c.damageBox = [](int32_t attr, int32_t damage, const QRect& r) { return record("damageBox", attr, damage, r); };
    c.septum = [](int32_t x, int32_t y, const std::string& name, const std::array<int32_t, 8>& conds,
                  const std::string& call, const std::string& link, bool gosign, int32_t delay) {
        return record("septum", x, y, name, conds, call, link, gosign, delay);
    };
    // Answers a question instead of making a character, so returnNull has no influence on it;
    // wallBeyond decides.
    c.septumExistsBeyond = [](float x, int32_t dir) {
        recorder().wallAsks.emplace_back(x, dir);
        return recorder().wallBeyond;
    };
    c.block = [](const QRect& r) { return record("block", r); };
    c.restrictAction = [](const QRect& r, int32_t kind) { return record("restrictAction", r, kind); };
    c.movie = [](float x, float y, const std::string& file) { return record("movie", x, y, file); };
    c.bgLayer = [](bool front, int32_t depth, QBGLayer* layer) { return record("bgLayer", front, depth, layer); };
    c.blackScreen = [] { return record("blackScreen"); };
    c.item = [](int32_t id, int32_t x, int32_t y, bool stand, const char* msg) {
        return record("item", id, x, y, stand, msg);
    };
    c.itemStand = [](int32_t x, int32_t y) { return record("itemStand", x, y); };
    c.manaSprinkler = [](float x, float y, float angle, int32_t count, int32_t interval) {
        return record("manaSprinkler", x, y, angle, count, interval);
    };
    c.presetEnemyNew = [](const std::string& file, float x, float y, int32_t xdir, int32_t enter, int32_t motion,
                          int32_t last) { return record("presetEnemyNew", file, x, y, xdir, enter, motion, last); };
    // The file comes after xdir here but first in presetEnemyNew, so the expected texts of the two
    // are not interchangeable.
    c.presetEnemy = [](float x, float y, int32_t xdir, const std::string& file, int32_t enter, int32_t motion) {
        return record("presetEnemy", x, y, xdir, file, enter, motion);
    };
    // Like the real creator, the core keeps the kind id it is given.
    c.coveredCore = [](float x, float y, int32_t xdir, int32_t kind) {
        tslCChara* made = record("coveredCore", x, y, xdir, kind);
        // record gives null under returnNull, so the kind can be set only after this test.
        if (made)
            made->m_kind = kind;
        return made;
    };
    c.carryGenerator = [](float x, float y, int32_t packed, int32_t count, int32_t interval, float xspeed,
                          int32_t cycle) {
        return record("carryGenerator", x, y, packed, count, interval, xspeed, cycle);
    };
    c.konopiWaveGenerator = [](float x, float y, int32_t packed, int32_t count, int32_t interval, float xspeed,
                               int32_t cycle) {
        return record("konopiWaveGenerator", x, y, packed, count, interval, xspeed, cycle);
    };
    c.konopiWave = [](float x, float y, int32_t packed, int32_t n) { return record("konopiWave", x, y, packed, n); };
    c.chalazi = [](float x, float y, int32_t packed, float speed) { return record("chalazi", x, y, packed, speed); };
    c.hornet = [](int32_t at, float x, float y, int32_t color) { return record("hornet", at, x, y, color); };
    c.eboshi = [](float x, float y, int32_t packed) { return record("eboshi", x, y, packed); };
    c.batalapos = [](float x, float y, int32_t color) { return record("batalapos", x, y, color); };
    c.karikinosGenerator = [](float x, float y, int32_t packed, int32_t count, int32_t interval) {
        return record("karikinosGenerator", x, y, packed, count, interval);
    };
    c.minijara = [](float x, float y, int32_t packed) { return record("minijara", x, y, packed); };
    c.miniper = [](float x, float y, int32_t packed) { return record("miniper", x, y, packed); };
    c.slime = [](int32_t at, float x, float y, int32_t interval, int32_t color) {
        return record("slime", at, x, y, interval, color);
    };
    c.spinner = [](float x, float y, int32_t color) { return record("spinner", x, y, color); };
    c.token = [](int32_t param, float x, float y, int32_t n) { return record("token", param, x, y, n); };
    c.token2 = [](float x, float y) { return record("token2", x, y); };
    c.token3 = [](float x, float y) { return record("token3", x, y); };
    c.reflector = [](float x, float y) { return record("reflector", x, y); };
    c.walker = [](float x, float y, int32_t interval, int32_t color) { return record("walker", x, y, interval, color); };
    c.balloon = [](float x, float y, int32_t interval) { return record("balloon", x, y, interval); };
    c.tank = [](int32_t at, float x, float y, int32_t interval, int32_t color) {
        return record("tank", at, x, y, interval, color);
    };
    c.trooperGenerator = [](int32_t at, float x, float y, int32_t packed, int32_t count, int32_t interval) {
        return record("trooperGenerator", at, x, y, packed, count, interval);
    };
    c.windmill = [](float x, float y, int32_t packed) { return record("windmill", x, y, packed); };
    // Like the real one, queues the boss itself.
    c.boss = [](float x, float y, int32_t xdir, int32_t kind) {
        tslCChara* boss = record("boss", x, y, xdir, kind);
        // The call is logged first, so it is recorded even without a manager. With one, the boss
        // is already queued when the caller receives it.
        if (boss && g_charaManager)
            g_charaManager->Add(boss);
        return boss;
    };
    c.folpam = [](int32_t at, float x, float y, int32_t packed) { return record("folpam", at, x, y, packed); };
    c.konopiRing = [](float x, float y, int32_t interval) { return record("konopiRing", x, y, interval); };
    c.stellarClocks = [](float x, float y, bool flag) { return record("stellarClocks", x, y, flag); };
    c.rieBoss = [] { return record("rieBoss"); };
    c.setsu = [] { return record("setsu"); };
    c.matsurika = [] { return record("matsurika"); };
    c.touya = [] { return record("touya"); };
    c.kouseiBoss = [] { return record("kouseiBoss"); };
    c.kouseiNpc = [] { return record("kouseiNpc"); };
    c.izuminus = [](float x, float y) { return record("izuminus", x, y); };
    // The coordinates are whole numbers here, unlike those of izuminus: a fraction such as 12.5 is
    // cut to 12 before it reaches the log.
    c.folmyne = [](int32_t x, int32_t y) { return record("folmyne", x, y); };
    c.npc = [](float x, float y, int32_t xdir, const std::string& edge, int32_t page, int32_t srcmuki) {
        return record("npc", x, y, xdir, edge, page, srcmuki);
    };
    c.rieNpc = [](float x, float y, int32_t xdir) { return record("rieNpc", x, y, xdir); };
    c.amavi = [] { return record("amavi"); };
    return c;
}

// Installs the recording creators for its lifetime, with an empty log.
class RecordingCreators {
public:
    // The table in force is copied to m_saved before the body replaces it. Resetting the recorder
    // keeps the settings and calls of an earlier test out of this one; an instance nested inside
    // another therefore also empties the outer one's log.
    RecordingCreators()
        : m_saved(tslMap_Creators())
    {
        recorder() = Recorder{};
        tslMap_Creators() = recording_creators();
    }
    // Calls must be inspected before this point, as the log is emptied. Emptying it deletes none
    // of the characters.
    ~RecordingCreators()
    {
        tslMap_Creators() = m_saved;
        recorder() = Recorder{};
    }
    // A copy would put the saved table back a second time, possibly over one installed since.
    RecordingCreators(const RecordingCreators&) = delete;
    RecordingCreators& operator=(const RecordingCreators&) = delete;

private:
    tslMapCreators m_saved;
};

// Map data from the text of "obj" elements (the object list) and a "proj" element; null when
// the document does not parse.
inline std::unique_ptr<tslMapData> map_data(const std::string& a_objects, const std::string& a_proj = "<proj/>")
{
    // Both arguments are pasted in as raw markup, so special characters in attribute values must
    // already be escaped.
    const std::string text =
        "<?xml version=\"1.0\"?>\n<map><ext><obj_list>\n" + a_objects + "</obj_list></ext>" + a_proj + "</map>\n";
    QMemoryStream* stream = QMemoryStream::create_from_buffer("map.xml", text.data(), static_cast<int32_t>(text.size()));
    std::unique_ptr<QXmlNode> doc = qxml_parse_stream(stream);
    // Released before the result is tested, so a failed parse lets go of the stream too.
    stream->release();
    if (!doc)
        return nullptr;
    // Accepts a null node and returns null for a missing tag, so lookups can be chained: without
    // "ext", the search for "obj_list" gets null and gives null.
    auto child = [](QXmlNode* a_node, const char* a_tag) -> QXmlNode* {
        const int32_t index = a_node ? a_node->find_child_index(a_tag, 0) : -1;
        return index < 0 ? nullptr : a_node->m_children[static_cast<size_t>(index)].get();
    };
    // Both nodes are borrowed from the tree that doc owns, and doc is destroyed on return.
    return std::make_unique<tslMapData>(child(child(doc.get(), "ext"), "obj_list"), child(doc.get(), "proj"));
}

} // namespace map_test
