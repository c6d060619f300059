#include "game/stage/stage.h"

#include "game/core/chara_manager.h"

QRandom* g_stageRand = nullptr;
tslDemoSettings* g_demo = nullptr;

tslCStage::tslCStage(int32_t a_sceneid, int32_t a_demo)
    : m_sceneid(a_sceneid),
      m_demo(a_demo)
{
    m_wantsloading = true;
}

tslCScene* tslCStage::Step()
{
    return this;
}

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
