#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/anim/ani.h"
#include "engine/io/xml.h"
#include "game/core/sample_test_support.h"
#include "game/player/action_codes.h"
#include "game/player/motion_table.h"
#include "game/player/nao.h"
#include "game/player/player_test_support.h"
#include "game/player/rie.h"
#include "game/player/shot.h"
#include "game/player/vibration.h"
#include "game/stage/world_test_support.h"
#include "tools/datakit/player_kit.h"

namespace {

using player_test::PlayerFixture;

TEST(PlayerKitDescription, WrongStatementsNameTheirLine)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"colour 123456", "the description names no chara"},
        {"chara a p\nchara b q", "2: a second chara"},
        {"chara a\n", "1: chara needs NAME and a PREFIX"},
        {"chara a p\nmotion WALK", "2: 'WALK' is no motion"},
        {"chara a p\nmotion RUN pages x", "2: 'x' is no whole number"},
        {"chara a p\nmotion RUN pages 2 loops 1:2", "2: RUN has 2 pages but uses page 2"},
        {"chara a p\nmotion RUN loops 0:1 1:1 2:1 3:1 4:1", "2: more than four loop sections"},
        {"chara a p\nmotion RUN velocity 6", "2: 'velocity' needs two values"},
        {"chara a p\nmotion CUTIN origin -140", "2: 'origin' needs two values"},
        {"chara a p\nframe RUN 0 se=<a>", "2: 'se=<a>' holds one of \" < > &"},
        {"chara a p\nmotion SLASH pages 2 attack 3 0 0 1 1 5", "2: SLASH has 2 pages but uses page 3"},
        {"chara a p\n# note\nframe RUN 0 vec", "3: 'vec' is no KEY=VALUE"},
        {"chara a p\ncolour blue", "2: colour needs one RRGGBB colour"},
        {"chara a p\nmove RUN", "2: unknown statement 'move'"},
        {"chara a p\nmotion RUN arms pages 2", "2: 'arms' needs at least one angle"},
        {"chara a p\nmotion RUN arms 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17", "2: more than 16 arm angles"},
        {"chara a p\nmotion RUN arms 10 -", "2: '-' is no number"},
        {"chara a p\nmotion DAMAGE floating action\nframe DAMAGE 1 se=@hit",
         "2: DAMAGE has frame keys but no action in the document"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            datakit::player_kit_files(c.text);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(PlayerKitDescription, FilesAreEveryPrefixsMotionsThenTheDocument)
{
    const auto files = datakit::player_kit_files("chara hero h_a h_b\n");
    ASSERT_EQ(files.size(), 2u * 44u + 1u);
    EXPECT_EQ(files[0].name, "h_a.STAND.ani");
    EXPECT_EQ(files[43].name, "h_a.TALK.ani");
    EXPECT_EQ(files[44].name, "h_b.STAND.ani");
    EXPECT_EQ(files[88].name, "hero.xmlbin");
    EXPECT_EQ(files[3].data, files[47].data); // the prefixes share the motions
}

// A character's own motions (ids 44 and up) are written only when the description names them,
// after the shared ones, and get their actions in the document.
TEST(PlayerKitDescription, OwnMotionsOnlyWhenDescribed)
{
    const auto files = datakit::player_kit_files(
        "chara hero h_a\nmotion RIE_BACKSTEP pages 3\nframe RIE_ATTACK1 1 call0=CheckFromAttack1\n");
    ASSERT_EQ(files.size(), 44u + 2u + 1u);
    EXPECT_EQ(files[44].name, "h_a.RIE_ATTACK1.ani");
    EXPECT_EQ(files[45].name, "h_a.RIE_BACKSTEP.ani");
    const std::string doc(files[46].data.begin(), files[46].data.end());
    EXPECT_NE(doc.find("<action name=\"RIE_ATTACK1\">"), std::string::npos);
    EXPECT_NE(doc.find("call0=\"CheckFromAttack1\""), std::string::npos);
    EXPECT_EQ(doc.find("RIE_THROW"), std::string::npos);
}

class PlayerKitTest : public PlayerFixture {};

TEST_F(PlayerKitTest, MotionsCarryTheirPagesSectionsVelocityAndAttack)
{
    WriteKit(R"(chara nao nao_b nao_s
motion RUN pages 4 delay 3 loops 1:3 velocity 6.5 -0.5
motion SLASH pages 3 attack 1 0 -60 30 -20 10 attack 2 1 -50 31 -21 7
motion CUTIN origin -140 -80
)");
    QAni* run = tslMotionAni_Nao.Get(3);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->page_count(), 4);
    EXPECT_EQ(run->page_delay(2), 3);
    EXPECT_EQ(run->m_loop_count, 1);
    EXPECT_EQ(run->m_loops[0], (std::array<int32_t, 2>{1, 3}));
    EXPECT_FLOAT_EQ(run->header_float(0), 6.5f);
    EXPECT_FLOAT_EQ(run->header_float(1), -0.5f);
    EXPECT_EQ(run->m_ox, 20);
    EXPECT_EQ(run->m_oy, 80);
    EXPECT_GT(run->m_facing, 0);
    QAni* cutin = tslMotionAni_Nao.Get(MOTION_CUTIN);
    ASSERT_NE(cutin, nullptr);
    EXPECT_EQ(cutin->m_ox, -140);
    EXPECT_EQ(cutin->m_oy, -80);

    QAni* slash = tslMotionAni_Nao.Get(39);
    ASSERT_NE(slash, nullptr);
    QAniInfo info;
    EXPECT_FALSE(slash->m_pages[0]->get_info(0, &info));
    ASSERT_TRUE(slash->m_pages[1]->get_info(0, &info));
    EXPECT_EQ((std::array<int32_t, 5>{info.v[0], info.v[1], info.v[2], info.v[3], info.v[4]}),
              (std::array<int32_t, 5>{0, -60, 30, -20, 10}));
    ASSERT_TRUE(slash->m_pages[2]->get_info(0, &info));
    EXPECT_EQ(info.v[4], 7);

    // Undescribed motions: two pages of 4 ticks and the motion's one-page loop sections.
    struct Default {
        int32_t id;
        int32_t loops;
    };
    for (const Default d : {Default{0, 0}, Default{2, 0}, Default{20, 2}, Default{36, 2}}) {
        SCOPED_TRACE(d.id);
        QAni* ani = tslMotionAni_Rie.Get(d.id);
        ASSERT_NE(ani, nullptr);
        EXPECT_EQ(ani->page_count(), 2);
        EXPECT_EQ(ani->page_delay(0), 4);
        EXPECT_EQ(ani->m_loop_count, d.loops);
        if (d.loops == 2) {
            EXPECT_EQ(ani->m_loops[1], (std::array<int32_t, 2>{1, 1}));
        }
    }
}

// A motion with arm angles: each page is the figure without its front arm (layer 0) over one
// arm variant per angle, in the order given, after which the other settings still read; the
// arm's pictures point where their angles say.
TEST_F(PlayerKitTest, ArmAnglesMakeOneLayerVariantEach)
{
    WriteKit("chara nao nao_b nao_s\nmotion RUN pages 2 arms 0 180 90 velocity 6 0\n");
    QAni* run = tslMotionAni_Nao.Get(3);
    ASSERT_NE(run, nullptr);
    EXPECT_FLOAT_EQ(run->header_float(0), 6.0f);
    QAni* stand = tslMotionAni_Nao.Get(0);
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(stand->m_pages[0]->m_variants, 0);
    EXPECT_EQ(stand->m_pages[0]->layer_count(), 1);
    for (QAniPage* page : run->m_pages) {
        EXPECT_EQ(page->m_base, 1);
        EXPECT_EQ(page->m_variants, 3);
        ASSERT_EQ(page->layer_count(), 4);
        EXPECT_EQ(page->m_layers[0]->m_name, "body");
        EXPECT_EQ(page->m_layers[2]->m_name, "arm1");
    }

    // Opaque pixels of a picture in a row band, left of the middle column or right of it.
    struct Count {
        int above = 0, below = 0, front = 0;
    };
    auto count = [](const datakit::Img1Image& a_image, int a_shoulder_y) {
        Count c;
        for (uint32_t y = 0; y < a_image.height; ++y)
            for (uint32_t x = 0; x < a_image.width; ++x) {
                if (a_image.rows[(y * a_image.width + x) * 4 + 3] == 0)
                    continue;
                c.above += static_cast<int>(y) < a_shoulder_y - 4;
                c.below += static_cast<int>(y) > a_shoulder_y + 4;
                c.front += x > a_image.width / 2 + 6;
            }
        return c;
    };
    // The standing figure's shoulder is 26 pixels above its hip, 40 above its feet.
    constexpr int kShoulder = 79 - 40 - 26 + 2;
    const Count down = count(datakit::player_kit_arm(0x3070D0, 0, 0, 2, 0.0f), kShoulder);
    const Count up = count(datakit::player_kit_arm(0x3070D0, 0, 0, 2, 180.0f), kShoulder);
    const Count level = count(datakit::player_kit_arm(0x3070D0, 0, 0, 2, 90.0f), kShoulder);
    EXPECT_GT(down.below, 0);
    EXPECT_EQ(down.above, 0);
    EXPECT_GT(up.above, 0);
    EXPECT_EQ(up.below, 0);
    EXPECT_GT(level.front, 0);
    EXPECT_EQ(level.above + level.below, 0);
}

TEST_F(PlayerKitTest, TheDocumentHasOneFrameAPageWithItsKeys)
{
    WriteKit(R"(chara nao nao_b nao_s
motion VERTJUMP pages 4 loops 1:1 2:1 floating 1-2
motion HIGHJUMP pages 3 loops 1:1 floating 1
motion FALL_SUDDENLY floating
motion DAMAGE pages 3 loops 1:1 floating action
frame SLIDING 1 call0=EndSlidingBySpeed vec=12,0 se=@step
)");
    std::unique_ptr<QXmlNode> doc = tslData_LoadXmlbin("nao.jml");
    ASSERT_TRUE(doc);
    // Every shared motion but the one whose airborne frames its action code decides.
    ASSERT_EQ(doc->m_children.size(), 43u);
    EXPECT_EQ(doc->find_child("action", "name", "DAMAGE"), nullptr);
    auto frames = [&](const char* a_name) {
        QXmlNode* action = doc->find_child("action", "name", a_name);
        EXPECT_NE(action, nullptr) << a_name;
        return action ? action->m_children.size() : 0u;
    };
    auto floating = [&](const char* a_name) {
        std::string marks;
        for (const auto& frame : doc->find_child("action", "name", a_name)->m_children)
            marks += frame->getattr("floating") ? 'F' : '-';
        return marks;
    };
    EXPECT_EQ(frames("STAND"), 2u);
    EXPECT_EQ(frames("VERTJUMP"), 4u);
    EXPECT_EQ(floating("VERTJUMP"), "-FF-");
    EXPECT_EQ(floating("HIGHJUMP"), "-FF");
    EXPECT_EQ(floating("FALL_SUDDENLY"), "FF");
    EXPECT_EQ(floating("RUN"), "--");

    QXmlNode* sliding = doc->find_child("action", "name", "SLIDING");
    ASSERT_NE(sliding, nullptr);
    ASSERT_EQ(sliding->m_children.size(), 2u);
    QXmlNode& frame = *sliding->m_children[1];
    EXPECT_STREQ(frame.getattr("call0"), "EndSlidingBySpeed");
    EXPECT_STREQ(frame.getattr("vec"), "12,0");
    EXPECT_STREQ(frame.getattr("se"), "@step");
    EXPECT_EQ(sliding->m_children[0]->getattr("call0"), nullptr);
}

// The figure's picture differs between pages, between motions and from its own mirror image,
// and stands on the bottom row at the origin's column.
TEST(PlayerKitPictures, PosesDifferByMotionAndPageAndAreNotSymmetric)
{
    auto mirrored = [](datakit::Img1Image a_image) {
        for (uint32_t y = 0; y < a_image.height; ++y)
            for (uint32_t x = 0; x < a_image.width / 2; ++x)
                for (uint32_t c = 0; c < 4; ++c)
                    std::swap(a_image.rows[(y * a_image.width + x) * 4 + c],
                              a_image.rows[(y * a_image.width + a_image.width - 1 - x) * 4 + c]);
        return a_image.rows;
    };
    const datakit::Img1Image run0 = datakit::player_kit_figure(0x3070D0, 3, 0, 4);
    ASSERT_EQ(run0.width, 40u);
    ASSERT_EQ(run0.height, 80u);
    EXPECT_NE(run0.rows, datakit::player_kit_figure(0x3070D0, 3, 1, 4).rows);
    EXPECT_NE(run0.rows, datakit::player_kit_figure(0x3070D0, 8, 0, 4).rows);
    EXPECT_NE(run0.rows, mirrored(run0));
    const uint8_t* feet = &run0.rows[(79 * 40 + 20) * 4];
    EXPECT_EQ(feet[3], 0u); // between the feet
    uint32_t opaque_bottom = 0;
    for (uint32_t x = 0; x < 40; ++x)
        opaque_bottom += run0.rows[(79 * 40 + x) * 4 + 3] == 255 ? 1 : 0;
    EXPECT_GT(opaque_bottom, 0u);
    const uint8_t* head = &run0.rows[(20 * 40 + 21) * 4];
    EXPECT_EQ((std::array<uint8_t, 4>{head[0], head[1], head[2], head[3]}), (std::array<uint8_t, 4>{0xD0, 0x70, 0x30, 255}));
}

TEST_F(PlayerKitTest, ScriptedKeysCountHoldsIntoPlayerOnesRecord)
{
    SetKeys(1, 0, true);
    EXPECT_EQ(g_inputRecords[0].key.x, 1);
    EXPECT_EQ(g_inputRecords[0].key.counter[0], 1);
    SetKeys(1, 1, true, true);
    EXPECT_EQ(g_inputRecords[0].key.x, 2);
    EXPECT_EQ(g_inputRecords[0].key.y, 1);
    EXPECT_EQ(g_inputRecords[0].key.counter[0], 2);
    EXPECT_EQ(g_inputRecords[0].key.counter[1], 1);
    SetKeys(-1, 0);
    EXPECT_EQ(g_inputRecords[0].key.x, -1);
    EXPECT_EQ(g_inputRecords[0].key.y, 0);
    EXPECT_EQ(g_inputRecords[0].key.counter[0], 0);
}

TEST_F(PlayerKitTest, AFrameStepsTheCharacterAndMovesItOntoTheGround)
{
    SetMap({{-500, 400, 1500, 400}});
    Held<TestChara> chara;
    chara->m_pos = {100.0f, 380.0f};
    chara->m_vel = {0.0f, 30.0f};
    Frame(chara.p);
    EXPECT_EQ(chara->trace.substr(0, 5), "step;");
    EXPECT_FLOAT_EQ(chara->m_pos.y, 400.0f);
}

} // namespace

namespace {

// The sample data's characters: every shared motion of each prefix loads without a report, with
// the loop sections its motion requires, and the character document has one frame a page. The
// pictures become textures, so the test has a video device.
class SampleMotions : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        gfx_test::VideoFixture::SetUp();
        qerr_flags = 0;
        core_test::MountSampleData();
    }
    void TearDown() override
    {
        tslData_ClearXmlCache();
        qfs_clear_paths();
        gfx_test::VideoFixture::TearDown();
    }
};

TEST_F(SampleMotions, EveryMotionHasItsLoopSectionsAndItsFrames)
{
    struct Chara {
        const char* document;
        const char* prefixes[2];
        bool ownMotions; // motions 44 to 56
    };
    for (const Chara chara :
         {Chara{"nao.jml", {"nao_b", "nao_s"}, false}, Chara{"rie.jml", {"rie_b", "rie_s"}, true}}) {
        std::unique_ptr<QXmlNode> doc = tslData_LoadXmlbin(chara.document);
        ASSERT_TRUE(doc) << chara.document;
        for (const char* prefix : chara.prefixes) {
            tslMotionAniSet set;
            set.m_prefix = prefix;
            core_test::ReportWatch reports;
            for (int32_t id = 0; id < TSL_MOTION_SHARED_COUNT; ++id) {
                SCOPED_TRACE(std::string(prefix) + "." + tslMotion_Name(id));
                QAni* ani = set.Get(id);
                ASSERT_NE(ani, nullptr);
                if (tslMotion_LoopSections(id) != kMotionLoopsAny) {
                    EXPECT_EQ(ani->m_loop_count, tslMotion_LoopSections(id));
                }
                // The damage motion, played on the ground and in the air, has no action: her
                // action code says which.
                QXmlNode* action = doc->find_child("action", "name", tslMotion_Name(id));
                EXPECT_EQ(action == nullptr, id == MOTION_DAMAGE);
                if (action) {
                    EXPECT_EQ(action->m_children.size(), static_cast<size_t>(ani->page_count()));
                }
            }
            EXPECT_EQ(reports.count(), 0) << reports.last();
            set.Clear();
        }
        // Rie's own motions, which her shared set does not load, are there under both prefixes.
        for (int32_t id = TSL_MOTION_SHARED_COUNT; chara.ownMotions && id < TSL_MOTION_COUNT; ++id) {
            SCOPED_TRACE(tslMotion_Name(id));
            QXmlNode* action = doc->find_child("action", "name", tslMotion_Name(id));
            ASSERT_NE(action, nullptr);
            for (const char* prefix : chara.prefixes) {
                QAni* ani = tslData_LoadAni((std::string(prefix) + "." + tslMotion_Name(id) + ".ani").c_str());
                ASSERT_NE(ani, nullptr) << prefix;
                EXPECT_EQ(action->m_children.size(), static_cast<size_t>(ani->page_count()));
                ani->release();
            }
        }
        // The jumps take off on the ground and rise on airborne frames; the slide's loop ends itself.
        auto keys = [&](const char* a_motion, size_t a_page, const char* a_key) {
            QXmlNode* action = doc->find_child("action", "name", a_motion);
            const char* value = action && a_page < action->m_children.size() ? action->m_children[a_page]->getattr(a_key) : nullptr;
            return std::string(value ? value : "");
        };
        EXPECT_EQ(keys("VERTJUMP", 0, "floating"), "");
        EXPECT_EQ(keys("VERTJUMP", 1, "floating"), "1");
        EXPECT_EQ(keys("FRONTJUMP", 1, "floating"), "1");
        EXPECT_EQ(keys("SLIDING", 1, "call0"), "EndSlidingBySpeed");
        EXPECT_EQ(keys("SLIDING", 1, "call1"), "EndSlidingByFlag");
        tslData_ClearXmlCache();
    }
    // Nao's arm pose picks among 7 arm variants running, 4 jumping and 2 sliding.
    struct Arms {
        int32_t motion;
        int32_t variants;
    };
    tslMotionAniSet nao;
    nao.m_prefix = "nao_b";
    for (const Arms arms : {Arms{MOTION_RUN, 7}, Arms{MOTION_FRONTJUMP, 4}, Arms{MOTION_VERTJUMP, 4},
                            Arms{MOTION_HIGHJUMP, 4}, Arms{MOTION_SLIDING, 2}, Arms{MOTION_STAND, 0}}) {
        SCOPED_TRACE(tslMotion_Name(arms.motion));
        QAni* ani = nao.Get(arms.motion);
        ASSERT_NE(ani, nullptr);
        for (QAniPage* page : ani->m_pages)
            EXPECT_EQ(page->m_variants, arms.variants);
    }
    nao.Clear();
}

} // namespace

namespace {

// The sample's two players on the sample's own motions and parameters, each standing on a floor
// at y 400 that ends at x 300 above a lower floor at y 600 (the world's terrain and its camera),
// as g_player.
class SamplePlayers : public player_test::PlayerFixtureOn<core_test::SampleVideoTest> {
protected:
    void SetUp() override
    {
        player_test::PlayerFixtureOn<core_test::SampleVideoTest>::SetUp();
        tslSettings_Load();
        tslShot_LoadTable();
        m_world = std::make_unique<TestWorld>(std::vector<QMapLine>{{-2000, 400, 300, 400}, {-2000, 600, 2000, 600}});
    }
    void TearDown() override
    {
        Drop();
        m_world.reset();
        tslShot_ReleaseTable();
        tslVib_Release();
        player_test::PlayerFixtureOn<core_test::SampleVideoTest>::TearDown();
    }

    // A new player of the kind (0 Nao, 1 Rie) standing at x on the upper floor, facing right.
    tslCPlayer* Stand(int32_t a_kind, float a_x)
    {
        Drop();
        m_player = a_kind == 0 ? tslNao_Create() : CRiePlayer_Create();
        g_player = m_player;
        m_player->m_pos = {a_x, 400.0f};
        m_player->ResetGroundContact();
        m_player->SetAction(ACT_STAND);
        return m_player;
    }
    void Drop()
    {
        if (m_player)
            m_player->release();
        m_player = nullptr;
        g_player = nullptr;
    }

    std::unique_ptr<TestWorld> m_world;
    tslCPlayer* m_player = nullptr;
};

// Thrown, knocked down or killed on the floor, a player flies and lands lying down, and one that
// rolls off the ledge falls forward and lands lying on the floor below: every page of those
// motions that she spends in the air is an airborne one. A page that is not would be taken for a
// walk off an edge, which turns the flight into a plain fall that ends on her feet.
TEST_F(SamplePlayers, ThrownKnockedDownOrKilledSheFliesAndLandsLyingDown)
{
    constexpr int kDeath = -1;
    constexpr int kRollOffTheLedge = -2;
    const struct {
        const char* name;
        int start; // a damage reaction, or one of the two above
        int32_t landing;
    } cases[] = {
        {"thrown back", 0, ACT_JUMP_DAMAGE_LANDING},
        {"knocked down forward", 1, ACT_DOWN_FRONT_LANDING},
        {"thrown to the left", 6, ACT_JUMP_DAMAGE_LANDING},
        {"killed", kDeath, ACT_DEAD_END},
        {"rolled off the ledge", kRollOffTheLedge, ACT_DOWN_FRONT_LANDING},
    };
    for (int32_t kind : {0, 1}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind == 0 ? "Nao " : "Rie ") + c.name);
            tslCPlayer* p = Stand(kind, c.start == kRollOffTheLedge ? 260.0f : 100.0f);
            if (c.start == kDeath)
                p->StartDeath();
            else if (c.start == kRollOffTheLedge)
                p->SetAction(ACT_ROLLING);
            else
                p->StartDamageReaction(c.start);
            std::vector<std::string> actions{tslActionCode_ToName(p->m_action)};
            float highest = p->m_pos.y;
            for (int frame = 0; frame < 240 && p->m_action != c.landing; ++frame) {
                Frame(p);
                highest = std::min(highest, p->m_pos.y);
                if (actions.back() != tslActionCode_ToName(p->m_action))
                    actions.push_back(tslActionCode_ToName(p->m_action));
            }
            std::string seen;
            for (const std::string& a : actions)
                seen += a + " ";
            EXPECT_EQ(p->m_action, c.landing) << seen;
            for (const char* walked_off : {"ACT_FALL", "ACT_VERTJUMP_FALL", "ACT_JUMP_LANDING"})
                EXPECT_EQ(std::find(actions.begin(), actions.end(), walked_off), actions.end()) << seen;
            if (c.start != kRollOffTheLedge) {
                EXPECT_LT(highest, 400.0f - 20.0f) << "thrown up first";
            }
        }
    }
}

// A flinch on the floor shares its motion with the start of a throw, but she is on the ground
// throughout it (what the bosses and the hit reactions ask).
TEST_F(SamplePlayers, AFlinchOnTheFloorIsNotAirborne)
{
    for (int32_t kind : {0, 1}) {
        SCOPED_TRACE(kind == 0 ? "Nao" : "Rie");
        tslCPlayer* p = Stand(kind, 100.0f);
        p->SetAction(ACT_STAND_DAMAGE);
        int frames = 0;
        for (; frames < 120 && (p->m_action == ACT_STAND_DAMAGE || p->m_action == ACT_STAND_DAMAGE_END); ++frames) {
            EXPECT_EQ(p->GetParam(17), 0.0f) << "frame " << frames;
            Frame(p);
        }
        EXPECT_GT(frames, 5);
        EXPECT_EQ(p->m_action, ACT_STAND);
    }
}

// Both players are made on the players' side: hit by the enemies' attacks (collision group 1),
// stepped in the players' pass with their shots (update group 1), drawn on the players' layer.
TEST_F(SamplePlayers, BothAreMadeOnThePlayersSide)
{
    const struct {
        int32_t kind;
        int32_t type;
    } cases[] = {{0, 1}, {1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind == 0 ? "Nao" : "Rie");
        tslCPlayer* p = Stand(c.kind, 100.0f);
        EXPECT_EQ(p->m_type, c.type);
        EXPECT_EQ(p->m_collGroup, 1);
        EXPECT_EQ(p->m_updateGroup, 1);
        EXPECT_EQ(p->m_drawLayer, 14);
    }
}

// Each flinch ends on its sixth frame in the motion (its step sees more than five), once no
// knockback moves her: the same for both players and every kind of flinch.
TEST_F(SamplePlayers, AFlinchEndsAfterSixFramesInItsMotion)
{
    const struct {
        int32_t flinch;
        int32_t end;
        int32_t from; // the stance she is in when the flinch starts
    } cases[] = {
        {ACT_STAND_DAMAGE, ACT_STAND_DAMAGE_END, ACT_STAND},
        {ACT_STAND_DAMAGE_BEHIND, ACT_STAND_DAMAGE_BEHIND_END, ACT_STAND},
        {ACT_CROUCH_DAMAGE, ACT_CROUCH_DAMAGE_END, ACT_CROUCH_LOOP},
    };
    for (int32_t kind : {0, 1})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind == 0 ? "Nao " : "Rie ") + tslActionCode_ToName(c.flinch));
            tslCPlayer* p = Stand(kind, 100.0f);
            p->SetAction(c.from);
            Frame(p);
            p->SetAction(c.flinch);
            p->ResetKnockback();
            int frames = 0;
            for (; frames < 60 && p->m_action == c.flinch; ++frames)
                Frame(p);
            EXPECT_EQ(p->m_action, c.end);
            EXPECT_EQ(frames, 6) << "frames until the flinch ended";
        }
}

} // namespace
