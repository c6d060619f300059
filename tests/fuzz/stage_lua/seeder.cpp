// Writes seed scripts for the stage Lua fuzz target: the calls the sample stage script makes, with
// their usual arguments, and the same functions given values no script should give.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fuzz/seed_support.h"
#include "tests/fuzz/stage_lua/calls.h"

using stage_lua_calls::Writer;

namespace {

constexpr int kNaN = 0;
constexpr int kInfinity = 1;
constexpr int kHuge = 3;
constexpr int kIntMax = 7;

std::vector<std::string> seeds()
{
    std::vector<std::string> out;
    // The sample stage's opening: the camera, a fade, enemies, the player's keys.
    out.push_back(Writer(0x20)
                      .call("l_cam_change", 1).small(1)
                      .call("l_cam_getpos", 0)
                      .call("l_cam_move", 3).integer(900).integer(300).small(60)
                      .call("l_fade", 3).integer(255).small(30).small(0)
                      .call("l_addenemy", 4).word("WALKER_GEN").integer(2320).integer(300).small(3)
                      .call("l_addenemy", 4).word("ENE1").integer(700).integer(300).small(0)
                      .call("l_key", 1).tag(stage_lua_calls::kFalse)
                      .call("l_playerpos", 0)
                      .call("l_key", 1).tag(stage_lua_calls::kTrue)
                      .bytes());
    // A boss and its actions, the boss bar, the rain and the stage variables.
    out.push_back(Writer(0x13)
                      .call("l_addenemy", 4).word("ENE5").integer(400).integer(300).small(0)
                      .call("l_setboss", 1).chara(4)
                      .obj(10, 1).chara(4).small(0)
                      .stage(102, 1).chara(4)
                      .stage(7, 2).small(3).small(1)
                      .stage(8, 1).small(3)
                      .stage(49, 1).small(1)
                      .stage(50, 1).small(1)
                      .stage(93, 1).small(-3)
                      .call("l_isalive", 1).chara(4)
                      .call("l_getboss", 0)
                      .bytes());
    // The library's own enemies and a trooper, moved and ordered about.
    out.push_back(Writer(0x31)
                      .call("l_addenemy", 4).word("WALKER").integer(600).integer(300).small(1)
                      .call("l_addenemy", 4).word("TOKEN").integer(650).integer(200).small(2)
                      .call("l_newobj", 5).small(26).integer(700).integer(400).small(-1).small(-1)
                      .obj(23, 3).chara(4).integer(500).integer(300)
                      .obj(10, 1).chara(5).small(1)
                      .call("l_delene", 1).small(2)
                      .call("l_delshot", 0)
                      .bytes());
    // A conversation, the anchors, walls, gauges and the mana density.
    out.push_back(Writer(0x02)
                      .call("l_msg", 3).word("sample_talk.txt").tag(stage_lua_calls::kFalse).tag(stage_lua_calls::kTrue)
                      .call("l_msgprocessing", 0)
                      .call("l_msgend", 0)
                      .call("l_ancher", 1).word("aw_h")
                      .call("l_checkwall", 1).small(0)
                      .call("l_delwall", 1).small(0)
                      .call("l_manadensity_incspeed", 2).small(50).small(60)
                      .call("l_manadensity_starteffect", 3).small(10).small(20).small(30)
                      .call("l_bossgauge_show", 1).small(1)
                      .call("l_manadensity_show", 0)
                      .call("l_timer", 1).small(30)
                      .call("l_rand", 2).small(2).small(9)
                      .bytes());
    // Values no script should give: NaN and infinite positions, huge counts and frames.
    out.push_back(Writer(0x40)
                      .call("l_cam_change", 1).small(1)
                      .call("l_cam_move", 3).special(kNaN).special(kNaN).small(0)
                      .call("l_manadensity_starteffect", 3).special(kNaN).special(kInfinity).special(kIntMax)
                      .call("l_manadensity_incspeed", 2).special(kNaN).special(kNaN)
                      .call("l_area", 4).special(kHuge).special(kNaN).special(kInfinity).small(0)
                      .call("l_fade", 3).special(kNaN).special(kIntMax).small(0)
                      .call("l_rand", 2).special(kNaN).special(kInfinity)
                      .call("l_addenemy", 6).word("ENE2").special(kNaN).special(kHuge).special(kIntMax).small(-9).special(kNaN)
                      .call("l_changehp", 2).special(kIntMax).tag(stage_lua_calls::kTrue)
                      .bytes());
    // A map change and the stage's end.
    out.push_back(Writer(0x10)
                      .stage(55, 2).word("works_a").word("aw_h")
                      .call("l_stageclear", 0)
                      .call("l_end", 1).small(1)
                      .bytes());
    // Every function once with no arguments, then every l_stage operation with two numbers.
    Writer all(0x04);
    for (int i = 0; i < stage_lua_calls::kFunctionCount; ++i)
        all.call(i, 0);
    out.push_back(all.bytes());
    for (int part = 0; part < 4; ++part) {
        Writer ops(static_cast<uint8_t>(part));
        for (int op = part * 28; op < (part + 1) * 28 && op < 112; ++op)
            ops.stage(op, 2).small(1).small(2);
        out.push_back(ops.bytes());
    }
    for (int part = 0; part < 2; ++part) {
        Writer ops(static_cast<uint8_t>(part + 2));
        ops.call("l_addenemy", 4).word("ENE1").integer(700).integer(300).small(0);
        for (int op = part * 32; op < (part + 1) * 32 && op < 64; ++op)
            ops.obj(op, 2).chara(4).small(1).small(2);
        out.push_back(ops.bytes());
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path dir = tsl_fuzz::seed_folder(argc, argv);
    if (dir.empty())
        return 2;
    int n = 0;
    for (const std::string& seed : seeds())
        tsl_fuzz::write_seed(dir / ("script" + std::to_string(n++) + ".bin"), seed);
    std::printf("wrote %d seeds to %s\n", n, dir.c_str());
    return 0;
}
