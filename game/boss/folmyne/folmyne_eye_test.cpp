#include "game/boss/folmyne/folmyne_eye.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/edge_player.h"
#include "game/boss/folmyne/folmyne_test_support.h"
#include "game/enemy/types/token.h"

namespace {

using folmyne_test::FolmyneTest;

// A character that records the actions sent to it.
class Listener : public TestChara {
public:
    void SetAction(int32_t a_action) override { actions.push_back(a_action); }
    std::vector<int32_t> actions;
};

class FolmyneFlock : public FolmyneTest {
protected:
    void SetUp() override
    {
        FolmyneTest::SetUp();
        m_owner = m_world->Join(new TestChara);
        m_owner->m_collGroup = 2;
        m_owner->m_pos = {400.0f, 300.0f};
    }
    // Three listeners listed in order, the middle one gone from the world.
    std::vector<Listener*> Listeners(tslFolmyneTokens* a_list)
    {
        std::vector<Listener*> all;
        for (int i = 0; i < 3; ++i) {
            all.push_back(m_world->Join(new Listener));
            a_list->m_ids.push_back(all.back()->m_id);
        }
        all[1]->Kill();
        Frames(3);
        EXPECT_EQ(tslChara_FindById(a_list->m_ids[1]), nullptr);
        all[1] = nullptr;
        return all;
    }

    TestChara* m_owner = nullptr;
};

TEST_F(FolmyneFlock, TheEyeBlinksOnlyFromALoopSection)
{
    tslFolmyneEye none;
    EXPECT_FALSE(tslFolmyneEye_IsOutsideLoop(&none));
    tslFolmyneEye_LeaveLoop(&none);
    tslFolmyneEye_Step(&none);

    tslFolmyneEye eye;
    tslFolmyneEye_Init(&eye);
    ASSERT_NE(eye.m_player, nullptr);
    EXPECT_FALSE(tslFolmyneEye_IsOutsideLoop(&eye));
    // From the watching loop (pages 0-1) to the first page of the blink; once blinking, again
    // does nothing.
    tslFolmyneEye_LeaveLoop(&eye);
    EXPECT_EQ(eye.m_player->m_frame, 2);
    EXPECT_TRUE(tslFolmyneEye_IsOutsideLoop(&eye));
    tslFolmyneEye_LeaveLoop(&eye);
    EXPECT_EQ(eye.m_player->m_frame, 2);
    // The blink plays out and the animation wraps into the loop again.
    int frames = 0;
    while (tslFolmyneEye_IsOutsideLoop(&eye) && frames < 20) {
        tslFolmyneEye_Step(&eye);
        ++frames;
    }
    EXPECT_EQ(eye.m_player->m_frame, 0);
    tslFolmyneEye_Release(&eye);
    EXPECT_EQ(eye.m_player, nullptr);
}

TEST_F(FolmyneFlock, SpawnsFollowingTokensUpToForty)
{
    const struct {
        void (*spawn)(tslFolmyneTokens*, tslCChara*, float, float, bool);
        bool appear;
        int32_t flags;
    } rows[] = {
        {tslFolmyneTokens_Spawn, true, 0x31},
        {tslFolmyneTokens_Spawn, false, 0x30},
        {tslFolpamTokens_Spawn, true, 0x1B},
        {tslFolpamTokens_Spawn, false, 0x1A},
    };
    for (const auto& r : rows) {
        tslFolmyneTokens list;
        r.spawn(&list, m_owner, 480.0f, 140.0f, r.appear);
        ASSERT_EQ(list.m_ids.size(), 1u);
        auto* token = dynamic_cast<CToken*>(tslChara_FindById(list.m_ids[0]));
        ASSERT_NE(token, nullptr) << r.flags;
        EXPECT_EQ(token->m_tokenFlags, r.flags);
        EXPECT_EQ(token->m_ownerId, m_owner->m_id);
        tslFolmyneTokens_RemoveAll(&list);
        Frames(1);
    }

    // Forty listed: no more, even when some of them have died since the last prune.
    tslFolmyneTokens list;
    for (int i = 0; i < 40; ++i)
        tslFolmyneTokens_Spawn(&list, m_owner, 400.0f + i, 140.0f, true);
    ASSERT_EQ(list.m_ids.size(), 40u);
    const std::vector<int32_t> ids = list.m_ids;
    for (int i : {0, 5, 39})
        tslChara_FindById(ids[static_cast<size_t>(i)])->Kill();
    Frames(3); // removed, then deleted
    ASSERT_EQ(tslChara_FindById(ids[5]), nullptr);
    const size_t population = m_world->m_manager.m_active.size();
    tslFolmyneTokens_Spawn(&list, m_owner, 400.0f, 140.0f, true);
    Frames(1);
    EXPECT_EQ(list.m_ids, ids);
    EXPECT_EQ(m_world->m_manager.m_active.size(), population);
    // The prune drops the dead ids from the back to the front and keeps the others in order.
    tslFolmyneTokens_Prune(&list);
    std::vector<int32_t> living(ids.begin() + 1, ids.end() - 1);
    living.erase(living.begin() + 4);
    EXPECT_EQ(list.m_ids, living);
    tslFolmyneTokens_Spawn(&list, m_owner, 400.0f, 140.0f, true);
    EXPECT_EQ(list.m_ids.size(), 38u);
}

TEST_F(FolmyneFlock, CommandsReachOnlyTheLivingTokens)
{
    tslFolmyneTokens list;
    std::vector<Listener*> to = Listeners(&list);
    tslFolmyneTokens_ReleaseAll(&list);
    tslFolmyneTokens_Throw(&list, 1); // gone: nothing
    tslFolmyneTokens_Throw(&list, 2);
    tslFolmyneTokens_Throw(&list, 3); // one past the list
    tslFolmyneTokens_Throw(&list, -1);
    EXPECT_EQ(to[0]->actions, (std::vector<int32_t>{0x800021}));
    EXPECT_EQ(to[2]->actions, (std::vector<int32_t>{0x800021, 0x800022}));
    EXPECT_EQ(list.m_ids.size(), 3u); // commands do not prune
    tslFolmyneTokens_RemoveAll(&list);
    EXPECT_EQ(to[0]->actions.back(), 0x800023);
    EXPECT_EQ(to[2]->actions.back(), 0x800023);
    EXPECT_TRUE(list.m_ids.empty());

    // A list of ids that no longer resolve empties all the same.
    tslFolmyneTokens stale;
    stale.m_ids = {987654, 987655};
    tslFolmyneTokens_RemoveAll(&stale);
    EXPECT_TRUE(stale.m_ids.empty());
}

} // namespace
