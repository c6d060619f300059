// Conversation texts come from the player's data: any bytes, read as code page 932, are opened as
// a conversation and interpreted page by page to the end of the text. The camera, the stage
// script and the HUD are there (recording what they are asked), so every command does its work.
// Checks: the interpreter ends, every script call it starts is one well-formed Lua call, and the
// window and its log come apart cleanly.
//
// Face and image commands load the animation their argument names, "bgload" loads a map, and a
// missing data file ends the program. Before each run the target therefore writes every file the
// text could ask for into its fixture data folder (found by trying the tags at every position); a
// text naming a file that cannot be there (a name too long for the file system, or one from the
// root or climbing out of the folder) is not run. A missing file that is still reached aborts:
// that would be a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <lua.hpp>

#include "engine/app/log.h"
#include "engine/io/loose_files.h"
#include "engine/io/search_paths.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/hud/gauge.h"
#include "game/hud/message/message.h"
#include "game/hud/message/text_format.h"
#include "game/stage/camera.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_script.h"
#include "tests/fuzz/fuzz_quiet.h"
#include "tools/datakit/anim_writer.h"
#include "tools/datakit/data_tree.h"
#include "tools/datakit/fm1_writer.h"

namespace {

class RecordingCamera : public tslCCamera {
public:
    void Update() override {}
};

// Every call the conversation starts must be one Lua call that compiles.
void check_source(const char* a_source)
{
    lua_State* ls = luaL_newstate();
    if (luaL_loadstring(ls, a_source) != 0)
        std::abort();
    lua_close(ls);
}

class RecordingScript : public tslCStageScript {
public:
    int32_t StartThread(const char* a_source) override
    {
        check_source(a_source);
        ++threads;
        return 0;
    }
    void StartThreadTemp(const char* a_source) override
    {
        check_source(a_source);
        if (!temp)
            ++temps;
        temp = true;
    }
    bool HasTempThread() const override { return temp; }
    void ResumeTemp() override { temp = false; }

    int threads = 0;
    int temps = 0;
    bool temp = false;
};

std::vector<uint8_t> one_frame_anim()
{
    return datakit::edge2_solid(4, 4, 0xFFFFFF, 5);
}

std::vector<uint8_t> tiny_font()
{
    datakit::Fm1Font font;
    font.page_width = 8;
    font.page_height = 4;
    font.cell_width = 4;
    font.cell_height = 4;
    font.codes = {'a', 'b'};
    font.pages = datakit::fm1_pages({std::vector<uint8_t>(16, 0xFF), std::vector<uint8_t>(16, 0x80)}, 8, 4, 4, 4);
    return datakit::fm1_file(font);
}

[[noreturn]] void missing_file(int32_t)
{
    std::abort();
}

struct Fixture {
    Fixture()
    {
        tsl_fuzz_quiet();
        // The window logs what it refuses (a script call that is no function name): to nowhere.
        qlog_open("/dev/null");
        tslData_SetExitHandler(missing_file);
        dir = std::filesystem::temp_directory_path() / ("tsl_fuzz_message_script_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        anim = one_frame_anim();
        const std::string lua = "textwindow_alpha = 200\n"
                                "textwindow_rect = {0, 380, 640, 480}\ntextlayout_rect = {100, 390, 0, 0}\n"
                                "textwindow_rect2 = {0, 400, 640, 480}\ntextlayout_rect2 = {60, 410, 0, 0}\n"
                                "name_lpos = {40, 360}\nname_rpos = {600, 360}\n"
                                "textwindow_open_time = 10\ntextwindow_close_time = 10\n"
                                "textlayout_bodycell = {20, 20}\ntextlayout_rubycell = {10, 10}\n"
                                "textlayout_bodypitch = 22\ntextlayout_rowheight = 32\n"
                                "panel_fade_time = 10\npanel_focus_time = 5\npanel_focus_brightness0 = 255\n"
                                "panel_focus_brightness1 = 128\npanel_move_time = 8\nnoise_a1 = 90\nnoise_a2 = 200\n"
                                "FacePanelPos_Hide = {-200, 300}\nFacePanelPos_Show = {100, 300}\n"
                                "FacePanelPos_Unfocus = {60, 320}\n";
        datakit::write_data_tree(dir,
                                 {{"message.luabin", datakit::text_bytes(lua), false},
                                  {"gauge.luabin", datakit::text_bytes("MOVE_TIME = 10\n"), false},
                                  {"msg_body.font", tiny_font(), false},
                                  {"msg_ruby.font", tiny_font(), false},
                                  {"button.edgex", anim, false},
                                  {"window.edgex", anim, false},
                                  {"gauge.edgex", anim, false},
                                  // "transport_item" places an item on a stand: the item script
                                  // with the stand's settings, and the animations the two draw.
                                  {"item.luabin",
                                   datakit::text_bytes("ItemTable = {}\nitemstand_interval = 30\n"
                                                       "itemstand_custom_rect = {-16, -16, 16, 16}\n"
                                                       "itemstand_rotspeed = 0.1\n"),
                                   false},
                                  {"item.edgex", anim, false},
                                  {"item_stand.edgex", anim, false},
                                  {"effect03.edgex", anim, false},
                                  {"effect05.edgex", anim, false},
                                  {"effect09.edgex", anim, false}},
                                 datakit::test_name_key());
        qfs_clear_paths();
        qfs_add_path(dir.c_str());
        tslGameFlags_Reset();
        tslMessage_Init(&host);
        gauge = tslGauge_Create();
        holder.playerCamera = &playerCamera;
        holder.standardCamera = &standardCamera;
        holder.current = &playerCamera;
        g_cameraHolder = &holder;
        g_stageScript = &script;
    }
    ~Fixture()
    {
        tslMessage_Release(&host);
        if (g_stageMap) {
            tslStageMap_Release(g_stageMap);
            delete g_stageMap;
            g_stageMap = nullptr;
        }
        tslGauge_Release();
        qref_release(gauge);
        g_cameraHolder = nullptr;
        g_stageScript = nullptr;
        tslEdgeRes_Clear();
        tslData_ClearLuabinCache();
        qfs_clear_paths();
        std::error_code error;
        std::filesystem::remove_all(dir, error);
        qlog_close(g_qlog);
        delete g_qlog;
        g_qlog = nullptr;
    }

    // The animation file exists in the data folder; false when it cannot be made.
    bool provide(const std::string& a_cooked)
    {
        if (made.count(a_cooked))
            return true;
        if (!fits(a_cooked))
            return false;
        std::error_code error;
        if (!std::filesystem::exists(dir / a_cooked, error)) {
            try {
                datakit::write_file_bytes(dir / a_cooked, anim);
            } catch (...) {
                return false;
            }
        }
        made.insert(a_cooked);
        return true;
    }

    // A name the data folder can hold: short enough for the file system, and one the game looks
    // up inside its data folders (not from the root, not climbing out with "..").
    static bool fits(const std::string& a_name)
    {
        return a_name.size() <= 200 && qio_is_relative(a_name.c_str()) && qio_stays_inside(a_name);
    }

    // The map pair a "bgload" names: a one-floor background and an empty document. The names
    // are made as the map loader makes them: the background is the name with ".bg" added (an
    // extension in the name stays), the document is the name with ".xml" added, read under its
    // cooked name (".xml" becomes ".xmlbin"). An empty name loads neither.
    bool provide_map(const std::string& a_name)
    {
        if (a_name.empty())
            return true;
        const std::string bg = a_name + ".bg";
        const std::string xml = tslData_CookedName((a_name + ".xml").c_str(), ".xmlbin");
        if (made.count(bg))
            return true;
        if (!fits(bg) || !fits(xml))
            return false;
        datakit::BgDoc doc;
        doc.bounds = {0, 0, 1280, 480};
        doc.primary = {{0, 400, 1280, 400}};
        try {
            datakit::write_file_bytes(dir / bg, datakit::bg_file(doc));
            datakit::write_file_bytes(dir / xml, datakit::text_bytes("<?xml?><map/>"));
        } catch (...) {
            return false;
        }
        made.insert(bg);
        return true;
    }

    // Writes every face, image and map the text could load; false when one cannot exist.
    bool provide_files(const std::u16string& a_text)
    {
        tslTextCursor c(a_text);
        for (size_t i = 0; i < a_text.size(); ++i) {
            if (a_text[i] != u'<')
                continue;
            for (const char* tag : {"lin", "rin", "lface", "rface"}) {
                c.position = static_cast<int32_t>(i);
                if (tslTag_ParseOpen(c, tag)) {
                    const std::string face = tslTag_ArgText(c, 0, 64);
                    for (int32_t costume : {0, 2})
                        if (!provide(tslData_CookedName(tslFacePanel_FileOfFace(face.c_str(), costume).c_str(), ".edgex")))
                            return false;
                }
            }
            c.position = static_cast<int32_t>(i);
            if (tslTag_ParseOpen(c, "img") && !provide(tslData_CookedName(tslTag_ArgText(c, 0, 260).c_str(), ".edgex")))
                return false;
            c.position = static_cast<int32_t>(i);
            // Through a C string, as the game passes the name on: it ends at a zero byte.
            if (tslTag_ParseOpen(c, "bgload") && !provide_map(tslTag_ArgText(c, 0, 64).c_str()))
                return false;
        }
        return true;
    }

    std::filesystem::path dir;
    std::vector<uint8_t> anim;
    std::set<std::string> made;
    tslMessageHost host;
    tslCGauge* gauge = nullptr;
    RecordingCamera playerCamera;
    RecordingCamera standardCamera;
    tslCameraHolder holder;
    RecordingScript script;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Made on the first run, taken down at exit (its data folder removed).
    static Fixture fixture_object;
    Fixture* fixture = &fixture_object;
    if (size > (1u << 16))
        return 0;
    const std::u16string text = tslText_Decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!fixture->provide_files(text))
        return 0;
    // The first byte picks the costume (Nao's face letter) and the open flags.
    tslGameFlags[15] = size > 0 ? data[0] % 3 : 0;
    tslGameFlags[39] = size > 0 ? (data[0] >> 2) & 1 : 0;
    tslMessage_Open(&fixture->host, text, "fuzz.txt", TSL_MSG_REPLACE | (size > 0 ? data[0] & TSL_MSG_HOLD : 0));
    tslCMessage* window = fixture->host.window;
    if (!window)
        std::abort();
    // Every page consumes text, so a text of n units has at most n + 1 pages.
    size_t pages = 1;
    while (window->Interpret())
        if (++pages > text.size() + 2)
            std::abort();
    if (window->cursor.position != static_cast<int32_t>(window->cursor.text.size()))
        std::abort();
    // A few frames of the window over the last page, its panels and plates.
    for (int i = 0; i < 3 && fixture->host.window; ++i)
        tslMessage_Step(&fixture->host);
    tslMessage_Close(&fixture->host);
    if (fixture->host.window || tslMessageLog.empty() || tslMessageLog.back().layout != nullptr)
        std::abort();
    tslMessageLog_Clear();
    fixture->script.temp = false;
    return 0;
}
