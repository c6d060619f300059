/*
 * Rows hold working copies of the settings: their constructors read the key table or the game
 * flag, Step, Increment and Decrement change the copy alone, and Apply writes it back. In a frame
 * the rows step first, so a pad press binds on the row that had the cursor before HandleInput
 * moves it. Until OK on the back row runs apply_all, the globals keep their old values, and
 * dropping the menu discards the edits.
 */
#include "game/front/menu/pad_menu.h"

#include "engine/gfx/video.h"
#include "engine/input/input.h"
#include "engine/input/keystate.h"
#include "engine/script/lua_binding.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/hud/ui_draw.h"

namespace {

constexpr int32_t kPadButtons = 16;
constexpr int32_t kPadImageFlag = 19;
constexpr int32_t kPadImageLabel = 49;
constexpr int32_t kNoPictureLabel = 47;
constexpr int32_t kFirstPadIcon = 4; // pictures 0 to 2 are pad icons 4 to 6
constexpr int32_t kBlendAlpha = 1;
constexpr int32_t kPadImageRowHeight = 64;
constexpr int32_t kBackLabel = 7;
constexpr int32_t kSubject = 23;
constexpr int32_t kBindingLabels[3] = {26, 27, 28};

} // namespace

// The cast to a signed byte turns a table entry of 0xFF into -1, which matches no pad button; 3
// stays 3.
tslCKeyConfigMenuItem::tslCKeyConfigMenuItem(int32_t a_action, int32_t a_label, int32_t a_value_xoff)
    : m_button(static_cast<int8_t>(g_button_map[a_action]))
    , m_action(a_action)
    , m_label(a_label)
    , m_valueXOff(a_value_xoff)
{
}

void tslCKeyConfigMenuItem::Step()
{
    tslCTitleMenuItem::Step();
    // Without this test one press would bind all three binding rows at once.
    if (!m_focused)
        return;
    // The pads' own counters, before the remap, so every button can be bound.
    for (int32_t button = 0; button < kPadButtons; ++button) {
        // A counter of 1 marks the first frame of a press, so a button held for longer is passed
        // over. The scan goes upwards and stops at the first hit: with 5 and 9 both at 1, 5 is
        // taken.
        if (qin_pad_counter(button) == 1) {
            tslMenu_PlaySound("@menu_ok");
            m_button = button;
            return;
        }
    }
}

void tslCKeyConfigMenuItem::Draw()
{
    tslMenu_DrawLabel(*this, m_label, m_x, m_y);
    // Button 9 gives 10, drawn as 1 and 0 twelve units apart; button -1 gives a single 0.
    const int32_t number = m_button + 1;
    const float x = m_x + static_cast<float>(m_valueXOff);
    if (number < 10) {
        tslMenu_DrawGlyph(*this, static_cast<char>('0' + number), x, m_y);
    } else {
        tslMenu_DrawGlyph(*this, static_cast<char>('0' + number / 10), x, m_y);
        tslMenu_DrawGlyph(*this, static_cast<char>('0' + number % 10), x + 12.0f, m_y);
    }
}

void tslCKeyConfigMenuItem::Apply()
{
    // The narrowing stores -1 as 0xFF, so an unchanged row writes back the byte it was read from.
    g_button_map[m_action] = static_cast<uint8_t>(m_button);
}

CPadImageMenuItem::CPadImageMenuItem()
    : m_value(tslGameFlags[kPadImageFlag])
{
    m_rowHeight = kPadImageRowHeight;
}

void CPadImageMenuItem::Draw()
{
    tslMenu_DrawLabel(*this, kPadImageLabel, m_x, m_y);
    g_color = static_cast<uint32_t>(m_alpha) << 24 | 0xFFFFFFu;
    if (g_qvideo)
        g_qvideo->setblend(kBlendAlpha);
    // Value 1 draws icon 5; a value outside -1 to 2 leaves the row with its label only.
    if (m_value >= 0 && m_value <= 2)
        tslUI_DrawPadIcon(static_cast<int32_t>(m_x + 90.0f), static_cast<int32_t>(m_y + 10.0f),
                          m_value + kFirstPadIcon);
    else if (m_value == -1)
        tslMenu_DrawLabel(*this, kNoPictureLabel, m_x + 134.0f, m_y);
}

void CPadImageMenuItem::Apply()
{
    tslGameFlags[kPadImageFlag] = m_value;
}

void CPadImageMenuItem::Increment()
{
    // 2 wraps to -1 and -1 goes on to 0. The wrap is an equality test, so it relies on the value
    // staying within -1 to 2.
    m_value = m_value + 1 == 3 ? -1 : m_value + 1;
}

void CPadImageMenuItem::Decrement()
{
    m_value = m_value - 1 == -2 ? 2 : m_value - 1;
}

tslCPadMenu::tslCPadMenu()
{
    const tslParamPair origin = tslSettings_GetPair("TitleMenuPadSelPos");
    m_x = static_cast<float>(origin.x);
    m_y = static_cast<float>(origin.y);
    m_subject = kSubject;
    const int32_t value_xoff = m_script->getint("titlemenu_padval_xoff");
    for (int32_t action = 0; action < 3; ++action)
        add(new tslCKeyConfigMenuItem(action, kBindingLabels[action], value_xoff));
    add(new CPadImageMenuItem());
    // The index is kept because HandleInput recognises the back row by comparing it with the
    // cursor; with four rows before it, it is 4.
    m_back = add(new CDefMenuItem(kBackLabel));
    LayoutRows();
    select(0);
}

int32_t tslCPadMenu::HandleInput(const QKeyState& a_keys)
{
    const int32_t vertical = tslMenu_Vertical(a_keys);
    if (vertical != 0) {
        tslMenu_PlaySound("@menu_cursor");
        MoveCursor(vertical);
        return 1;
    }
    const int32_t horizontal = tslMenu_Horizontal(a_keys);
    // A binding row also gives the sound and result 1 here, though its button does not change.
    if (horizontal != 0) {
        if (tslCTitleMenuItem* row = Row(m_cursor)) {
            tslMenu_PlaySound("@menu_cursor");
            if (horizontal < 0)
                row->Decrement();
            else
                row->Increment();
            return 1;
        }
    }
    if (tslMenu_Pressed(a_keys, 0) && m_cursor == m_back) {
        tslMenu_PlaySound("@menu_ok");
        apply_all();
        return 2;
    }
    return 0;
}
