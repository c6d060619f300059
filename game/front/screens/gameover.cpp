#include "game/front/screens/gameover.h"

namespace {

tslCGameover* create_default(int32_t a_cause)
{
    return new tslCGameover(a_cause);
}

tslGameoverCreator g_creator = create_default;

} // namespace

void tslGameover_SetCreator(tslGameoverCreator a_creator)
{
    g_creator = a_creator ? a_creator : create_default;
}

tslCGameover* tslGameover_Create(int32_t a_cause)
{
    return g_creator(a_cause);
}
