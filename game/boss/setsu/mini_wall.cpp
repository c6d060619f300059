#include "game/boss/setsu/mini_wall.h"

CMiniWall::CMiniWall(int32_t a_raises, int32_t a_kind)
    : m_raisesLeft(a_raises),
      m_wallKind(a_kind)
{
}

CMiniWall::~CMiniWall() = default;

float CMiniWall::GetParam(int32_t a_id)
{
    return tslCChara::GetParam(a_id);
}

void CMiniWall::Step()
{
}
void CMiniWall::Draw()
{
}
void CMiniWall::SetAction(int32_t)
{
}

int32_t CMiniWall::GetBox(QRect*, int32_t, int32_t)
{
    return 0;
}

bool CMiniWall::OnDamaged(tslHitRecord*)
{
    return false;
}

void CMiniWall::RunState()
{
}
void CMiniWall::ResetPattern()
{
}
void CMiniWall::LayBlobPattern()
{
}
void CMiniWall::SetUpAppear()
{
}
void CMiniWall::SendOutward()
{
}

CMiniWall* CMiniWall_Create(int32_t a_raises, int32_t a_kind)
{
    return new CMiniWall(a_raises, a_kind);
}
