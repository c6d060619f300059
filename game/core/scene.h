// Scenes: every screen of the game (title, stage, intermission, game over, loading screen) is a
// scene. The application runs one current scene; each frame it steps and draws it, and the step's
// result says which scene runs next. The scene factory turns the id at the stage sequence's
// cursor into a new scene.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

struct tslStageSequence;

class tslCScene {
public:
    tslCScene() = default;
    virtual ~tslCScene() = default;
    tslCScene(const tslCScene&) = delete;
    tslCScene& operator=(const tslCScene&) = delete;

    // One frame of logic: the scene itself to stay, a new scene to switch to, null to end the
    // program.
    virtual tslCScene* Step() = 0;
    // Draws into the current render target (the application's 640 x 480 target).
    virtual void Draw() = 0;
    virtual void ReservedA() {}
    // Called once when the scene becomes current (or on the loading worker thread).
    virtual void Start() = 0;
    // Called once when the scene stops being current, before it is deleted.
    virtual void End() = 0;
    // Called before a device reset for a display change: release what does not survive it.
    virtual void OnDisplayChange() = 0;
    virtual void ReservedB() {}
    virtual void ReservedC() {}
    virtual bool Query() { return false; }

    // Load progress 0..100, written by a start running on the loading thread and read by the
    // loading screen.
    int32_t GetProgress() const
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        return m_progress;
    }
    void SetProgress(int32_t a_progress)
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_progress = a_progress;
    }

    // Set by whoever starts the scene (the loading worker for a scene that wants loading, read by
    // the main thread once the worker is done), cleared after its end.
    std::atomic<bool> m_started{false};
    bool m_wantsloading = false; // started behind a loading scene (only stages set it)

private:
    mutable std::recursive_mutex m_lock; // guards the progress word only
    int32_t m_progress = 0;
};

// The scene factory: a new scene for the id at the sequence's cursor (not started): 201 the game
// over, 100..199 the intermission "intermission<id - 100>.txt", 0..19 a stage, anything else
// (past the end of the sequence included) the title.
tslCScene* tslScene_CreateNext(tslStageSequence* a_sequence);
