#include "game/player/motion_ani_set.h"

#include "engine/anim/ani.h"

tslMotionAniSet tslMotionAni_Nao;
tslMotionAniSet tslMotionAni_Rie;

void tslMotionAniSet::Clear()
{
    for (auto& [id, ani] : m_anis)
        if (ani)
            ani->release();
    m_anis.clear();
}

void tslMotionAni_ClearBoth()
{
    tslMotionAni_Nao.Clear();
    tslMotionAni_Rie.Clear();
}
