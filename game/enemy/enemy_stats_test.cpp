/*
 * Checks both enemy caches, by comparing pointers and by marking a Lua state: repeated requests
 * share one object, and a clearing makes the next request load anew without touching the
 * animations that users still hold.
 */
#include <gtest/gtest.h>

#include "engine/anim/ani.h"
#include "game/enemy/enemy_test_support.h"

namespace {

using namespace enemy_test;

class EnemyCaches : public EnemyTest {};

TEST_F(EnemyCaches, AnimationsAreSharedUntilTheCacheIsEmptied)
{
    datakit::AniDoc doc;
    doc.pages.resize(1);
    // Written as body.ani and requested as body.edg: the load has to resolve the one name to the
    // other.
    write({{"body.ani", datakit::ani_file(doc), false}});
    QAni* first = tslEdgeCache_Get("body.edg");
    QAni* second = tslEdgeCache_Get("body.edg");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // Emptied, the cache loads the file again; the users keep their own animation.
    tslEdgeCache_Clear();
    // The first animation is still referenced, so its address cannot be reused and a different
    // pointer proves a new load.
    QAni* third = tslEdgeCache_Get("body.edg");
    EXPECT_NE(third, first);
    EXPECT_EQ(first->page_count(), 1);
    first->release();
    second->release();
    third->release();
}

TEST_F(EnemyCaches, EnemiesShareEnemyLuaUntilEitherCacheIsEmptied)
{
    TestEnemy* a = Spawn(100.0f, 100.0f);
    TestEnemy* b = Spawn(200.0f, 100.0f);
    EXPECT_EQ(a->m_shared, b->m_shared);
    EXPECT_EQ(a->m_shared, tslEnemyScriptCache_Get());
    // The mark exists only in this very state; one run anew from the file lacks it.
    lua_State* ls = tslEnemyScriptCache_Get()->state();
    lua_pushinteger(ls, 1);
    lua_setglobal(ls, "mark");
    const auto marked = [] {
        lua_State* s = tslEnemyScriptCache_Get()->state();
        lua_getglobal(s, "mark");
        const bool set = !lua_isnil(s, -1);
        lua_pop(s, 1);
        return set;
    };
    EXPECT_TRUE(marked());
    tslEnemyScriptCache_Clear();
    EXPECT_FALSE(marked());
    ls = tslEnemyScriptCache_Get()->state();
    lua_pushinteger(ls, 1);
    lua_setglobal(ls, "mark");
    tslEdgeCache_Clear();
    EXPECT_FALSE(marked());
}

} // namespace
