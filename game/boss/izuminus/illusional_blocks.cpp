// The illusional blocks: the rings' timeline and their cubes.
#include "game/boss/izuminus/illusional_blocks.h"

#include "game/boss/common/cell.h"

CIllusionalBlocks::CIllusionalBlocks()
{
    tslCell_AddUser();
}

CIllusionalBlocks::~CIllusionalBlocks()
{
    tslCell_DropUser();
}

void CIllusionalBlocks::Step()
{
}

void CIllusionalBlocks::Draw()
{
}
