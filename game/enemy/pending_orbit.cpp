// Stand-ins for the orbit satellites until they exist: a set holds no satellites, so there is
// nothing to step, draw, release or free beyond the set itself.
#include "game/enemy/enemy.h"
#include "game/enemy/orbit.h"

tslOrbitSet::tslOrbitSet(int32_t a_type, int32_t, bool a_materialize)
    : m_frame(0), m_type(a_type), m_materialize(a_materialize ? 1 : 0)
{
}
tslOrbitSet::~tslOrbitSet() = default;
void tslOrbitSet::Step(tslCEnemy*) {}
void tslOrbitSet::DrawBehind(int32_t, int32_t, int32_t) {}
void tslOrbitSet::DrawInFront(int32_t, int32_t, int32_t) {}
void tslOrbitSet::Release(tslCEnemy*, const QVec2&, const QVec2*) {}

void tslOrbitSet_Delete(tslOrbitSet* a_set)
{
    delete a_set;
}

void tslOrbitSet_Step(tslOrbitSet*, tslCEnemy*) {}
void tslOrbitSet_DrawBehind(tslOrbitSet*, int32_t, int32_t, int32_t) {}
void tslOrbitSet_DrawInFront(tslOrbitSet*, int32_t, int32_t, int32_t) {}
