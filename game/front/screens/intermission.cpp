/*
 * Plays one conversation file, then hands over to the next entry of the stage sequence. Start
 * prepares the message host, the first Step opens the text, and later Steps feed F9 to the message
 * code until its window is gone. End, which the destructor also calls, frees the host. Step relies
 * on Start having made that host.
 */
#include "game/front/screens/intermission.h"

#include "engine/app/log.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/input/input.h"
#include "game/core/stage_sequence.h"
#include "game/hud/message/message.h"
#include "game/stage/stage.h"
#include "platform/sys/keys.h"

namespace {

// The conversation's skip button follows the F9 key here, whatever the pads hold.
constexpr int kSkipKey = plat::VK_F1 + 8;
constexpr int32_t kSkipButton = 7;

// The text may be hurried and skipped once it has been read.
constexpr int32_t kOpenFlags = TSL_MSG_HURRY | TSL_MSG_COMPACT;

// Copies the whole key state and replaces just button 7, so the other buttons keep working. An F9
// count of 0x10003 becomes 3, and without a keyboard the button reads as released.
void feed_skip_key()
{
    QKeyState state = g_keystate;
    const int32_t f9 = g_keyboard ? g_keyboard->m_counter[kSkipKey] : 0;
    state.counter[kSkipButton] = static_cast<int16_t>(f9 & 0xFFFF);
    qin_set_state(&state);
}

} // namespace

tslCIntermission::~tslCIntermission()
{
    End();
}

void tslCIntermission::Start()
{
    m_frame = -1;
    m_state = 0;
    if (!m_host)
        m_host = new tslMessageHost;
    tslMessage_Init(m_host);
}

void tslCIntermission::End()
{
    // Makes a second End harmless, such as the destructor's after an explicit one.
    if (!m_host)
        return;
    tslMessage_Release(m_host);
    delete m_host;
    m_host = nullptr;
}

tslCScene* tslCIntermission::Step()
{
    ++m_frame;
    if (m_state == 0) {
        tslMessage_OpenFile(m_file.c_str(), m_host, kOpenFlags);
        m_state = 1;
    } else if (m_state == 1) {
        feed_skip_key();
        // Tested before this frame's message step, so a window that closes during frame 6 is
        // noticed on frame 7.
        if (!m_host->window) {
            tslStageSequence* sequence = tslStage_GetSequence();
            if (sequence)
                ++sequence->m_cursor;
            return tslScene_CreateNext(sequence);
        }
    }
    tslMessage_Step(m_host);
    return this;
}

void tslCIntermission::Draw()
{
    qvideo_set_screen(qvideo_get_target_width(), qvideo_get_target_height());
    const plat::GpuResult hr = g_qvideo->m_device->clear(0, nullptr, plat::clear_flag::target, 0xFF000000, 1.0f, 0);
    if (plat::gpu_failed(hr))
        qerr_printf_win32(hr, "the intermission could not clear its render target\n");
    g_color = 0xFFFFFFFF;
    g_specular = 0;
    if (m_host && m_host->window)
        tslMessage_Draw(m_host->window, m_host->bodyFont, m_host->rubyFont);
}
