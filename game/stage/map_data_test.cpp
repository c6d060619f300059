#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/stream.h"
#include "engine/io/xml.h"
#include "engine/script/lua_test_support.h"
#include "game/core/game_flags.h"
#include "game/hud/rain.h"
#include "game/stage/map_data.h"
#include "game/stage/stage_map.h"

namespace {

// A map document parsed from text: the root holds "ext" > "obj_list" and "proj".
std::unique_ptr<QXmlNode> parse(const std::string& a_body)
{
    const std::string text = "<?xml version=\"1.0\"?>\n<map>" + a_body + "</map>\n";
    QMemoryStream* stream = QMemoryStream::create_from_buffer("map.xml", text.data(), static_cast<int32_t>(text.size()));
    std::unique_ptr<QXmlNode> doc = qxml_parse_stream(stream);
    stream->release();
    return doc;
}

QXmlNode* child(QXmlNode* a_node, const char* a_tag)
{
    const int32_t index = a_node ? a_node->find_child_index(a_tag, 0) : -1;
    return index < 0 ? nullptr : a_node->m_children[static_cast<size_t>(index)].get();
}

// The map data of a document with these "obj" elements (one a line, from line 4) and this
// "proj" element.
std::unique_ptr<tslMapData> map_data(const std::string& a_objects, const std::string& a_proj = "<proj/>")
{
    std::unique_ptr<QXmlNode> doc = parse("\n<ext><obj_list>\n" + a_objects + "</obj_list></ext>" + a_proj);
    EXPECT_NE(doc, nullptr);
    return std::make_unique<tslMapData>(child(child(doc.get(), "ext"), "obj_list"), child(doc.get(), "proj"));
}

class MapDocument : public ::testing::Test {
protected:
    void SetUp() override
    {
        qerr_flags = 0;
        tslGameFlags_Reset();
        g_rain = tslRainState{};
    }
    void TearDown() override
    {
        g_stageMap = nullptr;
        g_rain = tslRainState{};
        g_anotherWorldLeftX = 0;
        g_anotherWorldRightX = 0;
        tslGameFlags_Reset();
    }
};

// Integers take a base prefix and count only when the whole text is read; floats only when the
// whole text is a number; a missing, empty or unreadable value takes the default.
TEST_F(MapDocument, NumbersInAttributes)
{
    const struct {
        const char* text; // null: missing
        int32_t x;        // an anchor's x, default 0
        int32_t muki;     // default 1
        std::optional<float> mana; // "mana_def_percent" x 0.01, default 100
    } cases[] = {
        {"0x40", 64, 64, std::nullopt},
        {"010", 8, 8, 0.1f},
        {"12ab", 0, 1, 1.0f},
        {"", 0, 1, 1.0f},
        {nullptr, 0, 1, 1.0f},
        {"50", 50, 50, 0.5f},
        {"-3", -3, -3, -0.03f},
        {"1.5", 0, 1, 0.015f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(missing)");
        const std::string value = c.text ? std::string("=\"") + c.text + "\"" : "";
        auto data = map_data(c.text ? "<obj type=\"ANCHER\" x" + value + "/>\n" : "<obj type=\"ANCHER\"/>\n",
                             c.text ? "<proj muki" + value + " mana_def_percent" + value + "/>" : "<proj/>");
        ASSERT_EQ(data->anchors.size(), 1u);
        EXPECT_EQ(data->anchors[0].x, c.x);
        tslMapAttributes attributes;
        tslMap_ReadAttributes(data.get(), &attributes);
        EXPECT_EQ(attributes.muki, c.muki);
        if (c.mana) {
            EXPECT_FLOAT_EQ(attributes.manaLevel, *c.mana);
        }
    }
}

// Every attribute of "proj": what a map without it gets, and where its value goes. The targets
// hold other values before, so the defaults are seen written.
TEST_F(MapDocument, EveryAttributeHasItsDefaultAndItsTarget)
{
    const std::string anchors = "<obj type=\"ANCHER\" name=\"west\" x=\"100\"/>\n"
                                "<obj type=\"ANCHER\" name=\"east\" x=\"900\"/>\n";
    const struct {
        const char* what;
        const char* proj;
        int32_t muki;
        float level, increment;
        const char* bgm;
        int32_t flags[5]; // 16, 20, 21, 22, 23
        uint8_t rain_on;
        int32_t rain_rate;
        int32_t left, right;
    } cases[] = {
        {"defaults", "<proj/>", 1, 1.0f, -0.0001f, "", {0, 0, 0, 0, 0}, 0, 180, 0, 0},
        // Mana percentages that are no numbers take their defaults, as texts that are not
        // numbers do.
        {"mana not numbers",
         "<proj mana_def_percent=\"nan\" mana_inc_percent=\"-inf\"/>",
         1,
         1.0f,
         -0.0001f,
         "",
         {0, 0, 0, 0, 0},
         0,
         180,
         0,
         0},
        {"mana beyond floats",
         "<proj mana_def_percent=\"1e39\" mana_inc_percent=\"NaN\"/>",
         1,
         1.0f,
         -0.0001f,
         "",
         {0, 0, 0, 0, 0},
         0,
         180,
         0,
         0},
        {"values",
         "<proj muki=\"-2\" mana_def_percent=\"50\" mana_inc_percent=\"0.5\" mana_eff=\"1\" bgm=\"Boss Theme\" "
         "rain=\"1\" rain_per_second=\"600\" anotherworld_type=\"2\" anotherworld_num=\"3\" anotherworld_shot=\"4\" "
         "anotherworld_doublemask=\"5\" anotherworld_ancher_l=\"west\" anotherworld_ancher_h=\"EAST\"/>",
         -2, 0.5f, 0.005f, "Boss Theme", {1, 2, 3, 4, 5}, 1, 600, 100, 900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int32_t flag : {16, 20, 21, 22, 23})
            tslGameFlags[static_cast<size_t>(flag)] = 77;
        g_rain.rate.m_current = 5;
        g_anotherWorldLeftX = 11;
        g_anotherWorldRightX = 12;
        auto data = map_data(anchors, c.proj);
        tslMapAttributes attributes{-9, 9.0f, 9.0f, "old"};
        EXPECT_TRUE(tslMap_ReadAttributes(data.get(), &attributes));
        EXPECT_EQ(attributes.muki, c.muki);
        EXPECT_FLOAT_EQ(attributes.manaLevel, c.level);
        EXPECT_FLOAT_EQ(attributes.manaIncrement, c.increment);
        EXPECT_EQ(attributes.bgm, c.bgm);
        const int32_t flags[5] = {tslGameFlags[16], tslGameFlags[20], tslGameFlags[21], tslGameFlags[22],
                                  tslGameFlags[23]};
        EXPECT_EQ(std::vector<int32_t>(flags, flags + 5), std::vector<int32_t>(c.flags, c.flags + 5));
        EXPECT_EQ(g_rain.on, c.rain_on);
        EXPECT_EQ(g_rain.rate.m_current, c.rain_rate) << "set at once";
        EXPECT_EQ(g_anotherWorldLeftX, c.left);
        EXPECT_EQ(g_anotherWorldRightX, c.right);
    }
}

// Rain is switched on by a nonzero "rain", which also empties the spawn accumulator; nothing
// switches it off.
TEST_F(MapDocument, RainIsOnlySwitchedOn)
{
    const struct {
        const char* rain; // null: missing
        uint8_t on_before;
        uint8_t on_after;
    } cases[] = {
        {"0", 1, 1}, {"0", 0, 0}, {nullptr, 1, 1}, {"1", 0, 1}, {"-4", 0, 1}, {"x", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rain ? c.rain : "(missing)");
        g_rain.on = c.on_before;
        g_rain.accumulator = 555;
        auto data = map_data("", c.rain ? std::string("<proj rain=\"") + c.rain + "\"/>" : "<proj/>");
        tslMapAttributes attributes;
        tslMap_ReadAttributes(data.get(), &attributes);
        EXPECT_EQ(g_rain.on, c.on_after);
        EXPECT_EQ(g_rain.accumulator, 0);
        EXPECT_EQ(g_rain.rate.m_current, 180);
    }
}

// The other-world limits need both anchors; a missing name is the empty one, which finds the
// first unnamed anchor.
TEST_F(MapDocument, TheOtherWorldLimitsNeedBothAnchors)
{
    const std::string anchors = "<obj type=\"ANCHER\" name=\"west\" x=\"100\"/>\n"
                                "<obj type=\"ANCHER\" x=\"40\"/>\n"
                                "<obj type=\"ANCHER\" name=\"east\" x=\"900\"/>\n";
    const struct {
        const char* proj;
        int32_t left, right;
    } cases[] = {
        {"<proj anotherworld_ancher_l=\"West\" anotherworld_ancher_h=\"east\"/>", 100, 900},
        {"<proj anotherworld_ancher_l=\"west\" anotherworld_ancher_h=\"north\"/>", 0, 0},
        {"<proj anotherworld_ancher_l=\"north\" anotherworld_ancher_h=\"east\"/>", 0, 0},
        {"<proj anotherworld_ancher_l=\"west\"/>", 100, 40},
        {"<proj/>", 40, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proj);
        g_anotherWorldLeftX = 11;
        g_anotherWorldRightX = 12;
        auto data = map_data(anchors, c.proj);
        tslMapAttributes attributes;
        tslMap_ReadAttributes(data.get(), &attributes);
        EXPECT_EQ(g_anotherWorldLeftX, c.left);
        EXPECT_EQ(g_anotherWorldRightX, c.right);
    }
}

// Anchors are the "obj" elements of type "ANCHER" (both without regard to case), enabled or
// not, in document order; the base height is the y of the last unnamed one, while the lookup
// of the empty name finds the first. Of two names differing only in case the first answers.
TEST_F(MapDocument, AnchorsAndTheirLookup)
{
    auto data = map_data("<obj type=\"ANCHER\" name=\"Gate\" message=\"hi\" x=\"10\" y=\"1\"/>\n"
                         "<OBJ type=\"ancher\" x=\"20\" y=\"2\"/>\n"
                         "<obj type=\"ENEMY\" name=\"gate\" x=\"99\" y=\"99\"/>\n"
                         "<item type=\"ANCHER\" name=\"gate\" x=\"98\" y=\"98\"/>\n"
                         "<obj type=\"Ancher\" name=\"gate\" enabled=\"0\" x=\"30\" y=\"3\"/>\n"
                         "<obj type=\"ANCHER\" x=\"40\" y=\"4\"/>\n");
    ASSERT_EQ(data->anchors.size(), 4u);
    EXPECT_EQ(data->anchors[0].message, "hi");
    EXPECT_EQ(data->anchors[1].message, "");
    EXPECT_EQ(data->baseHeight, 4);

    tslStageMap map(nullptr);
    EXPECT_EQ(tslMap_FindAnchor("gate"), nullptr) << "no current map";
    map.data = std::move(data);
    g_stageMap = &map;
    const struct {
        const char* name;
        int32_t x; // 0: not found
    } cases[] = {{"Gate", 10}, {"gate", 10}, {"GATE", 10}, {"", 20}, {"gat", 0}, {"gate ", 0}, {nullptr, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        const tslMapAnchor* anchor = tslMap_FindAnchor(c.name);
        EXPECT_EQ(anchor ? anchor->x : 0, c.x);
    }

    EXPECT_EQ(map_data("")->baseHeight, 0) << "no unnamed anchor";
}

// Objects are collected by x, and for equal x in document order; an object without a readable
// x is reported once and waits under 0.
TEST_F(MapDocument, ObjectsAreCollectedByX)
{
    auto data = map_data("<obj id=\"a\" x=\"30\"/>\n"
                         "<obj id=\"b\" x=\"10\"/>\n"
                         "<obj id=\"c\"/>\n"
                         "<note id=\"n\" x=\"5\"/>\n"
                         "<obj id=\"d\" x=\"30\"/>\n"
                         "<OBJ id=\"e\" x=\"0x0a\"/>\n"
                         "<obj id=\"f\" x=\"1O\"/>\n");
    tslMapObjectQueue queue;
    QXmlNode earlier("obj");
    queue.emplace(10, &earlier);
    const lua_test::ReportWatch reports;
    EXPECT_TRUE(tslMapData_CollectObjects(data.get(), &queue));
    EXPECT_EQ(reports.count(), 2);
    const int32_t line_of_f = data->objList->m_children.back()->m_line;
    EXPECT_EQ(reports.last(), "qix10: 'x' [" + std::to_string(line_of_f) + "]\n");

    std::string order;
    for (const auto& [x, obj] : queue)
        order += std::to_string(x) + (obj->getattr("id") ? obj->getattr("id") : "?") + " ";
    EXPECT_EQ(order, "0c 0f 10? 10b 10e 30a 30d ");

    tslMapObjectQueue none;
    EXPECT_FALSE(tslMapData_CollectObjects(map_data("<note x=\"1\"/>\n").get(), &none));
    EXPECT_TRUE(none.empty());
}

} // namespace
