// Shared pieces of the scissors tests: the Izuminus objects' scene (floor at y 400, view
// (0, 0)-(640, 480), seeded generators, a test player at (100, 400), the cube, glow and flash art)
// with Setsu's sword picture: page 0 a pale blade, page 1 a cyan glow, page 2 a reddish thrown
// blade, each taller than wide so that its turn shows.
#pragma once

#include "game/boss/izuminus/izuminus_test_support.h"
#include "game/hud/effects_art_support.h"

namespace scissors_test {

inline datakit::DataTreeFile sword_art()
{
    return {effects_test::shared_file(158),
            izuminus_test::anim({izuminus_test::plate(6, 30, 0xE0E8F0), effects_test::glow(32, 0x40E0FF),
                                 izuminus_test::plate(6, 30, 0xF07050)}),
            false};
}

class BladeScene : public izuminus_test::IzuminusScene {
protected:
    void SetUp() override
    {
        IzuminusScene::SetUp();
        write({sword_art()});
    }
};

} // namespace scissors_test
