#include "game/stage/stage.h"

#include "game/core/chara_manager.h"
#include "game/core/game_flags.h"
#include "game/stage/stage_map.h"

QRandom* g_stageRand = nullptr;
tslCChara* g_partner = nullptr;
tslCScene* g_nextScene = nullptr;
tslDemoSettings* g_demo = nullptr;

tslCStage::tslCStage(int32_t a_sceneid, int32_t a_demo)
    : m_sceneId(a_sceneid < 0 ? 0 : a_sceneid),
      m_demo(a_demo)
{
    m_wantsloading = true;
}

tslCStage::~tslCStage() = default;

void tslCStage::Draw()
{
}

void tslCStage::Start()
{
    SetProgress(100);
}

void tslCStage::End()
{
    if (g_charaManager)
        g_charaManager->Clear();
}

void tslCStage::OnDisplayChange()
{
}

bool tslCStage::Query()
{
    return tslGameFlags[31] == 0 && tslGameFlags[32] == 0 && m_state >= 21 && m_state <= 24;
}

void tslStage_CreateMap(const char*, const char*, int32_t)
{
}
