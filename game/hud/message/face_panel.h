// The speakers of a conversation: face panels on the left and right (also used for the two
// image panels), the name plates above the text, and the tables from the two-letter speaker
// codes of the message commands to plate and call-panel ids.
#pragma once

#include <cstdint>
#include <string>

#include "engine/anim/tween.h"

class QEdge;
class QEdgePlayer;
class QLua;
class QTexRenderTarget;
class tslCNoise;

// Plate id of a speaker code ("na" 2, "ri" 4 ...), -1 for none; "am" is the callers' (3).
int32_t tslMessage_NameIdOfCode(const char* a_code);
// Call-panel id of a speaker code ("am" 1, "xx" 11 ...), -1 for none.
int32_t tslMessage_CallIdOfCode(const char* a_code);
// Speaker id of a face's base name ("nao" 0 ... "matsuri" 13), 99 for anyone else.
int32_t tslFacePanel_SpeakerIdOfName(const char* a_base);
// The animation file of a face name: "nao02" -> "nao_a_face02.edg" ("b" for Nao in costume 2),
// "npc00" -> "npc_a_face00.edg". A name without a digit is all base.
std::string tslFacePanel_FileOfFace(const char* a_face, int32_t a_costume);

struct tslNamePlate {
    int32_t nameId = 0;
    QTweenI x;
    QTweenI y;
    QTweenI alpha;
    int32_t delay = 0;
    int32_t kind = 0; // 1 left, 2 right, 4 centre

    void Step();
};

// Draws a plate at its tweened place in white of its alpha: the band (left and right plates) and
// the name image with its shadow.
void tslNamePlate_Draw(const tslNamePlate* a_plate);

class tslCFacePanel {
public:
    // Reads its times and brightnesses from the shared message.lua (a_script, one reference).
    explicit tslCFacePanel(QLua* a_script);
    ~tslCFacePanel();
    tslCFacePanel(const tslCFacePanel&) = delete;
    tslCFacePanel& operator=(const tslCFacePanel&) = delete;

    // 0 enter (hidden place, then to the shown place), 1 hidden, 2 shown, 3 unfocused; the right
    // side mirrors the left places at 640 - x.
    void SetPlacement(int32_t a_mode, int32_t a_side);
    void MoveTo(int32_t a_x, int32_t a_y, int32_t a_frames);
    void SetFace(const char* a_face, int32_t a_direction);
    void SetImage(const char* a_name, int32_t a_frame);
    void Focus();
    void Unfocus();
    void SetNoise(int32_t a_alpha, int32_t a_frames);
    void Step();
    void Draw();

    QLua* script = nullptr;
    QEdge* picture = nullptr;
    QEdgePlayer* player = nullptr;
    QTweenI x;
    QTweenI y;
    QTweenI alpha;
    QTweenI brightness;
    // The static over the picture, made by the first SetNoise (owned).
    tslCNoise* noise = nullptr;
    int32_t direction = 0; // +1 left speaker, -1 right speaker, 0 image
    int32_t fadeTime = 0;
    int32_t focusTime = 0;
    int32_t focusedBrightness = 0;
    int32_t unfocusedBrightness = 0;
    int32_t moveTime = 0;
    int32_t noiseAlphaDefault = 0;
    int32_t noisePictureAlpha = 0;
    int32_t cutCountdown = -1;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    bool animated = false;
    bool focused = false;
    int32_t nameImage = -1;
    float scale = 2.0f;
    int32_t speakerId = 99;
    uint8_t side = 0;
    bool mask = false;

    // The 256 x 256 target every panel draws its noisy picture through; it exists while a panel does.
    static QTexRenderTarget* SharedTarget();

private:
    void release_picture();
    void draw_noisy();
};
