/*
 * Passes an action or a parameter query on to a character found by id; the parameter's fraction is
 * cut off.
 */
#include "game/boss/common/chara_by_id.h"

#include "game/core/chara.h"

void tslChara_SetActionById(int32_t a_id, int32_t a_action)
{
    if (tslCChara* chara = tslChara_FindById(a_id))
        chara->SetAction(a_action);
}

int32_t tslChara_GetParamById(int32_t a_id, int32_t a_param, int32_t a_default)
{
    tslCChara* chara = tslChara_FindById(a_id);
    return chara ? static_cast<int32_t>(chara->GetParam(a_param)) : a_default;
}
