// The game's globals that outlive a test: the game flags, the stage's holds, the demo counter
// and its end flag, and the engine's generator. A test program runs all its tests in one
// process, so a fixture that changes them keeps one of these as a member: made before SetUp, it
// saves what they hold, and destroyed after TearDown it puts that back, so that every test
// finds the globals as the program started with them, whatever ran before.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/app/random.h"
#include "game/core/game_flags.h"
#include "game/stage/demo.h"
#include "game/stage/holds.h"

namespace core_test {

class SavedGameGlobals {
public:
    SavedGameGlobals()
        : m_flags(tslGameFlags), m_holds(g_holds), m_demoCounter(g_demoCounter), m_demoEnded(g_demoEnded),
          m_qrand(g_qrand)
    {
    }
    ~SavedGameGlobals()
    {
        tslGameFlags = m_flags;
        g_holds = m_holds;
        g_demoCounter = m_demoCounter;
        g_demoEnded = m_demoEnded;
        g_qrand = m_qrand;
    }
    SavedGameGlobals(const SavedGameGlobals&) = delete;
    SavedGameGlobals& operator=(const SavedGameGlobals&) = delete;

private:
    std::vector<int32_t> m_flags;
    tslStageHolds m_holds;
    int32_t m_demoCounter;
    bool m_demoEnded;
    QRandom m_qrand;
};

} // namespace core_test
