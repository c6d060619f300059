/*
 * Checks that the parameter loaders and settings getters turn Lua scripts into the right C++
 * values, and what they report when a key or a whole script is unusable. KEY_CASE is handed to the
 * TSL_PARAMS_ key lists, so each key yields both a line of Lua and a check of its member, tied
 * together by one number n. blocks() collects these cases and script_of() joins their lines; a
 * test then writes the script, runs the loader and calls the checks. The blocks are globals that
 * the loaders fill, so a check has to come after its load.
 */
#include "game/core/params.h"

#include <functional>

#include "game/core/core_test_support.h"

namespace {

using core_test::DataTreeTest;
using core_test::loose;
using core_test::packed;
using core_test::ReportWatch;

// One key of a block: its Lua line for the n-th key, and a check of the block's member.
struct KeyCase {
    std::string key;
    // Ends in a newline, so the lines of several cases can simply be joined into one script.
    std::string line;
    // Reads the global block when it is called, not when the case is built, so it must run after
    // the block's loader.
    std::function<void()> check;
};

// The value every type takes for the n-th key, as Lua text and as the block should hold it.
std::string lua_value(const char* a_type, int n)
{
    const std::string t = a_type;
    const std::string s = std::to_string(n);
    if (t == "INT")
        return s;
    if (t == "FLOAT")
        return s + ".5";
    if (t == "PAIR")
        return "{" + s + ", -" + s + "}";
    if (t == "RECT" || t == "RECTWH")
        return "{" + s + ", " + std::to_string(n + 1) + ", " + std::to_string(n + 2) + ", " + std::to_string(n + 3)
               + "}";
    // The decimal digits of 10 + n are reused as hex digits: n = 1 gives the quoted text 0x11FF00,
    // which expect_color() rebuilds the same way and parses in base 16.
    if (t == "COLORTEXT")
        return "\"0x" + std::to_string(10 + n) + "FF00\"";
    return std::to_string(0x00102030 + n); // COLORNUM
}

// The overload is picked by the member's C++ type, not by the type named in the key list. A key
// listed as INT but held in a float member is written as n, compared with n + 0.5 and fails.
void expect_value(const char* a_key, int n, int32_t a_value)
{
    EXPECT_EQ(a_value, n) << a_key;
}
void expect_value(const char* a_key, int n, float a_value)
{
    EXPECT_FLOAT_EQ(a_value, n + 0.5f) << a_key;
}
void expect_value(const char* a_key, int n, const tslParamPair& a_value)
{
    EXPECT_EQ(a_value.x, n) << a_key;
    EXPECT_EQ(a_value.y, -n) << a_key;
}
// The script holds the same four numbers for both rectangle kinds; a_wh says whether the last two
// are a size to be added to the corner. For n = 1 the text is {1, 2, 3, 4}: a plain rectangle
// keeps right 3 and bottom 4, while a size rectangle gets right 1 + 3 = 4 and bottom 2 + 4 = 6.
void expect_value(const char* a_key, int n, const QRect& a_value, bool a_wh)
{
    EXPECT_EQ(a_value.left, n) << a_key;
    EXPECT_EQ(a_value.top, n + 1) << a_key;
    EXPECT_EQ(a_value.right, a_wh ? n + n + 2 : n + 2) << a_key;
    EXPECT_EQ(a_value.bottom, a_wh ? n + 1 + n + 3 : n + 3) << a_key;
}
// A text colour must arrive with its top byte as written, but a number colour must come back with
// the top byte set to 0xFF: n = 1 is written as decimal 1056817, which is 0x00102031, and is
// expected as 0xFF102031.
void expect_color(const char* a_key, int n, uint32_t a_value, bool a_text)
{
    if (a_text)
        EXPECT_EQ(a_value, std::stoul(std::to_string(10 + n) + "FF00", nullptr, 16)) << a_key;
    else
        EXPECT_EQ(a_value, 0xFF000000u | static_cast<uint32_t>(0x00102030 + n)) << a_key;
}

// KEY_CASE pastes the key's type onto CHECK_, so every type used in a key list needs a macro here,
// and a matching branch in lua_value(); a type without one there would fall through to the
// COLORNUM text.
#define CHECK_INT(block, member, key, n) expect_value(key, n, block.member)
#define CHECK_FLOAT(block, member, key, n) expect_value(key, n, block.member)
#define CHECK_PAIR(block, member, key, n) expect_value(key, n, block.member)
#define CHECK_RECT(block, member, key, n) expect_value(key, n, block.member, false)
#define CHECK_RECTWH(block, member, key, n) expect_value(key, n, block.member, true)
#define CHECK_COLORTEXT(block, member, key, n) expect_color(key, n, block.member, true)
#define CHECK_COLORNUM(block, member, key, n) expect_color(key, n, block.member, false)

// The cases of one block's key list, numbered from 1 in reading order.
#define KEY_CASE(type, member, key)                                                                                    \
    {                                                                                                                  \
        const int n = static_cast<int>(cases.size()) + 1;                                                              \
        cases.push_back({key, std::string(key) + " = " + lua_value(#type, n) + "\n",                                   \
                         [n] { CHECK_##type(BLOCK, member, key, n); }});                                               \
    }

// The script's name without its extension, the loader that reads it, and the cases in the order of
// the key list.
struct Block {
    const char* file;
    void (*load)();
    std::vector<KeyCase> cases;
};

std::vector<Block> blocks()
{
    std::vector<Block> all;
    std::vector<KeyCase> cases;
// KEY_CASE refers to BLOCK, which is looked up when the key list below is expanded. It therefore
// has to name the right global at that point and be undefined before the next block redefines it.
#define BLOCK tslParams_Cutin
    TSL_PARAMS_CUTIN(KEY_CASE)
    all.push_back({"cutin", tslParams_LoadCutin, std::move(cases)});
    // A moved-from vector has unspecified contents. KEY_CASE numbers from cases.size() + 1, so the
    // clear is what makes the next block start at 1 again.
    cases.clear();
#undef BLOCK
#define BLOCK tslParams_Effect
    TSL_PARAMS_EFFECT(KEY_CASE)
    all.push_back({"effect", tslParams_LoadEffect, std::move(cases)});
    cases.clear();
#undef BLOCK
#define BLOCK tslParams_Slash
    TSL_PARAMS_SLASH(KEY_CASE)
    all.push_back({"slash", tslParams_LoadSlash, std::move(cases)});
    cases.clear();
#undef BLOCK
#define BLOCK tslParams_Stage
    TSL_PARAMS_STAGE(KEY_CASE)
    all.push_back({"stage", tslParams_LoadStage, std::move(cases)});
    cases.clear();
#undef BLOCK
#define BLOCK tslParams_Title
    TSL_PARAMS_TITLE(KEY_CASE)
    all.push_back({"title", tslParams_LoadTitle, std::move(cases)});
    cases.clear();
#undef BLOCK
#define BLOCK tslParams_Enemy
    TSL_PARAMS_ENEMY(KEY_CASE)
    all.push_back({"enemy", tslParams_LoadEnemy, std::move(cases)});
    cases.clear();
#undef BLOCK
#define BLOCK tslParams_Pause
    TSL_PARAMS_PAUSE(KEY_CASE)
    all.push_back({"pause", tslParams_LoadPause, std::move(cases)});
    cases.clear();
#undef BLOCK
#define BLOCK tslParams_Camera
    TSL_PARAMS_CAMERA(KEY_CASE)
    all.push_back({"camera", tslParams_LoadCamera, std::move(cases)});
#undef BLOCK
    return all;
}

// Leaving a key out does not renumber the others: their n was fixed in blocks(), so their checks
// still hold.
std::string script_of(const std::vector<KeyCase>& a_cases, const std::string& a_left_out = "")
{
    std::string text;
    for (const KeyCase& c : a_cases)
        if (c.key != a_left_out)
            text += c.line;
    return text;
}

TEST_F(DataTreeTest, EveryBlockReadsEveryKeyInOrder)
{
    for (const Block& block : blocks()) {
        write({packed(std::string(block.file) + ".luabin", script_of(block.cases))});
        // Created after the files are written, so the count covers the load alone.
        ReportWatch reports;
        block.load();
        EXPECT_EQ(reports.count(), 0) << block.file << ": " << reports.last();
        for (const KeyCase& c : block.cases)
            c.check();
    }
}

TEST_F(DataTreeTest, MissingKeyIsReportedOnceAndReadsAsZero)
{
    std::vector<Block> all = blocks();
    const Block& cutin = all[0];
    write({loose("cutin.luabin", script_of(cutin.cases, "CUTIN_BALL_X"))});
    // A value other than zero beforehand shows that the loader stores zero for a missing key
    // instead of leaving the member as it was.
    tslParams_Cutin.CUTIN_BALL_X = 77;
    ReportWatch reports;
    tslParams_LoadCutin();
    EXPECT_EQ(reports.count(), 1);
    EXPECT_EQ(reports.last(), "qis10: [cutin.lua] 'CUTIN_BALL_X'\n");
    EXPECT_EQ(tslParams_Cutin.CUTIN_BALL_X, 0);
    // Starts at 1 because CUTIN_BALL_X is case 0, whose check would expect 1 instead of the zero
    // asserted above.
    for (size_t i = 1; i < cutin.cases.size(); ++i)
        cutin.cases[i].check();
}

TEST_F(DataTreeTest, ScriptThatFailsLeavesEveryKeyMissingWithoutStopping)
{
    // Every key of effect.lua, colour keys included, then reads as its default.
    write({loose("effect.luabin", "error('broken')\n")});
    // Preset so that the zeros below must come from the load.
    tslParams_Effect.AFTERIMAGE_COLOR = 5;
    tslParams_Effect.DAM_TIME = 5;
    ReportWatch reports;
    tslParams_LoadEffect();
    EXPECT_EQ(reports.count(), 2 + 45); // the failed run (two reports), then one per key
    EXPECT_EQ(tslParams_Effect.AFTERIMAGE_COLOR, 0u);
    // A missing number colour is not plain zero: the forced top byte still applies to the default,
    // 0 becoming 0xFF000000.
    EXPECT_EQ(tslParams_Effect.AFTERIMAGE_SPECULAR, 0xFF000000u);
    EXPECT_EQ(tslParams_Effect.DAM_TIME, 0);

    // This script does not even parse, while the one above parses and fails when run. The last
    // report names a key, so the loader went on to read keys after the failure.
    write({loose("slash.luabin", "s_pos = (\n")});
    ReportWatch slash_reports;
    tslParams_LoadSlash();
    EXPECT_EQ(tslParams_Slash.s_sens_rect.right, 0);
    EXPECT_EQ(slash_reports.last(), "qis17: [slash.lua] 'c_sens_rect'\n");
}

// The base is chosen as in C literals: 0x or 0X means hex, another leading 0 means octal (010 is
// 8), anything else decimal. One character left over voids the whole text, so 12ab gives 0 and not
// 12, and a trailing space counts as a leftover too.
TEST(ColorText, BaseFollowsThePrefixAndLeftoversGiveZero)
{
    const struct {
        const char* text;
        uint32_t value;
    } cases[] = {
        {"0x80FF0000", 0x80FF0000u},
        {"0XffFFffFF", 0xFFFFFFFFu},
        {"255", 255u},
        {"010", 8u},
        {"0", 0u},
        {"12ab", 0u},
        {"0x12 ", 0u},
        {"", 0u},
        {"0x", 0u},
        {"ff", 0u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tslParams_ColorFromText(c.text), c.value) << '"' << c.text << '"';
}

// The two keys follow different rules. AFTERIMAGE_COLOR is read as text, keeps its top byte and
// also accepts a Lua number (16 gives 16); AFTERIMAGE_SPECULAR is read as a number, accepts
// numeric text, and has its top byte forced to 0xFF, so 0x7F010203 becomes 0xFF010203.
TEST_F(DataTreeTest, ColourKeysOfTheTitleBlock)
{
    const struct {
        const char* color;    // Lua expression of AFTERIMAGE_COLOR
        const char* specular; // and of AFTERIMAGE_SPECULAR
        uint32_t color_value;
        uint32_t specular_value;
    } cases[] = {
        {"\"0x40FFFFFF\"", "0x00808080", 0x40FFFFFFu, 0xFF808080u},
        {"\"0x40FFFFFFzz\"", "0x7F010203", 0u, 0xFF010203u},
        {"\"\"", "\"0x10\"", 0u, 0xFF000010u},
        {"\"4096\"", "4278190080", 4096u, 0xFF000000u},
        {"16", "0", 16u, 0xFF000000u},
        // The longest text the reader takes: 64 characters.
        {"\"0x00000000000000000000000000000000000000000000000000000040FFFFFF\"", "1", 0x40FFFFFFu, 0xFF000001u},
    };
    for (const auto& c : cases) {
        write({loose("title.luabin",
                     std::string("AFTERIMAGE_COLOR = ") + c.color + "\nAFTERIMAGE_SPECULAR = " + c.specular + "\n")});
        // Every round rewrites the same file name, so a cached copy of the script would bring back
        // the colours of the round before.
        tslData_ClearLuabinCache();
        tslParams_LoadTitle();
        EXPECT_EQ(tslParams_Title.AFTERIMAGE_COLOR, c.color_value) << c.color;
        EXPECT_EQ(tslParams_Title.AFTERIMAGE_SPECULAR, c.specular_value) << c.specular;
    }
}

// The third and fourth numbers are a width and a height: right is 10 + 30 = 40 and bottom is 20 +
// 40 = 60.
TEST_F(DataTreeTest, SizeRectanglesBecomeRectangles)
{
    write({loose("stage.luabin", "__colon_rect_wh = {10, 20, 30, 40}\n__dig9_rect_wh = {1, 2, 3}\n")});
    ReportWatch reports;
    tslParams_LoadStage();
    const QRect colon = tslParams_Stage.colon_rect_wh;
    EXPECT_EQ(colon.left, 10);
    EXPECT_EQ(colon.top, 20);
    EXPECT_EQ(colon.right, 40);
    EXPECT_EQ(colon.bottom, 60);
    // A short array is reported and gives the empty rectangle.
    EXPECT_EQ(tslParams_Stage.dig9_rect_wh.right, 0);
    // last() holds the latest report, so this also relies on the load reporting nothing after the
    // short array.
    EXPECT_NE(reports.last().find("qis01: '__dig9_rect_wh'"), std::string::npos) << reports.last();
}

TEST_F(DataTreeTest, SettingsGettersReadByNameOrReportAndGiveZero)
{
    write({packed("settings.luabin", "NaoNoShotTime = 12\nPlayerBounceSpeedX = 2.25\n"
                                     "TitleMenuRootPos = {320, 240}\nPlayerDamageRect_Stand = {-8, -40, 8, 0}\n")});
    // Before the table is loaded every key is missing.
    ReportWatch before;
    EXPECT_EQ(tslSettings_GetInt("NaoNoShotTime"), 0);
    EXPECT_EQ(before.last(), "qis10: [settings.lua] 'NaoNoShotTime'\n");

    tslSettings_Load();
    ReportWatch reports;
    EXPECT_EQ(tslSettings_GetInt("NaoNoShotTime"), 12);
    EXPECT_FLOAT_EQ(tslSettings_GetFloat("PlayerBounceSpeedX"), 2.25f);
    const tslParamPair pos = tslSettings_GetPair("TitleMenuRootPos");
    EXPECT_EQ(pos.x, 320);
    EXPECT_EQ(pos.y, 240);
    QRect rect;
    tslSettings_GetRect("PlayerDamageRect_Stand", &rect);
    EXPECT_EQ(rect.left, -8);
    EXPECT_EQ(rect.top, -40);
    EXPECT_EQ(rect.right, 8);
    EXPECT_EQ(rect.bottom, 0);
    EXPECT_EQ(reports.count(), 0);

    EXPECT_EQ(tslSettings_GetInt("Missing"), 0);
    EXPECT_EQ(reports.last(), "qis10: [settings.lua] 'Missing'\n");
    EXPECT_EQ(tslSettings_GetFloat("Missing"), 0.0f);
    EXPECT_EQ(reports.last(), "qis13: [settings.lua] 'Missing'\n");
    ReportWatch rect_reports;
    // Filled with nonzero values to show that the getter overwrites the caller's rectangle even
    // when the key is missing.
    rect = QRect{1, 2, 3, 4};
    tslSettings_GetRect("Missing", &rect);
    // The OR of the four sides is zero exactly when each side is zero.
    EXPECT_EQ(rect.left | rect.top | rect.right | rect.bottom, 0);
    EXPECT_EQ(rect_reports.count(), 2);
    EXPECT_EQ(rect_reports.last(), "qis17: [settings.lua] 'Missing'\n");
    const tslParamPair none = tslSettings_GetPair("Missing");
    EXPECT_EQ(none.x | none.y, 0);
    // Releasing also resets the global pointer to null.
    tslSettings_Release();
    EXPECT_EQ(tslSettings, nullptr);
}

} // namespace
