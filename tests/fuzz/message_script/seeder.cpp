// Writes the seed conversations of the interpreter fuzz target into the folder given as argument:
// texts using every command family, in code page 932.
#include <string>
#include <vector>

#include "platform/sys/files.h"
#include "tests/fuzz/seed_support.h"

int main(int argc, char** argv)
{
    const std::filesystem::path folder = tsl_fuzz::seed_folder(argc, argv);
    if (folder.empty())
        return 2;
    const std::vector<std::string> seeds = {
        // Speakers, plates, focus, noise and masks.
        "\x06<lin nao02><lname na><rin amavi01><rname am><open>こんにちは<p key>\r\n"
        "<rfocus><rnoise 200 10><lmask 1>(漢字|かんじ)を<color #ff8000>読む</color><br><q>揺れ</q><b>大</b><p 30>\n"
        "<lface nao03><rface npc00><lfout><rout><lnoise -1 0><lfocus><close>",
        // Images, the dark overlay and waits.
        "<img pic><img pic 0 6><img @staff><img @presentedby><img none 3><bgout 0>x<bgin 20>"
        "<wait 0x1f>y<close without_image><flag 2><waitflag 2>z<waitflag -1>",
        // Camera, sounds, map and the stage script.
        "<quake 8 4 30><camera_move_player 10><camera_move_group 3 20><camera_move_ancher spot 5>"
        "<camera_move_x 100><camera_move_y 50 0><camera_back 30><add_group 2><bgload map02><se hit><bgm bgm01>"
        "<script a:ok.fn 表示><gscript b:go.run 1><look spot 30><waitscript><transport_item @auto 6 msg>a<p>",
        // Calls, conditions, comments and malformed tags.
        "<call am xx>a<call stop><call end><if killed_enemy>skip<p></if><if no_repulsion>b</if>"
        "<!-- <p> --><p auto><BR>< br ><br/>(a|b)(c<wait 1 2 3 4 5 6 7 8 9 10><!-- open",
    };
    for (size_t i = 0; i < seeds.size(); ++i)
        tsl_fuzz::write_seed(folder / ("seed" + std::to_string(i)), plat::utf8_to_cp932(seeds[i]));
    return 0;
}
