#include "game/player/partner_follow.h"

int32_t tslPartner_FollowState = 0;
int32_t tslPartner_FollowFrames = 0;

void tslPartnerFollow_Control(tslInputRecord* a_record, tslCChara* a_leader, tslCChara* a_follower)
{
}

void tslPartnerFollow_Reset()
{
    tslPartner_FollowState = 0;
    tslPartner_FollowFrames = 0;
}
