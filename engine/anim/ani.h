// Page animations: a QAni is a sequence of pages, each a stack of textured layers drawn around
// an origin point, with up to four loop sections and per-page info records (hit rectangles).
// ".ani" streams hold one animation, ".anilist" streams several. QAniPlay steps through the
// pages of one animation.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/anim/load_fault.h"
#include "engine/app/ref.h"

class QImg;
class QStream;

inline constexpr char ANI_HEADER_SIGN4[4] = {'a', 'n', '0', '['};
inline constexpr char ANI_FOOTER_SIGN4[4] = {'a', 'n', '0', ']'};
inline constexpr char ANI_PAGE_HEADER_SIGN4[4] = {'a', 'p', '3', '['};
inline constexpr char ANI_PAGE_FOOTER_SIGN4[4] = {'a', 'p', '3', ']'};
constexpr int32_t QANI_MAX_LOOPS = 4;
// Longest name a page or layer header may hold.
constexpr int32_t QANI_MAX_NAME = 256;

struct QAniInfo {
    int32_t v[6] = {};
};

class QAniLayer : public QRef {
public:
    QAniLayer() = default;
    ~QAniLayer() override;

    int32_t m_blend = -1; // negative: the page's
    std::string m_name;
    QImg* m_tex = nullptr;
};

class QAniPage : public QRef {
public:
    QAniPage() = default;
    ~QAniPage() override;

    // Reads one page; false after a report when the stream is null or the page is malformed.
    bool load(QStream* a_strm);
    void clear();
    bool get_info(int32_t a_key, QAniInfo* a_out) const;
    // Draws the back layer, the chosen variant and the base layers (layer 0 on top) with the
    // origin point at the world origin, mirrored in x when asked.
    void draw(int32_t a_ox, int32_t a_oy, bool a_mirror, int32_t a_variant);
    int32_t layer_count() const { return static_cast<int32_t>(m_layers.size()); }

    int32_t m_delay = 0;
    int32_t m_carried1 = 0;
    int32_t m_blend = 0;
    std::string m_name;
    std::map<int32_t, QAniInfo> m_info;
    int32_t m_carried2 = 0;
    std::vector<QAniLayer*> m_layers;
    int32_t m_base = 0;
    int32_t m_variants = 0;
};

class QAni : public QRef {
public:
    QAni() = default;
    ~QAni() override;

    // A new animation, or null when it cannot be read. A wrong closing sign is handed to
    // a_fault, or stops the program when a_fault is null.
    static QAni* create(QStream* a_strm, const char* a_name, QLoadFault* a_fault = nullptr);
    bool load(QStream* a_strm, const char* a_name, QLoadFault* a_fault = nullptr);
    void clear();
    int32_t page_count() const { return static_cast<int32_t>(m_pages.size()); }
    // The page's delay, 0 for an index out of range.
    int32_t page_delay(int32_t a_page) const;
    // One of the header's four float values (kept as their bits in m_extra): values 0 and 1 are
    // the animation's velocity pair. 0.0 for an index outside 0 to 3.
    float header_float(int32_t a_index) const
    {
        if (a_index < 0 || a_index >= static_cast<int32_t>(m_extra.size()))
            return 0.0f;
        return std::bit_cast<float>(m_extra[static_cast<size_t>(a_index)]);
    }

    std::string m_name;
    int32_t m_ox = 0;
    int32_t m_oy = 0;
    int32_t m_facing = -1;
    int32_t m_loop_count = 0;
    std::array<std::array<int32_t, 2>, QANI_MAX_LOOPS> m_loops{}; // start, length
    std::array<int32_t, 4> m_extra{};
    std::vector<QAniPage*> m_pages;
};

class QAniList : public QRef {
public:
    QAniList() = default;
    ~QAniList() override;

    static QAniList* create(QStream* a_strm, const char* a_name, QLoadFault* a_fault = nullptr);
    bool load(QStream* a_strm, const char* a_name, QLoadFault* a_fault = nullptr);
    void clear();
    void add(QAni* a_ani);
    // The page blend mode of every page of every animation; empty entries are passed over.
    void set_blend(int32_t a_mode);

    std::vector<QAni*> m_anis;
};

class QAniPlay : public QRef {
public:
    ~QAniPlay() override;

    static QAniPlay* create(QAni* a_ani);
    void setpage(int32_t a_page);
    bool is_page_start() const;
    int32_t get_loop_index() const;
    int32_t leave_loop();
    // One tick; true when the end was reached (with or without wrapping).
    bool step();
    // (code, page): 0 still waiting, 1 another page, 2 the end was reached.
    int32_t calc_next_page(int32_t* a_page);

    QAni* m_ani = nullptr;
    int32_t m_page = 0;
    int32_t m_wait = 0;
    bool m_leave_loop = false;
    bool m_backward = false;
    int32_t m_delay_offset = 0;
    bool m_wrap = true;

private:
    QAniPlay() = default;
};
