// Writes seed map documents for the map object fuzz target: a flag byte, then a document with
// objects of every type and the attributes each reads.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/fuzz/seed_support.h"

int main(int argc, char** argv)
{
    const std::filesystem::path dir = tsl_fuzz::seed_folder(argc, argv);
    if (dir.empty())
        return 2;
    // Adjacent literals join into one body, and only a comma ends it; a comma lost between bodies
    // would merge two seeds and shift the flags of those after them.
    const char* bodies[] = {
        "<obj type='CHARA' x='100' y='200' name='ene2' usergroup='1' create='2' create_arg='0' group='2'/>"
        "<obj type='chara' x='50' y='200' name='12' zorder='9' create='1'/>"
        "<obj type='CHARA' x='70' y='200' name='Boss_Rie' usergroup='2'/>"
        "<obj type='CHARA' x='80' y='200' name='nobody' create='3'/>",
        "<obj type='KONOPI' x='1' y='2' count='-3' color='1' enter_type='2' enter_trigger='1' usergroup='1'/>"
        "<obj type='CARRY' x='3' y='4' count='-1' xspeed='1.5'/>"
        "<obj type='TROOPER' x='5' y='6' action_type='5' shield_type='1' enter_type='6' color='1'/>"
        "<obj type='NPC' x='7' y='8' ground='1' speed='2.5' speed_random_radius='1' edge='npc.edge'/>",
        "<obj type='EVENT' x='10' y='20' width='64' height='32' name='e' arg1='1, 2 3' arg2='x' link='a,b' "
        "repeat='0' action='13' trigger='9'/>"
        "<obj type='WARP' x='30' y='40' ancher='gate'/>"
        "<obj type='WALL' x='500' y='600' func='prefix:open.wall' cond1='3' auto_open='-1'/>"
        "<obj type='WALL' x='600' y='600' func='nocolon' gosign='0'/>",
        "<obj type='SOUND' x='300' file='wind.ogg' vol_max='50' range_inner='100' range_outer='500'/>"
        "<obj type='SOUND' x='100' file='rain.ogg'/>"
        "<obj type='ITEM' x='1' y='1' id='0x10' msg='hello'/><obj type='ITEMSTAND' x='2' y='2'/>"
        "<obj type='BLOCK' x='3' y='3' width='-7'/><obj type='DAMBOX' x='4' y='4'/><obj type='KILLBOX' x='5' y='5'/>"
        "<obj type='RESTRICT' x='6' y='6' action='2'/><obj type='ANCHER' x='7' y='7' name='MOV: intro.mpg '/>",
        "<obj type='MANA_SPRINKLER' x='1' y='1' deg='180' create='1'/><obj type='WINDMILL' x='2' y='2' hp='30'/>"
        "<obj type='SPINNER' x='3' y='3'/><obj type='STELLARCLOCKS' x='4' y='4' mode='1'/>"
        "<obj type='TOKEN3' x='5' y='5' enabled='0'/><obj x='6' y='6'/><obj type='unknown' x='7'/>",
    };
    // One flag byte for each body, paired by index, so a new body needs a new entry here. The fuzz
    // target takes bits 1 to 3 as creation flags and bits 4 and 5 as the usergroup: 0x0E sets all
    // three flags with group 0, while 0x51 sets none of them and asks for group 1. The cast on
    // 0xC0 is needed where char is signed, since 192 would not fit without narrowing.
    const char flags[] = {0x00, 0x0E, 0x06, 0x51, (char)0xC0};
    int n = 0;
    for (const char* body : bodies) {
        // The count-and-character constructor keeps the flag as one byte even when it is 0x00,
        // which a C string would take as its end. The target strips this byte before it parses, so
        // the XML declaration still comes first in the document.
        const std::string doc = std::string(1, flags[n]) + "<?xml version=\"1.0\"?>\n<map><ext><obj_list>" + body +
                                "</obj_list></ext><proj muki='-1'/></map>\n";
        // The index moves on only here, after the flag was read, so map0.xml to map4.xml follow
        // the order of the bodies.
        tsl_fuzz::write_seed(dir / ("map" + std::to_string(n++) + ".xml"), doc);
    }
    std::printf("wrote %d seeds to %s\n", n, dir.c_str());
    return 0;
}
