// The application's ini file "tsl_trial.ini" in the user folder: read section by section at
// start-up, written whole at exit, when the window closes and at the moments of play that ask
// for it. Each write keeps the keys of the file that the game does not know.
#include <string>
#include <vector>

#include "engine/app/log.h"
#include "engine/app/window.h"
#include "engine/input/input.h"
#include "engine/script/lua_binding.h"
#include "game/core/app.h"
#include "game/core/app_icon.h"
#include "game/core/data.h"
#include "game/core/game_flags.h"
#include "game/core/save_store.h"
#include "game/core/sound.h"
#include "game/core/user_dir.h"
#include "platform/sys/debug.h"
#include "platform/sys/profile.h"
#include "platform/sys/window.h"

namespace {

std::string ini_path()
{
    return tslUserDir_GetPath(tslApp_IniName);
}

void put_int(plat::ProfileFile& a_file, const char* a_section, const char* a_key, int32_t a_value)
{
    a_file.set_string(a_section, a_key, std::to_string(a_value));
}

} // namespace

bool tslCApp::ReadWindowIni()
{
    if (!qwin_register_class())
        return false;
    m_window = plat::Window::create("tessaline", "", plat::WS_CAPTION | plat::WS_SYSMENU | plat::WS_MINIMIZEBOX,
                                    plat::USE_DEFAULT, plat::USE_DEFAULT, plat::USE_DEFAULT, plat::USE_DEFAULT);
    if (!m_window)
        return false;
    m_hwnd = m_window.get();
    m_fullpos_valid = false;
    m_fullpos[0] = 0;
    m_fullpos[1] = 0;
    const std::vector<uint32_t> icon = tslApp_IconPixels();
    m_window->set_icon(icon.data(), tslApp_IconSize, tslApp_IconSize);
    qwin_set_clientsize(m_hwnd, 640, 480);
    qwin_close_callback = &tslCApp::OnClose;
    qwin_close_user = 0;

    const plat::ProfileFile ini(ini_path());
    m_window->set_position(ini.get_int("Window", "WinX", 0), ini.get_int("Window", "WinY", 0));
    // A position saved on a display that is gone would leave the window out of sight.
    if (!m_window->on_display())
        m_window->set_position(0, 0);
    m_windowed = ini.get_int("Window", "WinWindowed", 1) != 0;
    m_doublesize = ini.get_int("Window", "WinDoubleSize", 0) != 0;
    m_keepaspect = ini.get_int("Window", "WinKeepAspect", 1) != 0;
    m_pickmode = !m_keepaspect;
    return true;
}

void tslCApp::SetDisplayChoice(int32_t a_choice)
{
    switch (a_choice) {
    case 0:
    case 1:
        m_doublesize = a_choice == 1;
        m_windowed = true;
        m_moderequest = 3;
        break;
    case 2:
    case 3:
        m_keepaspect = a_choice == 2;
        m_pickmode = !m_keepaspect;
        m_windowed = false;
        m_moderequest = 2;
        break;
    default:
        break;
    }
}

int32_t tslCApp::DisplayChoice() const
{
    if (m_windowed)
        return m_doublesize ? 1 : 0;
    return m_keepaspect ? 2 : 3;
}

void tslCApp::ReadSoundIni()
{
    g_sound = new tslSoundManager;
    tslSound_Init(g_sound, m_hwnd);
    const plat::ProfileFile ini(ini_path());
    const int32_t music = ini.get_int("Sound", "SoundBGMVolume", 255);
    const int32_t effects = ini.get_int("Sound", "SoundSEVolume", 255);
    if (!g_sound->m_disabled) {
        if (music >= 0 && music <= 255)
            g_sound->m_music_volume = music;
        if (effects >= 0 && effects <= 255)
            g_sound->m_effects_volume = effects;
    }
    tslSound_ApplyVolumes();
}

void tslCApp::ReadGameIni()
{
    const plat::ProfileFile ini(ini_path());
    tslGameFlags[5] = 1;
    tslGameFlags[19] = ini.get_int("Game", "GamePadImage", 0);
    tslGameFlags[7] = ini.get_int("Game", "GameAutoSlash", 1);
    tslGameFlags[10] = tslSaveStore_Get("GameClearedLevel");
}

void tslCApp::ReadInputIni()
{
    {
        std::lock_guard<std::recursive_mutex> guard(qerr_lock());
        QErrorRecord* record = qerr_get_thread_record();
        record->m_carried += record->m_count_since_clear;
        record->m_count_since_clear = 0;
    }
    QLua* debug = tslData_LoadDebugLua();
    {
        // Errors raised by the debug script leave nothing pending.
        std::lock_guard<std::recursive_mutex> guard(qerr_lock());
        qerr_get_thread_record()->m_count_since_clear = 0;
    }
    const plat::ProfileFile ini(ini_path());
    m_directinput = ini.get_int("Input", "DirectInput", 0) != 0;
    qref_release(debug);
    // Device pads take the exclusive level, which vibration needs.
    g_dinput_exclusive = true;
    qin_load(m_hwnd, m_directinput);
    const int32_t padid = ini.get_int("Input", "KeyPadID", 0);
    const int32_t buttons[3] = {ini.get_int("Input", "KeyButtonA", 0), ini.get_int("Input", "KeyButtonB", 1),
                                ini.get_int("Input", "KeyButtonC", 2)};
    if (QPad* pad = g_pads ? g_pads->get(padid) : nullptr) {
        g_pad = pad;
        m_padid = padid;
    }
    for (int i = 0; i < 3; ++i)
        g_button_map[i] = static_cast<uint8_t>(buttons[i]);
    tslApp_Keyboard = new QKeyboard;
    tslApp_Keyboard->m_window = m_hwnd;
    tslApp_Mouse = new QMouse;
    tslApp_Mouse->m_window = m_hwnd;
    m_iniread = true;
}

void tslCApp::SaveIni()
{
    // The ini and the save store come out whole and together, also when the player insists on
    // ending the game while they are written.
    const plat::StopHold hold;
    plat::ProfileFile ini(ini_path());
    if (!m_posfrozen) {
        int32_t pos[2] = {m_winpos[0], m_winpos[1]};
        if (!m_fullscreen) {
            plat::Rect rect;
            const bool known = m_hwnd && m_hwnd->window_rect(&rect);
            pos[0] = known ? rect.left : 0;
            pos[1] = known ? rect.top : 0;
        }
        put_int(ini, "Window", "WinX", pos[0]);
        put_int(ini, "Window", "WinY", pos[1]);
    }
    put_int(ini, "Window", "WinDoubleSize", m_doublesize ? 1 : 0);
    put_int(ini, "Window", "WinWindowed", m_windowed ? 1 : 0);
    put_int(ini, "Window", "WinKeepAspect", m_keepaspect ? 1 : 0);
    put_int(ini, "Game", "GameAutoSlash", tslGameFlags[7]);
    put_int(ini, "Game", "GamePadImage", tslGameFlags[19]);
    tslSaveStore_Set("GameClearedLevel", tslGameFlags[10]);
    put_int(ini, "Input", "DirectInput", m_directinput ? 1 : 0);
    // Without a sound device the volumes read at start-up were never applied: the file keeps the
    // player's values.
    if (g_sound && !g_sound->m_disabled) {
        put_int(ini, "Sound", "SoundBGMVolume", g_sound->m_music_volume);
        put_int(ini, "Sound", "SoundSEVolume", g_sound->m_effects_volume);
    }
    put_int(ini, "Input", "KeyPadID", m_padid);
    put_int(ini, "Input", "KeyButtonA", static_cast<int8_t>(g_button_map[0]));
    put_int(ini, "Input", "KeyButtonB", static_cast<int8_t>(g_button_map[1]));
    put_int(ini, "Input", "KeyButtonC", static_cast<int8_t>(g_button_map[2]));
    if (!ini.save())
        qlog_printf_win32(plat::last_error(), "設定ファイルを書き込めません '%s'", ini.path().c_str());
}

void tslCApp::OnClose(plat::Window*, uintptr_t)
{
    auto* app = static_cast<tslCApp*>(g_app);
    if (!app)
        return;
    app->SaveIni();
    // The window is destroyed right after this; the exit's save keeps the position saved here.
    app->m_posfrozen = true;
}
