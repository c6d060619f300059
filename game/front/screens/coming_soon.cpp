#include "game/front/screens/coming_soon.h"

tslCScene* tslComingSoon_Create(int32_t a_arg)
{
    return new tslCComingSoon(a_arg);
}
