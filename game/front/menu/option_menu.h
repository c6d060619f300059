// The option menus: the music and sound-effect volumes, the window size or screen mode and
// automatic slashing, as the title shows them and as the pause screen shows them. Volumes are
// heard at once while they change and kept only when the menu is left with OK; the window size
// changes the display at once; automatic slashing is stored on OK. The owner closes the menu when
// the input gives 2 or 3 and saves the ini file.
#pragma once

#include <cstdint>

#include "game/core/sound.h"
#include "game/front/menu/menu.h"

// A volume row: a value of 0..15 steps of 17 over a sound group's 0..255, drawn as a bar.
class tslCVolumeMenuItem : public tslCTitleMenuItem {
public:
    void Draw() override;
    // Stores the value in the volume option while sound is on.
    void Apply() override;
    // Gives the groups the stored options again, undoing an unapplied preview.
    void Cancel() override;
    // One step up or down, heard at once on the row's group.
    void Increment() override;
    void Decrement() override;

    int32_t m_value = 0;       // 0..15
    int32_t m_initial = 0;     // the value at construction
    int32_t m_valueXOff = 0;   // "titlemenu_optval_xoff": where the bar starts after the label
    int32_t m_bar[4] = {};     // "titlemenu_volbar_rect": left, top, right, bottom

protected:
    // Reads the layout from a_script and the value from the group's current volume.
    tslCVolumeMenuItem(QLua* a_script, int32_t a_label, int32_t a_group, int32_t tslSoundManager::*a_option);

private:
    void SetValue(int32_t a_value);

    int32_t m_label;
    int32_t m_group;
    int32_t tslSoundManager::*m_option;
};

// The music volume: sound group 0 and the music option.
class CBgmMenuItem : public tslCVolumeMenuItem {
public:
    explicit CBgmMenuItem(QLua* a_script);
};

// The sound-effect volume: sound group 1 and the sound-effect option.
class CSeMenuItem : public tslCVolumeMenuItem {
public:
    explicit CSeMenuItem(QLua* a_script);
};

// The window size or screen mode, one of the application's four display choices; every change
// is applied at once and stays when the menu is cancelled.
class CWindowSizeMenuItem : public tslCTitleMenuItem {
public:
    // Starts on the choice the application's window fields stand for.
    explicit CWindowSizeMenuItem(QLua* a_script);
    void Draw() override;
    void Increment() override;
    void Decrement() override;

    int32_t m_value = 0; // 0..3
    int32_t m_valueXOff = 0;

private:
    void Choose(int32_t a_value);
};

// An on/off row: left and right both toggle; the row draws its label through DrawValue and then
// "on" and "off", the one matching the value at the row's alpha, the other at a quarter of it.
class CBoolMenuItem : public tslCTitleMenuItem {
public:
    explicit CBoolMenuItem(QLua* a_script);
    void Draw() override;
    void Increment() override { m_value = !m_value; }
    void Decrement() override { m_value = !m_value; }
    virtual void DrawValue() = 0;

    bool m_value = false;
    int32_t m_valueXOff = 0;
};

// Automatic slashing: game flag 7, written on OK.
class CAutoSlashMenuItem : public CBoolMenuItem {
public:
    explicit CAutoSlashMenuItem(QLua* a_script);
    void DrawValue() override;
    void Apply() override;
};

// The title's option menu: music, sound effects, window size, automatic slashing and back, at
// the "TitleMenuOptionPos" origin under the options heading.
class tslCOptionMenu : public tslCMenu {
public:
    tslCOptionMenu();

    // One frame of input: 1 the cursor or a value changed, 2 closed with OK on the back row,
    // 3 closed with cancel, 0 nothing. OK on any other row applies every row and stays open.
    static int32_t HandleInput(tslCOptionMenu& a_menu, const QKeyState& a_keys);

    int32_t m_back = -1; // the row that closes the menu

protected:
    tslCOptionMenu(float a_x, float a_y, int32_t a_subject);
};

// The same rows on the pause screen: at (180, 190), without a heading.
class tslCOptionMenuInPause : public tslCOptionMenu {
public:
    tslCOptionMenuInPause();

    // The input of tslCOptionMenu on the pause screen's current option menu; 0 while it has none.
    static int32_t HandleInput(const QKeyState& a_keys);
};

// The option menu the pause screen shows now; null while it shows none. The pause screen sets it.
extern tslCOptionMenuInPause* tslPause_OptionMenu;
