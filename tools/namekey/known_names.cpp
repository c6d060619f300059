#include "tools/namekey/known_names.h"

#include <algorithm>
#include <cstdio>

#include "game/core/edge_res_files.h"
#include "game/player/motion_table.h"

namespace namekey {

namespace {

// Every data file the game opens by a fixed name, as the game's code spells it (before the data
// layer turns it into the name of the cooked file); the shared animations come from their table.
const char* const kGameFileNames[] = {
    "B9_16272.ogg",
    "_debug.lua",
    "_imgpack.imgs",
    "advertise.edg",
    "amavi.jml",
    "camera.lua",
    "chalazi.jml",
    "command.lua",
    "cube.png",
    "cube2.png",
    "cutin.lua",
    "demo.lua",
    "demo_1.rep",
    "effect.lua",
    "effect12.edg",
    "effect14.png",
    "enemy.lua",
    "enemy01.edg",
    "enemy01.lua",
    "enemy02.lua",
    "enemy03.lua",
    "enemy04.lua",
    "enemy05.lua",
    "enemy22.lua",
    "enemy_folmyne_token.lua",
    "enemy_spinner.lua",
    "enemy_windmill.lua",
    "enemypart.lua",
    "folmyne_base.edg",
    "folmyne_dead.edg",
    "folmyne_eye.edg",
    "folmyne_flipper.edg",
    "folmyne_water.edg",
    "folpam.jml",
    "gameover.lua",
    "gauge.lua",
    "hornet.jml",
    "item.lua",
    "kou.jml",
    "logo.tex",
    "manaover.txt",
    "matsuri.jml",
    "message.lua",
    "msg_body.font",
    "msg_ruby.font",
    "muzpos.lua",
    "nao.jml",
    "nao.lua",
    "nao_a_cut_in00.edg",
    "pause.lua",
    "rie.jml",
    "rie.lua",
    "septum_open.txt",
    "setsu.jml",
    "settings.lua",
    "shot.lua",
    "slash.lua",
    "slime.jml",
    "slime.lua",
    "sound.lua",
    "stage.lua",
    "stageclear.edg",
    "stageclear.lua",
    "stagelib.lua",
    "stageseq_trial.jml",
    "stagestart.lua",
    "test_mask.tex",
    "timeover.txt",
    "title.lua",
    "title_anime.edg",
    "tou.jml",
    "trooper.jml",
    "trooper.lua",
    "tsl_wallpaper.tex",
    "vib.lua",
    "window.edg",
};

// Names the game builds from a number: (format, first, last).
struct NumberedName {
    const char* format;
    int first;
    int last;
};
const NumberedName kNumberedNames[] = {
    {"enemy%02d.lua", 0, 99},      // numbered enemies
    {"intermission%d.txt", 0, 99}, // intermission texts by scene id - 100
};

// The data layer's cooked files: a name with the first extension is read under the second.
// "_debug.lua" is the one script read as plain text under its own name.
struct Cooked {
    const char* extension;
    const char* cooked;
};
const Cooked kCooked[] = {
    {".lua", ".luabin"},
    {".xml", ".xmlbin"},
    {".jml", ".xmlbin"},
    {".edg", ".edgex"},
};

std::string cooked_name(const std::string& a_name)
{
    if (a_name == "_debug.lua")
        return a_name;
    const size_t dot = a_name.rfind('.');
    if (dot == std::string::npos)
        return a_name;
    const std::string ext = a_name.substr(dot);
    for (const Cooked& c : kCooked)
        if (ext == c.extension)
            return a_name.substr(0, dot) + c.cooked;
    return a_name;
}

} // namespace

const std::vector<std::string>& known_file_names()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const char* name : kGameFileNames)
            out.push_back(cooked_name(name));
        for (const char* name : tslEdgeRes_Files)
            out.push_back(cooked_name(name));
        for (const NumberedName& n : kNumberedNames) {
            for (int i = n.first; i <= n.last; ++i) {
                char text[64];
                std::snprintf(text, sizeof text, n.format, i);
                out.push_back(cooked_name(text));
            }
        }
        // The playable characters' motions, "<prefix>.<motion>.ani" for the shared motions of each
        // character's two motion sets.
        for (const char* prefix : {"nao_b", "nao_s", "rie_b", "rie_s"})
            for (int32_t id = 0; id < TSL_MOTION_SHARED_COUNT; ++id)
                out.push_back(std::string(prefix) + "." + kMotionTable[id].name + ".ani");
        // The stage-clear animation list is read from "stageclear.edg" as ".anilist".
        out.push_back("stageclear.anilist");
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }();
    return names;
}

} // namespace namekey
