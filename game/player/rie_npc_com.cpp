#include "game/player/rie_npc_com.h"

#include "game/core/chara.h"
#include "game/core/chara_manager.h"

int32_t tslStellarClocksRef = 0;

tslCRieNPCCom::tslCRieNPCCom() = default;
tslCRieNPCCom::~tslCRieNPCCom() = default;

void tslCRieNPCCom::Step(tslCChara* a_owner, bool a_runRight, bool a_chase)
{
    (void)a_owner;
    (void)a_runRight;
    (void)a_chase;
    tslCChara* boss = g_charaManager ? g_charaManager->FindByType(2, 30) : nullptr;
    tslStellarClocksRef = boss ? boss->m_id : 0;
}
