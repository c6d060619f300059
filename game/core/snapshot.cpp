#include "game/core/snapshot.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "engine/app/app.h"
#include "engine/app/log.h"
#include "engine/gfx/bitmap.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "engine/input/keyboard.h"
#include "engine/io/stream.h"
#include "game/core/app.h"
#include "game/core/game_flags.h"
#include "game/front/logo.h"
#include "platform/sys/debug.h"
#include "platform/sys/files.h"
#include "platform/sys/keys.h"

int32_t tslSnapshot_Count = 0;
int32_t tslSnapshot_Flash = 0;
bool tslSnapshot_NoLogo = false;

namespace {

constexpr int32_t kNumbers = 1000;

// The number n of a file named "snapshot_<n>.bmp" with n below 1000, or -1 for any other name.
int32_t snapshot_number(std::string_view a_name)
{
    constexpr std::string_view kPrefix = "snapshot_";
    constexpr std::string_view kSuffix = ".bmp";
    if (a_name.size() <= kPrefix.size() + kSuffix.size() || !a_name.starts_with(kPrefix) || !a_name.ends_with(kSuffix))
        return -1;
    const char* first = a_name.data() + kPrefix.size();
    const char* last = a_name.data() + a_name.size() - kSuffix.size();
    int32_t number = -1;
    const auto [end, error] = std::from_chars(first, last, number);
    return error == std::errc() && end == last && number >= 0 && number < kNumbers ? number : -1;
}

} // namespace

void tslSnapshot_ContinueNumbering()
{
    std::error_code ec;
    int32_t highest = -1;
    for (const auto& entry : std::filesystem::directory_iterator(tslSnapshot_Folder, ec))
        highest = std::max(highest, snapshot_number(entry.path().filename().string()));
    tslSnapshot_Count = (highest + 1) % kNumbers;
}

void tslSnapshot_RemoveStaleTemporaries()
{
    plat::remove_stale_replacing_files(tslSnapshot_Folder,
                                       [](std::string_view a_name) { return snapshot_number(a_name) >= 0; });
}

std::string tslSnapshot_NextPath(int32_t* a_folder_error)
{
    const bool made = plat::create_directory(tslSnapshot_Folder);
    if (a_folder_error)
        *a_folder_error = made || plat::last_error() == plat::ERR_ALREADY_EXISTS ? plat::ERR_OK : plat::last_error();
    std::string path = std::string(tslSnapshot_Folder) + "/snapshot_" + std::to_string(tslSnapshot_Count) + ".bmp";
    tslSnapshot_Count = (tslSnapshot_Count + 1) % kNumbers;
    return path;
}

void tslSnapshot_Save(QSurf* a_surface)
{
    if (!a_surface)
        return;
    int32_t folder_error = plat::ERR_OK;
    const std::string path = tslSnapshot_NextPath(&folder_error);
    // The picture is composed in memory and then replaces the file in one step.
    auto* bytes = new QMemoryStream;
    qbmp_save(bytes, a_surface);
    // A failure is named with its cause: the disk may be full or the folder read-only. Where the
    // folder could not be made, why is the cause, not the missing folder the file then meets.
    if (!plat::write_file_replacing(path, bytes->data(), static_cast<size_t>(bytes->getsize())))
        qlog_printf_win32(folder_error != plat::ERR_OK ? folder_error : plat::last_error(),
                          "スナップショットを書き込めません '%s'", path.c_str());
    bytes->release();
    tslSnapshot_Flash = tslSnapshot_FlashFrames;
}

uint32_t tslSnapshot_FlashAlpha()
{
    return tslSnapshot_Flash > 0 ? static_cast<uint32_t>(tslSnapshot_Flash * 255 / tslSnapshot_FlashFrames) : 0;
}

void tslSnapshot_DrawFlash()
{
    if (tslSnapshot_Flash <= 0 || !g_qvideo)
        return;
    g_color = (tslSnapshot_FlashAlpha() << 24) | 0x00FFFFFFu;
    g_qvideo->setblend(3);
    qvideo_fill_rect(QRect{0, 0, 640, 480});
}

void tslCApp::ReadSnapshotKey()
{
    if (tslApp_Keyboard && tslApp_Keyboard->m_counter[plat::VK_SNAPSHOT] == 1) {
        m_snapshot = 1;
        if (!tslSnapshot_NoLogo && tslGameFlags[33] == 0 && tslApp_Keyboard->m_counter[plat::VK_SHIFT] < 1)
            m_snapshot = 3;
    }
    if (tslSnapshot_Flash > 0)
        --tslSnapshot_Flash;
}

void tslCApp::DrawSnapshotFrame()
{
    // The frame is composed into a surface of the back buffer's size instead of the back buffer,
    // which keeps what it held; a surface that cannot be made takes no snapshot.
    QSurf* surface = QSurf::create_rendertarget();
    if (!surface) {
        DrawFrame();
        m_snapshot = 0;
        return;
    }
    qvideo_push_rendertarget(surface);
    qvideo_open_scene(g_qvideo);
    DrawFrame();
    if (m_snapshot & 2) {
        g_color = 0xFFFFFFFF;
        g_specular = 0;
        tslLogo_Acquire();
        tslLogo_Draw(tslSnapshot_LogoX, tslSnapshot_LogoY);
        tslLogo_Release();
    }
    qvideo_close_scene(g_qvideo);
    qvideo_pop_rendertarget();
    tslSnapshot_Save(surface);
    m_snapshot = 0;
    surface->release();
}
