#include "tools/namekey/known_names.h"

#include <algorithm>
#include <cstdio>

namespace namekey {

namespace {

// Every data file the game opens by a fixed name, as the game's code spells it (before the data
// layer turns it into the name of the cooked file).
const char* const kGameFileNames[] = {
    "B9_16272.ogg",
    "_debug.lua",
    "_imgpack.imgs",
    "advertise.edg",
    "amavi.jml",
    "amavi_a_base.edg",
    "amavi_a_crouch.edg",
    "amavi_a_dash.edg",
    "amavi_a_guard.edg",
    "amavi_a_jump02.edg",
    "amavi_a_jump_guard.edg",
    "amavi_a_pause.edg",
    "amavi_a_run.edg",
    "amavi_a_talk.edg",
    "amavi_a_tel.edg",
    "amavi_a_throw01.edg",
    "amavi_a_throw02.edg",
    "amavi_b_base.edg",
    "amavi_b_crouch.edg",
    "amavi_b_dash.edg",
    "amavi_b_guard.edg",
    "amavi_b_jump02.edg",
    "amavi_b_jump_guard.edg",
    "amavi_b_run.edg",
    "amavi_b_talk.edg",
    "amavi_b_tel.edg",
    "amavi_b_throw01.edg",
    "amavi_b_throw02.edg",
    "balloon.edg",
    "batalapos_a.edg",
    "batalapos_b.edg",
    "button.edg",
    "c_core_a.edg",
    "c_core_b.edg",
    "camera.lua",
    "carry_a.edg",
    "carry_b.edg",
    "cd.edg",
    "chalazi.edg",
    "chalazi.jml",
    "command.lua",
    "cube.png",
    "cube2.png",
    "cursor.edg",
    "cutin.lua",
    "demo.lua",
    "demo_1.rep",
    "eboshi_a.edg",
    "eboshi_b.edg",
    "effect.lua",
    "effect00.edg",
    "effect01.edg",
    "effect03.edg",
    "effect04.edg",
    "effect05.edg",
    "effect06.edg",
    "effect07.edg",
    "effect08.edg",
    "effect09.edg",
    "effect10.edg",
    "effect11.edg",
    "effect12.edg",
    "effect13.edg",
    "effect14.png",
    "effect16.edg",
    "effect17.edg",
    "effect18.edg",
    "effect20.edg",
    "effect21.edg",
    "effect22.edg",
    "effect23.edg",
    "effect24.edg",
    "effect25.edg",
    "effect26.edg",
    "effect27.edg",
    "effect28.edg",
    "effect29.edg",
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
    "folmyne_ring.edg",
    "folmyne_water.edg",
    "folpam.edg",
    "folpam.jml",
    "gameover.edg",
    "gameover.lua",
    "gauge.edg",
    "gauge.lua",
    "history_face.edg",
    "hornet.jml",
    "hornet_a.edg",
    "hornet_b.edg",
    "item.edg",
    "item.lua",
    "item_stand.edg",
    "izuminus_core.edg",
    "izuminus_panel00.edg",
    "izuminus_panel01.edg",
    "izuminus_panel02.edg",
    "karikinos_a.edg",
    "karikinos_b.edg",
    "konopi_a.edg",
    "konopi_b.edg",
    "konopi_c.edg",
    "kou.jml",
    "kou_a_attack01.edg",
    "kou_a_attack02.edg",
    "kou_a_backstep.edg",
    "kou_a_base.edg",
    "kou_a_crouch.edg",
    "kou_a_damage1.edg",
    "kou_a_damage2.edg",
    "kou_a_damage3.edg",
    "kou_a_damage4.edg",
    "kou_a_event02.edg",
    "kou_a_guard.edg",
    "kou_a_jump02.edg",
    "kou_a_jump03.edg",
    "kou_a_run.edg",
    "kou_a_turn01.edg",
    "kou_a_turn02.edg",
    "kou_a_wake01.edg",
    "kou_a_wake02.edg",
    "kou_b_walk.edg",
    "logo.tex",
    "logo2.edg",
    "manaover.txt",
    "matsuri.jml",
    "matsuri_a_base.edg",
    "matsuri_a_crouch.edg",
    "matsuri_a_damage01.edg",
    "matsuri_a_damage02.edg",
    "matsuri_a_damage03.edg",
    "matsuri_a_event03.edg",
    "matsuri_a_fly02.edg",
    "matsuri_a_shot01.edg",
    "matsuri_a_wake01.edg",
    "message.lua",
    "minijyara.edg",
    "miniper_a.edg",
    "miniper_b.edg",
    "msg_body.font",
    "msg_ruby.font",
    "muzpos.lua",
    "nao.jml",
    "nao.lua",
    "nao_a_cut_in00.edg",
    "pause.edg",
    "pause.lua",
    "reflector.edg",
    "rie.jml",
    "rie.lua",
    "septum_open.txt",
    "setsu.jml",
    "setsu_a_attack01.edg",
    "setsu_a_attack02.edg",
    "setsu_a_backstep.edg",
    "setsu_a_base.edg",
    "setsu_a_crouch.edg",
    "setsu_a_damage01.edg",
    "setsu_a_damage02.edg",
    "setsu_a_damage03.edg",
    "setsu_a_jump02.edg",
    "setsu_a_run.edg",
    "setsu_a_start.edg",
    "setsu_a_sword01.edg",
    "setsu_a_talk.edg",
    "setsu_a_wake01.edg",
    "settings.lua",
    "shot.lua",
    "slash.lua",
    "slime.jml",
    "slime.lua",
    "slime_a.edg",
    "slime_b.edg",
    "sound.lua",
    "spinner_a.edg",
    "spinner_b.edg",
    "stage.edg",
    "stage.lua",
    "stageclear.edg",
    "stageclear.lua",
    "stagelib.lua",
    "stageseq_trial.jml",
    "stagestart.lua",
    "stellarclocks_core.edg",
    "tank_a.edg",
    "tank_b.edg",
    "test_mask.tex",
    "timeover.txt",
    "tips.edg",
    "title.lua",
    "title_anime.edg",
    "title_tex00.edg",
    "title_tex01.edg",
    "token.edg",
    "token2.edg",
    "token3.edg",
    "tou.jml",
    "tou_a_attack01.edg",
    "tou_a_attack02.edg",
    "tou_a_attack03.edg",
    "tou_a_attack04.edg",
    "tou_a_backstep.edg",
    "tou_a_base.edg",
    "tou_a_crouch.edg",
    "tou_a_damage01.edg",
    "tou_a_damage03.edg",
    "tou_a_dash.edg",
    "tou_a_event03.edg",
    "tou_a_guard.edg",
    "tou_a_jump02.edg",
    "tou_a_run.edg",
    "tou_a_slash01.edg",
    "tou_a_slash02.edg",
    "tou_a_start.edg",
    "tou_a_talk_npc.edg",
    "tou_a_turn01.edg",
    "tou_a_turn02.edg",
    "tou_a_wake01.edg",
    "tou_a_wake02.edg",
    "trooper.jml",
    "trooper.lua",
    "trooper_a_base.edg",
    "trooper_b_base.edg",
    "tsl_wallpaper.tex",
    "vib.lua",
    "walker_a.edg",
    "walker_b.edg",
    "windmill_a.edg",
    "windmill_b.edg",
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
        for (const NumberedName& n : kNumberedNames) {
            for (int i = n.first; i <= n.last; ++i) {
                char text[64];
                std::snprintf(text, sizeof text, n.format, i);
                out.push_back(cooked_name(text));
            }
        }
        // The stage-clear animation list is read from "stageclear.edg" as ".anilist".
        out.push_back("stageclear.anilist");
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }();
    return names;
}

} // namespace namekey
