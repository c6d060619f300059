/*
 * Holds the flag storage, zeroed at load and on reset.
 */
#include "game/core/game_flags.h"

std::vector<int32_t> tslGameFlags(tslGameFlags_Count, 0);

void tslGameFlags_Reset()
{
    // Invalidates references and iterators into the table.
    tslGameFlags.assign(tslGameFlags_Count, 0);
}
