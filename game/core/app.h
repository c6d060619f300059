// The game's application object: builds the game's process-wide services, fills in the frame
// loop's operations, keeps the current scene and switches scenes at the end of a frame, and tears
// everything down at exit.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/app/app.h"

namespace plat {
class Window;
}
struct QKeyboard;
struct QMouse;
class QTexRenderTarget;
class tslCScene;
struct tslStageSequence;

class tslCApp : public QApp {
public:
    tslCApp();
    ~tslCApp() override;

    bool init(int a_arg0, int a_arg1) override;
    void update_input() override;
    void step() override;
    void draw() override;
    void end_frame() override;
    void skip_frame() override;
    void video_not_ready() override;
    void exit() override;
    void before_display_change() override;
    void adjust_window() override;

    // Creates the main window with a 640 x 480 client area and reads the "Window" section.
    bool ReadWindowIni();
    // The ini sections "Sound", "Game" and "Input" (in that order at start-up).
    void ReadSoundIni();
    void ReadGameIni();
    void ReadInputIni();
    // Writes every key of the ini file (and the cleared level to the save store).
    void SaveIni();
    // The display choices of the option menu: 0 window, 1 doubled window (1280 x 960), 2 full
    // screen keeping the aspect ratio, 3 full screen stretched. Setting one writes the window
    // fields and asks the frame loop for the mode change (3 window, 2 full screen); the choice
    // the fields stand for reads them back the same way.
    void SetDisplayChoice(int32_t a_choice);
    int32_t DisplayChoice() const;
    // The window's close callback: saves the ini, then keeps the position from being saved again.
    static void OnClose(plat::Window* a_window, uintptr_t a_user);
    void ApplyWindowSize();
    void DrawFrame();
    void DrawLetterbox();
    // The PrintScreen key and the flash counter, once per frame before the scene steps.
    void ReadSnapshotKey();
    void DrawSnapshotFrame();

    tslCScene* m_next = nullptr;                // the scene the current scene's step returned this frame
    int m_frame = 0;                            // frames ended since start-up
    int m_snapshot = 0;                         // bit 0: take a snapshot with this draw; bit 1: stamp the logo
    QTexRenderTarget* m_rendertarget = nullptr; // the 640 x 480 target every frame is drawn into
    bool m_posfrozen = false;                   // once set, saving the ini no longer writes the window position
    bool m_directinput = true;
    int m_skipped = 0;         // draws skipped since the last caption update
    bool m_bars = false;       // the draw area is smaller than the back buffer
    bool m_doublesize = false; // the client area is doubled to 1280 x 960 in window mode
    bool m_windowed = true;
    int m_padid = 0;
    tslStageSequence* m_sequence = nullptr;
    tslCScene* m_scene = nullptr;
    int m_exitcode = 0;     // non-zero when start-up failed (no window or no video device)
    bool m_iniread = false; // every section of the ini has been read; only then is it saved
    bool m_exited = false;  // the exit operation has run (it runs once)

    // The window, kept here; m_hwnd points at it while it exists.
    std::unique_ptr<plat::Window> m_window;
};

// The game's own keyboard and mouse (Alt+Enter and the snapshot key), beside the engine's input.
extern QKeyboard* tslApp_Keyboard;
extern QMouse* tslApp_Mouse;

// Start-up's seeding from the time (a_seconds, seconds since 1970): the C runtime's generator
// (qcrt_rand) of the calling thread, the main one, and the engine's global generator, whose draw
// count restarts at 0. Every run draws other numbers.
void tslApp_SeedRandom(uint32_t a_seconds);

// The ini file's name in the user folder.
inline constexpr const char* tslApp_IniName = "tsl_trial.ini";

// Creates the application object, runs the frame loop and deletes the object; the program's exit
// code (non-zero when start-up failed or a data file was missing). While it runs, a missing data
// file ends the program through the application's normal shut-down.
int tslCApp_Run();

// Non-zero once a missing data file on a thread other than the main one (the loading worker) has
// asked the program to end with that code. That thread never returns: whatever would wait for it
// at shut-down must not.
int32_t tslApp_RequestedExitCode();

// Ends the process at once, for a shut-down that meets a thread it cannot end (a loading worker
// blocked in a read): that thread may still use everything the shut-down would free, so nothing
// more is freed. The application's exit has written the ini and the save store before it ends
// any scene. The code is the one the shut-down was ending the program with.
[[noreturn]] void tslApp_EndLeavingThread();

// The scene start-up opens on: null (the default) for the title. Tests of the application's own
// start-up and shut-down set it to a scene that loads nothing.
extern tslCScene* (*tslApp_FirstSceneHook)();
