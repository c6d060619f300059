// Seeds for the stage map fuzz target: map pairs with anchors, objects and every attribute; two
// line lists with lines through the edges and at the integer limits; an empty pair; a document
// that does not parse.
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "tests/fuzz/seed_support.h"
#include "tests/fuzz/stage_map/stage_map_input.h"
#include "tools/datakit/anim_writer.h"

namespace {

// The bytes are the characters alone, with no terminating zero, since the document part of an
// input runs to its last byte.
std::vector<uint8_t> text(const std::string& a_text)
{
    return {a_text.begin(), a_text.end()};
}

// The attributes cover uneven forms: types in upper and lower case, numbers written as 0x40, 010
// and 12ab, empty values, an object with no position, and two names that differ only in case.
const char kDocument[] = R"(<?xml version="1.0" encoding="Shift_JIS"?>
<map>
  <ext>
    <obj_list>
      <obj type="ANCHER" x="120" y="400"/>
      <obj type="ancher" name="anc-rie" message="m" x="0x40" y="010"/>
      <obj type="ENEMY" x="300" y="12ab" usergroup="2"/>
      <OBJ type="ANCHER" name="ANC-RIE" enabled="0" x="900" y="300"/>
      <obj type="SOUND"/>
    </obj_list>
  </ext>
  <proj muki="-1" mana_def_percent="50" mana_inc_percent="" mana_eff="1" bgm="stage1" rain="1"
        rain_per_second="7000" anotherworld_type="1" anotherworld_num="2" anotherworld_shot="3"
        anotherworld_doublemask="4" anotherworld_ancher_l="" anotherworld_ancher_h="anc-rie"/>
</map>
)";

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path dir = tsl_fuzz::seed_folder(argc, argv);
    if (dir.empty())
        return 2;
    constexpr int32_t lo = std::numeric_limits<int32_t>::min();
    constexpr int32_t hi = std::numeric_limits<int32_t>::max();

    datakit::BgDoc field;
    field.bounds = {0, 0, 2048, 480};
    // The last two lines are a vertical one at x 16 and one wholly left of the bounds, from x -9
    // to -1.
    field.primary = {{0, 400, 700, 400}, {700, 400, 1000, 340}, {1000, 340, 2048, 340}, {16, 0, 16, 400}, {-9, 9, -1, 9}};
    // Holds a vertical step at x 700, then the primary list's slope with its ends swapped, so x
    // runs from 1000 down to 700.
    field.secondary = std::vector<datakit::BgLine>{{0, 400, 700, 400}, {700, 400, 700, 340}, {1000, 340, 700, 400}};

    datakit::BgDoc limits;
    // The width hi - lo is 4294967295, more than an int32_t can hold.
    limits.bounds = {lo, lo, hi, hi};
    // The second line is a diagonal across the whole range and the last has no length at all.
    limits.primary = {{lo, 0, hi, 0}, {hi, lo, lo, hi}, {-100, 500, 100, 500}, {0, 0, 0, 0}};
    limits.secondary = std::vector<datakit::BgLine>{{lo, hi, hi, lo}};

    datakit::BgDoc small;
    small.bounds = {0, 0, 640, 480};
    small.primary = {{-100, 420, 740, 420}};

    // The documents of the last two differ in kind: one has no bytes, the other leaves its
    // elements unclosed.
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds = {
        {"field.bin", stage_map_fuzz::join(datakit::bg_file(field), text(kDocument))},
        {"limits.bin", stage_map_fuzz::join(datakit::bg_file(limits), text("<?xml?><map><proj/></map>"))},
        {"small.bin", stage_map_fuzz::join(datakit::bg_file(small), text("<?xml?><m><ext><obj_list/></ext></m>"))},
        {"empty.bin", stage_map_fuzz::join(datakit::bg_file(datakit::BgDoc{}), {})},
        {"broken.bin", stage_map_fuzz::join(datakit::bg_file(small), text("<?xml?><map><ext><obj_list><obj x='1'>"))},
    };
    int n = 0;
    for (const auto& [name, bytes] : seeds)
        n += datakit::write_bytes((dir / name).string(), bytes) ? 1 : 0;
    std::printf("wrote %d seeds to %s\n", n, dir.c_str());
    // A failed write leaves n short of the list, which turns into exit code 1.
    return n == static_cast<int>(seeds.size()) ? 0 : 1;
}
