// The conversation window: one dialogue read from a message text, shown page by page in a dark
// box and typed out glyph by glyph, with the commands of the text steering the window, the
// speakers, the camera, sounds and the stage script. A window lives in a message host owned by
// its scene (the stage, the intermission); the finished pages go into the conversation log.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/anim/tween.h"
#include "game/hud/message/face_panel.h"
#include "game/hud/message/message_log.h"
#include "game/hud/message/text_format.h"

class QEdge;
class QFont;
class QLua;
struct QLayout;
class tslCMessage;

struct tslMessageHost {
    tslCMessage* window = nullptr; // owned
    QFont* bodyFont = nullptr;
    QFont* rubyFont = nullptr;
};

// Open flags.
inline constexpr int32_t TSL_MSG_HURRY = 0x1;   // holding button 0 types four times as fast (read before)
inline constexpr int32_t TSL_MSG_COMPACT = 0x2; // second rectangles, centre plate, button 7 skips (read before)
inline constexpr int32_t TSL_MSG_HOLD = 0x4;    // conversation mode 2, the stage's message hold
inline constexpr int32_t TSL_MSG_REPLACE = 0x8; // an open window is replaced instead of kept

// Set while a window exists (the application and the title read it).
extern uint8_t tslScreenBusy;

// The stage's message host, null while no stage runs (the log draws with its fonts).
tslMessageHost* tslMessage_StageHost();
void tslMessage_SetStageHost(tslMessageHost* a_host);

void tslMessage_Init(tslMessageHost* a_host);
void tslMessage_Release(tslMessageHost* a_host);
void tslMessage_OpenFile(const char* a_file, tslMessageHost* a_host, int32_t a_flags);
void tslMessage_Open(tslMessageHost* a_host, const std::u16string& a_text, const char* a_name, int32_t a_flags);
void tslMessage_Step(tslMessageHost* a_host);
void tslMessage_Close(tslMessageHost* a_host);
void tslMessage_Draw(tslCMessage* a_window, QFont* a_body, QFont* a_ruby);
// The conditions of the "if" command.
bool tslMessage_TestCondition(const char* a_name);
// A speaker's name plate as the log draws it (the band and the HUD's plate of that speaker).
void tslMessage_DrawLogNamePlate(int32_t a_name_id, int32_t a_alpha, int32_t a_y);
// The shared message.lua (null before tslMessage_Init).
QLua* tslMessage_Script();

class tslCMessage {
public:
    explicit tslCMessage(int32_t a_flags);
    ~tslCMessage();
    tslCMessage(const tslCMessage&) = delete;
    tslCMessage& operator=(const tslCMessage&) = delete;

    void SetText(const std::u16string& a_text, const char* a_name);
    // Builds the next page; false at the end of the text.
    bool Interpret();
    void Step();
    void StepText();
    void SlideOut();
    void SlideIn();
    // The page on screen goes into the log with a separator; panels, plates and pictures go.
    void Release();
    tslMessageSpeaker GetSpeaker() const;

    void EnterLeft(const char* a_face);
    void EnterRight(const char* a_face);
    void FocusLeft();
    void FocusRight();
    void FadeOutLeft();
    void FadeOutRight();
    void SetLeftName(const char* a_code);
    void SetRightName(const char* a_code);
    void ShowImage(const char* a_file, int32_t a_frame, int32_t a_fade);

    float windowAlpha = 0.0f;
    bool compact = false;
    tslCFacePanel* images[2] = {nullptr, nullptr};
    int32_t imageIndex = 0;
    QTweenI dark;
    QEdge* button = nullptr;
    QTweenI slide;
    bool slidIn = true;
    QTweenI alphaTween;
    bool hurry = false;
    int32_t waitCountdown = -1;
    std::unique_ptr<QLayout> page;
    int32_t state = 0; // 0..5, 8 finished
    int32_t alphaFactor = 0;
    int32_t windowRect[4] = {};
    int32_t layoutRect[4] = {};
    tslCFacePanel* left = nullptr;
    tslCFacePanel* right = nullptr;
    bool ifSkip = false;
    bool keyWait = false;
    int32_t pageWait = 0;
    bool waitScript = false;
    bool waitCamera = false;
    int32_t awaitedFlag = -1;
    int32_t flagValue = 0;
    tslNamePlate* leftName = nullptr;
    tslNamePlate* rightName = nullptr;
    tslNamePlate* centreName = nullptr;
    int32_t openGuard = 0;
    tslTextCursor cursor;
    std::string fileName;

private:
    // Runs the command at the cursor when one matches: whether it matched, counts as page
    // content and ends the page.
    bool run_command(bool* a_counts, bool* a_ends);
    void enter(tslCFacePanel*& a_panel, uint8_t a_side, int32_t a_direction, const char* a_face);
    void focus(tslCFacePanel* a_on, tslCFacePanel* a_off);
    void set_name(tslNamePlate*& a_plate, int32_t a_kind, const char* a_code);
    void drop_page_into_log(const tslMessageSpeaker& a_speaker);
    // "bgout" / "bgin": the dark overlay to a_target, the page waiting for it.
    void dark_page(int32_t a_target, bool* a_ends);
};
