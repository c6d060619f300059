// Program entry.
#include "game/core/program.h"

int main()
{
    return tslProgram_Main();
}
