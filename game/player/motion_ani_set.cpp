#include "game/player/motion_ani_set.h"

#include "engine/anim/ani.h"
#include "engine/app/log.h"
#include "game/core/data.h"
#include "game/player/action_codes.h"

tslMotionAniSet tslMotionAni_Nao;
tslMotionAniSet tslMotionAni_Rie;

QAni* tslMotionAniSet::Get(int32_t a_id)
{
    if (const auto found = m_anis.find(a_id); found != m_anis.end())
        return found->second;
    QAni* ani = nullptr;
    if (a_id >= 0 && a_id < TSL_MOTION_SHARED_COUNT) {
        ani = tslData_LoadAni(FileName(a_id).c_str());
        const int32_t expected = tslMotion_LoopSections(a_id);
        if (ani && expected != kMotionLoopsAny && ani->m_loop_count != expected)
            qerr_printf("aniloop %s %d %d\n", ani->m_name.c_str(), expected, ani->m_loop_count);
    }
    m_anis[a_id] = ani;
    return ani;
}

std::string tslMotionAniSet::FileName(int32_t a_id) const
{
    return m_prefix + "." + tslMotion_Name(a_id) + ".ani";
}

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
