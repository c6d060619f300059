/*
 * Rebuilds a stage backdrop from a background stream and draws its layers. Loading is one forward
 * pass: opening signs, layer records with their pictures, bounds, a line list, an optional second
 * list and the end sign. Counts are checked against the bytes left before memory is set aside for
 * them. Faults are gathered in a local QLoadFault and forwarded to the caller. The background owns
 * its layers and lists, a layer holds one reference to each of its pictures, and a failed load
 * keeps what it had read until the next clear.
 */
#include "engine/anim/background.h"

#include <cstring>

#include "engine/anim/anim_textures.h"
#include "engine/app/log.h"
#include "engine/app/path.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/io/le_bytes.h"
#include "engine/io/stream.h"
#include "engine/io/stream_fields.h"

namespace {

// A layer record is fifteen words; a line four; an IMG1 stream at least 30 bytes.
constexpr int64_t kMinLayer = 60;
constexpr int64_t kLineBytes = 16;
constexpr int64_t kMinImage = 30;

} // namespace

// ---------------------------------------------------------------------------------------------
// Line lists

VwLINELIST* VwLINELIST::create_from_stream(QStream* a_strm, QLoadFault* a_fault)
{
    if (!a_strm)
        return nullptr;
    auto* list = new VwLINELIST;
    if (!list->load(a_strm, a_fault)) {
        delete list;
        return nullptr;
    }
    return list;
}

bool VwLINELIST::load(QStream* a_strm, QLoadFault* a_fault)
{
    clear();
    QLoadFault fault;
    if (!qstrm_read_sign(a_strm, SIGN_HEAD)) {
        fault.set_assertion("VwLINELIST::load", "memcmp(sign, SIGN_HEAD, SIGN_SIZE) == 0", 44);
        qload_fault_forward(fault, a_fault);
        return false;
    }
    int32_t count = 0;
    // A count the stream cannot hold would end in a wrong footer: it is refused as one.
    bool ok
        = qstrm_read_i32(a_strm, &count) && count >= 0 && count <= (qstrm_bytes_left(a_strm) - SIGN_SIZE) / kLineBytes;
    // A refused count skips the resize, so a damaged number cannot ask for a huge list. With 24
    // bytes left after the count, (24 - 4) / 16 allows one line, and a count of 2 falls through to
    // the footer fault.
    if (ok) {
        m_lines.resize(static_cast<size_t>(count));
        for (QMapLine& line : m_lines)
            ok = ok && qstrm_read_i32(a_strm, &line.x1) && qstrm_read_i32(a_strm, &line.y1)
                 && qstrm_read_i32(a_strm, &line.x2) && qstrm_read_i32(a_strm, &line.y2);
    }
    if (!ok || !qstrm_read_sign(a_strm, SIGN_FOOT)) {
        m_lines.clear();
        fault.set_assertion("VwLINELIST::load", "memcmp(sign, SIGN_FOOT, SIGN_SIZE) == 0", 56);
        qload_fault_forward(fault, a_fault);
        return false;
    }
    return true;
}

void VwLINELIST::clear()
{
    if (m_locked != 0)
        qassert_fail("VwLINELIST::clear", "m_locked == 0", 22, "%s", "");
    m_lines.clear();
    m_locked = 0;
}

void VwLINELIST::remove(int32_t a_index)
{
    if (m_locked != 0)
        qassert_fail("VwLINELIST::remove", "m_locked == 0", 142, "%s", "");
    if (a_index < 0 || a_index >= count())
        return;
    m_lines.erase(m_lines.begin() + a_index);
}

// ---------------------------------------------------------------------------------------------
// Layers

QBGLayer::~QBGLayer()
{
    for (QImg* img : m_images)
        img->release();
}

void QBGLayer::reset()
{
    for (QImg* img : m_images)
        img->release();
    m_images.clear();
    m_blend = 0;
    m_repeat = 0;
    m_param0 = 0;
    m_param1 = 0;
    m_x = 0;
    m_y = 0;
    m_depth = 0;
    m_factor[0] = 1.0f;
    m_factor[1] = 1.0f;
    m_scale = 1.0f;
    m_paramf = 0.0f;
    m_param2 = 0;
    m_param3 = 255;
    m_param4 = 255;
}

bool QBGLayer::load(QStream* a_strm)
{
    reset();
    int32_t images = 0;
    // The fields are read in stream order, not member order: m_param1 comes fourteenth, after
    // m_repeat. The chain stops at the first short read, and the fields behind it keep their reset
    // values.
    const bool ok = qstrm_read_i32(a_strm, &m_param0) && qstrm_read_i32(a_strm, &m_x) && qstrm_read_i32(a_strm, &m_y)
                    && qstrm_read_i32(a_strm, &m_depth) && qstrm_read_f32(a_strm, &m_factor[0])
                    && qstrm_read_f32(a_strm, &m_factor[1]) && qstrm_read_f32(a_strm, &m_scale)
                    && qstrm_read_f32(a_strm, &m_paramf) && qstrm_read_i32(a_strm, &m_blend)
                    && qstrm_read_i32(a_strm, &m_param2) && qstrm_read_i32(a_strm, &m_param3)
                    && qstrm_read_i32(a_strm, &m_param4) && qstrm_read_i32(a_strm, &m_repeat)
                    && qstrm_read_i32(a_strm, &m_param1) && qstrm_read_i32(a_strm, &images);
    if (!ok || images < 0 || images > qstrm_bytes_left(a_strm) / kMinImage)
        return false;
    // An image that fails to load is left out; the signs that follow show whether the stream
    // is still in step.
    for (int32_t i = 0; i < images; ++i)
        if (QImg* img = qanim_load_texture(a_strm))
            m_images.push_back(img);
    return true;
}

void QBGLayer::draw(float a_x, float a_y)
{
    if (!g_qvideo)
        return;
    // The blend mode is still set when draw() returns; a caller that needs its old mode must put
    // it back.
    g_qvideo->setblend(m_blend);
    for (size_t i = 0; i < m_images.size(); ++i) {
        g_world_stack->push();
        // The offset comes from the index in m_images: with a_x = 100, image 2 lands at 2148. The
        // push and pop around it keep offsets from adding up from image to image.
        qvideo_translate(1024.0f * static_cast<float>(i) + a_x, a_y, 0.0f);
        // A picture that is not a texture is skipped but still takes up its 1024-pixel slot.
        if (m_images[i]->m_kind & QIMG_KIND_TEXTURE_BIT)
            m_images[i]->draw();
        qvideo_pop_world();
    }
}

// ---------------------------------------------------------------------------------------------
// Backgrounds

QBackground::~QBackground()
{
    clear();
}

// Frees the layers and both lists but leaves the bounds as they were. m_lines is null afterwards,
// whereas reset() puts an empty list there.
void QBackground::clear()
{
    for (QBGLayer* layer : m_layers)
        layer->release();
    m_layers.clear();
    // The loop walks the addresses of the two members so that it can null them. Clearing a list
    // before deleting it runs the lock check, so a list that is still locked stops the program.
    for (VwLINELIST** list : {&m_lines, &m_lines2}) {
        if (*list) {
            (*list)->clear();
            delete *list;
            *list = nullptr;
        }
    }
}

void QBackground::reset()
{
    clear();
    m_lines = new VwLINELIST;
    m_left = -32.0f;
    m_top = -32.0f;
    m_right = 32.0f;
    m_bottom = 32.0f;
}

bool QBackground::load(QStream* a_strm, QLoadFault* a_fault)
{
    clear();
    QLoadFault fault;
    auto version_mismatch = [&]() {
        fault.set_fatal(QBG_VERSION_MISMATCH);
        qload_fault_forward(fault, a_fault);
        return false;
    };
    if (!a_strm || !qstrm_read_sign(a_strm, "qbg[") || !qstrm_read_sign(a_strm, "bL2["))
        return version_mismatch();
    int32_t spare = 0;
    int32_t count = 0;
    if (!qstrm_read_i32(a_strm, &spare) || !qstrm_read_i32(a_strm, &count) || count < 0
        || count > qstrm_bytes_left(a_strm) / kMinLayer)
        return version_mismatch();
    m_layers.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        auto* layer = new QBGLayer;
        // The layer joins m_layers before it is loaded, so clear() frees it even when its record
        // is refused.
        m_layers.push_back(layer);
        if (!layer->load(a_strm))
            return version_mismatch();
    }
    int32_t bounds[4] = {};
    if (!qstrm_read_sign(a_strm, "]qbL") || !qstrm_read_i32(a_strm, &bounds[0]) || !qstrm_read_i32(a_strm, &bounds[1])
        || !qstrm_read_i32(a_strm, &bounds[2]) || !qstrm_read_i32(a_strm, &bounds[3]))
        return version_mismatch();
    m_left = static_cast<float>(bounds[0]);
    m_top = static_cast<float>(bounds[1]);
    m_right = static_cast<float>(bounds[2]);
    m_bottom = static_cast<float>(bounds[3]);
    // The list gets the local fault, so it does not stop the program itself; its assertion is
    // passed on unchanged instead of turning into a version mismatch.
    m_lines = VwLINELIST::create_from_stream(a_strm, &fault);
    if (!m_lines) {
        qload_fault_forward(fault, a_fault);
        return false;
    }
    // One byte is looked at and put back. An 'S' is then consumed and announces the second list;
    // another byte stays to be read as part of the closing sign.
    const int32_t pos = a_strm->tell();
    const uint8_t next = a_strm->getc();
    a_strm->seek(pos, 0);
    if (next == 'S') {
        a_strm->getc();
        m_lines2 = VwLINELIST::create_from_stream(a_strm, &fault);
        if (!m_lines2) {
            qload_fault_forward(fault, a_fault);
            return false;
        }
    }
    if (!qstrm_read_sign(a_strm, "]qbg"))
        return version_mismatch();
    return true;
}

// ---------------------------------------------------------------------------------------------

std::string qpath_absolute(const char* a_path)
{
    if (!a_path)
        return qpath_full(a_path);
    const bool rooted = a_path[0] == '/' || a_path[0] == '\\';
    // Setting bit 0x20 folds capitals to small letters: 'C' (0x43) becomes 'c' (0x63). An empty
    // path fails the letter test, so a_path[1] is not read past its end.
    const bool drive = ((a_path[0] | 0x20) >= 'a' && (a_path[0] | 0x20) <= 'z') && a_path[1] == ':';
    if (rooted || drive)
        return a_path;
    return qpath_full(a_path);
}
