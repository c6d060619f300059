// The base of the enemies whose behaviour is their own code around a layered animation (the
// Batalapos, Carry, Chalazi, Hornet, Konopi, Minijara, Miniper, Slime, Tank and Trooper, and some
// bosses). It is a character with no enemy state machine: an animation player, an action code,
// an integer parameter, twelve script variables that scripts and the enemy exchange through the
// parameter operations, and an optional Lua coroutine that runs a global function of the enemy's
// script once per frame.
#pragma once

#include <array>
#include <cstdint>

#include "game/core/chara.h"

class QLua;
class QEdgePlayer;
struct lua_State;

class tslCEnemy2 : public tslCChara {
public:
    explicit tslCEnemy2(int32_t a_param);
    // Releases the animation player and the script state and forgets the thread.
    ~tslCEnemy2() override;
    tslCEnemy2(const tslCEnemy2&) = delete;
    tslCEnemy2& operator=(const tslCEnemy2&) = delete;

    // 0: 1.0 once the animation has finished; 1: its current frame; 5: the parameter; 20-23 and
    // 30-37: the script variables; others: the character's.
    float GetParam(int32_t a_id) override;
    void SetParam(int32_t a_id, float a_value) override;
    int32_t GetAction() override;

    // Runs the file into a new state with the stage library and "stagelib.lua", and makes a fresh
    // coroutine in it. A subclass constructor calls it before the first Execute.
    void LoadScript(const char* a_file);
    // One step of the coroutine: starts the named global with the enemy as its argument, or
    // resumes the suspended call (the name is then ignored). An error is reported and the next
    // call starts the function again.
    void Execute(const char* a_name);

    QLua* m_script = nullptr;         // counted reference
    lua_State* m_thread = nullptr;    // anchored in the script state's registry
    int32_t m_threadRef = -1;         // the registry slot that keeps the thread alive
    bool m_yielded = false;
    std::array<float, 4> m_varsA{};   // ids 20-23
    std::array<float, 8> m_varsB{};   // ids 30-37
    int32_t m_param;
    QEdgePlayer* m_ani = nullptr;     // counted reference
    int32_t m_action = 0x101001;      // "ACT_STAND"
};
