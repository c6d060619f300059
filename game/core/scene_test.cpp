#include "game/core/scene.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// A scene whose start runs on another thread, as behind the loading screen, reporting its
// progress as it goes.
class LoadingScene : public tslCScene {
public:
    tslCScene* Step() override { return this; }
    void Draw() override {}
    void Start() override
    {
        for (int32_t progress = 0; progress <= 100; ++progress)
            SetProgress(progress);
    }
    void End() override {}
    void OnDisplayChange() override {}
};

TEST(Scene, ProgressWrittenByTheLoadingThreadIsReadWhole)
{
    LoadingScene scene;
    EXPECT_EQ(scene.GetProgress(), 0);
    EXPECT_FALSE(scene.m_started);
    EXPECT_FALSE(scene.m_wantsloading);
    EXPECT_FALSE(scene.Query());
    std::thread worker([&] { scene.Start(); });
    int32_t last = 0;
    while (last < 100) {
        const int32_t now = scene.GetProgress();
        ASSERT_GE(now, last);
        ASSERT_LE(now, 100);
        last = now;
    }
    worker.join();
}

} // namespace
