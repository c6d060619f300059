/*
 * Answers which scene the cursor stands on and what the attributes of the scene with a given id
 * say. The readers by id look the scene up afresh through find_seq and find_scene, so nothing is
 * cached, and an absent document or unknown id ends in the reader's own default. The cursor is the
 * one piece of state changed here: tslStageSeq_Seek sets it and tslStageSeq_GetSceneId turns it
 * back into an id. Readers with output parameters reset them before the lookup, so a failed call
 * leaves no old value behind.
 */
#include "game/core/stage_sequence.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/app/log.h"

namespace {

// Longest map name that the comparison by map keeps.
constexpr size_t kMaxMapName = 255;

QXmlNode* find_seq(tslStageSequence* a_sequence)
{
    if (!a_sequence || !a_sequence->m_doc)
        return nullptr;
    // Only direct children of the root are tried and the first "seq" wins, so scenes of a second
    // one are out of reach.
    for (auto& child : a_sequence->m_doc->m_children)
        if (strcasecmp(child->m_tag.c_str(), "seq") == 0)
            return child.get();
    return nullptr;
}

// A null a_seq gives null, which lets callers nest this around find_seq without a check in
// between.
QXmlNode* find_scene(QXmlNode* a_seq, int32_t a_id)
{
    char id[16];
    std::snprintf(id, sizeof id, "%d", a_id);
    return a_seq ? a_seq->find_child("scene", "id", id) : nullptr;
}

// A whole number in base 0 (0x hexadecimal, leading 0 octal); false for anything else.
bool whole_number(const char* a_text, int32_t* a_out)
{
    // strtol would read an empty text as 0 with nothing left over, so it has to be turned down
    // first.
    if (!a_text || !*a_text)
        return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(a_text, &end, 0);
    // Text left after the number refuses the whole: "3 " stops at the space, while "0x10" is used
    // up and gives 16.
    if (*end != '\0')
        return false;
    *a_out = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
    return true;
}

// "forest_a" and "forest" both become "forest"; a null name and "_a" both become empty.
std::string cut_at_underscore(const char* a_name)
{
    std::string name(a_name ? a_name : "");
    name = name.substr(0, name.find('_'));
    if (name.size() > kMaxMapName)
        name.resize(kMaxMapName);
    return name;
}

// The attribute of a scene reported as missing ("qix08") when it is absent.
const char* required_attr(QXmlNode* a_scene, const char* a_name)
{
    const char* value = a_scene->getattr(a_name);
    if (!value)
        qerr_printf("qix08: %s [%d]\n", a_name, a_scene->m_line);
    return value;
}

} // namespace

int32_t tslStageSeq_GetSceneId(tslStageSequence* a_sequence)
{
    // This comes before the cursor test, so without a document the answer is 0 even for a lost
    // cursor.
    if (!a_sequence || !a_sequence->m_doc)
        return 0;
    // A cursor lost by a seek to a missing id leads to the title, not to stage 0.
    if (a_sequence->m_cursor < 0)
        return -1;
    QXmlNode* seq = find_seq(a_sequence);
    if (!seq)
        return -1;
    const int32_t index = seq->find_child_index("scene", a_sequence->m_cursor);
    if (index < 0)
        return -1;
    return seq->m_children[static_cast<size_t>(index)]->getattr_int("id");
}

void tslStageSeq_Seek(tslStageSequence* a_sequence, int32_t a_id)
{
    // Without a "seq" the cursor keeps its value; the failures further down set it to -1.
    QXmlNode* seq = find_seq(a_sequence);
    if (!seq)
        return;
    // The buffer below holds three digits and the terminator. Without this check 1000 would be cut
    // to "100" and could find that scene.
    if (a_id < 0 || a_id > 999) {
        qlog_printf("ステージシーケンスのシーンIDが範囲外です: %d\n", a_id);
        a_sequence->m_cursor = -1;
        return;
    }
    char id[4];
    std::snprintf(id, sizeof id, "%d", a_id);
    a_sequence->m_cursor = seq->find_scene_index(id);
    if (a_sequence->m_cursor < 0)
        qlog_printf("ステージシーケンスにシーンがありません: %d\n", a_id);
}

bool tslStageSeq_GetMap(int32_t a_id, tslStageSequence* a_sequence, std::string* a_out)
{
    a_out->clear();
    QXmlNode* scene = find_scene(find_seq(a_sequence), a_id);
    if (!scene)
        return false;
    // The result only says whether the scene exists: a missing "map" still returns true with an
    // empty text.
    if (const char* map = required_attr(scene, "map"))
        *a_out = map;
    return true;
}

bool tslStageSeq_GetClock(int32_t a_id, tslStageSequence* a_sequence, int32_t* a_hour, int32_t* a_minute)
{
    *a_hour = 0;
    *a_minute = 0;
    QXmlNode* scene = find_scene(find_seq(a_sequence), a_id);
    if (!scene)
        return false;
    *a_hour = scene->getattr_intdef("hour", 0);
    *a_minute = scene->getattr_intdef("min", 0);
    return true;
}

const char* tslStageSeq_GetSceneAttr(int32_t a_id, tslStageSequence* a_sequence, int32_t a_kind)
{
    static const char* const kNames[] = {"intermission", "intermission_bg", "hasstart", "hasclear"};
    // Keeps the index inside kNames, whose order must stay that of the tslStageSeqAttr_ values.
    if (a_kind < 0 || a_kind > 3)
        return nullptr;
    QXmlNode* scene = find_scene(find_seq(a_sequence), a_id);
    return scene ? scene->getattr(kNames[a_kind]) : nullptr;
}

int32_t tslStageSeq_GetSceneAttrInt(int32_t a_id, tslStageSequence* a_sequence, int32_t a_kind)
{
    int32_t value = 0;
    // An unknown scene or kind also arrives here as null and reads as 1; only a written number
    // such as "0" can give 0.
    return whole_number(tslStageSeq_GetSceneAttr(a_id, a_sequence, a_kind), &value) ? value : 1;
}

int32_t tslStageSeq_FindSceneIdByMap(const char* a_map, tslStageSequence* a_sequence)
{
    QXmlNode* seq = find_seq(a_sequence);
    if (!seq)
        return -1;
    const std::string wanted = cut_at_underscore(a_map);
    for (auto& child : seq->m_children) {
        if (strcasecmp(child->m_tag.c_str(), "scene") != 0)
            continue;
        // A scene without "map" compares as an empty name, so a wanted name that is cut to nothing
        // finds the first such scene. The comparison minds case, unlike the tag test above.
        if (cut_at_underscore(child->getattr("map")) == wanted)
            return child->getattr_int("id");
    }
    return -1;
}

bool tslStageSeq_GetScriptFile(int32_t a_id, tslStageSequence* a_sequence, std::string* a_out)
{
    a_out->clear();
    QXmlNode* scene = find_scene(find_seq(a_sequence), a_id);
    const char* script = scene ? required_attr(scene, "script") : nullptr;
    if (!script)
        return false;
    *a_out = std::string(script) + ".lua";
    return true;
}

int32_t tslStageSeq_GetLevel(int32_t a_id, tslStageSequence* a_sequence)
{
    QXmlNode* scene = find_scene(find_seq(a_sequence), a_id);
    return scene ? scene->getattr_intdef("level", -1) : -1;
}

bool tslStageSeq_GetName(int32_t a_id, tslStageSequence* a_sequence, std::string* a_out)
{
    a_out->clear();
    QXmlNode* scene = find_scene(find_seq(a_sequence), a_id);
    if (!scene)
        return false;
    // A missing name is not reported, unlike a missing "map", and the call still succeeds with an
    // empty text.
    if (const char* name = scene->getattr("name"))
        *a_out = name;
    return true;
}
