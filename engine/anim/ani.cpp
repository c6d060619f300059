/*
 * Reads page animations from binary streams, draws their layered pages and steps a player through
 * them. A list reads its entries, an animation its header and then its pages, a page its layer
 * headers and then the textures; pages and animations end in a closing sign that shows whether
 * reading is still in step. Counts are checked against the bytes left before memory is reserved
 * for them. A malformed page becomes an empty one, while a wrong closing sign on the animation
 * refuses the whole animation through a load fault. The player holds a reference to its animation
 * and changes only its own fields; calc_next_page() chooses the page and step() applies it.
 */
#include "engine/anim/ani.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/anim/anim_textures.h"
#include "engine/app/log.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/io/le_bytes.h"
#include "engine/io/stream.h"
#include "engine/io/stream_fields.h"

namespace {

// Smallest encodings, used to refuse counts the rest of a stream cannot hold: a page is its
// two signs, six words, the info, name and layer counts; an info record is seven words; a
// layer is its blend word, its name length and an IMG1 stream of at least 30 bytes.
constexpr int64_t kMinPage = 4 + 24 + 4 + 4 + 4 + 4;
constexpr int64_t kMinInfo = 28;
constexpr int64_t kMinLayer = 4 + 4 + 30;

// Returns false so that a reader can report the format error and fail in one statement.
bool data_error()
{
    qerr_handle(QERR_DATA_FORMAT);
    return false;
}

// A name of at most QANI_MAX_NAME bytes; longer ones are refused.
bool read_name(QStream* a_strm, std::string* a_out)
{
    int32_t len = 0;
    if (!qstrm_read_i32(a_strm, &len) || len < 0 || len > QANI_MAX_NAME)
        return false;
    // No terminator is stored, because assign() takes the length, so a name may fill all 256
    // bytes.
    char buf[QANI_MAX_NAME];
    if (a_strm->read(buf, len) != len)
        return false;
    a_out->assign(buf, static_cast<size_t>(len));
    return true;
}

// Ticks left on a page: its delay plus the offset, less the tick being shown. Delays come from
// files, so the sum is taken wide and kept within 32 bits.
int32_t wait_for(const QAni* a_ani, int32_t a_page, int32_t a_offset)
{
    // A delay of 4 with offset 0 gives 3: three steps count it down to 0 and the fourth moves on,
    // so the page lasts 4 ticks. A delay of 0 gives -1, which counts as already over.
    const int64_t wait = static_cast<int64_t>(a_ani->page_delay(a_page)) + a_offset - 1;
    return static_cast<int32_t>(std::clamp<int64_t>(wait, INT32_MIN, INT32_MAX));
}

bool is_texture(const QImg* a_img)
{
    return a_img && (a_img->m_kind & QIMG_KIND_TEXTURE_BIT);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Layers and pages

QAniLayer::~QAniLayer()
{
    qref_release(m_tex);
}

QAniPage::~QAniPage()
{
    clear();
}

// Gives up the page's reference to each layer and puts the fields back to their defaults, so
// load() can reuse a page and QAni::load() can blank one that failed.
void QAniPage::clear()
{
    for (QAniLayer* layer : m_layers)
        layer->release();
    m_layers.clear();
    m_base = 0;
    m_variants = 0;
    m_delay = 0;
    m_carried1 = 0;
    m_blend = 0;
    m_carried2 = 0;
    m_name.clear();
    m_info.clear();
}

// On failure the fields and layers read so far stay in the page; the caller has to clear() it, as
// QAni::load() does.
bool QAniPage::load(QStream* a_strm)
{
    clear();
    if (!a_strm) {
        qerr_handle("引数が正しくありません\n");
        return false;
    }
    if (!qstrm_read_sign(a_strm, ANI_PAGE_HEADER_SIGN4))
        return data_error();
    int32_t info_count = 0;
    if (!qstrm_read_i32(a_strm, &m_base) || !qstrm_read_i32(a_strm, &m_variants) || !qstrm_read_i32(a_strm, &m_delay)
        || !qstrm_read_i32(a_strm, &m_carried1) || !qstrm_read_i32(a_strm, &m_blend)
        || !qstrm_read_i32(a_strm, &m_carried2) || !qstrm_read_i32(a_strm, &info_count))
        return data_error();
    // Dividing the bytes left, rather than multiplying the count, cannot overflow. With 60 bytes
    // left, 60 / 28 lets through at most 2 records.
    if (info_count < 0 || info_count > qstrm_bytes_left(a_strm) / kMinInfo)
        return data_error();
    for (int32_t i = 0; i < info_count; ++i) {
        int32_t key = 0;
        QAniInfo info;
        if (!qstrm_read_i32(a_strm, &key))
            return data_error();
        for (int32_t& v : info.v)
            if (!qstrm_read_i32(a_strm, &v))
                return data_error();
        // When a key occurs twice, the later record replaces the earlier one.
        m_info[key] = info;
    }
    int32_t layer_count = 0;
    if (!read_name(a_strm, &m_name) || !qstrm_read_i32(a_strm, &layer_count))
        return data_error();
    if (layer_count < 0 || layer_count > qstrm_bytes_left(a_strm) / kMinLayer)
        return data_error();
    m_layers.reserve(static_cast<size_t>(layer_count));
    for (int32_t i = 0; i < layer_count; ++i) {
        auto* layer = new QAniLayer;
        // The layer joins the page before its header is read, so clear() releases it even if the
        // next read fails.
        m_layers.push_back(layer);
        if (!qstrm_read_i32(a_strm, &layer->m_blend) || !read_name(a_strm, &layer->m_name))
            return data_error();
    }
    // A texture that fails to load leaves its layer empty; the closing sign shows whether the
    // stream is still in step.
    for (QAniLayer* layer : m_layers)
        layer->m_tex = qanim_load_texture(a_strm);
    if (!qstrm_read_sign(a_strm, ANI_PAGE_FOOTER_SIGN4))
        return data_error();
    return true;
}

bool QAniPage::get_info(int32_t a_key, QAniInfo* a_out) const
{
    const auto it = m_info.find(a_key);
    if (it == m_info.end())
        return false;
    if (a_out)
        *a_out = it->second;
    return true;
}

// Paints from back to front. With m_base 2 and m_variants 3, layer 5 is the back, layers 2 to 4
// are variants 0 to 2, and layers 1 and 0 come last. An a_variant outside the range draws no
// variant. The back layer and the variant use the page's blend mode, whatever their own m_blend
// says.
void QAniPage::draw(int32_t a_ox, int32_t a_oy, bool a_mirror, int32_t a_variant)
{
    if (!g_qvideo)
        return;
    g_qvideo->setblend(m_blend);
    g_world_stack->push();
    if (a_mirror)
        qvideo_scale(-1.0f, 1.0f, 1.0f);
    else
        qvideo_set_world();
    const int64_t count = layer_count();
    // m_base and m_variants come from the file, so indices are formed in 64 bits and tested here;
    // an index without a layer or texture draws nothing.
    auto draw_layer = [&](int64_t a_index) {
        if (a_index >= 0 && a_index < count && is_texture(m_layers[a_index]->m_tex))
            m_layers[a_index]->m_tex->draw(-a_ox, -a_oy);
    };
    draw_layer(static_cast<int64_t>(m_base) + m_variants);
    if (m_variants > 0 && a_variant >= 0 && a_variant < m_variants)
        draw_layer(static_cast<int64_t>(m_base) + a_variant);
    // A base larger than the layer count is cut to it, and a base of zero or less skips the loop.
    for (int64_t i = std::min<int64_t>(m_base, count) - 1; i >= 0; --i) {
        QAniLayer* layer = m_layers[i];
        if (!is_texture(layer->m_tex))
            continue;
        const int32_t mode = layer->m_blend >= 0 ? layer->m_blend : m_blend;
        if (mode == 1) {
            g_qvideo->setblend(1);
            layer->m_tex->draw(-a_ox, -a_oy);
        } else {
            // Modes other than 1 draw with the global specular colour at 0. It is put back
            // straight after, so the next layer in mode 1 and later drawing still see the caller's
            // value.
            const uint32_t specular = g_specular;
            g_specular = 0;
            g_qvideo->setblend(mode);
            layer->m_tex->draw(-a_ox, -a_oy);
            g_specular = specular;
        }
    }
    // Balances the push above; the return for a missing video device comes before that push.
    qvideo_pop_world();
}

// ---------------------------------------------------------------------------------------------
// Animations

QAni::~QAni()
{
    clear();
}

void QAni::clear()
{
    for (QAniPage* page : m_pages)
        page->release();
    m_pages.clear();
    m_name.clear();
    m_ox = 0;
    m_oy = 0;
    m_facing = -1;
    m_loop_count = 0;
    m_loops = {};
    m_extra = {};
}

int32_t QAni::page_delay(int32_t a_page) const
{
    if (a_page < 0 || a_page >= page_count())
        return 0;
    return m_pages[a_page]->m_delay;
}

QAni* QAni::create(QStream* a_strm, const char* a_name, QLoadFault* a_fault)
{
    // The new object's reference passes to the caller on success and is released here on failure.
    auto* ani = new QAni;
    if (!ani->load(a_strm, a_name, a_fault)) {
        ani->release();
        return nullptr;
    }
    return ani;
}

bool QAni::load(QStream* a_strm, const char* a_name, QLoadFault* a_fault)
{
    clear();
    if (!a_strm)
        return false;
    if (!qstrm_read_sign(a_strm, ANI_HEADER_SIGN4))
        return data_error();
    int32_t page_count = 0;
    bool ok = qstrm_read_i32(a_strm, &m_ox) && qstrm_read_i32(a_strm, &m_oy) && qstrm_read_i32(a_strm, &m_facing)
              && qstrm_read_i32(a_strm, &m_loop_count);
    // All four start and length pairs are in the stream whatever m_loop_count says. Once a read
    // has failed, ok skips the rest.
    for (auto& loop : m_loops)
        ok = ok && qstrm_read_i32(a_strm, &loop[0]) && qstrm_read_i32(a_strm, &loop[1]);
    for (int32_t& v : m_extra)
        ok = ok && qstrm_read_i32(a_strm, &v);
    ok = ok && qstrm_read_i32(a_strm, &page_count);
    // Only four loop sections exist.
    if (!ok || m_loop_count > QANI_MAX_LOOPS || page_count < 0 || page_count > qstrm_bytes_left(a_strm) / kMinPage) {
        clear();
        return data_error();
    }
    m_pages.reserve(static_cast<size_t>(page_count));
    for (int32_t i = 0; i < page_count; ++i) {
        auto* page = new QAniPage;
        if (!page->load(a_strm)) {
            qerr_printf("アニメページのロードに失敗しました: %s[%d]\n", a_name ? a_name : "", i);
            // The failed page is kept as an empty one, so the pages after it keep their indices.
            // Reading goes on from where the page stopped.
            page->clear();
        }
        m_pages.push_back(page);
    }
    if (!qstrm_read_sign(a_strm, ANI_FOOTER_SIGN4)) {
        QLoadFault fault;
        fault.set_assertion("QAni::load", "memcmp(sign, ANI_FOOTER_SIGN4, 4) == 0 && \"CheckAniFooterSign\"", 575);
        qload_fault_forward(fault, a_fault);
        clear();
        return false;
    }
    // The name is set only once the closing sign has matched, so a refused animation is left
    // without one.
    m_name = a_name ? a_name : "";
    return true;
}

// ---------------------------------------------------------------------------------------------
// Lists

QAniList::~QAniList()
{
    clear();
}

void QAniList::clear()
{
    for (QAni* ani : m_anis)
        if (ani)
            ani->release();
    m_anis.clear();
}

// Takes a reference of its own, so the caller keeps its reference. Null is stored as an empty
// entry.
void QAniList::add(QAni* a_ani)
{
    if (a_ani)
        a_ani->addref();
    m_anis.push_back(a_ani);
}

QAniList* QAniList::create(QStream* a_strm, const char* a_name, QLoadFault* a_fault)
{
    auto* list = new QAniList;
    if (!list->load(a_strm, a_name, a_fault)) {
        list->release();
        return nullptr;
    }
    return list;
}

bool QAniList::load(QStream* a_strm, const char* a_name, QLoadFault* a_fault)
{
    clear();
    if (!a_strm)
        return false;
    int32_t count = 0;
    // Each entry takes at least its kind byte, so a count above the bytes left cannot be real.
    if (!qstrm_read_i32(a_strm, &count) || count < 0 || count > qstrm_bytes_left(a_strm))
        return data_error();
    m_anis.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        uint8_t kind = 0;
        if (a_strm->read(&kind, 1) != 1)
            return data_error();
        if (kind == 'T') {
            // A local fault lets this loop tell a wrong closing sign from an ordinary format
            // error, and drop the list only for the first.
            QLoadFault fault;
            QAni* ani = QAni::create(a_strm, a_name, &fault);
            if (fault.kind == QLoadFault::assertion || fault.kind == QLoadFault::fatal) {
                qload_fault_forward(fault, a_fault);
                return false;
            }
            // The list takes over the reference from create(). An animation refused for a format
            // error arrives as null and becomes an empty entry.
            m_anis.push_back(ani);
        } else if (kind == 'F') {
            m_anis.push_back(nullptr);
        } else {
            return data_error();
        }
    }
    return true;
}

// Layers with a blend mode of their own, 0 or above, still draw the base part of a page in that
// mode.
void QAniList::set_blend(int32_t a_mode)
{
    for (QAni* ani : m_anis)
        if (ani)
            for (QAniPage* page : ani->m_pages)
                page->m_blend = a_mode;
}

// ---------------------------------------------------------------------------------------------
// Player

QAniPlay::~QAniPlay()
{
    qref_release(m_ani);
}

// A null animation gives a player whose step() reports the end on every call.
QAniPlay* QAniPlay::create(QAni* a_ani)
{
    auto* play = new QAniPlay;
    play->m_ani = a_ani;
    if (a_ani) {
        a_ani->addref();
        // An animation without pages starts with nothing to wait for.
        play->m_wait = a_ani->page_count() > 0 ? wait_for(a_ani, 0, 0) : 0;
    }
    return play;
}

// Restarts the page's wait even when the page is already showing. An index out of range changes
// nothing, and m_leave_loop is left as it was.
void QAniPlay::setpage(int32_t a_page)
{
    if (!m_ani || a_page < 0 || a_page >= m_ani->page_count())
        return;
    m_wait = wait_for(m_ani, a_page, m_delay_offset);
    m_page = a_page;
}

bool QAniPlay::is_page_start() const
{
    if (!m_ani)
        return false;
    // The offset is left out on purpose of the comparison: with delay 3 the start is the tick
    // where the wait is 2. Offset 2 starts the wait at 4 and gets there two ticks later; offset -1
    // starts it at 1 and never does.
    return m_wait == static_cast<int64_t>(m_ani->page_delay(m_page)) - 1;
}

int32_t QAniPlay::get_loop_index() const
{
    if (!m_ani)
        return -1;
    const int32_t loops = std::min(m_ani->m_loop_count, QANI_MAX_LOOPS);
    for (int32_t i = 0; i < loops; ++i) {
        const int64_t start = m_ani->m_loops[i][0];
        const int64_t length = m_ani->m_loops[i][1];
        // The end is exclusive: start 2, length 3 covers pages 2 to 4. Where sections overlap, the
        // lowest index wins, and a length of zero or less matches no page.
        if (start <= m_page && m_page < start + length)
            return i;
    }
    return -1;
}

// Jumps out of the current section at once, without waiting for the page to run out. Returns -1
// outside a section, 0 after a jump to a neighbouring page, and 1 when the jump passed the end of
// the animation. It wraps then even if m_wrap is false.
int32_t QAniPlay::leave_loop()
{
    const int32_t index = get_loop_index();
    if (index < 0)
        return -1;
    m_leave_loop = false;
    const int32_t n = m_ani->page_count();
    const int64_t s = m_ani->m_loops[index][0];
    const int64_t len = m_ani->m_loops[index][1];
    if (!m_backward) {
        // In six pages, section {2, 3} goes to page 5, while {4, 2} gives 6, which is no page, and
        // so restarts at 0.
        if (s + len < n) {
            setpage(static_cast<int32_t>(s + len));
            return 0;
        }
        m_page = 0;
        if (n > 0)
            m_wait = wait_for(m_ani, 0, m_delay_offset);
        return 1;
    }
    if (s - 1 < 0) {
        setpage(n - 1);
        return 1;
    }
    setpage(static_cast<int32_t>(s - 1));
    return 0;
}

// Needs an animation, which step() makes sure of. It leaves m_page and m_wait to the caller but
// may clear m_leave_loop.
int32_t QAniPlay::calc_next_page(int32_t* a_page)
{
    *a_page = m_page;
    if (m_wait > 0)
        return 0;
    const int32_t n = m_ani->page_count();
    const int32_t end = m_backward ? 0 : n - 1;
    const int32_t restart = m_backward ? n - 1 : 0;
    const int32_t direction = m_backward ? -1 : 1;
    const int32_t loop = get_loop_index();
    if (loop >= 0) {
        // Sections come from the file: their ends are computed wide, so no value overflows.
        const int64_t s = m_ani->m_loops[loop][0];
        // The last page of section {2, 3} is 2 + 3 - 1 = 4. Forward play turns there and goes back
        // to 2; backward play turns at 2 and goes to 4.
        const int64_t last = std::min<int64_t>(s + m_ani->m_loops[loop][1] - 1, INT32_MAX);
        const int64_t turn = m_backward ? s : last;
        // This comes before the end test, so a section that reaches the last page keeps repeating
        // and reports no end until it is left.
        if (m_page == turn) {
            if (!m_leave_loop) {
                *a_page = static_cast<int32_t>(m_backward ? last : s);
                return 1;
            }
            // The request is used up here, and the page moves on below as if there were no
            // section: from 4 to 5.
            m_leave_loop = false;
        }
    } else {
        // A request made outside a section is dropped when the page runs out, so it cannot break a
        // section entered later.
        m_leave_loop = false;
    }
    if (m_page != end) {
        *a_page
            = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(m_page) + direction, INT32_MIN, INT32_MAX));
        return 1;
    }
    *a_page = m_wrap ? restart : m_page;
    return 2;
}

bool QAniPlay::step()
{
    // An animation without pages has nothing to play: it is always at its end.
    if (!m_ani || m_ani->page_count() == 0)
        return true;
    int32_t page = m_page;
    const int32_t code = calc_next_page(&page);
    if (code == 0) {
        --m_wait;
        return false;
    }
    m_page = page;
    // The wait restarts even if the page stays the same, so a player that does not wrap reports
    // the end again each time the last page's wait runs out.
    m_wait = wait_for(m_ani, page, m_delay_offset);
    return code == 2;
}
