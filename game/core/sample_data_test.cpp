// The sample data set (build/sample) read through the game's own loaders: every key the game
// reads is there with its type, every sound the table names plays, and the pictures and the
// message fonts load.
#include <lua.hpp>

#include <set>
#include <utility>
#include <vector>

#include "engine/anim/ani.h"
#include "engine/anim/background.h"
#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "engine/gfx/font.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/layout.h"
#include "engine/gfx/texpack.h"
#include "engine/io/search_paths.h"
#include "engine/io/stream.h"
#include "engine/io/xml.h"
#include "engine/movie/movtex.h"
#include "engine/script/chunk_translate.h"
#include "engine/script/lua_binding.h"
#include "engine/script/lua_value.h"
#include "game/core/core_test_support.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/core/sample_test_support.h"
#include "game/core/sound.h"
#include "game/core/stage_sequence.h"
#include "game/hud/effects.h"
#include "game/hud/effects_afterimage.h"
#include "game/hud/gauge_rings.h"
#include "platform/audio/audio.h"
#include "tools/datakit/png_image.h"

namespace {

using core_test::ReportWatch;

using core_test::SampleDataTest;

// The scripts in the archive are compiled chunks of the original data's 32-bit layout, so every
// run goes through the chunk translation; the sound table stays Lua text.
TEST_F(SampleDataTest, ScriptsAreThirtyTwoBitChunksExceptTheSoundTable)
{
    const struct {
        const char* name;
        QLuaChunkKind kind;
    } cases[] = {{"settings.luabin", QLuaChunkKind::Foreign},
                 {"effect.luabin", QLuaChunkKind::Foreign},
                 {"pause.luabin", QLuaChunkKind::Foreign},
                 {"sound.luabin", QLuaChunkKind::Text}};
    for (const auto& c : cases) {
        QStream* stream = nullptr;
        ASSERT_TRUE(qfs_open(c.name, "rb", &stream)) << c.name;
        uint8_t head[QLUA_CHUNK_HEADER_SIZE] = {};
        const int32_t got = stream->read(head, sizeof head);
        stream->release();
        EXPECT_EQ(qlua_chunk_kind(head, static_cast<size_t>(got)), c.kind) << c.name;
        if (c.kind == QLuaChunkKind::Foreign) {
            EXPECT_EQ(head[8], 4) << c.name << ": size_t of the 32-bit layout";
        }
    }
}

TEST_F(SampleDataTest, TuningTablesHoldEveryKey)
{
    ReportWatch reports;
    tslParams_LoadCutin();
    tslParams_LoadEffect();
    tslParams_LoadSlash();
    tslParams_LoadStage();
    tslParams_LoadTitle();
    tslParams_LoadEnemy();
    tslParams_LoadPause();
    tslParams_LoadCamera();
    EXPECT_EQ(reports.count(), 0) << reports.last();
    EXPECT_EQ(tslParams_Effect.AFTERIMAGE_SPECULAR >> 24, 0xFFu);
    EXPECT_GT(tslParams_Stage.dig9_rect_wh.right, tslParams_Stage.dig9_rect_wh.left);
}

// The effects also keep "effect.lua" as a state of their own and read two numbers from it with
// the strict readers, which stop the program on anything but a number.
TEST_F(SampleDataTest, EffectStateHoldsTheMuzzlePowderNumbers)
{
    QStream* stream = tslData_OpenLuabin("effect.lua");
    lua_State* ls = qlua_open(stream);
    stream->release();
    ASSERT_NE(ls, nullptr);
    EXPECT_GT(qlua::getglobal_float(ls, "muzp_s"), 0.0f);
    EXPECT_GT(qlua::getglobal_float(ls, "muzp_c"), 0.0f);
    lua_close(ls);
}

// The HUD rings' settings.
TEST_F(SampleDataTest, EffectRingsHaveTheirSettings)
{
    tslSettings_Load();
    ReportWatch reports;
    tslCEff2* ring = tslGaugeRing_CreateEffect(0, 0);
    tslCEff2* download = tslGaugeRing_CreateDownloadingEffect(0, 0);
    EXPECT_EQ(reports.count(), 0) << reports.last();
    EXPECT_GT(ring->m_life, 0);
    EXPECT_GT(download->m_life, 0);
    ring->release();
    download->release();
}

// The title's glow lights take their nine values from two functions of the title's script.
TEST_F(SampleDataTest, TitleLightFunctionsGiveEveryValue)
{
    QStream* stream = tslData_OpenLuabin("title.lua");
    lua_State* ls = qlua_open(stream);
    stream->release();
    ASSERT_NE(ls, nullptr);
    for (const char* name : {"__moya_light_behind_create", "__moya_light_top_create"}) {
        SCOPED_TRACE(name);
        ReportWatch reports;
        tslCTitleMoyaLight light(ls, name);
        EXPECT_EQ(reports.count(), 0) << reports.last();
        EXPECT_GT(light.m_life, 0);
        EXPECT_GT(light.m_scale, 0.0f);
        EXPECT_GT(light.m_period, 0);
        EXPECT_GT(light.m_color >> 24, 0u);
        EXPECT_GT(light.m_fadeLength, 0);
    }
    lua_close(ls);
}

TEST_F(SampleDataTest, SettingsHoldEveryKeyTheGameReads)
{
    tslSettings_Load();
    ReportWatch reports;
    for (const char* key : {"NaoNoShotTime", "TitleMenuSubjectOptionX", "TitleMenuSubjectCharaSelX",
                            "TitleMenuSubjectStageSelectX", "TitleMenuSubjectPadConfigX", "TitleMenuSubjectEquipX"})
        tslSettings_GetInt(key);
    for (const char* key : {"PlayerAttackKnockbackCheckDist", "PlayerAttackKnockbackInitSpeed",
                            "PlayerBouncePermissibleSinRange", "PlayerBounceSpeedX", "PlayerBounceSpeedY"})
        tslSettings_GetFloat(key);
    for (const char* key : {"GoSignRightArrowPos",
                            "GoSignRightPadPos",
                            "GoSignRightGoPos",
                            "GoSignLeftArrowPos",
                            "GoSignLeftPadPos",
                            "GoSignLeftGoPos",
                            "GaugeShadowOffset",
                            "JumpSignJumpPos",
                            "JumpSignArrowPos",
                            "JumpSignPadPos",
                            "NaoLightingPowderStandPos",
                            "NaoLightingPowderLookingUpPos",
                            "NaoLightingPowderCrouchPos",
                            "RieLightingPowderStandPos",
                            "RieLightingPowderLookingUpPos",
                            "RieLightingPowderCrouchPos",
                            "TitleMenuRootPos",
                            "TitleMenuStageSelPos",
                            "TitleMenuOptionPos",
                            "TitleMenuPadSelPos"})
        tslSettings_GetPair(key);
    for (const char* key : {"PlayerDamageRect_Jump", "PlayerDamageRect_Stand", "PlayerDamageRect_Crouch"}) {
        QRect rect;
        tslSettings_GetRect(key, &rect);
    }
    EXPECT_EQ(reports.count(), 0) << reports.last();

    // The keys the game reads through the table's own accessors are all there.
    std::vector<std::string> keys = {"AttackPercentTable",
                                     "PlayerSlidingPermissibleSinRange",
                                     "PlayerJumpAttackMinHeight",
                                     "EnemyAttackKnockbackTime",
                                     "EnemyAttackKnockbackDist",
                                     "EnemyAttackKnockbackRestoreTime",
                                     "GaugeShadowAlpha",
                                     "GoSignBlinkAlphaMin",
                                     "GoSignBlinkAlphaMax",
                                     "GoSignBlinkAlphaCycle",
                                     "GoSignLimitDistance",
                                     "GoSignIndicatorInterval",
                                     "GoSignRingBlinkAlphaMin",
                                     "GoSignRingBlinkAlphaMax",
                                     "JumpSignBlinkAlphaMin",
                                     "JumpSignBlinkAlphaMax",
                                     "JumpSignBlinkAlphaCycle",
                                     "JumpSignIndicatorInterval",
                                     "JumpSignRingBlinkAlphaMin",
                                     "JumpSignRingBlinkAlphaMax",
                                     "DownloadingRingEffectTime",
                                     "DownloadingRingEffectAlphaStart",
                                     "DownloadingRingEffectAlphaEnd",
                                     "DownloadingRingEffectScalingStart",
                                     "DownloadingRingEffectScalingEnd",
                                     "RaderOutsideRingCycle",
                                     "RaderOutsideRingScalingStart",
                                     "RaderOutsideRingScalingEnd",
                                     "RaderOutsideRingAlphaStart",
                                     "RaderOutsideRingAlphaEnd",
                                     "ShadowMode",
                                     "ShadowAlphaMax",
                                     "ShadowAlphaMin",
                                     "ShadowDistMax",
                                     "ShadowWidth",
                                     "ShadowHeight",
                                     "SeptumAnimationInterval",
                                     "SeptumAnimationFadeOutTime",
                                     "SeptumEnemyCounterAnimationTime",
                                     "SeptumEnemyCounterBlinkTime",
                                     "SeptumFlashInTime",
                                     "SeptumFlashOutTime",
                                     "SeptumBlinkCycle",
                                     "SeptumBlinkAlphaMin",
                                     "SeptumBlinkAlphaMax",
                                     "Stage2Boss_ThermoA",
                                     "Stage2Boss_ThermoB",
                                     "Stage2Boss_ThermoC",
                                     "Stage2Boss_ThermoD",
                                     "Stage2Boss_ThermoE",
                                     "Stage2Boss_ThermoF",
                                     "FolmyneHP",
                                     "IzuminusHP",
                                     "TitleMenuCursorBlinkInterval",
                                     "AdvertiseCoreYSpeed_Front",
                                     "AdvertiseCoreYSpeed_Back",
                                     "AdvertiseCodeX",
                                     "AdvertiseFilmScrollSpeed",
                                     "AdvertiseTiemoutSec"};
    for (const char* mana : {"ScrollRateMin", "ScrollRateMax", "BrightnessMin", "BrightnessMax", "Scaling", "PosMaxY",
                             "BaseSpeedX", "BaseSpeedY", "MotionRangeMin", "MotionRangeMax", "MotionParamMin",
                             "MotionParamMax", "LifeTime", "FadeInTime", "FadeOutTime"})
        for (const char kind : {'0', '1', 'T', 'P', 'F'})
            keys.push_back(std::string("ManaEffect") + mana + "_" + kind);
    std::lock_guard hold(tslSettings_Lock());
    lua_State* ls = tslSettings->state();
    ASSERT_NE(ls, nullptr);
    for (const std::string& key : keys) {
        lua_getglobal(ls, key.c_str());
        EXPECT_FALSE(lua_isnil(ls, -1)) << key;
        lua_pop(ls, 1);
    }
}

// The menus laid out from title.lua and settings.lua stay on the 640 x 480 screen: the rows, the
// cursor left of them, the heading left of the cursor, the value column with the volume bar, the
// window-size row's second label and the pad picture; the bar stays inside its row.
TEST_F(SampleDataTest, MenusLaidOutFromTheSettingsStayOnTheScreen)
{
    tslSettings_Load();
    ReportWatch reports;
    QStream* strm = tslData_OpenLuabin("title.lua");
    QLua* title = QLua::create(qlua_open(strm), "title.lua");
    strm->release();
    for (const char* key : {"titlemenu_opentime", "titlemenu_closetime", "titlemenu_showtime", "titlemenu_hidetime",
                            "titlemenu_show_rowdelay", "titlemenu_hide_rowdelay"})
        EXPECT_GT(title->getint(key), 0) << key;
    const int32_t row = title->getint("titlemenu_rowheight");
    const QLuaPoint cursor = title->getvec2("titlemenu_cursor_off");
    const int32_t value_x = title->getint("titlemenu_optval_xoff");
    const int32_t pad_x = title->getint("titlemenu_padval_xoff");
    int32_t bar[4];
    EXPECT_TRUE(title->getrect("titlemenu_volbar_rect", bar));
    title->release();
    EXPECT_GT(tslSettings_GetInt("TitleMenuCursorBlinkInterval"), 0);
    EXPECT_GE(row, 32); // a label page's height
    EXPECT_LT(bar[0], bar[2]);
    EXPECT_GE(bar[1], 0);
    EXPECT_LT(bar[1], bar[3]);
    EXPECT_LE(bar[3], row);
    EXPECT_LE(cursor.x + 32, 0); // the cursor picture is 32 wide, a label page 160

    const struct {
        const char* origin; // null: the pause screen's option menu at (180, 190)
        const char* heading;
        int32_t height;
        int32_t right;
    } menus[] = {
        {"TitleMenuRootPos", nullptr, 4 * row, 160},
        {"TitleMenuOptionPos", "TitleMenuSubjectOptionX", 5 * row, std::max(value_x + bar[2], value_x + 98 + 16)},
        {nullptr, nullptr, 5 * row, std::max(value_x + bar[2], value_x + 98 + 16)},
        {"TitleMenuStageSelPos", "TitleMenuSubjectStageSelectX", 3 * row, 160},
        {"TitleMenuPadSelPos", "TitleMenuSubjectPadConfigX", 4 * row + 64, std::max({pad_x + 28, 90 + 120, 160})},
    };
    for (const auto& m : menus) {
        SCOPED_TRACE(m.origin ? m.origin : "pause");
        const tslParamPair at = m.origin ? tslSettings_GetPair(m.origin) : tslParamPair{180, 190};
        EXPECT_GE(at.x + cursor.x, 0);
        EXPECT_GE(at.y + cursor.y, 0);
        EXPECT_LE(at.x + m.right, 640);
        EXPECT_LE(at.y + m.height, 480);
        if (m.heading) {
            const int32_t heading = tslSettings_GetInt(m.heading);
            EXPECT_GE(at.x + heading, 0);
            EXPECT_LE(heading + 160, cursor.x);
        }
    }
    EXPECT_EQ(reports.count(), 0) << reports.last();
}

// The stage sequence is read as the application reads it; every scene of the stage-select menu
// is a stage of the sequence with its name and level.
TEST_F(SampleDataTest, StageSequenceAndMenuReadBack)
{
    ReportWatch reports;
    tslStageSequence sequence;
    sequence.m_doc = tslData_LoadXmlbin(tslStageSeq_FileName);
    ASSERT_NE(sequence.m_doc, nullptr);
    std::vector<int32_t> ids;
    for (sequence.m_cursor = 0; ids.empty() || ids.back() >= 0; ++sequence.m_cursor)
        ids.push_back(tslStageSeq_GetSceneId(&sequence));
    // Scene 90, the second demo's grove, is named by the demo script only.
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 100, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 90, -1}));

    QXmlNode* menu = nullptr;
    for (const auto& child : sequence.m_doc->m_children)
        if (child->m_tag == "menu" && !menu)
            menu = child.get();
    ASSERT_NE(menu, nullptr);
    ASSERT_FALSE(menu->m_children.empty());
    for (const auto& item : menu->m_children) {
        const int32_t id = item->getattr_int("scene_id");
        EXPECT_TRUE(id >= 0 && id <= 19) << id;
        std::string name;
        std::string map;
        std::string script;
        EXPECT_TRUE(tslStageSeq_GetName(id, &sequence, &name));
        EXPECT_FALSE(name.empty()) << id;
        EXPECT_GE(tslStageSeq_GetLevel(id, &sequence), 0) << id;
        EXPECT_TRUE(tslStageSeq_GetMap(id, &sequence, &map));
        EXPECT_TRUE(tslStageSeq_GetScriptFile(id, &sequence, &script));
        EXPECT_EQ(tslStageSeq_FindSceneIdByMap(map.c_str(), &sequence), id);
    }
    EXPECT_EQ(reports.count(), 0) << reports.last();
    tslData_ClearXmlCache();
}

TEST_F(SampleDataTest, EverySoundOfTheTablePlays)
{
    plat::audio_use_capture(44100);
    tslSoundManager manager;
    int window = 0;
    tslSound_Init(&manager, reinterpret_cast<plat::Window*>(&window));
    plat::audio_use_capture(0);
    g_sound = &manager;
    ASSERT_FALSE(manager.m_disabled);

    // Every string global is an "@" name whose file decodes.
    std::vector<std::string> names;
    lua_State* ls = manager.m_table->state();
    ASSERT_NE(ls, nullptr);
    lua_pushnil(ls);
    while (lua_next(ls, LUA_GLOBALSINDEX)) {
        if (lua_type(ls, -2) == LUA_TSTRING && lua_type(ls, -1) == LUA_TSTRING)
            names.push_back(std::string("@") + lua_tostring(ls, -2));
        lua_pop(ls, 1);
    }
    EXPECT_GT(names.size(), 10u);
    ReportWatch reports;
    for (const std::string& name : names) {
        if (name == "@_VERSION")
            continue;
        tslSound_Groups[3].clear();
        tslSound_PlayInGroup(3, name.c_str(), 0, 0, 0, 0, false);
        EXPECT_EQ(tslSound_Groups[3].m_buffers.size(), 1u) << name;
    }
    for (const char* tag : {"title", "stage1", "boss", "stageclear"}) {
        tslSound_Clear();
        tslSound_Play(0, tag);
        EXPECT_EQ(tslSound_Groups[0].m_buffers.size(), 1u) << tag;
        EXPECT_FALSE(manager.m_music.empty()) << tag;
    }
    // Music a fight plays by its file name.
    for (const char* file : {"B9_16272.ogg"}) {
        tslSound_Groups[3].clear();
        tslSound_PlayInGroup(3, file, 0.0f, -1, 0.0f, 0.0f, false);
        EXPECT_EQ(tslSound_Groups[3].m_buffers.size(), 1u) << file;
    }
    EXPECT_EQ(reports.count(), 0) << reports.last();
    tslSound_Exit(&manager);
    g_sound = nullptr;
}

class SamplePictures : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        VideoFixture::SetUp();
        core_test::MountSampleData();
    }
    void TearDown() override
    {
        qtexpack_free();
        tslData_ClearLuabinCache();
        qfs_clear_paths();
        VideoFixture::TearDown();
    }
};

// The cut-in background that the effect resources load: a picture on its first page.
TEST_F(SamplePictures, TheCutinBackgroundLoads)
{
    QAni* cutin = tslData_LoadAni("effect12.edg");
    ASSERT_NE(cutin, nullptr);
    ASSERT_GE(cutin->page_count(), 1);
    ASSERT_GE(cutin->m_pages[0]->layer_count(), 1);
    EXPECT_NE(cutin->m_pages[0]->m_layers[0]->m_tex, nullptr);
    cutin->release();
}

TEST_F(SamplePictures, TheTexturePackAndTheLogoLoad)
{
    ReportWatch reports;
    QStream* pack = nullptr;
    ASSERT_TRUE(qfs_open("_imgpack.imgs", "rb", &pack));
    ASSERT_TRUE(qtexpack_load(pack));
    pack->release();
    EXPECT_GE(g_texpack.images.size(), 5u);
    EXPECT_GE(g_texpack.pages.size(), 2u);
    for (const auto& image : g_texpack.images) {
        SCOPED_TRACE(image->name);
        auto* tex = new QTexPack(image->handle, image->width, image->height);
        int32_t pitch = 0;
        const auto* bits = static_cast<const uint8_t*>(tex->lock(QIMG_LOCK_READ, &pitch));
        ASSERT_NE(bits, nullptr);
        int visible = 0;
        for (int32_t y = 0; y < image->height; ++y)
            for (int32_t x = 0; x < image->width; ++x)
                visible += bits[y * pitch + 4 * x + 3] != 0;
        EXPECT_GT(visible, image->width * image->height / 8);
        tex->unlock();
        tex->release();
    }
    QStream* logo = nullptr;
    ASSERT_TRUE(qfs_open("logo.tex", "rb", &logo));
    QTex* tex = QTex::create_from_stream(logo);
    logo->release();
    ASSERT_NE(tex, nullptr);
    EXPECT_GT(tex->m_imgwidth, 0);
    EXPECT_LE(413 + tex->m_imgwidth, 640);
    EXPECT_LE(379 + tex->m_imgheight, 480);
    tex->release();
    EXPECT_EQ(reports.count(), 0) << reports.last();
}

// The menus' labels and glyphs: each page the menus name holds white letters in layer 0 and a
// glow in layer 1 around them, and ends before the next thing a menu draws on its row: the value
// column of title.lua, the stage name, the pad picture, "OFF", the second full-screen label, the
// next glyph. The glyphs are all different, and the cursor's pulsing core lies on its body.
TEST_F(SamplePictures, MenuLabelsGlyphsAndCursorHaveTheirPictures)
{
    ReportWatch reports;
    QStream* strm = tslData_OpenLuabin("title.lua");
    QLua* title = QLua::create(qlua_open(strm), "title.lua");
    strm->release();
    const int32_t value_column = title->getint("titlemenu_optval_xoff");
    const int32_t pad_column = title->getint("titlemenu_padval_xoff");
    title->release();

    auto load = [](const char* a_name) {
        QStream* file = nullptr;
        EXPECT_TRUE(qfs_open(a_name, "rb", &file)) << a_name;
        QEdge* edge = file ? QEdge::create_from_stream(file) : nullptr;
        if (file)
            file->release();
        if (edge)
            edge->apply_palette();
        return edge;
    };
    auto indices = [](QEdge* a_edge, size_t a_page, size_t a_layer) {
        QImg* img = a_edge->m_pages[a_page]->m_layers[a_layer]->m_img;
        const int32_t w = img->getwidth();
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(img->getheight()));
        for (int32_t y = 0; y < img->getheight(); ++y)
            QImg::getline(img, y, pixels.data() + static_cast<size_t>(y) * w, w);
        return std::pair{pixels, w};
    };

    QEdge* labels = load("title_tex01.edgex");
    ASSERT_NE(labels, nullptr);
    const struct {
        size_t page;
        int32_t end; // the letters end left of this x
    } pages[] = {
        {0, 160},           {2, 160},           {3, 160},           {4, 160},
        {7, 160},           {8, 160},           {9, 54},            {13, value_column},
        {14, value_column}, {17, 98},           {19, value_column}, {20, 160},
        {21, 98},           {23, 160},          {26, pad_column},   {27, pad_column},
        {28, pad_column},   {45, value_column}, {46, 60},           {47, 160},
        {48, 160},          {49, 90},           {33, 12},           {34, 12},
        {35, 12},           {36, 12},           {37, 12},           {38, 12},
        {39, 12},           {40, 12},           {41, 12},           {42, 12},
        {43, 16},           {44, 16},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE("page " + std::to_string(p.page));
        ASSERT_LT(p.page, labels->m_pages.size());
        ASSERT_GE(labels->m_pages[p.page]->m_layers.size(), 2u);
        const auto [label, width] = indices(labels, p.page, 0);
        const auto [glow, glow_width] = indices(labels, p.page, 1);
        ASSERT_EQ(label.size(), glow.size());
        int32_t right = -1;
        size_t ink = 0;
        size_t lit = 0;
        for (size_t i = 0; i < label.size(); ++i) {
            if (label[i] == 255) {
                ++ink;
                right = std::max(right, static_cast<int32_t>(i % static_cast<size_t>(width)));
                EXPECT_NE(glow[i], labels->trans_index) << "the glow covers the letters";
            }
            lit += glow[i] != labels->trans_index;
        }
        EXPECT_GT(ink, 10u);
        EXPECT_GT(lit, ink + ink / 2) << "the glow reaches around the letters";
        EXPECT_LT(right, p.end);
    }
    for (size_t a = 33; a <= 44; ++a)
        for (size_t b = a + 1; b <= 44; ++b)
            EXPECT_TRUE(indices(labels, a, 0).first != indices(labels, b, 0).first) << "glyphs " << a << " and " << b;
    labels->release();

    QEdge* cursor = load("cursor.edgex");
    ASSERT_NE(cursor, nullptr);
    ASSERT_GE(cursor->m_pages[0]->m_layers.size(), 2u);
    const auto body = indices(cursor, 0, 0).first;
    const auto core = indices(cursor, 0, 1).first;
    ASSERT_EQ(body.size(), core.size());
    size_t core_pixels = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        if (core[i] == cursor->trans_index)
            continue;
        ++core_pixels;
        EXPECT_NE(body[i], cursor->trans_index) << "core pixel " << i << " off the body";
    }
    EXPECT_GT(core_pixels, 20u);
    cursor->release();
    EXPECT_EQ(reports.count(), 0) << reports.last();
}

// The animation and background built by tsl-anim load into textures as the game loads them.
TEST_F(SamplePictures, TheAnimationAndTheBackgroundLoad)
{
    ReportWatch reports;
    QStream* strm = nullptr;
    ASSERT_TRUE(qfs_open("gem.edgex", "rb", &strm));
    QEdge* edge = QEdge::create_from_stream(strm);
    strm->release();
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->m_bpp, 8);
    EXPECT_EQ(edge->m_pages.size(), 2u);
    edge->apply_palette();
    edge->apply_mask_layers();
    EXPECT_TRUE(edge->make_textures(0));
    edge->release();

    ASSERT_TRUE(qfs_open("stage1.bg", "rb", &strm));
    auto* bg = new QBackground;
    EXPECT_TRUE(bg->load(strm));
    strm->release();
    ASSERT_EQ(bg->m_layers.size(), 1u);
    EXPECT_EQ(bg->m_layers[0]->m_images.size(), 2u);
    EXPECT_EQ(bg->m_lines->count(), 3);
    EXPECT_NE(bg->m_lines2, nullptr);
    bg->release();
    EXPECT_EQ(reports.count(), 0) << reports.last();
}

// The water ring's band plays its textured frames round and round.
TEST_F(SamplePictures, TheWaterBandLoopsThroughTexturedFrames)
{
    ReportWatch reports;
    QEdge* edge = tslData_OpenEdgex("folmyne_water.edg");
    ASSERT_NE(edge, nullptr);
    EXPECT_TRUE(edge->make_textures(0));
    const size_t pages = edge->m_pages.size();
    EXPECT_GE(pages, 2u);
    auto* player = new QEdgePlayer(edge, -1);
    edge->release();
    std::set<int32_t> shown;
    for (int32_t tick = 0; tick < 120; ++tick) {
        QImg* texture = nullptr;
        ASSERT_EQ(player->get_current_textures(&texture), 1) << tick;
        shown.insert(player->m_frame);
        player->step();
    }
    EXPECT_EQ(shown.size(), pages);
    player->release();
    EXPECT_EQ(reports.count(), 0) << reports.last();
}

// Every map the stage sequence names has its document, with the player's entry anchor, and its
// background with the map's lines.
TEST_F(SamplePictures, EveryMapOfTheSequenceHasItsDocumentAndBackground)
{
    ReportWatch reports;
    tslStageSequence sequence;
    sequence.m_doc = tslData_LoadXmlbin(tslStageSeq_FileName);
    ASSERT_NE(sequence.m_doc, nullptr);
    auto child = [](QXmlNode* a_node, const char* a_tag) -> QXmlNode* {
        for (const auto& c : a_node->m_children)
            if (c->m_tag == a_tag)
                return c.get();
        return nullptr;
    };
    for (int32_t id : {0, 1}) {
        std::string map;
        ASSERT_TRUE(tslStageSeq_GetMap(id, &sequence, &map));
        SCOPED_TRACE(map);
        std::unique_ptr<QXmlNode> doc = tslData_LoadXmlbin((map + ".xml").c_str());
        ASSERT_NE(doc, nullptr);
        ASSERT_NE(child(doc.get(), "proj"), nullptr);
        QXmlNode* ext = child(doc.get(), "ext");
        ASSERT_NE(ext, nullptr);
        QXmlNode* objs = child(ext, "obj_list");
        ASSERT_NE(objs, nullptr);
        bool entry = false;
        for (const auto& obj : objs->m_children) {
            const char* type = obj->getattr("type");
            entry = entry || (type && std::string(type) == "ANCHER" && !obj->getattr("name"));
        }
        EXPECT_TRUE(entry);
        QBackground* bg = tslData_LoadBackground(map.c_str());
        ASSERT_NE(bg, nullptr);
        EXPECT_FALSE(bg->m_layers.empty());
        EXPECT_GE(bg->m_lines->count(), 3);
        bg->release();
    }
    EXPECT_EQ(reports.count(), 0) << reports.last();
    tslData_ClearXmlCache();
}

} // namespace

namespace {

// The message window's body and ruby fonts, read from the sample archive onto a software device.
class SampleFontTest : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        VideoFixture::SetUp();
        core_test::MountSampleData();
    }
    void TearDown() override
    {
        qfs_clear_paths();
        VideoFixture::TearDown();
    }
};

TEST_F(SampleFontTest, MessageFontsLoadWithTheirCharacters)
{
    const struct {
        const char* name;
        std::u16string must_hold;
    } fonts[] = {
        {"msg_body.font", u" Aa0!。あアー文字亜腕"},
        {"msg_ruby.font", u" Aaあアー"},
    };
    for (const auto& f : fonts) {
        SCOPED_TRACE(f.name);
        ReportWatch reports;
        QStream* s = nullptr;
        ASSERT_TRUE(qfs_open(f.name, "rb", &s));
        QFont* font = QFont::create(s);
        s->release();
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(reports.count(), 0) << reports.last();
        for (char16_t c : f.must_hold)
            EXPECT_EQ(font->m_codes.count(c), 1u) << static_cast<int>(c);
        for (QTex* page : font->m_pages)
            EXPECT_NE(page, nullptr);
        font->release();
    }
}

// Two characters of the body font ("one", a stroke nearly as wide as the font's size) typed side
// by side as the message window arranges a page, with the cells, pitch and row height of the
// sample's message.lua: they stand apart as two characters of a text do, by a gap of less than
// half a character (a pitch that spreads the characters out or one that lays them over each
// other fails).
TEST_F(SampleFontTest, ConversationCharactersStandSideBySide)
{
    QStream* stream = tslData_OpenLuabin("message.lua");
    lua_State* ls = qlua_open(stream);
    stream->release();
    ASSERT_NE(ls, nullptr);
    const QLuaPoint body = qlua::getglobal_point(ls, "textlayout_bodycell");
    const QLuaPoint ruby = qlua::getglobal_point(ls, "textlayout_rubycell");
    const int32_t pitch = qlua::getglobal_int(ls, "textlayout_bodypitch");
    const int32_t row = qlua::getglobal_int(ls, "textlayout_rowheight");
    lua_close(ls);
    QStream* s = nullptr;
    ASSERT_TRUE(qfs_open("msg_body.font", "rb", &s));
    QFont* font = QFont::create(s);
    s->release();
    ASSERT_NE(font, nullptr);

    const int32_t saved_mode = qlayout_glyph_mode;
    qlayout_glyph_mode = 3; // the game's
    qvideo_set_screen(640, 480);
    fill(0xFF000000);
    g_qvideo->setblend(1);
    QLayout layout;
    layout.m_default_color = 0xFFFFFFFF;
    layout.m_body_spread = layout.m_ruby_spread = true;
    ++layout.m_locked;
    layout.add_word(u"\u4E00", 1, nullptr, 0); // one word a character, as the window adds them
    layout.add_word(u"\u4E00", 1, nullptr, 0);
    --layout.m_locked;
    layout.arrange(body.x, body.y, ruby.x, ruby.y, pitch, row);
    layout.start_typing();
    while (layout.update()) {
    }
    layout.draw(100, 100, font, nullptr);
    qlayout_glyph_mode = saved_mode;
    font->release();

    // The runs of columns that hold any of the strokes' white.
    std::vector<std::pair<int, int>> runs;
    for (int x = 60; x < 400; ++x) {
        bool ink = false;
        for (int y = 60; y < 200 && !ink; ++y)
            ink = (pixel(x, y) & 0xFF) >= 0x80;
        if (!ink)
            continue;
        if (runs.empty() || runs.back().second != x)
            runs.emplace_back(x, x + 1);
        else
            runs.back().second = x + 1;
    }
    ASSERT_EQ(runs.size(), 2u) << "the characters run together";
    const int width = runs[0].second - runs[0].first;
    const int gap = runs[1].first - runs[0].second;
    EXPECT_GE(width, body.x / 2) << "the stroke is drawn at the font's size";
    EXPECT_LE(gap, width / 2) << "the characters are spread apart";
}

} // namespace

namespace {

// The shared animations through the game's own table, as the screens and characters take them:
// every id gives an animation whose layers are textures, with at least the pages and layers its
// users read.
class SampleSharedAnimations : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        VideoFixture::SetUp();
        core_test::MountSampleData();
    }
    void TearDown() override
    {
        tslEdgeRes_Clear();
        qfs_clear_paths();
        VideoFixture::TearDown();
    }
    static QImg* image_at(QEdge* a_edge, size_t a_page, size_t a_layer)
    {
        if (!a_edge || a_page >= a_edge->m_pages.size() || a_layer >= a_edge->m_pages[a_page]->m_layers.size())
            return nullptr;
        return a_edge->m_pages[a_page]->m_layers[a_layer]->m_img;
    }
    // Runs of pages labelled as loop frames: the loop sections a player can start from.
    static int loop_sections(const QEdge* a_edge)
    {
        int runs = 0;
        bool in_run = false;
        for (const QEdgePage* page : a_edge->m_pages) {
            const bool loop = page->m_label == QEDGE_LABEL_LOOP;
            runs += loop && !in_run;
            in_run = loop;
        }
        return runs;
    }
};

TEST_F(SampleSharedAnimations, EveryIdLoadsWithThePagesAndLayersItsUsersRead)
{
    ReportWatch reports;
    for (int32_t id = 0; id < tslEdgeRes_Count; ++id) {
        SCOPED_TRACE(tslEdgeRes_FileName(id));
        QEdge* edge = tslEdgeRes_Get(id);
        ASSERT_NE(edge, nullptr);
        ASSERT_FALSE(edge->m_pages.empty());
        for (const QEdgePage* page : edge->m_pages)
            for (const QEdgeLayer* layer : page->m_layers) {
                ASSERT_NE(layer->m_img, nullptr);
                EXPECT_NE(layer->m_img->m_kind & QIMG_KIND_TEXTURE_BIT, 0);
            }
    }
    EXPECT_NE(tslEdgeRes_Get(7), tslEdgeRes_Get(22)); // one file, two copies

    // The deepest page and layer each user reads (every id is also read at page 0, layer 0).
    const struct {
        int32_t id;
        size_t page;
        size_t layer;
    } reads[] = {
        {2, 5, 0},   {3, 6, 0},  {5, 3, 0},   {8, 3, 0},   {10, 1, 0}, {15, 5, 0},  {21, 2, 0},  {26, 0, 2},
        {26, 2, 4},  {26, 3, 0}, {26, 4, 2},  {26, 5, 4},  {26, 6, 0}, {26, 7, 4},  {26, 8, 0},  {27, 0, 1},
        {27, 16, 0}, {29, 0, 1}, {30, 1, 0},  {33, 49, 1}, {35, 3, 0}, {52, 0, 13}, {52, 1, 4},  {53, 2, 0},
        {54, 2, 0},  {56, 0, 8}, {57, 0, 3},  {59, 0, 3},  {67, 1, 1}, {67, 2, 0},  {68, 1, 1},  {68, 2, 0},
        {76, 0, 3},  {77, 2, 0}, {78, 12, 0}, {79, 6, 0},  {80, 1, 0}, {94, 1, 1},  {158, 2, 0},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(std::string(tslEdgeRes_FileName(r.id)) + " page " + std::to_string(r.page) + " layer "
                     + std::to_string(r.layer));
        EXPECT_NE(image_at(tslEdgeRes_Get(r.id), r.page, r.layer), nullptr);
    }

    // Pictures read by rectangle: the HUD sheet's strips and icons, the captions' cells, the
    // lightning bolts' height and the item icons' sheet.
    const struct {
        int32_t id;
        size_t page;
        size_t layer;
        int32_t width;
        int32_t height;
    } sizes[] = {
        {26, 4, 0, 256, 256}, {26, 4, 2, 256, 176}, {26, 8, 0, 161, 197}, {26, 6, 0, 254, 254},
        {77, 0, 0, 256, 192}, {77, 1, 0, 256, 160}, {77, 2, 0, 256, 128}, {21, 0, 0, 1, 256},
        {21, 2, 0, 1, 256},   {27, 0, 0, 256, 128}, {78, 11, 0, 32, 16},  {15, 2, 0, 640, 480},
    };
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::string(tslEdgeRes_FileName(s.id)) + " page " + std::to_string(s.page));
        QImg* img = image_at(tslEdgeRes_Get(s.id), s.page, s.layer);
        ASSERT_NE(img, nullptr);
        EXPECT_GE(img->getwidth(), s.width);
        EXPECT_GE(img->getheight(), s.height);
    }

    // The companion's motions keep the sections her actions play: the jump both, the first throw
    // none, the others the first.
    for (int32_t costume : {83, 95})
        for (int32_t k = 0; k < 11; ++k) {
            const int32_t want = k == 4 ? 2 : (k == 2 ? 0 : 1);
            EXPECT_EQ(loop_sections(tslEdgeRes_Get(costume + k)), want) << tslEdgeRes_FileName(costume + k);
        }
    // Kousei's keep the sections his motion table starts from or holds: none for the motions
    // that play through, one for the held stand, crouch, guard and run.
    for (int32_t id = 128; id <= 146; ++id) {
        int32_t want = 0;
        for (int32_t two : {135, 136, 138, 139, 141, 146})
            want = id == two ? 2 : want;
        for (int32_t one : {131, 132, 137, 140})
            want = id == one ? 1 : want;
        EXPECT_EQ(loop_sections(tslEdgeRes_Get(id)), want) << tslEdgeRes_FileName(id);
    }
    // Setsu's likewise: both for the knock-down and the jump, one for the held cast, crouch,
    // reeling and run, none for what plays through (her start among them) and for the sword.
    for (int32_t id = 147; id <= 160; ++id) {
        int32_t want = 0;
        for (int32_t two : {153, 155})
            want = id == two ? 2 : want;
        for (int32_t one : {148, 151, 152, 154, 156})
            want = id == one ? 1 : want;
        EXPECT_EQ(loop_sections(tslEdgeRes_Get(id)), want) << tslEdgeRes_FileName(id);
    }
    // Touya's: both sections for what lands or lies, one for the held stances, none for what
    // plays through.
    for (int32_t id = 106; id <= 127; ++id) {
        int32_t want = 0;
        for (int32_t two : {112, 116, 117, 119})
            want = id == two ? 2 : want;
        for (int32_t one : {113, 114, 118, 120, 121})
            want = id == one ? 1 : want;
        EXPECT_EQ(loop_sections(tslEdgeRes_Get(id)), want) << tslEdgeRes_FileName(id);
    }
    // Matsurika's: both for the idle, the knock-down and the talk, one for the crouch and the
    // flight, none for what plays through; her idle pages hold the seven layers of her pose.
    for (int32_t id = 161; id <= 169; ++id) {
        int32_t want = 0;
        for (int32_t two : {161, 164, 166})
            want = id == two ? 2 : want;
        for (int32_t one : {162, 167})
            want = id == one ? 1 : want;
        EXPECT_EQ(loop_sections(tslEdgeRes_Get(id)), want) << tslEdgeRes_FileName(id);
    }
    for (size_t page = 0; page < 6; ++page)
        EXPECT_NE(image_at(tslEdgeRes_Get(161), page, 6), nullptr) << page;
    for (int32_t id : {34, 36, 37})
        EXPECT_GE(loop_sections(tslEdgeRes_Get(id)), 2) << tslEdgeRes_FileName(id);
    for (int32_t id : {69, 70, 71, 74})
        EXPECT_GE(loop_sections(tslEdgeRes_Get(id)), 1) << tslEdgeRes_FileName(id);
    // The Slime stands in its first loop section and attacks on the pages after it; the Trooper's
    // body pages play their layers (the brake six) and its last three pages are the shields.
    for (int32_t id : {41, 42}) {
        EXPECT_GE(loop_sections(tslEdgeRes_Get(id)), 1) << tslEdgeRes_FileName(id);
        EXPECT_NE(image_at(tslEdgeRes_Get(id), 5, 0), nullptr) << tslEdgeRes_FileName(id);
    }
    for (int32_t id : {43, 44}) {
        EXPECT_NE(image_at(tslEdgeRes_Get(id), 2, 5), nullptr) << tslEdgeRes_FileName(id);
        EXPECT_NE(image_at(tslEdgeRes_Get(id), 6, 0), nullptr) << tslEdgeRes_FileName(id);
    }
    EXPECT_EQ(reports.count(), 0) << reports.last();
}

// The tiny movie of the stages' movie characters plays through the movie texture.
TEST_F(SampleSharedAnimations, TheMovieOpensAtItsSize)
{
    auto* movie = new QMovTex;
    ASSERT_TRUE(movie->open(TSL_SAMPLE_DIR "/sample.avi"));
    EXPECT_EQ(movie->getwidth(), 160);
    EXPECT_EQ(movie->getheight(), 120);
    qref_release(movie);
}

datakit::PngPicture sample_png(const char* a_name)
{
    QStream* strm = nullptr;
    if (!qfs_open(a_name, "rb", &strm))
        return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(strm->getsize()));
    strm->read(bytes.data(), static_cast<int32_t>(bytes.size()));
    strm->release();
    return datakit::png_decode(bytes);
}

// The PNG textures the data layer names decode: the stage effect with an alpha channel around its
// picture; the cube sheets 4 x 2 square tiles, the six faces' tiles opaque and the two spare ones
// clear.
TEST_F(SampleSharedAnimations, ThePngTexturesDecode)
{
    const datakit::PngPicture effect = sample_png("effect14.png");
    ASSERT_GE(effect.width, 32u);
    ASSERT_GE(effect.height, 32u);
    EXPECT_EQ(effect.argb[0] >> 24, 0u);                                         // a clear corner
    EXPECT_EQ(effect.argb[effect.width * (effect.height / 2) + 4] >> 24, 0xFFu); // an opaque picture
    for (const char* name : {"cube.png", "cube2.png"}) {
        SCOPED_TRACE(name);
        const datakit::PngPicture pic = sample_png(name);
        ASSERT_GE(pic.height, 8u);
        ASSERT_EQ(pic.width, pic.height * 2);
        const uint32_t tile = pic.height / 2;
        for (uint32_t row = 0; row < 2; ++row)
            for (uint32_t col = 0; col < 4; ++col) {
                const uint32_t centre = pic.argb[(row * tile + tile / 2) * pic.width + col * tile + tile / 2];
                EXPECT_EQ(centre >> 24, row == 1 && col >= 2 ? 0u : 0xFFu) << col << "," << row;
            }
    }
}

} // namespace
