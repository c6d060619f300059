// The preset enemy: an enemy described entirely by its enemy Lua file (life, attack and rewards,
// animation, rectangles, enter motion, motion, orbiting satellites, death effect and a few
// switches); the map objects "ENE1" to "ENE4", numbered enemy names, the generator motion and the
// boss build on it. Also the motion factory that turns a file's "motion_type" into a motion, and
// the generator motion that throws preset enemies out as its children.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/enemy/enemy.h"
#include "game/enemy/map_enemies.h"

class QAni;

class tslCPresetEnemy : public tslCEnemy {
public:
    // a_enter: 0 none, 1 fade in where it stands, 2 close in while fading in. a_mapMotion: the map
    // object's motion type, -2 to take the file's "motion_type".
    tslCPresetEnemy(const std::string& a_file, float a_x, float a_y, int32_t a_facing, int32_t a_enter,
                    int32_t a_mapMotion, bool a_startNow);
    // Releases the animation and deletes the motion.
    ~tslCPresetEnemy() override;

    void Draw() override;
    bool ShouldAnimate() override;
    void SpawnDefeatEffects(const QVec2* a_velocity) override;
    // Runs the motion while the player is within 512 pixels horizontally.
    void StepActive() override;

    // The motion of the map's type, or of the file's "motion_type" and "motion_args" under -2.
    static void LoadMotion(tslCEnemy* a_enemy, int32_t a_mapMotion);
    // The body: its current page at 2x, white with the enemy's alpha, mirrored when its facing
    // differs from the animation's own.
    void DrawBody();

    QAni* m_edge = nullptr; // from the edge cache (counted reference)
    int32_t m_deadEffectType = 0; // 2: the boss death effect
    uint8_t m_edgeAnimation = 0;  // the animation runs at all
};

// Stores a new motion of the type in the enemy's motion field: -1 none, 0 floating, 1
// floating-rotate, 2 dynamic, 3 floating 2, 4 floating cannon, 5 ground, 6 fall-down, 7
// generator (a_arg1: the children's file), 8 hit-and-away, 9 linear (a_arg1 the angle in degrees,
// a_arg2 the speed). A type outside -1..9 leaves the field as it is.
void tslPresetEnemy_CreateMotion(int32_t a_type, tslCEnemy* a_enemy, const char* a_arg1, const char* a_arg2);

// Spawns preset enemies of its file near the player, up to 9 alive at a time. Its children are
// kept as character ids, so a child that is gone is simply not found.
class tslCGeneratorEnemyMotion : public tslIEnemyMotion {
public:
    explicit tslCGeneratorEnemyMotion(const std::string& a_file);
    bool Move(tslCEnemy* a_enemy) override;
    // A child at the generator, thrown towards the player, queued and listed.
    void Spawn(tslCEnemy* a_enemy);

    int32_t m_phase = 0;
    int32_t m_timer = 0;
    std::string m_file;
    std::vector<int32_t> m_children;
};

tslIEnemyMotion* tslGeneratorEnemyMotion_Create(const std::string& a_file);
