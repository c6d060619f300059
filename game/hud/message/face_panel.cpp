/*
 * Looks up speaker codes and face names, and draws the portraits and name plates that accompany
 * conversation text. A panel takes its times, brightnesses and places from the script it is given,
 * loads a picture through SetFace or SetImage, and then only changes by tweens that Step advances
 * and Draw reads. Panels with static are composed in one render target shared by all of them,
 * which is created on first use and released with the last live panel. Name plates are plain data:
 * their owner fills the tweens, steps them and passes them to the draw function.
 */
#include "game/hud/message/face_panel.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "engine/script/lua_binding.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/hud/gauge.h"
#include "game/hud/gauge_layout.h"
#include "game/hud/noise.h"
#include "game/hud/ui_draw.h"
#include "platform/gpu/device.h"

namespace {

struct CodeIds {
    const char* code;
    int32_t nameId;
    int32_t callId;
};

// An nameId of -1 means the code has no plate of its own, as with "al" and "zz", although their
// call ids are still valid. Lookups ignore case.
constexpr CodeIds kCodes[] = {
    {"na", 2, 0},  {"am", 3, 1},   {"ri", 4, 2},   {"se", 6, 4},   {"ma", 7, 13}, {"yu", 10, 8},
    {"to", 11, 9}, {"ko", 12, 10}, {"xx", 13, 11}, {"ki", 14, 12}, {"al", -1, 6}, {"zz", -1, 99},
};

// Returns a pointer into the constant table, so the caller owns nothing; null stands for a null or
// unknown code, which both public lookups turn into -1.
const CodeIds* find_code(const char* a_code)
{
    if (!a_code)
        return nullptr;
    for (const CodeIds& entry : kCodes)
        if (strcasecmp(entry.code, a_code) == 0)
            return &entry;
    return nullptr;
}

// The noise target shared by every panel, and the panels alive.
QTexRenderTarget* g_panelTarget = nullptr;
// Counted up in the panel constructor and down in the destructor; SharedTarget creates nothing
// while this is 0.
int32_t g_livePanels = 0;
bool g_panelTargetReported = false;

uint32_t white(int32_t a_alpha)
{
    // The mask keeps the alpha in the top byte: 128 gives 0x80FFFFFF.
    return (static_cast<uint32_t>(a_alpha & 0xFF) << 24) | 0xFFFFFFu;
}

uint32_t grey(int32_t a_alpha, int32_t a_level)
{
    // Multiplying by 0x010101 copies the level into red, green and blue: alpha 255 with level 128
    // gives 0xFF808080.
    return (static_cast<uint32_t>(a_alpha & 0xFF) << 24) | (static_cast<uint32_t>(a_level & 0xFF) * 0x010101u);
}

int32_t place_x(int32_t a_x, int32_t a_side)
{
    // Side 0 keeps x; any other side mirrors it across the 640 wide screen, so 100 becomes 540.
    return a_side == 0 ? a_x : 640 - a_x;
}

} // namespace

int32_t tslMessage_NameIdOfCode(const char* a_code)
{
    const CodeIds* entry = find_code(a_code);
    return entry ? entry->nameId : -1;
}

int32_t tslMessage_CallIdOfCode(const char* a_code)
{
    const CodeIds* entry = find_code(a_code);
    return entry ? entry->callId : -1;
}

int32_t tslFacePanel_SpeakerIdOfName(const char* a_base)
{
    static const struct {
        const char* name;
        int32_t id;
    } kSpeakers[] = {{"nao", 0}, {"amavi", 1}, {"rie", 2}, {"setsu", 4}, {"tou", 9}, {"kou", 10}, {"matsuri", 13}};
    for (const auto& entry : kSpeakers)
        if (a_base && strcasecmp(entry.name, a_base) == 0)
            return entry.id;
    return 99;
}

namespace {

// The base of a face name (the text before its first digit, at most 63 bytes) and its suffix.
void split_face(const char* a_face, std::string* a_base, std::string* a_suffix)
{
    const std::string face = a_face ? a_face : "";
    // The cast matters: isdigit is undefined for negative values, which a plain char can hold for
    // bytes above 0x7F. "nao02" stops at 3 and splits into "nao" and "02"; without a digit the
    // suffix is empty.
    size_t digit = 0;
    while (digit < face.size() && !std::isdigit(static_cast<unsigned char>(face[digit])))
        ++digit;
    *a_base = face.substr(0, std::min<size_t>(digit, 63));
    *a_suffix = face.substr(digit);
}

// The two npc faces are told apart by the full name, because both have the base "npc", which is
// not in the speaker table and would give 99.
int32_t face_speaker_id(const char* a_face, const std::string& a_base)
{
    if (a_face && strcasecmp(a_face, "npc00") == 0)
        return 97;
    if (a_face && strcasecmp(a_face, "npc01") == 0)
        return 98;
    return tslFacePanel_SpeakerIdOfName(a_base.c_str());
}

// "nao" + "02" -> "nao_a_face02.edg"; Nao (speaker 0) in costume 2 wears "b".
std::string face_file(const std::string& a_base, const std::string& a_suffix, int32_t a_speaker, int32_t a_costume)
{
    const char letter = (a_speaker == 0 && a_costume == 2) ? 'b' : 'a';
    return a_base + "_" + letter + "_face" + a_suffix + ".edg";
}

} // namespace

std::string tslFacePanel_FileOfFace(const char* a_face, int32_t a_costume)
{
    std::string base;
    std::string suffix;
    split_face(a_face, &base, &suffix);
    return face_file(base, suffix, face_speaker_id(a_face, base), a_costume);
}

void tslNamePlate::Step()
{
    // The tweens stand still while the delay runs, so a plate with a delay of 60 makes its first
    // move on the 61st step.
    if (delay > 0) {
        --delay;
        return;
    }
    x.step();
    y.step();
    alpha.step();
}

void tslNamePlate_Draw(const tslNamePlate* a_plate)
{
    if (!a_plate || !g_qvideo)
        return;
    int32_t x = a_plate->x.m_current;
    const int32_t y = a_plate->y.m_current;
    g_color = white(a_plate->alpha.m_current);
    g_specular = 0;
    if (a_plate->kind == 2) {
        // A right plate ends at its place: it starts the width of its name further left.
        static const struct {
            // Ids that are not listed are not shifted. A plate with id 6 placed at x 600 starts
            // its name at 512.
            int32_t id;
            int32_t width;
        } kWidths[] = {{2, 32}, {3, 48}, {4, 32}, {6, 88}, {7, 88}, {11, 48}, {12, 56}, {13, 32}};
        for (const auto& entry : kWidths)
            if (entry.id == a_plate->nameId)
                x -= entry.width;
    }
    if (a_plate->kind == 1 || a_plate->kind == 2) {
        // The band under the name: the last 16 rows of the label sheet, subtracted.
        if (QImg* band = tslEdgeRes_Image(26, 4, 0)) {
            g_qvideo->setblend(4);
            qvideo_push_transform();
            if (a_plate->kind == 1) {
                qvideo_translate(static_cast<float>(x - 20), static_cast<float>(y), 0.0f);
            } else {
                qvideo_translate(static_cast<float>(x + 20), static_cast<float>(y), 0.0f);
                // The negative scale mirrors the band, so that it runs to the left from its
                // origin.
                qvideo_scale(-1.0f, 1.0f, 1.0f);
            }
            qvideo_drawimage_ex(g_qvideo, band, 0, 0, 256, 16, 0, 240, 256, 256);
            qvideo_pop_transform();
        }
    }
    // The same label is drawn twice: subtracted two pixels down and right as the shadow, then
    // normally on top. The order keeps the shadow underneath.
    g_qvideo->setblend(4);
    tslUI_DrawLabelStrip(a_plate->nameId, x + 2, y + 2);
    g_qvideo->setblend(3);
    tslUI_DrawLabelStrip(a_plate->nameId, x, y);
}

// Created lazily, so a conversation without static needs no target. The result is null when there
// is no live panel or no video.
QTexRenderTarget* tslCFacePanel::SharedTarget()
{
    if (!g_panelTarget && g_livePanels > 0 && g_qvideo)
        g_panelTarget = new QTexRenderTarget(256, 256);
    return g_panelTarget;
}

tslCFacePanel::tslCFacePanel(QLua* a_script)
    : script(a_script)
{
    ++g_livePanels;
    if (script) {
        // This reference is given back in the destructor. Without a script the times and
        // brightnesses keep their zero defaults.
        script->addref();
        fadeTime = script->getint("panel_fade_time");
        focusTime = script->getint("panel_focus_time");
        focusedBrightness = script->getint("panel_focus_brightness0");
        unfocusedBrightness = script->getint("panel_focus_brightness1");
        moveTime = script->getint("panel_move_time");
        noiseAlphaDefault = script->getint("noise_a1");
        noisePictureAlpha = script->getint("noise_a2");
    }
    // A new panel is invisible at full brightness until its owner starts the alpha tween.
    alpha.start(0, 0);
    brightness.start(255, 0);
}

tslCFacePanel::~tslCFacePanel()
{
    release_picture();
    qref_release(noise);
    qref_release(script);
    // The last panel takes the shared target with it, so the target does not outlive the
    // conversation's panels.
    if (--g_livePanels == 0)
        qref_release(g_panelTarget);
}

void tslCFacePanel::release_picture()
{
    // The player was built on the picture, so it goes first.
    qref_release(player);
    qref_release(picture);
}

void tslCFacePanel::MoveTo(int32_t a_x, int32_t a_y, int32_t a_frames)
{
    // Both axes get the same frame count, so they arrive together.
    x.start_decel(a_x, a_frames);
    y.start_decel(a_y, a_frames);
}

void tslCFacePanel::SetPlacement(int32_t a_mode, int32_t a_side)
{
    static const char* const kPlaces[]
        = {"FacePanelPos_Show", "FacePanelPos_Hide", "FacePanelPos_Show", "FacePanelPos_Unfocus"};
    // Modes index kPlaces directly, so anything outside 0 to 3 is refused, as is a panel without a
    // script.
    if (a_mode < 0 || a_mode > 3 || !script)
        return;
    // Entering first puts the panel at the hidden place in 0 frames; the move below then slides it
    // in from there.
    if (a_mode == 0) {
        const QLuaPoint hidden = script->getvec2("FacePanelPos_Hide");
        MoveTo(place_x(static_cast<int32_t>(hidden.x), a_side), static_cast<int32_t>(hidden.y), 0);
    }
    const QLuaPoint place = script->getvec2(kPlaces[a_mode]);
    MoveTo(place_x(static_cast<int32_t>(place.x), a_side), static_cast<int32_t>(place.y), moveTime);
}

// Replaces the picture but leaves place, alpha and brightness alone, so a speaker can change
// expression in the middle of a move. Scale and offsets are reset because SetImage may have
// changed them.
void tslCFacePanel::SetFace(const char* a_face, int32_t a_direction)
{
    scale = 2.0f;
    offsetX = 0;
    offsetY = 0;
    std::string base;
    std::string suffix;
    split_face(a_face, &base, &suffix);
    speakerId = face_speaker_id(a_face, base);
    // Flag 15 is passed as the costume, which selects the "b" file for speaker 0 when it is 2.
    const std::string file = face_file(base, suffix, speakerId, tslGameFlags[15]);
    release_picture();
    picture = tslData_OpenEdgex(file.c_str());
    if (picture)
        picture->make_textures(0);
    player = new QEdgePlayer(picture, -1);
    player->setframe_ordinal(0);
    animated = true;
    direction = a_direction;
}

// Shows a still: animated is false, so Step leaves the chosen frame alone. Two names starting with
// "@" select built-in pictures with their own offset and scale; any other name is opened as a
// file.
void tslCFacePanel::SetImage(const char* a_name, int32_t a_frame)
{
    release_picture();
    nameImage = -1;
    scale = 2.0f;
    offsetX = 0;
    offsetY = 0;
    direction = 0;
    animated = false;
    const char* name = a_name ? a_name : "";
    if (strcasecmp(name, "@staff") == 0) {
        offsetX = 180;
        offsetY = 100;
        scale = 1.0f;
        picture = tslEdgeRes_Load(26);
        player = new QEdgePlayer(picture, 4);
        player->setframe_ordinal(3);
    } else if (strcasecmp(name, "@presentedby") == 0) {
        // No player is made here. Draw sees the missing player and draws this label strip instead.
        nameImage = 40;
        scale = 1.0f;
        offsetX = 280;
        offsetY = 240;
    } else {
        picture = tslData_OpenEdgex(name);
        if (picture)
            picture->make_textures(0);
        player = new QEdgePlayer(picture, -1);
        player->setframe_ordinal(a_frame);
    }
}

void tslCFacePanel::Focus()
{
    brightness.start(focusedBrightness, focusTime);
    // The side must be set before focusing, since it decides whether the place is mirrored.
    SetPlacement(2, side);
    focused = true;
}

void tslCFacePanel::Unfocus()
{
    brightness.start(unfocusedBrightness, focusTime);
    SetPlacement(3, side);
    focused = false;
}

void tslCFacePanel::SetNoise(int32_t a_alpha, int32_t a_frames)
{
    // The static covers 256 x 256, the size of the shared target. Later calls keep the object and
    // only fade it to a new alpha; a negative alpha selects the script's default.
    if (!noise)
        noise = new tslCNoise(QRect{0, 0, 256, 256});
    noise->FadeAlpha(a_alpha < 0 ? noiseAlphaDefault : a_alpha, a_frames);
}

void tslCFacePanel::Step()
{
    x.step();
    y.step();
    alpha.step();
    brightness.step();
    if (noise)
        noise->Step();
    // A countdown of 2 becomes 1, then 0, and the panel goes dark in that second step. Starting at
    // 0 cuts in the next step, and -1 means that no cut is pending.
    if (cutCountdown > 0)
        --cutCountdown;
    if (cutCountdown == 0) {
        alpha.start(0, 0);
        cutCountdown = -1;
    }
    if (animated && player)
        player->step();
}

void tslCFacePanel::Draw()
{
    if (!g_qvideo)
        return;
    const int32_t a = alpha.m_current;
    const int32_t b = brightness.m_current;
    g_specular = 0;
    // Static needs a picture to lie on, so a panel that shows a label strip takes the plain path
    // even when it has noise.
    if (noise && player) {
        draw_noisy();
        return;
    }
    if (!player && nameImage < 0)
        return;
    qvideo_push_transform();
    qvideo_translate(static_cast<float>(x.m_current + offsetX), static_cast<float>(y.m_current + offsetY), 0.0f);
    g_color = grey(a, b);
    if (!player) {
        qvideo_scale(scale, scale, 1.0f);
        g_qvideo->setblend(3);
        tslUI_DrawLabelStrip(nameImage, 0, 0);
    } else {
        // A left speaker looks right: its picture is mirrored.
        qvideo_scale(direction != 0 ? -static_cast<float>(direction) * scale : scale, scale, 1.0f);
        g_qvideo->setblend(1);
        player->draw(0, 0, 0);
    }
    qvideo_pop_transform();
}

// The picture goes into the shared target first and the static over it writes colour only, so
// the static keeps to the picture's shape; the target is then drawn as the picture would be.
void tslCFacePanel::draw_noisy()
{
    QTexRenderTarget* target = SharedTarget();
    // If the target cannot be begun, the panel is left out for this frame.
    if (!tslHud_BeginTarget(target, &g_panelTargetReported))
        return;
    g_qvideo->clear(0);
    // The picture goes in at full white because the panel's alpha and brightness are applied once,
    // when the target is drawn to the screen.
    g_color = 0xFFFFFFFF;
    g_specular = 0;
    g_qvideo->setblend(1);
    // The frame's origin at the target's top left corner, each layer at its own offset from it.
    player->draw(0, 0, 0);
    plat::Device* dev = g_qvideo->m_device;
    dev->set_render_state(plat::rs::color_write_enable,
                          plat::color_write::red | plat::color_write::green | plat::color_write::blue);
    noise->Draw();
    // Alpha writing must be restored, or later drawing would leave the destination alpha
    // unchanged.
    dev->set_render_state(plat::rs::color_write_enable, plat::color_write::all);
    tslHud_EndTarget();

    qvideo_push_transform();
    qvideo_translate(static_cast<float>(x.m_current + offsetX), static_cast<float>(y.m_current + offsetY), 0.0f);
    qvideo_scale(direction != 0 ? -static_cast<float>(direction) * scale : scale, scale, 1.0f);
    // Multiplied before dividing to keep precision: alpha 255 with a picture alpha of 128 gives
    // 128, and alpha 127 gives 63.
    g_color = grey(alpha.m_current * noisePictureAlpha / 255, brightness.m_current);
    g_specular = 0;
    g_qvideo->setblend(1);
    tslGauge_DrawImage(target, 0, 0);
    qvideo_pop_transform();
}
