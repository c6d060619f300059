// Test doubles of the stage services the character framework uses (the map's collision world,
// the cameras, the current player) and a scriptable test character. Shared by the character
// tests and the movement benchmark.
#pragma once

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/coll/vectormap.h"
#include "game/core/chara.h"
#include "game/core/game_flags.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage_map.h"

// A class as written in the source ("CSeptum"), for messages that name it:
// tslTest_ClassName(typeid(*chara)).
inline std::string tslTest_ClassName(const std::type_info& a_type)
{
    const char* mangled = a_type.name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && plain ? plain.get() : mangled;
}

// What a character's watcher a_key answers over a_frames updates, one a frame.
inline std::vector<int32_t> tslTest_WatcherResults(tslCChara* a_chara, int32_t a_key, int a_frames)
{
    std::vector<int32_t> results;
    for (int frame = 0; frame < a_frames; ++frame) {
        a_chara->UpdateWatchers();
        results.push_back(a_chara->GetWatcherResult(a_key));
    }
    return results;
}

// A camera that stays where it is put.
class TestCamera : public tslCCamera {
public:
    void Update() override {}
};

// Installs a collision world, a camera holder with one camera and (optionally) a current player
// for the life of the object, and takes them all away again afterwards.
class TestStage {
public:
    explicit TestStage(const std::vector<QMapLine>& a_lines, QRectF a_bounds = {-1024, -1024, 3072, 2048})
    {
        tslGameFlags_Reset();
        m_map.world->set(a_lines.data(), static_cast<int32_t>(a_lines.size()), a_bounds);
        g_stageMap = &m_map;
        m_holder.current = &m_camera;
        m_holder.playerCamera = &m_camera;
        m_holder.currentId = 0;
        g_cameraHolder = &m_holder;
        SetCamera(320, 240);
    }
    ~TestStage()
    {
        g_stageMap = nullptr;
        g_cameraHolder = nullptr;
        g_player = nullptr;
        tslGameFlags_Reset();
    }
    TestStage(const TestStage&) = delete;
    TestStage& operator=(const TestStage&) = delete;

    void SetCamera(float a_x, float a_y)
    {
        m_camera.base = {a_x, a_y};
        m_camera.position = {a_x, a_y};
    }
    QVectorMap* world() { return m_map.world; }

    tslStageMap m_map{nullptr}; // the default map, its lines replaced by the test's
    TestCamera m_camera;
    tslCameraHolder m_holder;
};

// A character with a body box, an action code, a frame index and a trace of its callbacks.
class TestChara : public tslCStillPlayer {
public:
    TestChara() { m_flags = TSL_CHARA_LANDS | TSL_CHARA_TERRAIN; }

    void OnCommand(const char* a_command) override
    {
        trace += std::string("cmd:") + a_command + ";";
        if (on_command)
            on_command(this, a_command);
    }
    float GetParam(int32_t a_id) override
    {
        if (a_id == 0)
            return new_frame ? 1.0f : 0.0f;
        if (a_id == 1)
            return static_cast<float>(frame);
        return tslCChara::GetParam(a_id);
    }
    int32_t GetAction() override { return action; }
    // The character's rule, not the player's: this double is a player only to stand as g_player.
    bool ShouldClearHitSet() override { return tslCChara::ShouldClearHitSet(); }
    void SetAction(int32_t a_action) override
    {
        trace += "act:" + std::to_string(a_action) + ";";
        action = a_action;
    }
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override
    {
        if (a_kind != TSL_BOX_BODY || a_index != 0 || !has_body)
            return 0;
        if (a_rect)
            *a_rect = body;
        return 1;
    }
    bool GetLocalPoint(QVec2* a_point, int32_t a_id) override
    {
        *a_point = a_id == 1 ? QVec2{4.0f, -10.0f} : QVec2{0.0f, -16.0f};
        return true;
    }
    void Step() override { trace += "step;"; }
    void OnHitHead() override { trace += "head;"; }
    void OnLanding() override
    {
        trace += "land;";
        m_vel.y = 0.0f;
    }
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override
    {
        trace += "terrain" + std::to_string(a_count) + ";";
        ResolveTerrainCollision(head_hit_speed);
    }

    std::string trace;
    int32_t action = 0;
    int32_t frame = 0;
    bool new_frame = false;
    bool has_body = true;
    QRect body{-8, -32, 8, 0};
    float head_hit_speed = -4.0f;
    void (*on_command)(TestChara*, const char*) = nullptr;
};

// Characters are reference counted: the test drops its reference at the end of the scope.
template <class T>
struct Held {
    Held()
        : p(new T)
    {
    }
    ~Held() { p->release(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    T* operator->() { return p; }
    T* p;
};
