// The Lua parameter tables of characters and screens: one sample file gets fuzzed values (each
// key chosen from the keys the file assigns, each value of any type: not a number, beyond any
// int, negative, a text, a table, a function) assigned after its own, and the character or screen
// that reads it is built and played a few frames.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/front/screens/gameover.h"
#include "game/front/title/title.h"
#include "game/stage/stage_sequence_states.h"
#include "tests/fuzz/sample_stage.h"
#include "tests/fuzz/stage_params/params.h"
#include "tools/datakit/data_tree.h"

namespace {

using namespace stage_params;

// Bytes left over after this many edits are ignored.
constexpr int kMaxEdits = 16;

// A sample file's Lua text and the names its top-level lines assign, kept for the run.
struct Source {
    // Kept unchanged from one input to the next; the edits go onto a copy.
    std::string text;
    // In file order, and a name assigned twice is listed twice. Never empty once source() has
    // returned it, because callers take a remainder by its size.
    std::vector<std::string> keys;
};

// Reads and scans each file once. The reference stays good when other files are added later, since
// a std::map does not move its elements.
const Source& source(const char* a_name)
{
    static std::map<std::string, Source> sources;
    auto found = sources.find(a_name);
    if (found != sources.end())
        return found->second;
    Source& s = sources[a_name];
    const std::vector<uint8_t> bytes = datakit::read_file_bytes(std::string(TSL_SAMPLE_SOURCE_DIR "/lua/") + a_name);
    s.text.assign(bytes.begin(), bytes.end());
    size_t at = 0;
    // A last line without a newline ends at the end of the text, and at then passes the size and
    // stops the loop.
    while (at < s.text.size()) {
        size_t end = s.text.find('\n', at);
        if (end == std::string::npos)
            end = s.text.size();
        const std::string line = s.text.substr(at, end - at);
        // The name has to start in the first column. An indented line, such as an entry inside a
        // table, gives n = 0 and is skipped.
        size_t n = 0;
        while (n < line.size() && (std::isalnum(static_cast<unsigned char>(line[n])) || line[n] == '_'))
            ++n;
        size_t eq = n;
        while (eq < line.size() && line[eq] == ' ')
            ++eq;
        // "speed = 3" gives n = 5 and eq = 6 and adds "speed". "a == b" fails on the second equals
        // sign, and "local x = 1" fails because x follows the spaces, not an equals sign.
        if (n > 0 && !std::isdigit(static_cast<unsigned char>(line[0])) && eq < line.size() && line[eq] == '='
            && (eq + 1 >= line.size() || line[eq + 1] != '=') && line.compare(0, n, "local") != 0)
            s.keys.push_back(line.substr(0, n));
        at = end + 1;
    }
    if (s.keys.empty())
        s.keys.push_back("unused");
    return s;
}

// Infinity and NaN are written as divisions because printf's words for them would read as variable
// names in Lua. Seventeen significant digits bring any other double back exactly.
std::string number_text(double a_value)
{
    if (std::isnan(a_value))
        return "(0/0)";
    if (std::isinf(a_value))
        return a_value > 0 ? "(1/0)" : "(-1/0)";
    char text[40];
    std::snprintf(text, sizeof(text), "(%.17g)", a_value);
    return text;
}

// Turns the next bytes into one Lua expression, calling itself for list entries. The tag is a
// remainder, so any byte is valid: 9 % 7 = 2 selects kInt.
std::string lua_value(sample_stage::Bytes& a_in, const Source& a_source, int a_depth)
{
    switch (a_in.byte() % kTagCount) {
    case kSpecial: return kSpecials[a_in.byte() % kSpecialCount];
    case kSmall: return number_text(static_cast<int8_t>(a_in.byte()));
    case kInt: return number_text(a_in.int32());
    case kDouble: {
        double d = 0;
        a_in.read(&d, sizeof(d));
        return number_text(d);
    }
    case kText: {
        std::string out = "\"";
        // Every byte becomes a decimal escape, "A" giving \65, so quotes, backslashes and newlines
        // can't end the string early. A digit can't run into the escape before it either, as it is
        // escaped too.
        for (char c : a_in.text(24)) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\%u", static_cast<unsigned char>(c));
            out += escaped;
        }
        return out + "\"";
    }
    case kList: {
        const int count = a_in.byte() % 9;
        std::string out = "{";
        // Entries at depth 2 are plain numbers, which limits nesting to three lists and the
        // recursion with it.
        for (int i = 0; i < count; ++i)
            out += (i ? ", " : "") + (a_depth < 2 ? lua_value(a_in, a_source, a_depth + 1) : number_text(a_in.byte()));
        return out + "}";
    }
    // Writes the key's name, so Lua reads the value it holds at that point, earlier edits
    // included.
    default: // kOther
        return a_source.keys[a_in.byte() % a_source.keys.size()];
    }
}

void play_scene(tslCScene* a_scene, int32_t a_frames)
{
    a_scene->Start();
    for (int32_t i = 0; i < a_frames; ++i) {
        // A different result is the scene to go to next. It is deleted unplayed, while a_scene
        // stays the caller's and is still drawn once below.
        tslCScene* next = a_scene->Step();
        if (next != a_scene) {
            delete next;
            break;
        }
    }
    qvideo_open_scene(g_qvideo);
    a_scene->Draw();
    qvideo_close_scene(g_qvideo);
}

void build(const File& a_file, int32_t a_frames)
{
    switch (a_file.use) {
    case kStage:
    case kStageStart:
    case kStageClear:
    case kDemo:
        // The start screen gets four times the frames, and the callback does something only for
        // kStageClear.
        sample_stage::play(a_file.scene, a_file.objects, a_file.use == kStageStart ? a_frames * 4 : a_frames,
                           a_file.use == kStageStart, a_file.use == kDemo ? 1 : 0, [&](sample_stage::Stage& a_stage) {
                               if (a_file.use == kStageClear) {
                                   tslStage_StartClear(a_stage.get());
                                   a_stage.frames(a_frames * 4);
                               }
                           });
        return;
    case kGameover: {
        // The stage outlives the screen built inside this block.
        sample_stage::Stage stage(a_file.scene);
        try {
            stage.start();
            tslCGameover* screen = new tslCGameover(a_frames & 1);
            for (int32_t i = 0; i < a_frames * 4 && screen->Step() == 0; ++i) {
            }
            qvideo_open_scene(g_qvideo);
            screen->Draw();
            qvideo_close_scene(g_qvideo);
            screen->release();
        } catch (const sample_stage::DataFileMissing&) {
        }
        return;
    }
    case kTitle: {
        // No Stage is made for the title, so the character manager and the sequence are set up
        // here by hand.
        tslGameFlags_Reset();
        g_charaManager = new tslCharaManager;
        tslStageSequence sequence;
        const std::string text = sample_stage::sequence(true);
        QMemoryStream* stream = QMemoryStream::create_from_buffer(tslStageSeq_FileName, text.c_str(),
                                                                  static_cast<int32_t>(text.size()));
        sequence.m_doc = qxml_parse_stream(stream);
        stream->release();
        tslStage_SetSequence(&sequence);
        auto title = std::make_unique<tslCTitle>();
        try {
            play_scene(title.get(), a_frames * 8);
        } catch (const sample_stage::DataFileMissing&) {
        }
        // Runs after a missing data file as well. The title goes before the character manager, and
        // the sequence pointer is cleared last because it refers to a local.
        title->End();
        title.reset();
        delete g_charaManager;
        g_charaManager = nullptr;
        tslStage_SetSequence(nullptr);
        return;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sample_stage::setup();
    if (size < 2 || size > 4096)
        return 0;
    sample_stage::Bytes in(data, size);
    const File& file = kFiles[in.byte() % kFileCount];
    const int32_t frames = 2 + (in.byte() & 15);
    const Source& original = source(file.name);
    // The added newline keeps the first edit off the file's last line.
    std::string text = original.text + "\n";
    for (int i = 0; i < kMaxEdits && !in.done(); ++i) {
        const std::string& key = original.keys[in.byte() % original.keys.size()];
        text += key + " = " + lua_value(in, original, 0) + "\n";
    }
    const std::string cooked = tslData_CookedName(file.name, ".luabin");
    sample_stage::put_file(cooked, text);
    const bool settings = cooked == "settings.luabin";
    // Settings are held between loads, so they must be loaded again to take in the edited file.
    if (settings) {
        tslSettings_Release();
        tslSettings_Load();
    }
    build(file, frames);
    sample_stage::clear_files();
    // Reloading after clear_files() keeps this input's settings from carrying over into the next
    // one.
    if (settings) {
        tslSettings_Release();
        tslSettings_Load();
    }
    return 0;
}
