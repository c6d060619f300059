// Shared pieces of the tests of the Izuminus attack objects: the cube-cell scene (video device,
// cube textures, seeded stage generator) with the global generator seeded too, and a headless
// world whose camera views (0, 0)-(640, 480).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/log.h"
#include "engine/app/random.h"
#include "game/boss/common/cell_test_support.h"
#include "game/core/game_flags.h"
#include "game/stage/world_test_support.h"
#include "platform/sys/debug.h"

namespace izuminus_objects_test {

class ObjectScene : public cell_test::CellScene {
protected:
    void SetUp() override
    {
        CellScene::SetUp();
        qrand_init(&g_qrand, 2026);
        m_world = std::make_unique<TestWorld>(std::vector<QMapLine>{{-1000, 400, 1640, 400}});
    }
    void TearDown() override
    {
        m_world.reset();
        CellScene::TearDown();
    }

    std::unique_ptr<TestWorld> m_world;
};

// Reports sent to the error handler while the object lives.
class ReportLog {
public:
    ReportLog()
    {
        s_reports.clear();
        m_flags = qerr_flags;
        qerr_flags = 2;
        plat::set_message_box_hook([](const std::string&, const std::string& a_text) { s_reports.push_back(a_text); });
    }
    ~ReportLog()
    {
        qerr_flags = m_flags;
        gfx_test::quiet_message_boxes();
    }
    ReportLog(const ReportLog&) = delete;
    ReportLog& operator=(const ReportLog&) = delete;

    bool Has(const std::string& a_text) const
    {
        for (const std::string& r : s_reports)
            if (r.find(a_text) != std::string::npos)
                return true;
        return false;
    }

    inline static std::vector<std::string> s_reports;

private:
    uint32_t m_flags = 0;
};

} // namespace izuminus_objects_test
