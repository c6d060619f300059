// A stage scene on the sample data set for tests: a video device, the sample data mounted, a
// character manager and the stage sequence (the sample's, or a test's own document), with a
// started stage and doubles for the stage script host and the game-over screen.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/gfx/gfx_test_support.h"
#include "engine/io/search_paths.h"
#include "engine/io/stream.h"
#include "engine/io/xml.h"
#include "game/core/chara_manager.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/core/globals_test_support.h"
#include "game/core/params.h"
#include "game/core/sample_test_support.h"
#include "game/core/stage_sequence.h"
#include "game/core/user_dir.h"
#include "game/front/screens/gameover.h"
#include "game/stage/mana.h"
#include "game/stage/stage.h"
#include "game/stage/stage_fade.h"
#include "game/stage/stage_script.h"
#include "game/stage/stage_sequence_states.h"
#include "game/stage/stage_step.h"
#include "platform/sys/files.h"

namespace stage_test {

// Records the texts the stage starts as script threads (into a list that outlives the host).
class RecordingScript : public tslCStageScript {
public:
    using StartResult = decltype(std::declval<tslCStageScript&>().StartThread(nullptr));

    explicit RecordingScript(std::vector<std::string>* a_log) : m_log(a_log) {}
    StartResult StartThread(const char* a_source) override
    {
        m_log->push_back(a_source);
        return StartResult();
    }
    void StartThreadTemp(const char*) override {}
    bool HasTempThread() const override { return false; }
    void ResumeTemp() override {}

private:
    std::vector<std::string>* m_log;
};

// A game-over screen whose step gives the test's answer; counts the screens alive.
class AnsweringGameover : public tslCGameover {
public:
    explicit AnsweringGameover(int32_t a_cause) : tslCGameover(a_cause, Bare{}) { ++alive; }
    ~AnsweringGameover() override { --alive; }
    int32_t Step() override { return answer; }
    void Draw() override {}

    static inline int32_t answer = 0;
    static inline int32_t alive = 0;
};

inline tslCGameover* create_answering(int32_t a_cause)
{
    return new AnsweringGameover(a_cause);
}

class StageFixture : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        gfx_test::VideoFixture::SetUp();
        qerr_flags = 0;
        // The stage writes the save store (a stage-start screen seen): into a folder of the test.
        char pattern[] = "/tmp/tsl-stage-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_documents = pattern;
        plat::set_documents_folder_override(m_documents);
        tslUserDir_Create();
        core_test::MountSampleData();
        tslSettings_Load();
        tslGameFlags_Reset();
        g_charaManager = new tslCharaManager;
        UseSequence(nullptr);
        AnsweringGameover::answer = 0;
        AnsweringGameover::alive = 0;
        tslGameover_SetCreator(create_answering);
    }
    void TearDown() override
    {
        EndStage();
        // What a stage sets for the frames to come outlives it: the player's bounds by the nearest
        // blocker, a map change asked for and not yet made, the screen fade a script asked for
        // and the transition of a fade out that handed over to the next scene, and the map's
        // mana density with its drift and the effect an enemy started on it. They go back to
        // what a stage starts from.
        g_playerRange = {};
        tslMapChange_Clear();
        tslStage_ResetScreenFade();
        tslStage_ClearTransition();
        tslManaDensity_SetLevel(1.0f);
        g_manaDensityInc = 0.0f;
        g_manaDensityEffect = QTweenF{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
        delete g_charaManager;
        g_charaManager = nullptr;
        tslStage_SetSequence(nullptr);
        tslGameover_SetCreator(nullptr);
        tslEdgeRes_Clear();
        tslData_ClearXmlCache();
        tslSettings_Release();
        tslData_ClearLuabinCache();
        qfs_clear_paths();
        plat::set_documents_folder_override("");
        std::error_code ec;
        std::filesystem::remove_all(m_documents, ec);
        gfx_test::VideoFixture::TearDown();
    }

    // The sample's stage sequence, or a document of the test's own.
    void UseSequence(const char* a_xml)
    {
        m_sequence.m_cursor = 0;
        if (a_xml) {
            const std::string text = std::string("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n") + a_xml;
            QMemoryStream* stream = QMemoryStream::create_from_buffer(tslStageSeq_FileName, text.c_str(),
                                                                      static_cast<int32_t>(text.size()));
            m_sequence.m_doc = qxml_parse_stream(stream);
            stream->release();
        } else {
            m_sequence.m_doc = tslData_LoadXmlbin(tslStageSeq_FileName);
        }
        ASSERT_NE(m_sequence.m_doc, nullptr);
        tslStage_SetSequence(&m_sequence);
    }

    tslCStage* StartStage(int32_t a_sceneid, int32_t a_flags = 0)
    {
        m_stage = std::make_unique<tslCStage>(a_sceneid, a_flags);
        m_stage->Start();
        return m_stage.get();
    }
    void EndStage()
    {
        if (!m_stage)
            return;
        m_stage->End();
        m_stage.reset();
    }
    // Puts a recording double in place of the stage's script host.
    void RecordScript()
    {
        delete g_stageScript;
        g_stageScript = new RecordingScript(&m_calls);
    }

    // Saves the game's globals before SetUp and puts them back after TearDown.
    core_test::SavedGameGlobals m_globals;
    std::string m_documents;
    tslStageSequence m_sequence;
    std::unique_ptr<tslCStage> m_stage;
    std::vector<std::string> m_calls;
};

} // namespace stage_test
