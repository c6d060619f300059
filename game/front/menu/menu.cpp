/*
 * Moves and draws a column of menu rows whose timings come from a Lua script. LayoutRows parks the
 * rows at x 500; Open, HideRows, ShowRows and Close then set targets and delays on tweens, and the
 * rows do not move until the owner steps them. A row's Step copies its tweens into m_alpha and
 * m_x, which the cursor, the heading and the row drawers read. Draw leaves a world matrix pushed
 * so that rows drawn after it share the menu's origin, and draw_end has to follow to pop it.
 */
#include "game/front/menu/menu.h"

#include "engine/app/log.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/input/keystate.h"
#include "engine/io/stream.h"
#include "engine/script/lua_binding.h"
#include "game/core/data.h"
#include "game/core/params.h"
#include "game/core/sound.h"
#include "game/front/menu/menu_cursor.h"
#include "game/hud/gauge_layout.h"

namespace {

constexpr int32_t kTitleTexId = 33; // "title_tex01.edg"
constexpr float kRowStartX = 500.0f;
constexpr int32_t kDefaultRowHeight = 32;
constexpr int32_t kBlendAdditive = 3;

// A menu image: layer a_layer of page a_page of "title_tex01.edg" at the world origin.
void draw_title_image(int32_t a_page, int32_t a_layer)
{
    if (QImg* image = tslEdgeRes_Image(kTitleTexId, a_page, a_layer))
        qvideo_drawimage(image, 0, 0);
}

uint32_t white_at(int32_t a_alpha)
{
    return static_cast<uint32_t>(a_alpha & 0xFF) << 24 | 0x00FFFFFFu;
}

// The heading's x offset, an integer setting chosen by the heading's label.
int32_t heading_x(int32_t a_subject)
{
    switch (a_subject) {
    case 2: return tslSettings_GetInt("TitleMenuSubjectOptionX");
    case 4: return tslSettings_GetInt("TitleMenuSubjectCharaSelX");
    case 8: return tslSettings_GetInt("TitleMenuSubjectStageSelectX");
    case 23: return tslSettings_GetInt("TitleMenuSubjectPadConfigX");
    case 48: return tslSettings_GetInt("TitleMenuSubjectEquipX");
    default: return 0;
    }
}

// Layer 0 of a page, and layer 1 (its highlight) too for a focused row, additively in a_color.
void draw_row_page(const tslCTitleMenuItem& a_row, int32_t a_page, uint32_t a_color, float a_x, float a_y)
{
    g_world_stack->push();
    qvideo_translate(a_x, a_y, 0.0f);
    g_color = a_color;
    if (g_qvideo)
        g_qvideo->setblend(kBlendAdditive);
    draw_title_image(a_page, 0);
    if (a_row.m_focused)
        draw_title_image(a_page, 1);
    qvideo_pop_world();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Rows

void tslCTitleMenuItem::Step()
{
    // The step that counts the delay from 1 to 0 still returns, so a delay of 2 costs two full
    // steps and the tweens first move on the third. Until then m_alpha and m_x keep their old
    // values.
    if (m_appearDelay > 0) {
        --m_appearDelay;
        return;
    }
    m_alphaTween.step();
    m_xTween.step();
    m_alpha = m_alphaTween.m_current;
    m_x = m_xTween.m_current;
}

void CDefMenuItem::Draw()
{
    tslMenu_DrawLabel(*this, m_label, m_x, m_y);
}

// ---------------------------------------------------------------------------------------------
// The menu

QLua* tslMenu_TitleScript()
{
    QStream* chunk = tslData_OpenLuabin("title.lua");
    lua_State* ls = qlua_open(chunk);
    qref_release(chunk);
    return ls ? QLua::create(ls, "title.lua") : QLua::create_empty();
}

tslCMenu::tslCMenu()
{
    tslMenuCursor_Acquire();
    m_alpha.m_frames_left = -1;
    m_script = tslMenu_TitleScript();
    m_openTime = m_script->getint("titlemenu_opentime");
    m_closeTime = m_script->getint("titlemenu_closetime");
    m_showTime = m_script->getint("titlemenu_showtime");
    m_hideTime = m_script->getint("titlemenu_hidetime");
}

tslCMenu::~tslCMenu()
{
    qref_release(m_script);
    tslMenuCursor_Release();
}

tslCTitleMenuItem* tslCMenu::Row(int32_t a_index) const
{
    if (a_index < 0 || a_index >= static_cast<int32_t>(m_items.size()))
        return nullptr;
    // The cast is unchecked: whatever is added to the menu must be a tslCTitleMenuItem.
    return static_cast<tslCTitleMenuItem*>(m_items[a_index]);
}

void tslCMenu::LayoutRows()
{
    // Without a row height every row would stand on the same line: a missing key is reported
    // like any other and the rows keep a usable default.
    int32_t row_height = kDefaultRowHeight;
    if (!m_script->getglobal_int("titlemenu_rowheight", &row_height)) {
        qerr_printf("qis10: [%s] '%s'\n", m_script->name().c_str(), "titlemenu_rowheight");
        row_height = kDefaultRowHeight;
    }
    float total = 0.0f;
    for (size_t i = 0; i < m_items.size(); ++i) {
        tslCTitleMenuItem* row = Row(static_cast<int32_t>(i));
        if (!row->m_visible)
            continue;
        row->m_x = kRowStartX;
        // The tween has to rest at the same x as the row, because the row's Step copies the tween
        // over m_x and would undo a position set there alone.
        row->m_xTween = QTweenF{kRowStartX, kRowStartX, kRowStartX, kRowStartX, -1, 0, 0};
        row->m_y = total;
        // With a script height of 30, rows of own height 0, 50, hidden and 0 stand at y 0, 30,
        // none and 80, and the total is 110. A negative height counts as unset.
        total += static_cast<float>(row->m_rowHeight > 0 ? row->m_rowHeight : row_height);
    }
    m_height = total;
}

void tslCMenu::Open()
{
    const int32_t delay = m_script->getint("titlemenu_show_rowdelay");
    m_alpha.start(255, m_openTime);
    for (size_t i = 0; i < m_items.size(); ++i) {
        tslCTitleMenuItem* row = Row(static_cast<int32_t>(i));
        row->m_alphaTween.start(255, m_openTime);
        // The slide starts from where the row stands, x 500 after LayoutRows, so the rows enter
        // from the right.
        row->m_xTween.start_decel(0.0f, m_openTime);
        // With a row delay of 2, three rows wait 0, 2 and 4 steps; at an open time of 4 they
        // arrive on steps 4, 6 and 8.
        row->m_appearDelay = static_cast<int32_t>(i) * delay;
    }
}

void tslCMenu::Close()
{
    m_alpha.start(0, m_closeTime);
    for (size_t i = 0; i < m_items.size(); ++i) {
        tslCTitleMenuItem* row = Row(static_cast<int32_t>(i));
        row->m_alphaTween.start(0, m_closeTime);
        // Clearing the delay lets a row still waiting to appear fade at once with the others. The
        // x tween is not restarted, so a row in mid-slide goes on sliding while it fades.
        row->m_appearDelay = 0;
    }
}

// The menu's own alpha is left alone, so the cursor does not fade here; it goes left with the
// selected row's m_x.
void tslCMenu::HideRows()
{
    const int32_t delay = m_script->getint("titlemenu_hide_rowdelay");
    const int32_t n = static_cast<int32_t>(m_items.size());
    for (int32_t i = 0; i < n; ++i) {
        tslCTitleMenuItem* row = Row(i);
        row->m_alphaTween.start(0, m_hideTime);
        row->m_xTween.start_decel(-kRowStartX, m_hideTime);
        // The delays run backwards: with a row delay of 3, three rows wait 6, 3 and 0 steps.
        row->m_appearDelay = (n - i - 1) * delay;
    }
}

void tslCMenu::ShowRows()
{
    const int32_t delay = m_script->getint("titlemenu_show_rowdelay");
    for (size_t i = 0; i < m_items.size(); ++i) {
        tslCTitleMenuItem* row = Row(static_cast<int32_t>(i));
        row->m_alphaTween.start(255, m_showTime);
        // After HideRows the rows stand at x -500, so they come back from the left.
        row->m_xTween.start_decel(0.0f, m_showTime);
        row->m_appearDelay = static_cast<int32_t>(i) * delay;
    }
}

void tslCMenu::MoveCursor(int32_t a_direction)
{
    select(find_selectable(a_direction));
}

void tslCMenu::Step()
{
    ++m_frame;
    m_alpha.step();
}

void tslCMenu::Draw()
{
    g_world_stack->push();
    qvideo_translate(m_x, m_y, 0.0f);
    const tslCTitleMenuItem* selected = Row(m_cursor);
    if (m_alpha.m_current > 0 && selected) {
        g_color = white_at(m_alpha.m_current);
        const QLuaPoint off = m_script->getvec2("titlemenu_cursor_off");
        tslMenuCursor_Draw(static_cast<int32_t>(selected->m_x + static_cast<float>(off.x)),
                           static_cast<int32_t>(selected->m_y + static_cast<float>(off.y)), m_frame);
    }
    const tslCTitleMenuItem* first = Row(0);
    if (m_subject >= 0 && first) {
        g_world_stack->push();
        qvideo_translate(static_cast<float>(heading_x(m_subject)), 0.0f, 0.0f);
        qvideo_translate(first->m_x, 0.0f, 0.0f);
        g_color = white_at(first->m_alpha);
        if (g_qvideo)
            g_qvideo->setblend(kBlendAdditive);
        draw_title_image(m_subject, 0);
        draw_title_image(m_subject, 1);
        qvideo_pop_world();
    }
}

void tslCMenu::draw_end()
{
    qvideo_pop_world();
}

// ---------------------------------------------------------------------------------------------
// Drawers

void tslMenu_DrawLabel(tslCTitleMenuItem& a_row, int32_t a_label, float a_x, float a_y)
{
    // A row that cannot be selected gets 100 in each colour byte: at alpha 255 the colour is
    // 0xFF646464.
    const uint32_t grey = a_row.is_selectable() ? 255u : 100u;
    const uint32_t color = static_cast<uint32_t>(a_row.m_alpha & 0xFF) << 24 | grey << 16 | grey << 8 | grey;
    draw_row_page(a_row, a_label, color, a_x, a_y);
}

void tslMenu_DrawGlyph(tslCTitleMenuItem& a_row, char a_char, float a_x, float a_y)
{
    // Page 0 stays for characters outside the cases below, such as '-'. The codes of '1' to '9'
    // are 49 to 57, which gives pages 33 to 41; '0' would give 32, so it has its own case.
    int32_t page = 0;
    if (a_char == '0')
        page = 42;
    else if (a_char >= '1' && a_char <= '9')
        page = a_char - 16;
    else if (a_char == 'a' || a_char == 'A')
        page = 43;
    else if ((a_char >= 'a' && a_char <= 'z') || (a_char >= 'A' && a_char <= 'Z'))
        page = 44;
    draw_row_page(a_row, page, white_at(a_row.m_alpha), a_x, a_y);
}

void tslMenu_DrawString(tslCTitleMenuItem& a_row, const char* a_text, float a_x, float a_y)
{
    for (int32_t i = 0; a_text[i] != '\0'; ++i)
        tslMenu_DrawGlyph(a_row, a_text[i], a_x + 16.0f * static_cast<float>(i), a_y);
}

// ---------------------------------------------------------------------------------------------
// Input and sounds

int32_t tslMenu_Vertical(const QKeyState& a_keys)
{
    return a_keys.y == -1 ? -1 : a_keys.y == 1 ? 1 : 0;
}

int32_t tslMenu_Horizontal(const QKeyState& a_keys)
{
    return a_keys.x == -1 ? -1 : a_keys.x == 1 ? 1 : 0;
}

bool tslMenu_Pressed(const QKeyState& a_keys, int32_t a_button)
{
    // The range is tested first so that counter is not read outside its 16 entries; a button of -1
    // is simply not pressed.
    return a_button >= 0 && a_button < 16 && a_keys.counter[a_button] == 1;
}

void tslMenu_PlaySound(const char* a_name)
{
    tslSound_Play(1, a_name);
}
