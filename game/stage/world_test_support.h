// A headless world for tests and benchmarks: a character manager, a map and a camera, stepped
// in the stage's tick order (the world step, then the rest of the tick with its end-of-tick
// clean-up), and a character whose boxes are set by the test and whose callbacks are recorded.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/chara_test_support.h"
#include "game/core/collision_pass.h"
#include "game/stage/stage_step.h"

// Installs a fresh character manager (and the stage doubles of TestStage) for its lifetime.
class TestWorld {
public:
    explicit TestWorld(const std::vector<QMapLine>& a_lines = {})
        : m_stage(a_lines)
    {
        g_charaManager = &m_manager;
    }
    ~TestWorld()
    {
        m_manager.Clear();
        g_charaManager = nullptr;
    }
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    // One tick of the stage: the world step, then the rest of the tick.
    void Step()
    {
        tslStage_OnFrameStep(nullptr);
        tslStage_Tick(nullptr);
        ++m_tick;
    }
    // Queues a character (the manager takes the reference) and lets it join at once.
    template <class T>
    T* Join(T* a_chara)
    {
        m_manager.Add(a_chara);
        m_manager.FlushPending();
        return a_chara;
    }
    // The characters of type T queued and not yet joined.
    template <class T>
    std::vector<T*> Queued() const
    {
        std::vector<T*> found;
        for (tslCChara* c : m_manager.m_pending)
            if (auto* t = dynamic_cast<T*>(c))
                found.push_back(t);
        return found;
    }
    // Searched from both ends at once: the characters a test or benchmark holds were mostly joined
    // first (they stay) or last (they are replaced).
    bool IsActive(const tslCChara* a_chara) const
    {
        const std::vector<tslCChara*>& active = m_manager.m_active;
        for (size_t i = 0, j = active.size(); i < j; ++i)
            if (active[i] == a_chara || active[--j] == a_chara)
                return true;
        return false;
    }

    TestStage m_stage;
    tslCharaManager m_manager;
    int32_t m_tick = 0;
};

// A character with boxes of every kind given by the test, a log of its callbacks, and hooks the
// test can set for its step, its contacts and its hits.
class BoxChara : public tslCChara {
public:
    BoxChara(int32_t a_coll_group = 0, int32_t a_update_group = 0, int32_t a_draw_layer = 0)
    {
        m_collGroup = a_coll_group;
        m_updateGroup = a_update_group;
        m_drawLayer = a_draw_layer;
    }
    ~BoxChara() override
    {
        if (destroyed)
            *destroyed = true;
    }

    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override
    {
        const std::vector<QRect>& list = boxes[a_kind & 3];
        if (a_index < 0 || a_index >= static_cast<int32_t>(list.size()))
            return 0;
        if (a_rect)
            *a_rect = list[static_cast<size_t>(a_index)];
        return 100 * (a_kind + 1) + a_index + 1; // a value the records can be checked against
    }
    bool GetLocalPoint(QVec2* a_point, int32_t a_id) override
    {
        *a_point = points[a_id & 3];
        return true;
    }
    bool ShouldClearHitSet() override { return !keep_hit_set; }
    void Step() override
    {
        ++steps;
        log += "step;";
        if (on_step)
            on_step(this);
    }
    void StepFrozen() override
    {
        ++frozen_steps;
        log += "frozen;";
    }
    void Draw() override
    {
        if (on_draw)
            on_draw(this);
    }
    void OnContact(tslCChara* a_other, tslContactRecord* a_contact, bool* a_retire, bool* a_stop_other) override
    {
        contacts.push_back(*a_contact);
        contact_with.push_back(a_other);
        if (on_contact)
            on_contact(this, a_contact, a_retire, a_stop_other);
    }
    void OnAttackHit(tslHitRecord* a_hit) override
    {
        log += "hit;";
        hits.push_back(*a_hit);
        a_hit->damage = damage;
    }
    bool OnDamaged(tslHitRecord* a_hit) override
    {
        log += "damaged" + std::to_string(a_hit->damage) + ";";
        damaged_by.push_back(*a_hit);
        return damaged_result;
    }
    void OnAttackResult(tslHitRecord* a_hit, tslCChara* a_victim, bool a_damaged) override
    {
        log += std::string("result") + (a_damaged ? "1" : "0") + ";";
        results.push_back(a_damaged);
    }

    std::vector<QRect> boxes[4]; // by kind: damage, attack, body, sensor
    QVec2 points[4];
    int32_t steps = 0;
    int32_t frozen_steps = 0;
    int32_t damage = 7;
    bool damaged_result = true;
    bool keep_hit_set = false;
    bool* destroyed = nullptr;
    std::string log;
    std::vector<tslHitRecord> hits;       // as the attacker saw them before writing
    std::vector<tslHitRecord> damaged_by; // as the victim saw them
    std::vector<bool> results;
    std::vector<tslContactRecord> contacts;
    std::vector<tslCChara*> contact_with;
    std::function<void(BoxChara*)> on_step;
    std::function<void(BoxChara*)> on_draw;
    std::function<void(BoxChara*, tslContactRecord*, bool*, bool*)> on_contact;
};
