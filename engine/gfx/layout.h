// Text layout of one message page: words (body text with optional ruby above it) and control
// items (colours, shake, large glyphs, line breaks, inline animations) are arranged into rows
// of fixed-size cells and played like a typewriter, each glyph fading into place two frames
// after the previous one, then drawn with a body font and a ruby font.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class QFont;
class QRef;

// How a glyph appears: 0 turns in about its axis, 1 slides in from the right, 2 drops in from
// below, any other value shrinks from twice its size (the game uses 3).
extern int32_t qlayout_glyph_mode;
// Outlines every glyph cell in red (a debugging aid of the message window).
extern bool qlayout_glyph_frames;

// What the layout needs of an inline object (a frame player of the animation library): its
// width, one tick of its animation, and drawing it at a point. Unset operations give width 0,
// do not step and draw nothing.
struct QLayoutObjectOps {
    int32_t (*getwidth)(QRef* a_object) = nullptr;
    void (*step)(QRef* a_object) = nullptr;
    void (*draw)(QRef* a_object, int32_t a_x, int32_t a_y, int32_t a_flags) = nullptr;
};
extern QLayoutObjectOps qlayout_object_ops;

enum QLayoutKind : int32_t {
    QLAYOUT_WORD = 0,
    QLAYOUT_COLOR = 1,     // value: ARGB colour
    QLAYOUT_COLOR_END = 2, // back to the default colour
    QLAYOUT_SHAKE_ON = 3,
    QLAYOUT_SHAKE_OFF = 4,
    QLAYOUT_LARGE_ON = 5, // body glyphs 1.4 times larger
    QLAYOUT_LARGE_OFF = 6,
    QLAYOUT_BREAK = 7,
    QLAYOUT_OBJECT = 8, // value: an object drawn in the text flow
};

// Glyph flags.
constexpr uint32_t QLAYOUT_SHAKE = 0x1;
constexpr uint32_t QLAYOUT_LARGE = 0x2;
constexpr uint32_t QLAYOUT_AXIS_X = 0x4;
constexpr uint32_t QLAYOUT_AXIS_Y = 0x8;
constexpr uint32_t QLAYOUT_AXIS_Z = 0x10; // set on body glyphs and objects, never on ruby

struct QLayoutGlyph {
    float m_scale = 0.0f;  // appearance progress, 0 .. 1
    uint32_t m_color = 0;  // ARGB; the alpha byte is the fade
    int32_t m_start = 0;   // frame at which the glyph begins to appear
    int32_t m_elapsed = 0; // frames since the start (negative before it)
    uint32_t m_flags = 0;
};

struct QLayoutItem {
    QLayoutItem() = default;
    QLayoutItem(const QLayoutItem&) = delete;
    QLayoutItem& operator=(const QLayoutItem&) = delete;
    // Runs the release function (inline objects drop their reference).
    ~QLayoutItem();

    int32_t m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    int32_t m_ruby_len = 0;
    int32_t m_body_len = 0;
    // Copies with a terminating zero; empty when the word has no such text.
    std::vector<char16_t> m_ruby;
    std::vector<char16_t> m_body;
    uint32_t m_color = 0;     // kind 1
    QRef* m_object = nullptr; // kind 8 (one reference)
    std::vector<QLayoutGlyph> m_ruby_glyphs;
    std::vector<QLayoutGlyph> m_body_glyphs;
    int32_t m_kind = QLAYOUT_WORD;
    void (*m_release)(QLayoutItem* a_item) = nullptr;
};

struct QLayout {
    // Appends a word; a length below 0 runs to the terminating zero. Items are added only
    // while m_locked is above 0.
    void add_word(const char16_t* a_body, int32_t a_body_len, const char16_t* a_ruby, int32_t a_ruby_len);
    // Appends a control item of kind 1-8 (a_color for kind 1, a_object for kind 8; a null
    // object adds nothing).
    void add_control(int32_t a_kind, uint32_t a_color = 0, QRef* a_object = nullptr);
    // Destroys every item; frame, flags and sizes stay.
    void clear();
    // Positions the items in rows of cells; a line height of 0 or less fits each row to its
    // content.
    void arrange(int32_t a_body_cw, int32_t a_body_ch, int32_t a_ruby_cw, int32_t a_ruby_ch, int32_t a_spacing,
                 int32_t a_line_height);
    void start_typing();
    // One typewriter tick: true while some glyph has not yet fully appeared.
    bool update();
    // Draws with the top-left corner at (x, y); a missing font falls back to debug text.
    void draw(int32_t a_x, int32_t a_y, QFont* a_body_font, QFont* a_ruby_font);
    // One glyph in its cell, with the appearance effect, shadows and the large and shake rules.
    void draw_glyph(QFont* a_font, bool a_ruby, int32_t a_left, int32_t a_top, int32_t a_right, int32_t a_bottom,
                    char16_t a_code, const QLayoutGlyph& a_glyph);
    // True when any body or ruby character is printable (control codes are not).
    bool has_printable() const;

    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<std::unique_ptr<QLayoutItem>> m_items;
    int32_t m_spacing = 0;
    int32_t m_body_cw = 0;
    int32_t m_body_ch = 0;
    int32_t m_ruby_cw = 0;
    int32_t m_ruby_ch = 0;
    int32_t m_frame = 0;
    bool m_ruby_spread = false;
    bool m_body_spread = false;
    bool m_changed = false;
    int32_t m_locked = 0;
    uint32_t m_default_color = 0;
};
