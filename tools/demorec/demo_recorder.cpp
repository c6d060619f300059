#include "tools/demorec/demo_recorder.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>

#include "engine/app/log.h"
#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/io/search_paths.h"
#include "game/core/app.h"
#include "game/core/chara_manager.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/core/stage_sequence.h"
#include "game/core/user_dir.h"
#include "game/stage/demo.h"
#include "game/stage/stage.h"
#include "game/stage/stage_step.h"
#include "platform/gpu/device.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug.h"
#include "platform/sys/files.h"
#include "tools/datakit/data_tree.h"
#include "tools/datakit/keyscript.h"

namespace demorec {

namespace {

// The engine's generators are seeded from the clock when the game starts; the recording seeds
// them with one fixed value, so that two recordings of one source give the same bytes.
constexpr uint32_t kEngineSeed = 5489;
// The manual clock moves by one frame of a 60 Hz display per frame played.
constexpr uint32_t kFrameMs = 16;
// The stage the demo is made from: scene 0 with the demo flag (the demo script's scene replaces it).
constexpr int32_t kDemoFlag = 1;

// The demo script may let its demos take turns by the count of demos played; a replay is
// recorded in the first of this many turns that plays it.
constexpr int32_t kDemoTurns = 16;

std::vector<uint32_t>* g_noted = nullptr;

void note_frame(uint32_t, int32_t a_draws)
{
    if (g_noted)
        g_noted->push_back(static_cast<uint32_t>(a_draws));
}

// What the game has set up when its title starts a demo: the 640 x 480 video on the software
// device, the settings, the game flags, the character manager and the stage sequence; the
// manual clock and fixed seeds in place of the real clock. Released in reverse.
class DemoWorld {
public:
    DemoWorld()
    {
        qerr_flags = 0;
        plat::set_message_box_hook(
            [](const std::string&, const std::string& a_text) { std::fputs(a_text.c_str(), stderr); });
        plat::install_manual_clock(0);
        tslApp_SeedRandom(kEngineSeed);
        open_video();
        tslSettings_Load();
        tslGameFlags_Reset();
        g_charaManager = new tslCharaManager;
        m_sequence.m_doc = tslData_LoadXmlbin(tslStageSeq_FileName);
        tslStage_SetSequence(&m_sequence);
    }
    ~DemoWorld()
    {
        tslStage_SetSequence(nullptr);
        delete g_charaManager;
        g_charaManager = nullptr;
        tslEdgeRes_Clear();
        tslData_ClearXmlCache();
        tslSettings_Release();
        tslData_ClearLuabinCache();
        qref_release(g_qvideo);
        qvideo_matrix_init(nullptr);
        m_gpu.reset();
        plat::remove_manual_clock();
        plat::set_message_box_hook(nullptr);
    }
    DemoWorld(const DemoWorld&) = delete;
    DemoWorld& operator=(const DemoWorld&) = delete;

private:
    void open_video()
    {
        *m_gpu.put() = plat::Gpu::create(32);
        plat::PresentParameters pp = g_default_present_parameters;
        pp.back_buffer_width = 640;
        pp.back_buffer_height = 480;
        plat::Device* dev = nullptr;
        m_gpu->create_device(0, plat::device_type::hal, nullptr,
                             plat::create_flag::hardware_vertex_processing | plat::create_flag::multithreaded, &pp,
                             &dev);
        if (!dev)
            throw std::runtime_error("the software video device could not be made");
        d3ddev_set_default_renderstates(dev);
        d3ddev_set_default_texturestates(dev);
        d3ddev_set_identity_transforms(dev);
        g_qvideo = new QVideo(dev, pp);
        dev->release();
        qvideo_set_screen(640, 480);
    }

    plat::GpuRef<plat::Gpu> m_gpu;
    tslStageSequence m_sequence;
};

// The first demo count (0 for the title's first demo of a run) at which the demo script plays
// a_replay_name; -1 when none of the turns does.
int32_t turn_playing(const std::string& a_replay_name)
{
    for (int32_t turn = 0; turn < kDemoTurns; ++turn) {
        g_demoCounter = turn;
        tslDemoSettings settings;
        tslStage_LoadDemo(&settings);
        if (settings.replayName == a_replay_name)
            return turn;
    }
    return -1;
}

// A frame as the application runs it: the scene's Step, then its Draw; the next scene.
tslCScene* play_frame(tslCStage* a_stage)
{
    tslCScene* next = a_stage->Step();
    qvideo_open_scene(g_qvideo);
    g_qvideo->clear(0xFF000000);
    a_stage->Draw();
    qvideo_close_scene(g_qvideo);
    plat::advance_manual_clock(kFrameMs);
    return next;
}

// Mounts a_first ahead of the data folder and its archive; forgets them all when it ends.
class Mount {
public:
    Mount(const std::filesystem::path& a_first, const std::filesystem::path& a_data)
    {
        qfs_clear_paths();
        qfs_add_path(a_first.string().c_str());
        qfs_add_path(a_data.string().c_str());
        qfs_add_path((a_data / "data_t.dat").string().c_str());
    }
    ~Mount() { qfs_clear_paths(); }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
};

// A fresh folder of its own, removed with what it holds when it ends.
class ScratchFolder {
public:
    ScratchFolder()
        : m_path(std::filesystem::temp_directory_path() / ("tsl-demorec-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The game's user folder (its settings, save file and log) made inside a_documents for as long as
// this lives, then the documents folder a_restore again: a recording, run by the build, neither
// reads the player's settings nor marks a screen seen in the player's save file.
class UserFolderIn {
public:
    UserFolderIn(const std::filesystem::path& a_documents, std::string a_restore)
        : m_restore(std::move(a_restore))
    {
        std::filesystem::create_directories(a_documents);
        plat::set_documents_folder_override(a_documents.string());
        tslUserDir_Create();
    }
    ~UserFolderIn() { plat::set_documents_folder_override(m_restore); }
    UserFolderIn(const UserFolderIn&) = delete;
    UserFolderIn& operator=(const UserFolderIn&) = delete;

private:
    std::string m_restore;
};

} // namespace

std::vector<uint32_t> play_demo_draws(const std::string& a_replay_name, size_t a_frames)
{
    DemoWorld world;
    std::vector<uint32_t> draws;
    g_noted = &draws;
    tslStage_ReplayFrameHook = note_frame;
    std::string error;
    {
        // The title's demo of the turn that plays this replay.
        const int32_t turn = turn_playing(a_replay_name);
        g_demoCounter = turn < 0 ? 0 : turn;
        tslCStage stage(0, kDemoFlag);
        if (g_demo->replayName != a_replay_name) {
            error = "the demo script never plays \"" + a_replay_name + "\"";
        } else {
            stage.Start();
            // Every frame of a demo that has not ended plays at least one recorded frame.
            while (draws.size() < a_frames && !g_demoEnded) {
                tslCScene* next = play_frame(&stage);
                if (next != &stage) {
                    // The scene the demo hands over to is not run, only deleted.
                    std::unique_ptr<tslCScene> handed_over(next);
                    break;
                }
            }
            stage.End();
            if (draws.size() < a_frames)
                error = "the demo ends after " + std::to_string(draws.size()) + " of the replay's "
                        + std::to_string(a_frames) + " frames";
        }
    }
    tslStage_ReplayFrameHook = nullptr;
    g_noted = nullptr;
    if (!error.empty())
        throw std::runtime_error(error);
    draws.resize(a_frames);
    return draws;
}

int run(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: tsl-demorec DATA_DIR SOURCE OUT\n");
        return 2;
    }
    const std::filesystem::path out = argv[3];
    try {
        const std::vector<uint8_t> text = datakit::read_file_bytes(argv[2]);
        const datakit::ReplaySource source = datakit::parse_replay_source(std::string(text.begin(), text.end()));
        // The demo plays the keys through its own replay reader: a replay of them, with no user
        // values yet, is served under the replay's name ahead of the data folder.
        ScratchFolder scratch;
        const std::string name = out.filename().string();
        datakit::replace_file(scratch.path() / name, datakit::keyscript_replay(source.seed, source.frames, true));
        std::vector<uint32_t> users;
        {
            UserFolderIn user(scratch.path() / "documents", plat::documents_folder());
            Mount mount(scratch.path(), argv[1]);
            users = play_demo_draws(name, source.frames.size());
        }
        datakit::replace_file(out, datakit::keyscript_replay(source.seed, source.frames, true, users));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tsl-demorec: %s: %s\n", argv[2], e.what());
        return 1;
    }
    return 0;
}

} // namespace demorec
