// The frame attributes of character documents beyond the XML parse: a sample document gets
// fuzzed attribute values (existing ones changed, frame keys added; numbers that are not
// numbers or beyond any int, texts, pairs cut short), and the character that reads it is made on
// a started sample stage and played a few frames.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fuzz/sample_stage.h"
#include "tests/fuzz/stage_jml/docs.h"

namespace {

using namespace stage_jml;

constexpr int kMaxEdits = 24;

// The attribute values of a document's elements (comments and the declaration skipped), and
// where each "frame" element's attributes may be added.
struct Layout {
    std::vector<std::pair<size_t, size_t>> values; // begin, end of each value's text
    std::vector<size_t> frameEnds;                 // just after each "<frame"
};

Layout scan(const std::string& a_doc)
{
    Layout out;
    size_t at = 0;
    while ((at = a_doc.find('<', at)) != std::string::npos) {
        if (a_doc.compare(at, 4, "<!--") == 0) {
            const size_t end = a_doc.find("-->", at);
            at = end == std::string::npos ? a_doc.size() : end + 3;
            continue;
        }
        if (a_doc.compare(at, 2, "<?") == 0 || a_doc.compare(at, 2, "</") == 0) {
            ++at;
            continue;
        }
        if (a_doc.compare(at, 6, "<frame") == 0)
            out.frameEnds.push_back(at + 6);
        ++at;
        while (at < a_doc.size() && a_doc[at] != '>') {
            if (a_doc[at] == '"' || a_doc[at] == '\'') {
                const size_t close = a_doc.find(a_doc[at], at + 1);
                if (close == std::string::npos)
                    return out;
                out.values.emplace_back(at + 1, close);
                at = close;
            }
            ++at;
        }
    }
    return out;
}

std::string xml_escaped(const std::string& a_text)
{
    std::string out;
    for (char c : a_text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string value(sample_stage::Bytes& a_in, const std::string& a_original)
{
    char text[48];
    switch (a_in.byte() % kTagCount) {
    case kSpecial: return kSpecials[a_in.byte() % kSpecialCount];
    case kSmall: return std::to_string(static_cast<int8_t>(a_in.byte()));
    case kInt: return std::to_string(a_in.int32());
    case kFloat: {
        float f = 0;
        a_in.read(&f, sizeof(f));
        std::snprintf(text, sizeof(text), "%g", static_cast<double>(f));
        return text;
    }
    case kText: return xml_escaped(a_in.text(24));
    case kPair: {
        const std::string first = kSpecials[a_in.byte() % kSpecialCount];
        return first + "," + kSpecials[a_in.byte() % kSpecialCount];
    }
    case kLonger: return a_original + std::to_string(a_in.byte());
    default: return "";
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sample_stage::setup();
    if (size < 2 || size > 4096)
        return 0;
    sample_stage::Bytes in(data, size);
    const Doc& doc = kDocs[in.byte() % kDocCount];
    const int32_t frames = 2 + (in.byte() & 31);
    const std::string& original = sample_stage::read_file(doc.name);
    const Layout layout = scan(original);
    if (layout.values.empty())
        std::abort(); // every sample document has attributes
    std::vector<std::string> values;
    for (const auto& [begin, end] : layout.values)
        values.push_back(original.substr(begin, end - begin));
    std::vector<std::string> added(layout.frameEnds.size());
    for (int i = 0; i < kMaxEdits && !in.done(); ++i) {
        const uint8_t op = in.byte();
        if (op % 4 == 3 && !layout.frameEnds.empty()) {
            const size_t frame = in.byte() % layout.frameEnds.size();
            const char* key = kFrameKeys[in.byte() % kFrameKeyCount];
            added[frame] += std::string(" ") + key + "=\"" + value(in, "") + "\"";
        } else {
            const size_t which = (in.byte() | (in.byte() << 8)) % values.size();
            values[which] = value(in, values[which]);
        }
    }
    // The document again with the edited values and the added attributes.
    std::string edited;
    size_t from = 0;
    size_t next_value = 0;
    size_t next_frame = 0;
    while (next_value < layout.values.size() || next_frame < layout.frameEnds.size()) {
        const size_t value_at = next_value < layout.values.size() ? layout.values[next_value].first : SIZE_MAX;
        const size_t frame_at = next_frame < layout.frameEnds.size() ? layout.frameEnds[next_frame] : SIZE_MAX;
        if (frame_at <= value_at) {
            edited.append(original, from, frame_at - from);
            edited += added[next_frame++];
            from = frame_at;
        } else {
            edited.append(original, from, value_at - from);
            edited += values[next_value];
            from = layout.values[next_value++].second;
        }
    }
    edited.append(original, from, std::string::npos);
    sample_stage::put_file(doc.name, edited);
    sample_stage::play(doc.scene, doc.objects, frames);
    sample_stage::clear_files();
    return 0;
}
