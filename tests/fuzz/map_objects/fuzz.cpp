// Reads arbitrary bytes as a map document and runs its objects through everything the stage does
// with them: the map-open pass under creation flags taken from the input, the creation rules,
// usergroup creation (pending and from the document, staggered), counting, removal, the first
// pending position and the ambient sound; the creators only record their calls. Every attribute
// text is also read as an event box's integer list.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/io/stream.h"
#include "engine/io/xml.h"
#include "game/stage/event_box.h"
#include "game/stage/map_objects.h"
#include "game/stage/map_objects_test_support.h"
#include "game/stage/world_test_support.h"
#include "tests/fuzz/fuzz_quiet.h"

namespace {

QXmlNode* child(QXmlNode* a_node, const char* a_tag)
{
    const int32_t index = a_node ? a_node->find_child_index(a_tag, 0) : -1;
    return index < 0 ? nullptr : a_node->m_children[static_cast<size_t>(index)].get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tsl_fuzz_quiet();
    if (size < 1 || size > (1u << 16))
        return 0;
    // The first byte chooses the creation flags, the usergroup asked for and the listener's x.
    const uint8_t choice = data[0];
    QMemoryStream* stream = QMemoryStream::create_from_buffer("fuzz.xml", data + 1, static_cast<int32_t>(size - 1));
    std::unique_ptr<QXmlNode> doc = qxml_parse_stream(stream);
    stream->release();
    if (!doc)
        return 0;
    QXmlNode* objects = child(child(doc.get(), "ext"), "obj_list");

    int32_t list[8];
    if (objects)
        for (const auto& obj : objects->m_children)
            for (const QXmlAttr& attr : obj->m_attrs)
                tslEventBox_ParseIntList(attr.m_value, list);

    TestWorld world;
    map_test::RecordingCreators creators;
    map_test::recorder().wallBeyond = (choice & 0x80) != 0;
    world.m_stage.m_map.data = std::make_unique<tslMapData>(objects, child(doc.get(), "proj"));
    tslStageMap* map = &world.m_stage.m_map;
    const int32_t group = (choice >> 4) & 3;
    tslMap_OpenObjects(map, choice & 0xE);
    tslMap_SpawnByCreateRule(map, 1);
    tslMap_CountUserGroup(map, group, -1, 0);
    tslMap_CountUserGroup(map, group, 2, 3);
    tslMap_GetFirstPendingPosition(map);
    tslMap_CreateUserGroup(map, group, false, true);
    tslMap_CreateUserGroup(map, group + 1, true, (choice & 1) != 0);
    tslMap_RemoveUserGroup(map, (choice & 0x40) ? -1 : group + 2);
    tslMap_StepAmbientSound(map, static_cast<float>(choice) * 16.0f);
    tslMap_UpdateAmbientSound(nullptr, 0.0f);
    world.m_manager.FlushScheduled();
    world.m_manager.FlushPending();
    return 0;
}
