/*
 * Lists the stages the player has reached, read from the stage sequence document, and reports
 * which one is chosen. The constructor filters the document's menu entries by level and copies
 * what it needs into rows, so the document is gone once the menu is built. HandleInput then works
 * from the rows: it leaves the chosen scene in m_sceneId and gives 2, or gives 3 to go back.
 */
#include "game/front/menu/stage_select_menu.h"

#include <strings.h>

#include <string>

#include "game/core/data.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/core/stage_sequence.h"
#include "platform/sys/files.h"

namespace {

constexpr int32_t kStageLabel = 9;
constexpr int32_t kBackLabel = 7;
constexpr int32_t kSubject = 8;
constexpr float kNameOffset = 54.0f;

// The first child element with the tag (ignoring ASCII case, as every document lookup does).
QXmlNode* first_child(QXmlNode* a_parent, const char* a_tag)
{
    if (a_parent)
        for (const auto& child : a_parent->m_children)
            if (strcasecmp(child->m_tag.c_str(), a_tag) == 0)
                return child.get();
    return nullptr;
}

} // namespace

// Copies as much of the name as fits and always terminates it when there is room for at least one
// byte. A null name gives an empty string.
void tslStageSelect_CopyName(char* a_out, int32_t a_size, const char* a_name)
{
    if (!a_out || a_size <= 0)
        return;
    int32_t used = 0;
    for (const char* p = a_name ? a_name : ""; *p;) {
        // A lead byte right before the terminator is copied as a single byte; taking it as a pair
        // would step over the end of the string.
        const bool pair = plat::cp932_is_lead_byte(static_cast<unsigned char>(*p)) && p[1] != '\0';
        const int32_t length = pair ? 2 : 1;
        // A two-byte character is copied whole or not at all. With a size of 4 and 2 bytes used,
        // another pair would need 4 of the 3 usable bytes, so the copy stops.
        if (used + length > a_size - 1)
            break;
        for (int32_t i = 0; i < length; ++i)
            a_out[used++] = *p++;
    }
    a_out[used] = '\0';
}

CStageMenuItem::CStageMenuItem(int32_t a_scene_id, int32_t a_level, const char* a_name)
    : m_sceneId(a_scene_id)
    , m_level(a_level)
{
    tslStageSelect_CopyName(m_name, sizeof m_name, a_name);
}

void CStageMenuItem::Draw()
{
    tslMenu_DrawLabel(*this, kStageLabel, m_x, m_y);
    tslMenu_DrawString(*this, m_name, m_x + kNameOffset, m_y);
}

tslCStageSelectMenu::tslCStageSelectMenu()
{
    const tslParamPair origin = tslSettings_GetPair("TitleMenuStageSelPos");
    m_x = static_cast<float>(origin.x);
    m_y = static_cast<float>(origin.y);

    tslStageSequence sequence;
    sequence.m_doc = tslData_LoadXmlbin(tslStageSeq_FileName);
    // If the document or its menu element is not found, no stage is added and the back row becomes
    // row 0.
    if (QXmlNode* menu = first_child(sequence.m_doc.get(), "menu")) {
        // A flag value of 0 lists stages up to level 1, a value of 3 up to level 4.
        const int32_t unlocked = tslGameFlags[10] + 1;
        for (const auto& child : menu->m_children) {
            if (strcasecmp(child->m_tag.c_str(), "menuitem") != 0)
                continue;
            const int32_t id = child->getattr_int("scene_id");
            const int32_t level = tslStageSeq_GetLevel(id, &sequence);
            if (level > unlocked)
                continue;
            std::string name;
            tslStageSeq_GetName(id, &sequence, &name);
            add(new CStageMenuItem(id, level, name.c_str()));
        }
    }
    // Only now may the document go: the loop walks its nodes, while each row keeps its own copy of
    // the name.
    sequence.m_doc.reset();

    m_back = add(new CDefMenuItem(kBackLabel));
    LayoutRows();
    select(0);
    m_subject = kSubject;
}

int32_t tslCStageSelectMenu::HandleInput(const QKeyState& a_keys)
{
    const int32_t vertical = tslMenu_Vertical(a_keys);
    if (vertical != 0) {
        tslMenu_PlaySound("@menu_cursor");
        MoveCursor(vertical);
        return 1;
    }
    if (tslMenu_Pressed(a_keys, 0)) {
        tslMenu_PlaySound("@menu_ok");
        apply_all();
        if (m_cursor == m_back)
            return 3;
        // The scene must be read from m_sceneId only after result 2; the other results leave it as
        // it was.
        if (auto* stage = dynamic_cast<CStageMenuItem*>(Row(m_cursor)))
            m_sceneId = stage->m_sceneId;
        return 2;
    }
    // Cancel works from any row and gives the same 3 as the back row, so the caller cannot tell
    // the two apart.
    if (tslMenu_Pressed(a_keys, 1)) {
        tslMenu_PlaySound("@menu_cancel");
        commit_all();
        return 3;
    }
    return 0;
}
