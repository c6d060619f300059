// The game's application object: builds the game's process-wide services, fills in the frame
// loop's operations and tears everything down at exit.
#pragma once

#include <memory>

#include "engine/app/app.h"

namespace plat {
class Window;
}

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
    void adjust_window() override;

    // Creates the main window with a 640 x 480 client area.
    bool ReadWindowIni();
    void ApplyWindowSize();
    static void OnClose(plat::Window* a_window, uintptr_t a_user);

    int m_frame = 0;
    int m_skipped = 0;
    bool m_bars = false;
    bool m_doublesize = false;
    bool m_windowed = true;

private:
    std::unique_ptr<plat::Window> m_window;
};

// Creates the application object, runs the frame loop and deletes the object.
void tslCApp_Run();
