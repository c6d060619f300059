/*
 * Builds the option menu's rows, draws them and turns one frame of input into changes. Rows take
 * their starting values once, at construction, from the stored options, the application and game
 * flag 7. HandleInput then moves the cursor, steps the row under it, or runs apply_all on OK and
 * commit_all on cancel. A volume step goes to the sound group first and to the option on OK, a
 * display choice goes straight to the application, and the slash flag waits for OK.
 */
#include "game/front/menu/option_menu.h"

#include <algorithm>

#include "engine/app/log.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/video.h"
#include "engine/script/lua_binding.h"
#include "game/core/app.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"

tslCOptionMenuInPause* tslPause_OptionMenu = nullptr;

namespace {

// 255 / 15 is exactly 17, so a stored step * 17 reads back as the same step; other values round
// down, 200 becoming 200 * 15 / 255 = 11.
constexpr int32_t kSteps = 15;
constexpr int32_t kFull = 255;

// The labels of the rows and of their values in "title_tex01.edg".
constexpr int32_t kLabelMusic = 13;
constexpr int32_t kLabelEffects = 14;
constexpr int32_t kLabelWindowSize = 19;
constexpr int32_t kLabelBack = 7;
constexpr int32_t kLabelAutoSlash = 45;
constexpr int32_t kLabelOn = 46;
constexpr int32_t kLabelOff = 47;
// Per display choice: the first label, and the second one (-1 for none) 98 pixels further on.
constexpr int32_t kChoiceLabels[4][2] = {{17, -1}, {20, -1}, {21, 43}, {21, 44}};
constexpr int32_t kSecondLabelOffset = 98;
constexpr int32_t kOffLabelOffset = 60;

constexpr int32_t kSubjectOptions = 2;

tslCApp* game_app()
{
    return dynamic_cast<tslCApp*>(g_app);
}

bool sound_on()
{
    return g_sound && !g_sound->m_disabled;
}

int32_t value_x_offset(QLua* a_script)
{
    return a_script->getint("titlemenu_optval_xoff");
}

// The parts are joined with an OR, so a_rgb must leave its top byte clear: alpha 51 over black
// gives 0x33000000.
uint32_t argb(int32_t a_alpha, uint32_t a_rgb)
{
    return static_cast<uint32_t>(std::clamp(a_alpha, 0, 255)) << 24 | a_rgb;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Volume rows

tslCVolumeMenuItem::tslCVolumeMenuItem(QLua* a_script, int32_t a_label, int32_t a_group,
                                       int32_t tslSoundManager::*a_option)
    // From the stored option, not the group: the pause screen lowers the music group while its
    // menu is open, and OK would otherwise store the lowered volume.
    : m_value(sound_on() ? std::clamp(g_sound->*a_option, 0, kFull) * kSteps / kFull : 0),
      m_initial(m_value),
      m_valueXOff(value_x_offset(a_script)),
      m_label(a_label),
      m_group(a_group),
      m_option(a_option)
{
    if (!a_script->getrect("titlemenu_volbar_rect", m_bar))
        qerr_printf("qis17: [%s] '%s'\n", a_script->name().c_str(), "titlemenu_volbar_rect");
}

CBgmMenuItem::CBgmMenuItem(QLua* a_script)
    : tslCVolumeMenuItem(a_script, kLabelMusic, 0, &tslSoundManager::m_music_volume)
{
}

CSeMenuItem::CSeMenuItem(QLua* a_script)
    : tslCVolumeMenuItem(a_script, kLabelEffects, 1, &tslSoundManager::m_effects_volume)
{
}

// The clamp makes a step past either end send the same volume again. Step 12 sends 12 * 255 / 15 =
// 204.
void tslCVolumeMenuItem::SetValue(int32_t a_value)
{
    m_value = std::clamp(a_value, 0, kSteps);
    tslSound_SetGroupVolume(m_group, m_value * kFull / kSteps);
}

void tslCVolumeMenuItem::Increment()
{
    SetValue(m_value + 1);
}

void tslCVolumeMenuItem::Decrement()
{
    SetValue(m_value - 1);
}

// Writes the stepped volume even for an untouched row, so an option of 200 becomes 187. With sound
// off the row starts at 0, and the check keeps that from replacing the option.
void tslCVolumeMenuItem::Apply()
{
    const int32_t volume = m_value * kFull / kSteps;
    if (sound_on() && volume <= kFull)
        g_sound->*m_option = volume;
}

// Resets from the options and not from m_initial, because an OK that left the menu open may have
// stored newer values.
void tslCVolumeMenuItem::Cancel()
{
    if (sound_on())
        tslSound_ApplyVolumes();
}

void tslCVolumeMenuItem::Draw()
{
    tslMenu_DrawLabel(*this, m_label, m_x, m_y);
    if (g_qvideo)
        g_qvideo->setblend(1);
    const int32_t left = static_cast<int32_t>(m_x) + m_bar[0] + m_valueXOff;
    const int32_t top = static_cast<int32_t>(m_y) + m_bar[1];
    const int32_t width = m_bar[2] - m_bar[0];
    const int32_t height = m_bar[3] - m_bar[1];
    g_color = argb(m_alpha * 51 / 255, 0x000000);
    qvideo_fill_rect(QRect{left, top, left + width, top + height});
    // Evaluated left to right in integers: step 11 gives 187, and on a bar 150 wide 187 * 150 /
    // 255 = 110 pixels. Step 15 fills the whole width.
    const int32_t filled = m_value * kFull / kSteps * width / kFull;
    g_color = argb(m_alpha * 229 / 255, 0xFFFFFF);
    qvideo_fill_rect(QRect{left, top, left + filled, top + height});
}

// ---------------------------------------------------------------------------------------------
// Window-size row

CWindowSizeMenuItem::CWindowSizeMenuItem(QLua* a_script)
    : m_valueXOff(value_x_offset(a_script))
{
    if (const tslCApp* app = game_app())
        m_value = app->DisplayChoice();
}

void CWindowSizeMenuItem::Choose(int32_t a_value)
{
    m_value = a_value;
    if (tslCApp* app = game_app())
        app->SetDisplayChoice(m_value);
}

void CWindowSizeMenuItem::Increment()
{
    Choose((m_value + 1) % 4);
}

// Adding 3 steps back without going negative: 0 becomes 3, while (0 - 1) % 4 is -1 and would index
// outside kChoiceLabels in Draw.
void CWindowSizeMenuItem::Decrement()
{
    Choose((m_value + 3) % 4);
}

void CWindowSizeMenuItem::Draw()
{
    tslMenu_DrawLabel(*this, kLabelWindowSize, m_x, m_y);
    const float x = m_x + static_cast<float>(m_valueXOff);
    tslMenu_DrawLabel(*this, kChoiceLabels[m_value][0], x, m_y);
    if (kChoiceLabels[m_value][1] >= 0)
        tslMenu_DrawLabel(*this, kChoiceLabels[m_value][1], x + kSecondLabelOffset, m_y);
}

// ---------------------------------------------------------------------------------------------
// On/off rows

CBoolMenuItem::CBoolMenuItem(QLua* a_script)
    : m_valueXOff(value_x_offset(a_script))
{
}

void CBoolMenuItem::Draw()
{
    DrawValue();
    // The label drawer takes the row's alpha: the value not chosen is drawn at a quarter of it.
    const int32_t alpha = m_alpha;
    const float x = m_x + static_cast<float>(m_valueXOff);
    m_alpha = m_value ? alpha : alpha / 4;
    tslMenu_DrawLabel(*this, kLabelOn, x, m_y);
    m_alpha = m_value ? alpha / 4 : alpha;
    tslMenu_DrawLabel(*this, kLabelOff, x + kOffLabelOffset, m_y);
    // Without this a row that is on would be left at a quarter of its alpha after drawing "off".
    m_alpha = alpha;
}

CAutoSlashMenuItem::CAutoSlashMenuItem(QLua* a_script)
    : CBoolMenuItem(a_script)
{
    m_value = tslGameFlags[7] != 0;
}

void CAutoSlashMenuItem::DrawValue()
{
    tslMenu_DrawLabel(*this, kLabelAutoSlash, m_x, m_y);
}

void CAutoSlashMenuItem::Apply()
{
    tslGameFlags[7] = m_value ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// The menus

tslCOptionMenu::tslCOptionMenu()
    : tslCOptionMenu(0.0f, 0.0f, kSubjectOptions)
{
    const tslParamPair origin = tslSettings_GetPair("TitleMenuOptionPos");
    m_x = static_cast<float>(origin.x);
    m_y = static_cast<float>(origin.y);
}

tslCOptionMenu::tslCOptionMenu(float a_x, float a_y, int32_t a_subject)
{
    m_x = a_x;
    m_y = a_y;
    m_subject = a_subject;
    // Rows are numbered in the order of these calls. The back row's number is kept from add
    // because HandleInput knows that row by comparing it with the cursor.
    add(new CBgmMenuItem(m_script));
    add(new CSeMenuItem(m_script));
    add(new CWindowSizeMenuItem(m_script));
    add(new CAutoSlashMenuItem(m_script));
    m_back = add(new CDefMenuItem(kLabelBack));
    LayoutRows();
    select(0);
}

tslCOptionMenuInPause::tslCOptionMenuInPause()
    : tslCOptionMenu(180.0f, 190.0f, -1)
{
}

// Vertical comes before horizontal and both before the buttons, so a diagonal only moves the
// cursor, and a button pressed in a frame that reports a direction is passed over.
int32_t tslCOptionMenu::HandleInput(tslCOptionMenu& a_menu, const QKeyState& a_keys)
{
    if (const int32_t direction = tslMenu_Vertical(a_keys)) {
        tslMenu_PlaySound("@menu_cursor");
        a_menu.MoveCursor(direction);
        return 1;
    }
    if (const int32_t direction = tslMenu_Horizontal(a_keys)) {
        if (tslCTitleMenuItem* row = a_menu.Row(a_menu.m_cursor)) {
            tslMenu_PlaySound("@menu_cursor");
            if (direction < 0)
                row->Decrement();
            else
                row->Increment();
            return 1;
        }
    }
    // OK on a value row does not return here: a cancel pressed in the same frame still closes the
    // menu with 3, after the rows were applied. On the back row OK wins.
    if (tslMenu_Pressed(a_keys, 0)) {
        tslMenu_PlaySound("@menu_ok");
        a_menu.apply_all();
        if (a_menu.m_cursor == a_menu.m_back)
            return 2;
    }
    if (tslMenu_Pressed(a_keys, 1)) {
        tslMenu_PlaySound("@menu_cancel");
        a_menu.commit_all();
        return 3;
    }
    return 0;
}

int32_t tslCOptionMenuInPause::HandleInput(const QKeyState& a_keys)
{
    return tslPause_OptionMenu ? tslCOptionMenu::HandleInput(*tslPause_OptionMenu, a_keys) : 0;
}
