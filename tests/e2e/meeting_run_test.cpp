// The program on the sample data set enters the preset boss's hall (scene 8, preset_a) and, while
// the boss lives, Nao goes to the hall's second screen, where a Hornet, a covered core and the
// companion Amavi are made as she comes near. Nao touches the Hornet, shoots it, touches the core
// and shoots it; Amavi is put beside her at each touch, so the enemies' attack boxes meet her
// damage box (she has one while a boss lives), and the core is held within her reach until her
// close attack meets it. Then the test takes the boss's life, the script clears the hall and the
// program ends cleanly: every one of these meetings asks the characters for the values of their
// boxes without a rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/enemy/types/covered_core.h"
#include "game/enemy/types/hornet.h"
#include "game/player/action_codes.h"
#include "game/player/amavi.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "tests/e2e/boss_run.h"
#include "tests/e2e/frame_hook.h"
#include "tests/e2e/log_checks.h"

namespace {

constexpr int kGoAt = 30;         // play frame at which Nao is put in the second screen
constexpr float kMeetX = 1000.0f; // where she is put: within 400 of the three
constexpr float kFloorY = 400.0f; // the hall's floor
constexpr float kAhead = 150.0f;  // how far ahead of Nao a target is held while she shoots
constexpr float kShotY = -92.0f;  // the height of her standing shot above her feet
constexpr float kChestY = 70.0f;  // how far below a target Nao's feet are put to touch it
constexpr int kTapEvery = 10;     // frames from one tap of the shot button to the next
constexpr int kPhaseLimit = 300;  // frames one step of the run may take

constexpr int32_t kDamaged = 0x400; // the action bit of the damage reactions

enum Phase { Going, Touching, Shooting, AmaviStrikes, Done };

// What Nao meets, in order: each is touched, then shot.
enum Target { Hornet, Core, kTargetCount };
constexpr const char* kTargetNames[kTargetCount] = {"hornet", "core"};

template <class T>
T* find_live()
{
    for (const auto* list : {&g_charaManager->m_active, &g_charaManager->m_pending})
        for (tslCChara* chara : *list)
            if (auto* found = dynamic_cast<T*>(chara); found && !(chara->m_flags & TSL_CHARA_KILLED))
                return found;
    return nullptr;
}

// The character's box of a kind (index 0) in world coordinates, when it has one.
bool world_box(tslCChara* a_chara, int32_t a_kind, QRect* a_box)
{
    if (!a_chara->GetBox(a_box, a_kind, 0))
        return false;
    a_chara->TransformRect(a_box, 2);
    return true;
}

bool boxes_meet(tslCChara* a_attacker, tslCChara* a_victim)
{
    QRect attack;
    QRect damage;
    if (!world_box(a_attacker, TSL_BOX_ATTACK, &attack) || !world_box(a_victim, TSL_BOX_DAMAGE, &damage))
        return false;
    return std::max(attack.left, damage.left) < std::min(attack.right, damage.right)
           && std::max(attack.top, damage.top) < std::min(attack.bottom, damage.bottom);
}

// Runs in the child: the meetings, written to the trace as they happen.
struct Meetings {
    Phase phase = Going;
    int target = Hornet; // the one Nao touches or shoots
    int since = 0;
    bool met = false; // the target's attack box met Nao's damage box in this phase
    int targetLife = 0;
    bool amaviMet = false;
    bool amaviTouched = false;
    bool amaviStruck = false;
    e2e::KeyTapper tapper;

    void operator()(tslCChara* a_boss, int32_t a_play, std::ostream& a_trace)
    {
        tapper.frame(a_play);
        auto* nao = dynamic_cast<tslCPlayer*>(g_player);
        if (!nao || phase == Done)
            return;
        // Nao takes the hits of the run without falling: her life is given back every frame, and a
        // hit shows as the life she lost since the last one.
        const bool hurt = nao->m_life < nao->m_maxLife;
        nao->m_life = nao->m_maxLife;
        CHornet* hornet = find_live<CHornet>();
        CCoveredCore* core = find_live<CCoveredCore>();
        tslCAmavi* amavi = find_live<tslCAmavi>();
        ++since;
        switch (phase) {
        case Going:
            if (a_play >= kGoAt) {
                nao->SetPosition({kMeetX, kFloorY});
                nao->ResetGroundContact();
                tslCamera_ResetToPlayer(tslCamera_Current());
                Next(Touching);
            }
            break;
        case Touching:
        case Shooting: {
            tslCChara* const targets[kTargetCount] = {hornet, core};
            Meet(nao, amavi, targets[target], hurt, a_trace);
            break;
        }
        case AmaviStrikes:
            // The core is held where Amavi's close attack reaches, until she strikes it.
            if (amaviStruck || !amavi || !core) {
                a_boss->m_life = 0;
                a_trace << "beaten\n";
                phase = Done;
            } else {
                const float facing = amavi->m_facing < 0 ? -1.0f : 1.0f;
                core->m_pos = {amavi->m_pos.x + facing * 60.0f,
                               amavi->m_pos.y + static_cast<float>(amavi->m_shadowOffsetY) - 115.0f};
                core->m_vel = {0.0f, 0.0f};
            }
            break;
        case Done:
            break;
        }
        NoteAmavi(amavi, hornet, core, a_trace);
        if (phase != Done && since > kPhaseLimit) {
            a_trace << "stuck in phase " << phase << " with target " << target << "\n";
            phase = Done;
        }
    }

    void Next(Phase a_phase)
    {
        phase = a_phase;
        since = 0;
        met = false;
        targetLife = -1;
    }

    // Nao touches the target, then shoots it; after the last one Amavi strikes.
    void Meet(tslCPlayer* a_nao, tslCAmavi* a_amavi, tslCChara* a_target, bool a_hurt, std::ostream& a_trace)
    {
        if (phase == Touching) {
            if (Touch(a_nao, a_amavi, a_target, a_hurt)) {
                a_trace << "touched " << kTargetNames[target] << "\n";
                Next(Shooting);
            }
        } else if (Shoot(a_nao, a_target)) {
            a_trace << "shot " << kTargetNames[target] << "\n";
            ++target;
            Next(target < kTargetCount ? Touching : AmaviStrikes);
        }
    }

    // Nao under the target, its attack box at her chest, with Amavi beside her, until a hit of the
    // target has hurt her: true then.
    bool Touch(tslCPlayer* a_nao, tslCAmavi* a_amavi, tslCChara* a_target, bool a_hurt)
    {
        if (a_hurt && met)
            return true;
        if (!a_target)
            return false;
        const QVec2 feet{a_target->m_pos.x, a_target->m_pos.y + kChestY};
        // Thrown or knocked down by the last hit, she is put there on her feet: held in the air,
        // a throw would never land.
        if (a_nao->m_action & kDamaged)
            a_nao->SetAction(ACT_STAND);
        a_nao->SetPosition(feet);
        a_nao->ResetGroundContact();
        if (a_amavi)
            a_amavi->SetPosition({feet.x, feet.y - static_cast<float>(a_amavi->m_shadowOffsetY)});
        met = met || boxes_meet(a_target, a_nao);
        return false;
    }

    // The target held in front of Nao at the height of her shot and the shot button tapped, until
    // the target has lost life or is gone: true then.
    bool Shoot(tslCPlayer* a_nao, tslCChara* a_target)
    {
        if (targetLife < 0 && a_target)
            targetLife = a_target->m_life;
        if (!a_target || a_target->m_life < targetLife)
            return true;
        a_nao->SetPosition({kMeetX, kFloorY});
        const float facing = a_nao->m_facing < 0 ? -1.0f : 1.0f;
        a_target->m_pos = {kMeetX + facing * kAhead, kFloorY + kShotY};
        a_target->m_vel = {0.0f, 0.0f};
        if (since % kTapEvery == 0 && !tapper.busy())
            tapper.tap('Z');
        return false;
    }

    // "amavi met" once she is made, "amavi touched" once an enemy's attack box meets her damage
    // box, "amavi struck" once her attack box meets an enemy's damage box.
    void NoteAmavi(tslCAmavi* a_amavi, tslCChara* a_hornet, tslCChara* a_core, std::ostream& a_trace)
    {
        if (!a_amavi)
            return;
        if (!amaviMet) {
            amaviMet = true;
            a_trace << "amavi met\n";
        }
        for (tslCChara* enemy : {a_hornet, a_core}) {
            if (!enemy)
                continue;
            if (!amaviTouched && boxes_meet(enemy, a_amavi)) {
                amaviTouched = true;
                a_trace << "amavi touched\n";
            }
            if (!amaviStruck && boxes_meet(a_amavi, enemy)) {
                amaviStruck = true;
                a_trace << "amavi struck\n";
            }
        }
    }
};

TEST(MeetingRun, NaoAndAmaviMeetAHornetAndACoveredCoreAndTheHallClears)
{
    e2e::BossHall hall;
    hall.scene = 8;
    hall.beatAt = -1;
    hall.limit = 2400;
    hall.watch = Meetings{};
    const std::string trace = e2e::run_boss_hall(hall);
    size_t at = 0;
    EXPECT_TRUE(e2e::find_in_order(trace,
                                   {"call boss:ENE5\n", "touched hornet\n", "shot hornet\n", "touched core\n",
                                    "shot core\n", "beaten\n", "call stageclear:preset_a\n", "clear\n", "closed\n"},
                                   &at))
        << trace;
    for (const char* line : {"amavi met\n", "amavi touched\n", "amavi struck\n"})
        EXPECT_NE(trace.find(line), std::string::npos) << line << trace;
    EXPECT_EQ(trace.find("stuck"), std::string::npos) << trace;
}

} // namespace
