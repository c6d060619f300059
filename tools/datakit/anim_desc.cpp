/*
 * Builds animation and background files in five formats from line-based text descriptions and the
 * PNG pictures they name. The text is split into statements, the first word of the first one
 * selects a builder, and that builder walks the rest in order, filling a document that a writer
 * function turns into bytes. Order matters, because a layer, info or image statement attaches to
 * the page or layer most recently opened. Picture names are resolved against the folder of the
 * description. Errors in a statement are thrown with its line number, and build_anim_file puts the
 * path in front.
 */
#include "tools/datakit/anim_desc.h"

#include <map>
#include <stdexcept>

#include "tools/datakit/anim_writer.h"
#include "tools/datakit/data_tree.h"
#include "tools/datakit/description.h"
#include "tools/datakit/png_image.h"

namespace datakit {

namespace {

using Statement = DescriptionLine;

// Puts the line number first, so that with the prefix from build_anim_file a message reads
// path:12: text. Being noreturn, it can end a function that returns a value.
[[noreturn]] void fail(const Statement& a_st, const std::string& a_what)
{
    throw std::runtime_error(std::to_string(a_st.line) + ": " + a_what);
}

// Positional words and "key value" options after them.
class Words {
public:
    // Checks the word count up front, so at() and num() need no check for indexes below
    // a_positional. That count leaves out the keyword: a page statement with 2 positional values
    // needs at least 3 words.
    Words(const Statement& a_st, size_t a_positional)
        : m_st(a_st)
    {
        if (a_st.words.size() < a_positional + 1)
            fail(a_st, "'" + a_st.words[0] + "' needs " + std::to_string(a_positional) + " values");
        // Everything after the positional words is read as key and value pairs, except hidden,
        // which stands alone. For "layer body a.png delay 3 hidden" with 2 positional words, the
        // loop starts at "delay", stores 3 for it and then sets hidden. A key given twice keeps
        // its last value.
        for (size_t i = a_positional + 1; i < a_st.words.size(); ++i) {
            const std::string& key = a_st.words[i];
            if (key == "hidden") {
                m_options[key] = "1";
            } else if (i + 1 < a_st.words.size()) {
                // Advancing i here consumes the value, so it is not taken for the next key.
                m_options[key] = a_st.words[++i];
            } else {
                fail(a_st, "option '" + key + "' needs a value");
            }
        }
    }
    // Index 0 is the first word after the keyword. The reference points into the statement and not
    // into this object, so Words(st, 1).at(0) stays valid after the temporary is gone.
    const std::string& at(size_t a_index) const { return m_st.words[a_index + 1]; }
    int32_t num(size_t a_index) const { return to_int(at(a_index)); }
    bool has(const std::string& a_key) const { return m_options.count(a_key) != 0; }
    int32_t opt(const std::string& a_key, int32_t a_default) const
    {
        return has(a_key) ? to_int(m_options.at(a_key)) : a_default;
    }
    // The handler can look the key up again because only the conversion of a present option
    // throws; the default takes no part in it.
    float optf(const std::string& a_key, float a_default) const
    {
        try {
            return has(a_key) ? std::stof(m_options.at(a_key)) : a_default;
        } catch (const std::exception&) {
            fail(m_st, "'" + m_options.at(a_key) + "' is not a number");
        }
    }
    // Without the option the caller's default is returned unchanged. Three names stand for fixed
    // colours, and other text is read as RRGGBB and made opaque: 12AB34 becomes 0xFF12AB34.
    uint32_t label(uint32_t a_default) const
    {
        if (!has("label"))
            return a_default;
        const std::string& v = m_options.at("label");
        if (v == "skip")
            return 0xFFFFA8A8;
        if (v == "loop")
            return 0xFFC4FFC4;
        if (v == "third")
            return 0xFFFFFFA8;
        return 0xFF000000 | hex(v);
    }
    // Both the length and the number of characters consumed must be six: for 12AB3G the conversion
    // stops after five, so it is refused. A conversion that throws is swallowed and falls through
    // to the same message.
    uint32_t hex(const std::string& a_text) const
    {
        try {
            size_t used = 0;
            const unsigned long v = std::stoul(a_text, &used, 16);
            if (used == a_text.size() && a_text.size() == 6)
                return static_cast<uint32_t>(v);
        } catch (const std::exception&) {
        }
        fail(m_st, "'" + a_text + "' is not a colour RRGGBB");
    }
    // Base 0 lets the prefix choose the notation: 16 and 0x10 are both sixteen, while 010 is octal
    // and gives eight. Trailing characters are refused, since 12px consumes only two of its four.
    int32_t to_int(const std::string& a_text) const
    {
        try {
            size_t used = 0;
            const long v = std::stol(a_text, &used, 0);
            if (used == a_text.size())
                return static_cast<int32_t>(v);
        } catch (const std::exception&) {
        }
        fail(m_st, "'" + a_text + "' is not a number");
    }

private:
    // Held by reference, so the statement must outlive this object.
    const Statement& m_st;
    std::map<std::string, std::string> m_options;
};

// Turns a read or decode failure into an error at the statement that named the picture.
PngPicture load_png(const std::filesystem::path& a_dir, const std::string& a_name, const Statement& a_st)
{
    try {
        return png_decode(read_file_bytes(a_dir / a_name));
    } catch (const std::exception& e) {
        fail(a_st, a_name + ": " + e.what());
    }
}

// The format and origin defaults serve the ani and bg builders, which offer no options for them;
// only build_qedg passes its own.
Img1Image load_img1(const std::filesystem::path& a_dir, const std::string& a_name, const Statement& a_st,
                    int32_t a_format = 0, int32_t a_origin_x = 0, int32_t a_origin_y = 0)
{
    PngToImg1Options options;
    options.format = a_format;
    options.origin_x = a_origin_x;
    options.origin_y = a_origin_y;
    try {
        return png_to_img1(load_png(a_dir, a_name, a_st), options);
    } catch (const std::runtime_error& e) {
        fail(a_st, a_name + ": " + e.what());
    }
}

// Layers keep raw pixels here: palette indices at depth 8, three colour bytes at depth 24. The
// depth in the first statement therefore decides which PNGs are accepted.
std::vector<uint8_t> build_edge2(const std::vector<Statement>& a_sts, const std::filesystem::path& a_dir)
{
    EdgeRawDoc doc;
    const Words head(a_sts[0], 1);
    const int32_t bpp = head.num(0);
    if (bpp != 8 && bpp != 24)
        fail(a_sts[0], "depth must be 8 or 24");
    doc.bpp = static_cast<uint8_t>(bpp);
    std::vector<uint32_t> palette;
    // Once a palette statement has been seen, layer pictures no longer supply the palette. Without
    // one, the first 8-bit layer that has a palette provides it for the whole document.
    bool explicit_palette = false;
    for (size_t i = 1; i < a_sts.size(); ++i) {
        const Statement& st = a_sts[i];
        const std::string& kw = st.words[0];
        if (kw == "palette") {
            const PngPicture pic = load_png(a_dir, Words(st, 1).at(0), st);
            if (!pic.indexed)
                fail(st, "the palette picture must be a palette PNG");
            palette = pic.palette;
            explicit_palette = true;
        } else if (kw == "transparent") {
            const Words w(st, 2);
            doc.trans_index = static_cast<uint8_t>(w.num(0));
            doc.trans_color = w.hex(w.at(1));
        } else if (kw == "page") {
            const Words w(st, 2);
            EdgeRawPage page;
            page.name = w.at(0);
            // Delays are stored in hundredths of the unit written in the description: 5 becomes
            // 500. Layer delays are scaled alike, whereas build_qedg stores them as written.
            page.delay = static_cast<uint32_t>(w.num(1)) * 100;
            page.label = w.label(0xFF000000);
            page.flag = static_cast<uint8_t>(w.opt("flag", 0));
            doc.pages.push_back(page);
        } else if (kw == "layer") {
            if (doc.pages.empty())
                fail(st, "a layer needs a page");
            const Words w(st, 2);
            EdgeRawPage& page = doc.pages.back();
            const PngPicture pic = load_png(a_dir, w.at(1), st);
            // The first layer sets the page size and later ones must match it, so the
            // multiple-of-4 rule for 8-bit widths needs testing only here.
            if (page.layers.empty()) {
                page.width = static_cast<uint16_t>(pic.width);
                page.height = static_cast<uint16_t>(pic.height);
                if (bpp == 8 && pic.width % 4 != 0)
                    fail(st, "8-bit pictures need a width that is a multiple of 4");
            } else if (pic.width != page.width || pic.height != page.height) {
                fail(st, "every layer of a page has the page's size");
            }
            EdgeRawLayer layer;
            layer.name = w.at(0);
            layer.delay = static_cast<uint32_t>(w.opt("delay", 1)) * 100;
            layer.label = w.label(0xFF000000);
            layer.hidden = w.has("hidden");
            layer.second_flag = static_cast<uint8_t>(w.opt("flag", 0));
            if (bpp == 8) {
                if (!pic.indexed)
                    fail(st, w.at(1) + ": 8-bit documents need palette PNGs");
                layer.pixels = pic.indices;
                if (!explicit_palette && palette.empty())
                    palette = pic.palette;
            } else {
                // Writes blue, green, red and drops alpha: 0xFF112233 becomes the bytes 33 22 11.
                for (uint32_t c : pic.argb) {
                    layer.pixels.push_back(static_cast<uint8_t>(c));
                    layer.pixels.push_back(static_cast<uint8_t>(c >> 8));
                    layer.pixels.push_back(static_cast<uint8_t>(c >> 16));
                }
            }
            page.layers.push_back(std::move(layer));
        } else {
            fail(st, "unknown statement '" + kw + "'");
        }
    }
    // With no colours collected the document gets no palette at all. Otherwise the table always
    // has 256 entries: missing ones stay zero, any beyond that are ignored, and the top byte of
    // each colour is cleared.
    if (!palette.empty()) {
        std::array<uint32_t, 256> pal{};
        for (size_t i = 0; i < palette.size() && i < 256; ++i)
            pal[i] = palette[i] & 0xFFFFFF;
        doc.palettes.push_back(pal);
    }
    return edge2_file(doc);
}

// Takes the same page and layer statements as build_edge2, but converts each picture to an
// Img1Image, with an optional format and origin per layer.
std::vector<uint8_t> build_qedg(const std::vector<Statement>& a_sts, const std::filesystem::path& a_dir)
{
    QedgDoc doc;
    doc.name = Words(a_sts[0], 1).at(0);
    for (size_t i = 1; i < a_sts.size(); ++i) {
        const Statement& st = a_sts[i];
        const std::string& kw = st.words[0];
        if (kw == "page") {
            const Words w(st, 2);
            QedgPage page;
            page.name = w.at(0);
            page.delay = static_cast<uint32_t>(w.num(1));
            page.label = w.label(0xFF000000);
            page.flag = w.opt("flag", 0) != 0;
            doc.pages.push_back(page);
        } else if (kw == "layer") {
            if (doc.pages.empty())
                fail(st, "a layer needs a page");
            const Words w(st, 2);
            QedgLayer layer;
            layer.name = w.at(0);
            layer.image = load_img1(a_dir, w.at(1), st, w.opt("format", 0), w.opt("ox", 0), w.opt("oy", 0));
            layer.delay = static_cast<uint32_t>(w.opt("delay", 1));
            layer.label = w.label(0xFF000000);
            layer.hidden = w.has("hidden");
            layer.second_flag = w.opt("flag", 0) != 0;
            QedgPage& page = doc.pages.back();
            // The page has no size of its own in the description; it takes that of its first
            // layer.
            if (page.layers.empty()) {
                page.width = layer.image.width;
                page.height = layer.image.height;
            }
            page.layers.push_back(std::move(layer));
        } else {
            fail(st, "unknown statement '" + kw + "'");
        }
    }
    return qedg_file(doc);
}

// Returns the document rather than bytes, because build_anilist gathers several of them before
// anything is written.
AniDoc parse_ani(const std::vector<Statement>& a_sts, const std::filesystem::path& a_dir)
{
    AniDoc doc;
    const Words head(a_sts[0], 2);
    doc.origin_x = head.num(0);
    doc.origin_y = head.num(1);
    doc.facing = head.opt("facing", 1);
    // Runs parallel to doc.pages: both grow together in the page branch, so index p means the same
    // page in each.
    std::vector<bool> base_given;
    for (size_t i = 1; i < a_sts.size(); ++i) {
        const Statement& st = a_sts[i];
        const std::string& kw = st.words[0];
        if (kw == "loop") {
            // loop_count is both the number of sections and the next free slot, so this test must
            // come before the store below.
            if (doc.loop_count == 4)
                fail(st, "at most four loop sections");
            const Words w(st, 2);
            doc.loops[static_cast<size_t>(doc.loop_count++)] = {w.num(0), w.num(1)};
        } else if (kw == "extra") {
            const Words w(st, 4);
            for (size_t k = 0; k < 4; ++k)
                doc.extra[k] = w.num(k);
        } else if (kw == "page") {
            const Words w(st, 2);
            AniPage page;
            page.name = w.at(0);
            page.delay = w.num(1);
            page.variants = w.opt("variants", 0);
            page.base = w.opt("base", 0);
            page.blend = w.opt("blend", 1);
            base_given.push_back(w.has("base"));
            doc.pages.push_back(page);
        } else if (kw == "info" || kw == "layer") {
            if (doc.pages.empty())
                fail(st, "'" + kw + "' needs a page");
            AniPage& page = doc.pages.back();
            if (kw == "info") {
                const Words w(st, 7);
                AniInfo info;
                info.key = w.num(0);
                // Value 0 of the statement is the key, hence the shift by one for the six values
                // after it.
                for (size_t k = 0; k < 6; ++k)
                    info.values[k] = w.num(k + 1);
                page.info.push_back(info);
            } else {
                const Words w(st, 2);
                // A blend of -1 records that the layer statement gave none; a page without one
                // gets 1.
                page.layers.push_back({w.opt("blend", -1), w.at(0), load_img1(a_dir, w.at(1), st)});
            }
        } else {
            fail(st, "unknown statement '" + kw + "'");
        }
    }
    // Fills in missing bases only now, because a page's layer count is not final until all
    // statements are read. The variants are counted off the end: 5 layers with 2 variants give
    // base 3. The cast to signed lets 1 layer with 3 variants come out as -2 and be raised to 0,
    // where unsigned arithmetic would wrap.
    for (size_t p = 0; p < doc.pages.size(); ++p)
        if (!base_given[p])
            doc.pages[p].base = std::max(0, static_cast<int32_t>(doc.pages[p].layers.size()) - doc.pages[p].variants);
    return doc;
}

// Entries keep the order of their statements, and an empty one still takes up a position, so those
// after it do not move up.
std::vector<uint8_t> build_anilist(const std::vector<Statement>& a_sts, const std::filesystem::path& a_dir)
{
    std::vector<std::optional<AniDoc>> entries;
    for (size_t i = 1; i < a_sts.size(); ++i) {
        const Statement& st = a_sts[i];
        if (st.words[0] == "empty") {
            entries.emplace_back(std::nullopt);
        } else if (st.words[0] == "entry") {
            const std::filesystem::path path = a_dir / Words(st, 1).at(0);
            std::vector<uint8_t> text;
            try {
                text = read_file_bytes(path);
            } catch (const std::exception& e) {
                fail(st, e.what());
            }
            // The entry file is split on its own, so line numbers in errors from parse_ani count
            // within that file and not within the list.
            const std::vector<Statement> sts = description_lines(std::string(text.begin(), text.end()));
            // parse_ani does not look at the keyword itself, so the kind is checked here.
            if (sts.empty() || sts[0].words[0] != "ani")
                fail(st, path.string() + " is not an ani description");
            // Pictures of an entry are looked up beside the entry's own file, which may be in
            // another folder than the list.
            entries.emplace_back(parse_ani(sts, path.parent_path()));
        } else {
            fail(st, "unknown statement '" + st.words[0] + "'");
        }
    }
    return anilist_file(entries);
}

std::vector<uint8_t> build_bg(const std::vector<Statement>& a_sts, const std::filesystem::path& a_dir)
{
    BgDoc doc;
    // Says which list the line statements go to: primary until a secondary statement appears, and
    // the secondary one from then on.
    bool secondary = false;
    for (size_t i = 1; i < a_sts.size(); ++i) {
        const Statement& st = a_sts[i];
        const std::string& kw = st.words[0];
        if (kw == "bounds") {
            const Words w(st, 4);
            doc.bounds = {w.num(0), w.num(1), w.num(2), w.num(3)};
        } else if (kw == "layer") {
            // A layer has no positional words; whatever is left out takes the default given below.
            const Words w(st, 0);
            BgLayer layer;
            layer.x = w.opt("x", 0);
            layer.y = w.opt("y", 0);
            layer.scale = w.optf("scale", 1.0f);
            layer.blend = w.opt("blend", 0);
            layer.repeat = w.opt("repeat", 0);
            layer.draw_layer = w.opt("depth", 0);
            // What the stage reads from a layer: the auto-scroll speed (pixels a frame) and the
            // alpha wave (period in frames, lowest and highest alpha).
            layer.carried_f = w.optf("scroll", 0.0f);
            layer.carried1 = w.opt("wave", 0);
            layer.carried2 = w.opt("low", 255);
            layer.carried3 = w.opt("high", 255);
            doc.layers.push_back(layer);
        } else if (kw == "image") {
            if (doc.layers.empty())
                fail(st, "an image needs a layer");
            doc.layers.back().images.push_back(load_img1(a_dir, Words(st, 1).at(0), st));
        } else if (kw == "line") {
            const Words w(st, 4);
            // The optional is dereferenced only while the flag is set, which happens together with
            // the emplace below.
            const BgLine line{w.num(0), w.num(1), w.num(2), w.num(3)};
            (secondary ? *doc.secondary : doc.primary).push_back(line);
        } else if (kw == "secondary") {
            secondary = true;
            // Creates the list even when no line follows, so present but empty differs from
            // absent. Repeating the statement starts the list afresh.
            doc.secondary.emplace();
        } else {
            fail(st, "unknown statement '" + kw + "'");
        }
    }
    return bg_file(doc);
}

} // namespace

// Takes the folder separately from the text, since the text alone does not say where its pictures
// are.
std::vector<uint8_t> build_anim(const std::string& a_text, const std::filesystem::path& a_dir)
{
    const std::vector<Statement> sts = description_lines(a_text);
    // There is no statement to take a line number from, so this error carries none. The check also
    // protects the access to the first statement below.
    if (sts.empty())
        throw std::runtime_error("empty description");
    const std::string& kind = sts[0].words[0];
    if (kind == "edge2")
        return build_edge2(sts, a_dir);
    if (kind == "qedg")
        return build_qedg(sts, a_dir);
    if (kind == "ani")
        return ani_file(parse_ani(sts, a_dir));
    if (kind == "anilist")
        return build_anilist(sts, a_dir);
    if (kind == "bg")
        return build_bg(sts, a_dir);
    fail(sts[0], "unknown format '" + kind + "' (edge2, qedg, ani, anilist or bg)");
}

std::vector<uint8_t> build_anim_file(const std::filesystem::path& a_path)
{
    // Read outside the try, so a failure to read the description itself passes through without the
    // added path.
    const std::vector<uint8_t> text = read_file_bytes(a_path);
    try {
        return build_anim(std::string(text.begin(), text.end()), a_path.parent_path());
    } catch (const std::runtime_error& e) {
        // No space follows the colon because messages from fail begin with the line number.
        throw std::runtime_error(a_path.string() + ":" + e.what());
    }
}

} // namespace datakit
