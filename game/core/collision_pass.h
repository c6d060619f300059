// How characters hurt and notice each other. The attack pass meets the attack boxes of one
// collision group with the damage boxes of another and hands hit records to both sides; the
// contact pass meets the sensor boxes of one group with the body, attack and damage boxes of
// another and tells the sensor's owner. Each pass builds a rectangle tree over the view, queries
// it and throws it away. Also here: the hit-record initialiser for scripted hits and the
// rectangle lists with their overlap test that the player's barriers use.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/coll/coll.h"
#include "game/core/hit_record.h"

class tslCChara;

// A tree hook that hands each overlap to a plain callback; a non-zero result stops the query.
class QCollHookFunc : public QCollHook {
public:
    using Callback = int32_t (*)(QCollItem* a_item, QCollItem* a_query, void* a_user);
    QCollHookFunc(Callback a_callback, void* a_user)
        : m_user(a_user),
          m_callback(a_callback)
    {
    }
    virtual ~QCollHookFunc() = default;
    bool hit(QCollItem* a_item, QCollItem* a_query) override { return m_callback(a_item, a_query, m_user) == 0; }

    void* m_user;
    Callback m_callback;
};

// The hit records of the current attacker; reused by every attack pass.
extern std::vector<tslHitRecord> g_hitList;

void tslCollision_AttackPass(int32_t a_victim_group, int32_t a_attacker_group);
void tslCollision_ContactPass(int32_t a_sensor_group, int32_t a_other_group);
// A new tree (one reference, the caller's) of the group's sensor boxes in screen coordinates.
QColl* tslCollision_BuildSensorTree(int32_t a_group);

int32_t tslCollision_OnAttackBoxHit(QCollItem* a_damage, QCollItem* a_attack, void* a_user);
int32_t tslCollision_OnSensorMeetsBody(QCollItem* a_sensor, QCollItem* a_other, void* a_user);
int32_t tslCollision_OnSensorMeetsAttack(QCollItem* a_sensor, QCollItem* a_other, void* a_user);
int32_t tslCollision_OnSensorMeetsDamage(QCollItem* a_sensor, QCollItem* a_other, void* a_user);

// Clears a record for a hit built by hand: vectors, damage, attributes, both characters and both
// boxes; the box values and indices are left as they are.
void tslHitRecord_Init(tslHitRecord* a_hit);

// Rectangle lists of the barriers: records with a flag (0 live), a world rectangle and a character.
struct tslBarrierRect {
    int32_t flag = 0;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    tslCChara* chara = nullptr;
};
using tslBarrierRectList = std::vector<tslBarrierRect>;

// Characters met by an overlap test, up to the caller's capacity.
struct tslCharaIdList {
    tslCChara** ids = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

// Appends the damage box 0 of each character that has one, in world coordinates.
void tslCollision_CollectDamageRects(tslBarrierRectList* a_list, tslCChara* const* a_charas, int32_t a_count);
// Appends every attack box of each character, in world coordinates.
void tslCollision_CollectAttackRects(tslBarrierRectList* a_list, tslCChara* const* a_charas, int32_t a_count);
// Appends to the output the character of every live record of B that strictly overlaps a live
// record of A (for the same list, each pair once, the later record's character); true as soon as
// the output is full.
bool qcoll_overlap_rectlists(const tslBarrierRectList* a_a, tslCharaIdList* a_out, const tslBarrierRectList* a_b);
