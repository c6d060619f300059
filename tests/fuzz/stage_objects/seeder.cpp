// Writes seeds for the object factory fuzz target: the object lists of the sample maps, each after
// the byte choosing the map it replaces, and lists of every object type with the attributes
// each reads.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fuzz/seed_support.h"
#include "tools/datakit/data_tree.h"

namespace {

// The text between "<obj_list>" and "</obj_list>" of a map document.
std::string object_list(const std::string& a_doc)
{
    // Only the first list is taken. A self-closed "<obj_list/>" matches neither search and gives
    // an empty string, as does a document without a list.
    const size_t open = a_doc.find("<obj_list>");
    const size_t close = a_doc.find("</obj_list>");
    // A closing tag ahead of the opening one has to be refused here, because the unsigned
    // subtraction below would wrap round to a huge length.
    if (open == std::string::npos || close == std::string::npos || close < open)
        return {};
    // 10 is the length of "<obj_list>". For "<obj_list>AB</obj_list>" open is 0 and close is 12,
    // so the result is the 2 characters from position 10, "AB".
    return a_doc.substr(open + 10, close - open - 10);
}

// Goes ahead of each of the bodies below, which hold no ANCHER of their own; the lists taken from
// the sample maps are written without it.
constexpr const char* kEntry = "<obj type='ANCHER' x='120' y='400'/>";

// Objects of every type near the entry, a few to a seed.
const char* const kBodies[] = {
    "<obj type='CHARA' x='400' y='300' name='ENE1'/><obj type='CHARA' x='450' y='300' name='ENE2'/>"
    "<obj type='CHARA' x='500' y='300' name='ENE3'/><obj type='CHARA' x='550' y='300' name='ENE4'/>",
    "<obj type='CHARA' x='400' y='300' name='ENE5'/><obj type='CHARA' x='300' y='300' name='RIE_NPC'/>",
    "<obj type='CHARA' x='400' y='300' name='BOSS_RIE'/>",
    "<obj type='CHARA' x='400' y='300' name='SETSU_BOSS'/>",
    "<obj type='CHARA' x='400' y='300' name='MATSU_BOSS'/>",
    "<obj type='CHARA' x='400' y='300' name='TOUYA_BOSS'/>",
    "<obj type='CHARA' x='400' y='300' name='KOUSEI_BOSS'/><obj type='CHARA' x='300' y='300' name='AMAVI_NPC'/>",
    "<obj type='CHARA' x='400' y='300' name='AMAVI'/><obj type='CHARA' x='300' y='300' name='AMAVI_OBJ'/>",
    "<obj type='CHARA' x='400' y='300' name='BOSS_NET'/>",
    "<obj type='CHARA' x='400' y='300' name='BOSS_FOLMYNE'/>",
    "<obj type='CHARA' x='400' y='300' name='21'/><obj type='CHARA' x='500' y='300' name='22'/>",
    "<obj type='CHARA' x='400' y='300' name='STELLARCLOCKS'/>",
    "<obj type='COVERED_CORE' x='400' y='300'/><obj type='HORNET' x='500' y='300'/>",
    "<obj type='CARRY' x='400' y='300' count='3' xspeed='1.5'/><obj type='KONOPI' x='500' y='300' count='3' color='1'/>",
    "<obj type='CHALAZI' x='400' y='300'/><obj type='FOLPAM' x='500' y='300'/>",
    "<obj type='KONOPI_RING' x='400' y='300' count='6'/><obj type='EBOSHI' x='500' y='300'/>",
    "<obj type='BATALAPOS' x='400' y='300'/><obj type='KARIKINOS' x='500' y='300'/>",
    "<obj type='MANA_SPRINKLER' x='400' y='300' deg='180' count='4'/><obj type='MINIJARA' x='500' y='300'/>",
    "<obj type='MINIPER' x='400' y='300'/><obj type='NPC' x='500' y='400' ground='1' speed='2.5' edge='townsman.edg'/>",
    "<obj type='SLIME' x='400' y='300'/><obj type='SPINNER' x='500' y='300'/>",
    "<obj type='STELLARCLOCKS' x='400' y='300' mode='1'/>",
    "<obj type='TOKEN' x='400' y='300'/><obj type='TOKEN2' x='450' y='300'/><obj type='TOKEN3' x='500' y='300'/>",
    "<obj type='REFLECTOR' x='400' y='300'/><obj type='WALKER' x='500' y='300'/>",
    "<obj type='BALLOON' x='400' y='300'/><obj type='TANK' x='500' y='300'/>",
    "<obj type='TROOPER' x='400' y='300' action_type='5' shield_type='1' enter_type='6' color='1'/>",
    "<obj type='WINDMILL' x='400' y='300' hp='30'/><obj type='ITEM' x='300' y='380' id='150'/>"
    "<obj type='ITEMSTAND' x='350' y='380'/>",
    "<obj type='WALL' x='500' y='400' func='t01:onGateOpen' cond1='1'/><obj type='WARP' x='300' y='400' ancher='goal'/>"
    "<obj type='BLOCK' x='350' y='380' width='32' height='32'/><obj type='DAMBOX' x='600' y='390' width='64'/>"
    "<obj type='KILLBOX' x='700' y='450' width='64'/><obj type='RESTRICT' x='200' y='0' action='2'/>",
    "<obj type='EVENT' x='130' y='370' width='48' height='80' trigger='1' action='6' arg1='1' repeat='1'/>"
    "<obj type='WALKER' x='500' y='300' usergroup='1'/><obj type='SOUND' x='300' file='brook' vol_max='50'/>",
};

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path dir = tsl_fuzz::seed_folder(argc, argv);
    if (dir.empty())
        return 2;
    int n = 0;
    // The position in this array is the scene number put in the seed's first byte, so reordering
    // the names would pair a list with another map's scene.
    const char* maps[] = {"field_a", "works_a", "enemy_a", "boss_a"};
    for (int scene = 0; scene < 4; ++scene) {
        const std::vector<uint8_t> bytes
            = datakit::read_file_bytes(std::string(TSL_SAMPLE_SOURCE_DIR "/map/") + maps[scene] + ".xml");
        const std::string list = object_list(std::string(bytes.begin(), bytes.end()));
        // The target takes the scene from the low two bits and the frames from the four bits above
        // them. Scene 3 gives 0x13: scene 3 again, and 2 + 4 = 6 frames.
        tsl_fuzz::write_seed(dir / ("map" + std::to_string(n++) + ".xml"), std::string(1, char(scene | 0x10)) + list);
    }
    // Counted apart from n, which is already 4 here, so that the scenes start from 0 whatever
    // number of map seeds came before.
    int body = 0;
    for (const char* objects : kBodies) {
        // Spreads the bodies over the four scenes in turn, with 2 + 8 = 10 frames each. The sixth
        // body has body 5, so its byte is 0x21 and it plays in scene 1.
        const char head = static_cast<char>((body++ % 4) | 0x20);
        // The numbering carries on from the map seeds, so the first of these is objects4.xml and n
        // ends as the total of both kinds.
        tsl_fuzz::write_seed(dir / ("objects" + std::to_string(n++) + ".xml"), std::string(1, head) + kEntry + objects);
    }
    std::printf("wrote %d seeds to %s\n", n, dir.c_str());
    return 0;
}
