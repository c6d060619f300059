/*
 * Runs conversations: it decodes a tagged text, builds it page by page, and steps and draws the
 * window with its portraits, images and name plates. A host owns at most one window; opening
 * creates it and interprets the first page, and each host step drives the window until it reaches
 * state 8, when the host marks the text as read and closes it. Interpreting a page also carries
 * out its commands, which act on cameras, sound, calls and the stage script. Finished pages move
 * to the message log. Init must come before opening, since windows and panels read their layout
 * from the script it loads.
 */
#include "game/hud/message/message.h"

#include "game/hud/message/signs.h"

#include <cstdio>
#include <strings.h>

#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "engine/app/log.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/font.h"
#include "engine/gfx/layout.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/input/keystate.h"
#include "engine/io/stream.h"
#include "engine/script/lua_binding.h"
#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/data.h"
#include "game/core/game_flags.h"
#include "game/core/save_store.h"
#include "game/core/screen_draw.h"
#include "game/core/snapshot.h"
#include "game/core/sound.h"
#include "game/hud/gauge.h"
#include "game/hud/gauge_layout.h"
#include "game/hud/items/item_factory.h"
#include "game/hud/ui_draw.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/holds.h"
#include "game/stage/septum.h"
#include "game/stage/stage.h"
#include "game/stage/map_objects.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_script.h"
#include "platform/sys/clock.h"
#include "platform/sys/files.h"

// Set by the window's constructor and cleared by end_conversation, not by the destructor, so
// replacing one window with another keeps it set.
uint8_t tslScreenBusy = 0;

namespace {

QLua* g_script = nullptr; // message.lua, shared by the windows and the face panels
tslMessageHost* g_stageHost = nullptr;

constexpr int32_t kConversationMode = 34; // game flag: 0 none, 1 open, 2 open holding the stage
constexpr int32_t kKilledEnemy = 39;      // game flag written by the stage script

bool demo_playing()
{
    return g_demo != nullptr;
}

// The stream is needed only while the font is created; the caller owns the returned font
// reference.
QFont* open_font(const char* a_name)
{
    QStream* stream = tslData_OpenRequired(a_name);
    QFont* font = QFont::create(stream);
    stream->release();
    return font;
}

int32_t script_int(const char* a_key)
{
    // Without a script the numbers, points and rectangles all read as zero, so callers need no
    // check of their own.
    return g_script ? g_script->getint(a_key) : 0;
}

QLuaPoint script_vec2(const char* a_key)
{
    return g_script ? g_script->getvec2(a_key) : QLuaPoint{};
}

void script_rect(const char* a_key, int32_t a_rect[4])
{
    if (!g_script || !g_script->getrect(a_key, a_rect))
        for (int i = 0; i < 4; ++i)
            a_rect[i] = 0;
}

// The inline objects of the pages are players of "button.edg": the layout sizes, steps and draws
// them through these operations.
void install_layout_objects()
{
    // The casts rely on each object in a page being a QEdgePlayer; run_command puts in no other
    // kind.
    qlayout_object_ops.getwidth = [](QRef* a_object) { return static_cast<QEdgePlayer*>(a_object)->getwidth(); };
    qlayout_object_ops.step = [](QRef* a_object) { static_cast<QEdgePlayer*>(a_object)->step(); };
    qlayout_object_ops.draw = [](QRef* a_object, int32_t a_x, int32_t a_y, int32_t a_flags) {
        static_cast<QEdgePlayer*>(a_object)->draw(a_x, a_y, static_cast<uint32_t>(a_flags));
    };
}

void destroy_window(tslMessageHost* a_host)
{
    if (a_host && a_host->window) {
        // The destructor calls Release again, which finds the page and panels already cleared.
        a_host->window->Release();
        delete a_host->window;
        a_host->window = nullptr;
    }
}

void end_conversation()
{
    g_holds.messageOpen = false;
    tslScreenBusy = 0;
    // The size check guards against a flag table too short to hold this entry.
    if (tslGameFlags.size() > kConversationMode)
        tslGameFlags[kConversationMode] = 0;
}

// The camera for a scripted move: the standard camera, which first takes over the player camera's
// point unless it is already current (a_always_copy: in any case).
tslCCamera* scripted_camera(bool a_always_copy)
{
    tslCameraHolder* holder = g_cameraHolder;
    if (!holder || !holder->standardCamera)
        return nullptr;
    // Copying the player camera's point makes the move start from the view the player has now.
    // Without a_always_copy, a second scripted move continues from where the first one left the
    // standard camera.
    if (a_always_copy || holder->currentId != 1) {
        if (holder->playerCamera) {
            holder->standardCamera->base = holder->playerCamera->base;
            holder->standardCamera->position = holder->playerCamera->position;
        }
        holder->current = holder->standardCamera;
        holder->currentId = 1;
    }
    return holder->current;
}

// Runs a call of the stage script: "name('argument')" as the temporary thread (a_temp) or as a
// thread of its own. A target that is no function name starts nothing and is reported.
void start_script_call(const std::string& a_target, const std::string& a_argument, bool a_temp)
{
    // The function name is what follows the first colon: "x:open_door" with argument "a" calls
    // open_door('a'). Without a colon the name is empty. Callers must have checked g_stageScript.
    const size_t colon = a_target.find(':');
    const std::string function = colon == std::string::npos ? std::string() : a_target.substr(colon + 1);
    const std::string source = tslStageScript_CallText(function, {a_argument});
    if (source.empty()) {
        qlog_printf("会話スクリプトの関数名が不正です: '%s'\n", function.c_str());
        return;
    }
    if (a_temp)
        g_stageScript->StartThreadTemp(source.c_str());
    else
        g_stageScript->StartThread(source.c_str());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The host

tslMessageHost* tslMessage_StageHost()
{
    return g_stageHost;
}

void tslMessage_SetStageHost(tslMessageHost* a_host)
{
    g_stageHost = a_host;
}

QLua* tslMessage_Script()
{
    return g_script;
}

// The script is loaded once and shared, while the fonts belong to the host. If the chunk gives no
// Lua state, an empty script stands in, so g_script still points to an object.
void tslMessage_Init(tslMessageHost* a_host)
{
    a_host->window = nullptr;
    if (!g_script) {
        QStream* chunk = tslData_OpenLuabin("message.lua");
        lua_State* ls = qlua_open(chunk);
        chunk->release();
        g_script = ls ? QLua::create(ls, "message.lua") : QLua::create_empty();
    }
    a_host->bodyFont = open_font("msg_body.font");
    a_host->rubyFont = open_font("msg_ruby.font");
}

// The log is cleared last because destroying the window drops its current page into it.
void tslMessage_Release(tslMessageHost* a_host)
{
    destroy_window(a_host);
    end_conversation();
    qref_release(a_host->bodyFont);
    qref_release(a_host->rubyFont);
    qref_release(g_script);
    tslMessageLog_Clear();
}

void tslMessage_OpenFile(const char* a_file, tslMessageHost* a_host, int32_t a_flags)
{
    QStream* stream = tslData_OpenRequired(a_file);
    std::string bytes(static_cast<size_t>(std::max(0, stream->getsize())), '\0');
    const int32_t got = stream->read(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Trims the buffer to what was really read; a failed read with a negative result leaves an
    // empty text.
    bytes.resize(static_cast<size_t>(std::max(0, got)));
    stream->release();
    const std::string name = a_file ? a_file : "";
    // The separator search must know the code page, since the second byte of a cp932 character can
    // equal a backslash. The bare file name, "a.txt" for "dir/a.txt", becomes the key under which
    // the text is marked as read.
    const size_t slash = plat::cp932_last_separator(name);
    tslMessage_Open(a_host, tslText_Decode(bytes), name.substr(slash == std::string::npos ? 0 : slash + 1).c_str(),
                    a_flags);
}

void tslMessage_Open(tslMessageHost* a_host, const std::u16string& a_text, const char* a_name, int32_t a_flags)
{
    if (tslGameFlags.size() > kConversationMode)
        tslGameFlags[kConversationMode] = (a_flags & TSL_MSG_HOLD) ? 2 : 1;
    if (a_host->window) {
        // A running conversation wins unless the caller asks to replace it.
        if (!(a_flags & TSL_MSG_REPLACE))
            return;
        destroy_window(a_host);
    }
    // The stage's signs make way for the conversation.
    for (tslISign* sign : {g_goSign, g_jumpSign})
        if (sign)
            sign->Hide();
    // A compact open, read before or not, clears parameter 400 of the leftmost wall.
    if (a_flags & TSL_MSG_COMPACT)
        if (tslCChara* wall = tslSeptum_GetLeftmost())
            wall->SetParam(400, 0.0f);
    if (a_flags & TSL_MSG_HOLD)
        g_holds.messageOpen = true;
    const char* name = a_name ? a_name : "";
    // Hurrying and the compact window are reserved for texts already marked as read, and are not
    // used in a demo. The flags have to be cleared before the constructor, which picks the
    // window's rectangles from them.
    if (demo_playing() || tslSaveStore_Get(name) == 0)
        a_flags &= ~(TSL_MSG_HURRY | TSL_MSG_COMPACT);
    a_host->window = new tslCMessage(a_flags);
    a_host->window->SetText(a_text, name);
    // Builds the first page at once. The result can be ignored: a text with no content leaves no
    // page, and StepText then runs through to state 8.
    a_host->window->Interpret();
}

void tslMessage_Close(tslMessageHost* a_host)
{
    destroy_window(a_host);
    end_conversation();
}

void tslMessage_Step(tslMessageHost* a_host)
{
    if (!a_host || !a_host->window)
        return;
    // State 8 is handled one step after it is reached. The name is read before closing, which
    // deletes the window; a demo leaves the read marks unchanged.
    if (a_host->window->state == 8) {
        if (!demo_playing())
            tslSaveStore_Set(a_host->window->fileName.c_str(), 1);
        tslMessage_Close(a_host);
        return;
    }
    a_host->window->Step();
}

// Decides the "if" tags. An unknown or null name is false, so its block is skipped.
bool tslMessage_TestCondition(const char* a_name)
{
    const char* name = a_name ? a_name : "";
    const bool killed = tslGameFlags.size() > kKilledEnemy && tslGameFlags[kKilledEnemy] != 0;
    if (strcasecmp(name, "has_repulsion") == 0)
        return tslPlayer_HasRepulsionBarrier();
    if (strcasecmp(name, "no_repulsion") == 0)
        return !tslPlayer_HasRepulsionBarrier();
    if (strcasecmp(name, "killed_enemy") == 0)
        return killed;
    if (strcasecmp(name, "not_killed_enemy") == 0)
        return !killed;
    return false;
}

// ---------------------------------------------------------------------------------------------
// The window

tslCMessage::tslCMessage(int32_t a_flags)
{
    // The window starts fully transparent; the "open" tag fades it in.
    slide.start(0, 0);
    alphaTween.start(0, 0);
    dark.start(0, 0);
    hurry = (a_flags & TSL_MSG_HURRY) != 0;
    compact = (a_flags & TSL_MSG_COMPACT) != 0;
    alphaFactor = script_int("textwindow_alpha");
    // Compact and stage-holding conversations share the second set of rectangles.
    const bool second = compact || (a_flags & TSL_MSG_HOLD);
    script_rect(second ? "textwindow_rect2" : "textwindow_rect", windowRect);
    script_rect(second ? "textlayout_rect2" : "textlayout_rect", layoutRect);
    if (compact) {
        // Only a compact window has this fixed plate. Kind 4 gets no band, and the plate stays
        // transparent until the "open" tag.
        centreName = new tslNamePlate;
        centreName->nameId = 9;
        centreName->kind = 4;
        centreName->x.start(272, 0);
        centreName->y.start(script_vec2("name_lpos").y, 0);
        centreName->alpha.start(0, 0);
    }
    install_layout_objects();
    button = tslData_LoadEdge("button.edg");
    tslScreenBusy = 1;
    // No logo is stamped on snapshots while a conversation is on the screen.
    tslSnapshot_NoLogo = true;
}

tslCMessage::~tslCMessage()
{
    Release();
    tslSnapshot_NoLogo = false;
}

// Must come before Interpret, which reads from this cursor.
void tslCMessage::SetText(const std::u16string& a_text, const char* a_name)
{
    cursor = tslTextCursor(a_text);
    flagValue = 0;
    // For the first 90 steps key presses neither turn pages nor hurry the text, so a key still
    // held from play does not skip the start.
    openGuard = 90;
    state = 0;
    fileName = a_name ? a_name : "";
}

void tslCMessage::drop_page_into_log(const tslMessageSpeaker& a_speaker)
{
    tslMessageLog_AppendPage(std::move(page), a_speaker);
    // Leaves page null, which StepText and the drawing code test for.
    page.reset();
}

void tslCMessage::Release()
{
    if (page) {
        // The page goes first, because GetSpeaker reads the panels and plates deleted below.
        drop_page_into_log(GetSpeaker());
        tslMessageLog_AppendSeparator();
    }
    for (tslCFacePanel** panel : {&left, &right, &images[0], &images[1]}) {
        delete *panel;
        *panel = nullptr;
    }
    for (tslNamePlate** plate : {&leftName, &rightName, &centreName}) {
        delete *plate;
        *plate = nullptr;
    }
    qref_release(button);
}

// Chooses whom the log names for a page. The left panel counts if it is alone or focused;
// otherwise the right one does, even if neither is focused. With no panel the defaults of the
// speaker record remain.
tslMessageSpeaker tslCMessage::GetSpeaker() const
{
    const tslCFacePanel* panel = nullptr;
    const tslNamePlate* plate = nullptr;
    if (left && (!right || left->focused)) {
        panel = left;
        plate = leftName;
    } else if (right) {
        panel = right;
        plate = rightName;
    }
    tslMessageSpeaker speaker;
    if (panel) {
        speaker.speakerId = panel->speakerId;
        speaker.nameId = plate ? plate->nameId : -1;
        speaker.masked = panel->mask;
    }
    return speaker;
}

// Builds the next page from the cursor and returns false when nothing worth showing was left.
// Commands take effect here, while the page is being built, not when the typewriter reaches their
// place in the text.
bool tslCMessage::Interpret()
{
    // Logged before any command runs, since the new page may change the speaker the old one
    // belongs to.
    drop_page_into_log(GetSpeaker());
    ifSkip = false;
    keyWait = false;
    // A page that ends with the text rather than with a tag keeps this 0, so it closes as soon as
    // it has been typed.
    pageWait = 0;
    page = std::make_unique<QLayout>();
    page->m_default_color = 0xFFFFFFFF; // text outside colour tags is white
    // A word's characters and its reading are spread over the word's width, as print sets them,
    // rather than bunched in its middle. The log keeps these pages and draws them the same way.
    page->m_body_spread = page->m_ruby_spread = true;
    // Held while words and controls are added, and lowered again before typing starts.
    ++page->m_locked;

    // Becomes true on the first character or counting command. Blanks and tags such as colour or
    // script do not count, so a text ending in those closes instead of showing an empty page.
    bool counted = false;
    const std::u16string& text = cursor.text;
    while (!cursor.at_end()) {
        if (tslText_SkipComment(cursor))
            continue;
        if (tslTag_ParseClose(cursor, "if")) {
            ifSkip = false;
            continue;
        }
        // While skipping, other tags are not looked at, so page ends and commands inside the block
        // have no effect. Blocks do not nest: the first closing tag ends the skip.
        if (ifSkip) {
            ++cursor.position;
            continue;
        }
        if (tslTag_ParseOpen(cursor, "if")) {
            if (!tslMessage_TestCondition(tslTag_ArgText(cursor, 0, 32).c_str()))
                ifSkip = true;
            continue;
        }
        // Line ends in the source are only for the writer's convenience; the "br" tag makes a
        // visible break.
        if (text[static_cast<size_t>(cursor.position)] == u'\n') {
            ++cursor.position;
            continue;
        }
        bool counts = false;
        bool ends = false;
        if (run_command(&counts, &ends)) {
            counted = counted || counts;
            if (ends)
                break;
            continue;
        }
        if (tslText_SkipBlanks(cursor))
            continue;
        // Each plain character becomes a word of its own without a reading. A tag that run_command
        // does not know also ends up here and is shown as text.
        page->add_word(&text[static_cast<size_t>(cursor.position)], 1, nullptr, 0);
        ++cursor.position;
        counted = true;
    }
    --page->m_locked;
    page->start_typing();

    if (!counted) {
        // The empty page still goes to the log, followed by the separator that closes this
        // conversation.
        drop_page_into_log(GetSpeaker());
        tslMessageLog_AppendSeparator();
        return false;
    }
    const QLuaPoint body = script_vec2("textlayout_bodycell");
    const QLuaPoint ruby = script_vec2("textlayout_rubycell");
    page->arrange(body.x, body.y, ruby.x, ruby.y, script_int("textlayout_bodypitch"),
                  script_int("textlayout_rowheight"));
    return true;
}

// Tries the tags in turn and carries out the first match. a_counts reports whether the tag is
// content that justifies a page, a_ends whether it finishes the page. False means that the cursor
// is at no known command.
bool tslCMessage::run_command(bool* a_counts, bool* a_ends)
{
    tslTextCursor& c = cursor;
    // On a match the arguments stay in the cursor for the ArgText and integer calls that follow;
    // without one a_counts is left as it was.
    auto open = [&](const char* a_name, bool a_counts_as_content) {
        if (!tslTag_ParseOpen(c, a_name))
            return false;
        *a_counts = a_counts_as_content;
        return true;
    };
    auto integer = [&](int32_t a_index, int32_t a_default) { return tslTag_ParseInt(c, a_index, a_default); };

    if (open("br", true)) {
        page->add_control(QLAYOUT_BREAK);
    } else if (open("call", true)) {
        const std::string a = tslTag_ArgText(c, 0, 12);
        const std::string b = tslTag_ArgText(c, 1, 12);
        if (a == "stop")
            tslGauge_StopCallRinging();
        else if (a == "end")
            tslGauge_EndCall();
        else
            tslGauge_StartCall(tslMessage_CallIdOfCode(a.c_str()), tslMessage_CallIdOfCode(b.c_str()));
    } else if (open("open", true)) {
        alphaTween.start(255, script_int("textwindow_open_time"));
        if (centreName) {
            // The plate waits 60 steps, so it appears after the window has begun to open.
            centreName->delay = 60;
            centreName->alpha.start(255, 20);
        }
    } else if (open("close", true)) {
        // The name plates go in either case, while the speakers' panels stay until they are faded,
        // replaced or released.
        const bool keep_images = tslTag_ArgEquals(c, "without_image");
        alphaTween.start(0, script_int("textwindow_close_time"));
        for (tslNamePlate** plate : {&leftName, &rightName, &centreName}) {
            delete *plate;
            *plate = nullptr;
        }
        if (!keep_images)
            for (tslCFacePanel*& image : images) {
                delete image;
                image = nullptr;
            }
        tslGauge_EndCall();
    } else if (open("img", true)) {
        // The default fade of -1 means the new panel's own fade time.
        ShowImage(tslTag_ArgText(c, 0, 260).c_str(), integer(1, 0), integer(2, -1));
    } else if (open("lname", true)) {
        SetLeftName(tslTag_ArgText(c, 0, 64).c_str());
    } else if (open("rname", true)) {
        SetRightName(tslTag_ArgText(c, 0, 64).c_str());
    } else if (open("flag", true)) {
        flagValue = integer(0, 0);
    } else if (open("waitflag", false)) {
        const int32_t value = integer(0, 0);
        // Step holds the text until flagValue equals this; negative values mean no wait. No later
        // page is interpreted in the meantime, so a "flag" tag further on cannot end the wait.
        awaitedFlag = value < 0 ? -1 : value;
    } else if (open("lin", true)) {
        EnterLeft(tslTag_ArgText(c, 0, 64).c_str());
    } else if (open("rin", true)) {
        EnterRight(tslTag_ArgText(c, 0, 64).c_str());
    } else if (open("rmask", true)) {
        if (right)
            right->mask = integer(0, 0) != 0;
    } else if (open("lmask", true)) {
        if (left)
            left->mask = integer(0, 0) != 0;
    } else if (open("lnoise", true)) {
        if (left)
            left->SetNoise(integer(0, -1), integer(1, 0));
    } else if (open("rnoise", true)) {
        if (right)
            right->SetNoise(integer(0, -1), integer(1, 0));
    } else if (open("lfout", true)) {
        FadeOutLeft();
    } else if (open("rfout", true)) {
        FadeOutRight();
    } else if (open("lout", true)) {
        if (left)
            left->SetPlacement(1, left->side);
    } else if (open("rout", true)) {
        if (right)
            right->SetPlacement(1, right->side);
    } else if (open("lface", true)) {
        if (left)
            left->SetFace(tslTag_ArgText(c, 0, 64).c_str(), 1);
    } else if (open("rface", true)) {
        if (right)
            right->SetFace(tslTag_ArgText(c, 0, 64).c_str(), -1);
    } else if (open("lfocus", true)) {
        FocusLeft();
    } else if (open("rfocus", true)) {
        FocusRight();
    } else if (open("quake", true)) {
        tslCamera_Shake(tslCamera_Current(), integer(2, 0), integer(0, 0), integer(1, 0));
        // A new camera command cancels an earlier wait, so the text runs on during the movement;
        // "camera_back" is the one that holds the text.
        waitCamera = false;
    } else if (open("camera_move_player", true)) {
        const int32_t dx = integer(0, 0);
        const int32_t frames = integer(1, 60);
        tslCCamera* camera = g_player ? scripted_camera(true) : nullptr;
        // Only x follows the target: a player at 300 with an offset of 40 gives 340, while y stays
        // as it is.
        if (camera)
            tslCamera_MoveTo(camera, frames, g_player->m_pos.x + static_cast<float>(dx), camera->base.y);
        waitCamera = false;
    } else if (open("camera_move_group", true)) {
        const int32_t kind = integer(0, 0);
        const int32_t frames = integer(1, 60);
        tslCChara* chara = g_charaManager ? g_charaManager->FindByKind(-1, kind) : nullptr;
        QVec2 point;
        if (chara && chara->GetPoint(&point, 0, 2))
            if (tslCCamera* camera = scripted_camera(true))
                tslCamera_MoveTo(camera, frames, point.x, camera->base.y);
        waitCamera = false;
    } else if (open("camera_move_ancher", true)) {
        const std::string name = tslTag_ArgText(c, 0, 256);
        const int32_t frames = integer(1, 60);
        if (const tslMapAnchor* anchor = tslMap_FindAnchor(name.c_str()))
            if (tslCCamera* camera = scripted_camera(false))
                tslCamera_MoveTo(camera, frames, static_cast<float>(anchor->x), camera->base.y);
        waitCamera = false;
    } else if (open("camera_back", true)) {
        const int32_t frames = integer(0, 60);
        tslCameraHolder* holder = g_cameraHolder;
        if (holder && holder->standardCamera && holder->playerCamera) {
            tslCamera_MoveTo(holder->standardCamera, frames, holder->playerCamera->base.x,
                             holder->playerCamera->base.y);
            // The change to camera id 0 is delayed by the length of the move, so the standard
            // camera has reached the player camera's point by then.
            holder->pendingId = 0;
            holder->switchDelay = frames;
        }
        waitCamera = true;
    } else if (open("camera_move_x", true)) {
        const int32_t x = integer(0, 0);
        const int32_t frames = integer(1, 0);
        if (tslCCamera* camera = scripted_camera(false))
            tslCamera_MoveTo(camera, frames, static_cast<float>(x), camera->base.y);
        waitCamera = false;
    } else if (open("camera_move_y", true)) {
        const int32_t y = integer(0, 0);
        const int32_t frames = integer(1, 0);
        if (tslCCamera* camera = scripted_camera(false))
            tslCamera_MoveTo(camera, frames, camera->base.x, static_cast<float>(y));
        waitCamera = false;
    } else if (open("add_group", true)) {
        tslMap_CreateUserGroup(g_stageMap, integer(0, 0), 0, 0);
    } else if (open("bgout", true)) {
        dark_page(255, a_ends);
    } else if (open("bgin", true)) {
        dark_page(0, a_ends);
    } else if (open("bgload", true)) {
        tslStage_CreateMap(tslTag_ArgText(c, 0, 64).c_str(), "", 6);
    } else if (open("se", true)) {
        tslSound_Play(1, tslTag_ArgText(c, 0, 64).c_str());
    } else if (open("bgm", true)) {
        tslSound_Play(0, tslTag_ArgText(c, 0, 64).c_str());
    } else if (open("wait", true)) {
        // Ends the page on a timer alone; with 0 it gives way as soon as typing is done.
        pageWait = integer(0, 0);
        keyWait = false;
        *a_ends = true;
    } else if (open("p", true)) {
        if (tslTag_ArgEquals(c, "key")) {
            keyWait = true;
            // The page turns on a key or after this many steps, whichever comes first. A negative
            // count leaves only the key.
            pageWait = integer(1, 600);
            if (button) {
                auto* icon = new QEdgePlayer(button, -1);
                page->add_control(QLAYOUT_OBJECT, 0, icon);
                // The page has been handed the player, so the reference from new is given up here.
                icon->release();
            }
        } else {
            keyWait = false;
            pageWait = integer(1, 120);
        }
        *a_ends = true;
    } else if (tslText_ParseRuby(c)) {
        *a_counts = true;
        // The first argument is the word, the second its reading, both taken straight from the
        // cursor's text by offset and length.
        page->add_word(c.text.data() + c.argStart[0], c.argLength[0], c.text.data() + c.argStart[1], c.argLength[1]);
    } else if (open("color", false)) {
        page->add_control(QLAYOUT_COLOR, tslTag_ParseColour(c));
    } else if (tslTag_ParseClose(c, "color")) {
        page->add_control(QLAYOUT_COLOR_END);
    } else if (open("q", false)) {
        page->add_control(QLAYOUT_SHAKE_ON);
    } else if (tslTag_ParseClose(c, "q")) {
        page->add_control(QLAYOUT_SHAKE_OFF);
    } else if (open("b", false)) {
        page->add_control(QLAYOUT_LARGE_ON);
    } else if (tslTag_ParseClose(c, "b")) {
        page->add_control(QLAYOUT_LARGE_OFF);
    } else if (open("look", false)) {
        const std::string name = tslTag_ArgText(c, 0, 256);
        const int32_t frames = integer(1, 60);
        if (g_stageScript) {
            const std::string source = "look(" + tslStageScript_Quote(name) + ", " + std::to_string(frames) + ")";
            g_stageScript->StartThreadTemp(source.c_str());
            // The script runs alongside the text unless a later "waitscript" tag holds it.
            waitScript = false;
        }
    } else if (open("transport_item", false)) {
        const std::string anchor = tslTag_ArgText(c, 0, 256);
        const int32_t id = integer(1, 6);
        const std::string message = tslTag_ArgText(c, 2, 256);
        tslItem_CreateAtAnchor(anchor.c_str(), id, message.c_str(), nullptr, nullptr);
    } else if (open("script", false)) {
        if (g_stageScript) {
            // The temporary thread is the one "waitscript" waits for and Step resumes; "gscript"
            // below starts a separate thread that does not hold the text.
            start_script_call(tslTag_ArgText(c, 0, 1024), tslTag_ArgText(c, 1, 256), true);
            waitScript = false;
        }
    } else if (open("gscript", false)) {
        if (g_stageScript) {
            start_script_call(tslTag_ArgText(c, 0, 1024), tslTag_ArgText(c, 1, 256), false);
            waitScript = false;
        }
    } else if (open("waitscript", false)) {
        // Waits only if a temporary thread is there at this moment.
        if (g_stageScript && g_stageScript->HasTempThread())
            waitScript = true;
    } else {
        return false;
    }
    return true;
}

// Fades the black layer and ends the page, which then lasts as long as the fade. A missing, zero
// or negative count becomes 40 frames.
void tslCMessage::dark_page(int32_t a_target, bool* a_ends)
{
    int32_t frames = tslTag_ParseInt(cursor, 0, 40);
    if (frames <= 0)
        frames = 40;
    dark.start(a_target, frames);
    pageWait = frames;
    keyWait = false;
    *a_ends = true;
}

void tslCMessage::Step()
{
    if (openGuard > 0)
        --openGuard;
    // Resumed before the wait below is tested, so a script that finishes in this step releases the
    // text at once.
    if (g_stageScript && g_stageScript->HasTempThread())
        g_stageScript->ResumeTemp();
    // The three waits are tested in the order script, camera, flag. While one of them holds,
    // StepText is not reached, so the panels, plates and fades stand still as well.
    if (waitScript) {
        if (g_stageScript && g_stageScript->HasTempThread())
            return;
        waitScript = false;
    }
    if (waitCamera) {
        if (tslCamera_MoveFramesLeft(tslCamera_Current()) > 0)
            return;
        waitCamera = false;
    }
    if (awaitedFlag >= 0) {
        if (flagValue != awaitedFlag)
            return;
        awaitedFlag = -1;
    }
    if (compact && g_keystate.counter[7] == 1) {
        // Fast-forward: the whole conversation, within four seconds of the clock.
        const uint32_t start = plat::time_ms();
        // The unsigned difference stays correct when the millisecond clock wraps around. The limit
        // keeps a long text from blocking the frame for longer; pressing the key again continues.
        while (state != 8 && plat::time_ms() - start < 4000)
            StepText();
        return;
    }
    // Holding the key for more than 20 steps adds three text steps to the normal one, so the
    // conversation runs at four times the speed.
    if (hurry && openGuard == 0 && g_keystate.counter[0] > 20)
        for (int i = 0; i < 3; ++i)
            StepText();
    StepText();
}

void tslCMessage::StepText()
{
    // Pictures and plates move on even while the window slides or fades; only the text below waits
    // for that.
    dark.step();
    for (tslNamePlate* plate : {leftName, rightName})
        if (plate)
            plate->Step();
    for (tslCFacePanel* panel : {left, right})
        if (panel)
            panel->Step();
    if (centreName)
        centreName->Step();
    for (tslCFacePanel* image : images)
        if (image)
            image->Step();
    // Both results are stored first, because stepping inside the condition would skip the second
    // tween whenever the first was still running.
    const bool slid = slide.step();
    const bool faded = alphaTween.step();
    if (!slid && !faded) {
        // Ticks the typewriter: true while glyphs are still appearing.
        auto typing = [this] { return page && page->update(); };
        // A page passes through 1 to start, 2 and 3 to type, 4 to wait and 5 to fetch the next
        // page, which leads back to 1 or on to 8. State 8 does nothing here, so surplus steps are
        // harmless.
        switch (state) {
        case 0: state = 1; break;
        case 1:
            waitCountdown = -1;
            state = 2;
            break;
        case 2:
            if (!typing())
                state = 3;
            break;
        case 3:
            if (!typing()) {
                // A pageWait of 30 keeps the page for 30 steps in state 4; -1 is never counted
                // down and so sets no time limit.
                waitCountdown = pageWait >= 0 ? pageWait : -1;
                state = 4;
            }
            break;
        case 4:
            if (typing())
                break;
            // Happens when the first Interpret found no content; going on to state 5 lets the next
            // Interpret end the conversation.
            if (!page) {
                state = 5;
                break;
            }
            if (waitCountdown > 0)
                --waitCountdown;
            // A fresh press turns the page, and so does holding the key for more than 40 steps.
            // The countdown runs alongside, so a key page also ends by itself.
            if (keyWait && openGuard == 0 && (g_keystate.counter[0] == 1 || g_keystate.counter[0] > 40))
                state = 5;
            else if (waitCountdown == 0)
                state = 5;
            break;
        case 5: state = Interpret() ? 1 : 8; break;
        default: break;
        }
    }
    windowAlpha = static_cast<float>(alphaTween.m_current);
}

void tslCMessage::SlideOut()
{
    // The flag makes repeated calls harmless: the tween is not restarted while the window is
    // already out or on its way.
    if (!slidIn)
        return;
    slide.start_decel(300, 45);
    slidIn = false;
}

void tslCMessage::SlideIn()
{
    if (slidIn)
        return;
    slide.start_decel(0, 45);
    slidIn = true;
}

// Replaces the panel on one side. The reference updates the window's own pointer, and the side has
// to be stored before the caller focuses the panel, because Focus places it by that side.
void tslCMessage::enter(tslCFacePanel*& a_panel, uint8_t a_side, int32_t a_direction, const char* a_face)
{
    delete a_panel;
    a_panel = new tslCFacePanel(g_script);
    a_panel->side = a_side;
    a_panel->SetPlacement(0, a_side);
    a_panel->alpha.start(255, a_panel->fadeTime);
    a_panel->SetFace(a_face, a_direction);
}

void tslCMessage::focus(tslCFacePanel* a_on, tslCFacePanel* a_off)
{
    // Either panel may be missing. Focusing one dims the other, so at most one of the two is
    // focused afterwards.
    if (a_on)
        a_on->Focus();
    if (a_off)
        a_off->Unfocus();
}

void tslCMessage::EnterLeft(const char* a_face)
{
    enter(left, 0, 1, a_face);
    FocusLeft();
}

void tslCMessage::EnterRight(const char* a_face)
{
    enter(right, 1, -1, a_face);
    FocusRight();
}

void tslCMessage::FocusLeft()
{
    focus(left, right);
}

void tslCMessage::FocusRight()
{
    focus(right, left);
}

void tslCMessage::FadeOutLeft()
{
    // The panel stays alive after fading, so GetSpeaker still takes it into account.
    if (left)
        left->alpha.start(0, left->fadeTime);
}

void tslCMessage::FadeOutRight()
{
    if (right)
        right->alpha.start(0, right->fadeTime);
}

void tslCMessage::set_name(tslNamePlate*& a_plate, int32_t a_kind, const char* a_code)
{
    // The old plate goes even if the new code has none, so an unknown code, or one such as "al",
    // simply removes the plate.
    delete a_plate;
    a_plate = nullptr;
    const int32_t id = (a_code && strcasecmp(a_code, "am") == 0) ? 3 : tslMessage_NameIdOfCode(a_code);
    if (id < 0)
        return;
    const QLuaPoint place = script_vec2(a_kind == 1 ? "name_lpos" : "name_rpos");
    a_plate = new tslNamePlate;
    a_plate->nameId = id;
    a_plate->kind = a_kind;
    // The first start sets the value at once, the second moves it over 20 frames. The plate comes
    // in from 60 pixels further out: a left place of 40 starts at -20, a right place of 500 at
    // 560.
    a_plate->x.start(place.x + (a_kind == 1 ? -60 : 60), 0);
    a_plate->x.start(place.x, 20);
    a_plate->y.start(place.y, 0);
    a_plate->alpha.start(0, 0);
    a_plate->alpha.start(255, 20);
}

void tslCMessage::SetLeftName(const char* a_code)
{
    set_name(leftName, 1, a_code);
}

void tslCMessage::SetRightName(const char* a_code)
{
    set_name(rightName, 2, a_code);
}

void tslCMessage::ShowImage(const char* a_file, int32_t a_frame, int32_t a_fade)
{
    tslCFacePanel* current = images[imageIndex];
    // "none" fades the current image out and keeps the slots as they are.
    if (a_file && strcasecmp(a_file, "none") == 0) {
        if (current)
            current->alpha.start(0, a_fade >= 0 ? a_fade : current->fadeTime);
        return;
    }
    // Two slots take turns, so the previous image is still there while the new one fades in. The
    // slot being reused holds the image before the previous one, which is deleted.
    imageIndex ^= 1;
    delete images[imageIndex];
    auto* panel = new tslCFacePanel(g_script);
    images[imageIndex] = panel;
    const int32_t t = a_fade >= 0 ? a_fade : panel->fadeTime;
    panel->brightness.start(panel->focusedBrightness, 0);
    panel->SetPlacement(2, 0);
    panel->focused = true;
    // SetPlacement has just started a slide to a speaker's place; these two cancel it and pin the
    // image to the origin.
    panel->x.start(0, 0);
    panel->y.start(0, 0);
    panel->alpha.start(0, 0);
    panel->alpha.start(255, t);
    panel->SetImage(a_file, a_frame);
    // The old image stays fully visible underneath until the new one is opaque and is then cut, so
    // the background does not show through during the change.
    if (current)
        current->cutCountdown = t;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void tslMessage_DrawLogNamePlate(int32_t a_name_id, int32_t a_alpha, int32_t a_y)
{
    // The HUD's speaker id of each plate id (the call-panel id of the same speaker code).
    static const int32_t kPlates[] = {2, 3, 4, 6, 7, 10, 11, 12, 13, 14};
    // Pairs with kPlates by index, so both lists must keep the same length and order: plate 7 is
    // at index 4 and gives speaker 13. Plates that are not listed draw nothing.
    static const int32_t kSpeakers[] = {0, 1, 2, 4, 13, 8, 9, 10, 11, 12};
    int32_t speaker = -1;
    for (size_t i = 0; i < std::size(kPlates); ++i)
        if (kPlates[i] == a_name_id)
            speaker = kSpeakers[i];
    if (speaker < 0 || !g_qvideo)
        return;
    g_color = (static_cast<uint32_t>(a_alpha & 0xFF) << 24) | 0xFFFFFFu;
    g_specular = 0;
    if (QImg* band = tslEdgeRes_Image(26, 4, 0)) {
        g_qvideo->setblend(4);
        // The target is given by its corners, so the band is 16 rows high and starts one row below
        // a_y.
        qvideo_drawimage_ex(g_qvideo, band, 0, a_y + 1, 256, a_y + 17, 0, 240, 256, 256);
    }
    g_qvideo->setblend(3);
    tslUI_DrawNamePlate(speaker, a_y);
}

// Draws from back to front: black layer, images, window box, speakers, their plates, text and
// finally the centre plate.
void tslMessage_Draw(tslCMessage* a_window, QFont* a_body, QFont* a_ruby)
{
    if (!a_window || !g_qvideo)
        return;
    tslCMessage& w = *a_window;
    g_specular = 0;
    if (w.dark.m_current > 0) {
        qvideo_push_transform();
        // The black layer covers the whole 640 x 480 screen, whatever transform the caller has
        // set. Everything drawn after it stays visible during a blackout.
        tslDraw_SetScreenTransform();
        g_color = static_cast<uint32_t>(w.dark.m_current & 0xFF) << 24;
        g_qvideo->setblend(1);
        qvideo_fill_rect({0, 0, 640, 480});
        qvideo_pop_transform();
    }
    // The newer image comes second, so it fades in over the older one.
    for (int32_t i : {w.imageIndex ^ 1, w.imageIndex})
        if (w.images[i])
            w.images[i]->Draw();
    if (w.page) {
        // The script's factor caps the opacity of the box: a fully open window with a factor of
        // 160 gives 160, and a half open one at 127 gives 79.
        const int32_t alpha = static_cast<int32_t>(w.windowAlpha) * w.alphaFactor / 255;
        g_color = static_cast<uint32_t>(alpha & 0xFF) << 24;
        g_qvideo->setblend(1);
        qvideo_fill_rect({w.windowRect[0], w.windowRect[1], w.windowRect[2], w.windowRect[3]});
    }
    if (w.left)
        w.left->Draw();
    if (w.right)
        w.right->Draw();
    tslNamePlate_Draw(w.leftName);
    tslNamePlate_Draw(w.rightName);
    if (w.page) {
        // The panels and plates have changed the colour, so it is set back to white before the
        // text.
        g_color = 0xFFFFFFFF;
        g_specular = 0;
        g_qvideo->setblend(1);
        w.page->draw(w.layoutRect[0], w.layoutRect[1], a_body, a_ruby);
    }
    tslNamePlate_Draw(w.centreName);
}
