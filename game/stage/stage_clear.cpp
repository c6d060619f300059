/*
 * Runs the result screen of a cleared stage: a frame counter is compared with frame numbers read
 * from a Lua script, and a match starts an effect, a label or the cut-in. A state machine leads
 * from that timeline (state 1), through a tally when the sequence scene is 6 (states 2 to 4), into
 * one of two closings and the final state 10. A step first advances the tweens and effect objects
 * and only then lets the state start new ones, so a tween started in one frame first moves in the
 * next. Screens share one counted animation list.
 */
#include "game/stage/stage_clear.h"

#include <lua.hpp>

#include "engine/anim/ani.h"
#include "engine/app/mathutil.h"
#include "engine/gfx/tex.h"
#include "engine/input/keystate.h"
#include "engine/io/stream.h"
#include "engine/script/lua_binding.h"
#include "engine/script/lua_budget.h"
#include "engine/script/lua_value.h"
#include "engine/script/matrixlib.h"
#include "game/core/data.h"
#include "game/core/game_flags.h"
#include "game/core/sound.h"
#include "game/core/stage_sequence.h"
#include "game/hud/cutin_program_code.h"
#include "game/hud/noise.h"
#include "game/player/motion_table.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "game/stage/stage_lua.h"
#include "game/stage/stage_start_objects.h"

tslStageClearStatsRecord tslStageClearStats;
tslCStageClear* g_stageClear = nullptr;

namespace {

// The animation list every stage-clear screen draws from, loaded by the first screen and
// released by the last one.
QAniList* s_aniList = nullptr;
int32_t s_aniListUsers = 0;

void take_ani_list()
{
    // Only the first user loads. A failed load still counts as a user, so give-backs stay balanced
    // and no other screen retries while this one lives.
    if (s_aniListUsers++ > 0)
        return;
    s_aniList = tslData_LoadStageClearAniList();
    if (s_aniList)
        s_aniList->set_blend(3);
}

void give_back_ani_list()
{
    if (--s_aniListUsers > 0)
        return;
    // Writing 0 also brings the count back up if a give-back came without a matching take.
    s_aniListUsers = 0;
    if (s_aniList)
        s_aniList->release();
    s_aniList = nullptr;
}

lua_State* open_script()
{
    QStream* chunk = tslData_OpenLuabin("stageclear.lua");
    // A script that does not run leaves every key missing: the first read stops the program,
    // naming the script.
    lua_State* ls = qlua_open_or_empty(chunk);
    if (chunk)
        chunk->release();
    // The stage functions and the matrix library are added after the chunk has been opened, so
    // they are there for the functions called later, not for the script's top-level code.
    tslStage_RegisterLua(ls);
    qlua::open_matrixlib(ls);
    return ls;
}

// The id is -1 without a sequence, which no scene comparison here matches, so the screen then
// closes as after an ordinary scene.
int32_t current_scene_id()
{
    tslStageSequence* sequence = tslStage_GetSequence();
    return sequence ? tslStageSeq_GetSceneId(sequence) : -1;
}

} // namespace

QAniList* tslStageClear_AniList()
{
    return s_aniList;
}

void tslStageClear_ResetStats()
{
    tslStageClearStats = tslStageClearStatsRecord{};
}

// The range is that of the two statistics arrays, so check an id here before indexing them; -1 and
// ids from 7 up have no slot.
bool tslStageClear_HasStats(int32_t a_sceneid)
{
    return a_sceneid >= 0 && a_sceneid <= 6;
}

// A scene with 0 recorded frames counts as not played, so a run that skipped a scene gets no bonus
// even with no retries.
bool tslStageClear_IsNoMiss()
{
    for (int32_t i = 0; i < 7; ++i)
        if (tslStageClearStats.retries[i] != 0 || tslStageClearStats.frames[i] == 0)
            return false;
    return true;
}

// For example, 25 fragments and a score of 40000 give 25000 + 40000 = 65000, and 165000 with the
// no-miss bonus. The sum is unsigned and not capped here; the tally caps what it prints.
uint32_t tslStageClear_GetTotalScore()
{
    const auto fragments = static_cast<uint32_t>(tslGameFlags[36]);
    const auto score = static_cast<uint32_t>(tslGameFlags[35]);
    return fragments * 1000u + score + (tslStageClear_IsNoMiss() ? 100000u : 0u);
}

// The script has to be open before any layout value is read, and everything Step touches has to be
// set before the call at the end.
tslCStageClear::tslCStageClear(int32_t a_time_left, float a_defeat_rate, int32_t a_fragments, int32_t a_score,
                               bool a_intermission)
    : m_intermission(a_intermission),
      m_timeLeft(a_time_left),
      m_fragments(a_fragments),
      m_score(a_score),
      m_defeatRate(a_defeat_rate)
{
    take_ani_list();
    m_labelTarget = new QTexRenderTarget();
    m_script = open_script();
    m_labelValueX = qlua::getglobal_int(m_script, "label_val_xoff");
    m_labelPitch = qlua::getglobal_int(m_script, "label_val_pitch");
    const int32_t label_x = qlua::getglobal_int(m_script, "label_xoff");
    for (int32_t i = 0; i < 2; ++i)
        m_mainLabelPos[i] = qmath_trunc_sat(qlua::getglobal_table_number(m_script, "main_label_pos", i));
    for (QTweenI& x : m_labelX)
        x.start(label_x, 0);
    for (QTweenI& x : m_blockX)
        x.start(label_x, 0);
    // The rows wait at or beyond the right edge of the 640-wide screen, each 10 further right than
    // the one above, and keep that slant when they slide in.
    for (int32_t row = 0; row < 7; ++row)
        m_rowX[row].start(640 + 10 * row, 0);
    m_cutin = QAniPlay::create(g_player ? g_player->GetMotionAni(MOTION_CUTIN_STAGECLEAR) : nullptr);
    // m_frame starts at -1, so this step makes it 0 and a script clock of 0 still fires. It also
    // starts the jingle.
    Step();
}

tslCStageClear::~tslCStageClear()
{
    if (m_script)
        lua_close(m_script);
    qref_release(m_noise);
    for (tslCCutinProgramCode* code : m_code)
        qref_release(code);
    if (m_cutin)
        m_cutin->release();
    qref_release(m_labelTarget);
    give_back_ani_list();
}

int32_t tslCStageClear::Clock(const char* a_key) const
{
    return qlua::getglobal_int(m_script, a_key);
}

// Calls a script function with m_scriptStep as its one argument and expects no result. On failure
// the message is reported and popped, so repeated errors do not pile up on the Lua stack, and the
// screen carries on.
void tslCStageClear::CallScript(const char* a_function, const char* a_where)
{
    lua_getglobal(m_script, a_function);
    lua_pushnumber(m_script, m_scriptStep);
    if (qlua_pcall(m_script, 1, 0) != 0) {
        qlua_report_error(m_script, "%s\n", a_where);
        lua_pop(m_script, 1);
    }
}

// Runs in every state, so fades and slides go on while a state waits for a key or counts down. The
// effect objects may be missing, as the timeline creates them one by one.
void tslCStageClear::StepObjects()
{
    if (m_black)
        m_black->Step();
    if (m_tiles)
        m_tiles->Step();
    if (m_flash)
        m_flash->Step();
    if (m_noise)
        m_noise->Step();
    for (tslCCutinProgramCode* code : m_code)
        if (code)
            code->Step();
    for (QTweenI* tween : {&m_overlayAlpha, &m_mainLabelAlpha, &m_cutinAlpha, &m_fillAlpha, &m_mainLabelBright})
        tween->step();
    for (int32_t i = 0; i < kLabels; ++i) {
        m_labelAlpha[i].step();
        m_labelX[i].step();
    }
    m_shadowOffset.step();
    for (int32_t row = 0; row < 7; ++row) {
        m_rowX[row].step();
        m_rowAlpha[row].step();
    }
    for (int32_t i = 0; i < kBlocks; ++i) {
        m_blockAlpha[i].step();
        m_blockX[i].step();
    }
}

// The animation stands still while the cut-in is invisible, so m_cutinFrame counts visible frames
// and not frames of the screen.
void tslCStageClear::StepCutin()
{
    if (m_cutinAlpha.m_current <= 0)
        return;
    QAni* ani = m_cutin ? m_cutin->m_ani : nullptr;
    // At this frame the cut-in jumps to the edge of its first loop and is released from it,
    // instead of taking a normal step. A loop starting at page 10 with length 4 gives page 10
    // forwards and 13 backwards.
    if (ani && m_cutinFrame == Clock("cutin_loop_time")) {
        if (ani->m_loop_count > 0) {
            const int32_t start = ani->m_loops[0][0];
            const int32_t length = ani->m_loops[0][1];
            m_cutin->setpage(m_cutin->m_backward ? start + length - 1 : start);
        }
        m_cutin->leave_loop();
    } else if (m_cutin) {
        m_cutin->step();
    }
    ++m_cutinFrame;
}

int32_t tslCStageClear::Step()
{
    ++m_frame;
    StepObjects();
    StepCutin();
    switch (m_state) {
    case 0:
        if (tslSound_IsOn()) {
            for (QSoundChannel& group : tslSound_Groups)
                group.fadeout(20);
            g_sound->m_music.clear();
            const bool rie = g_player && g_player->IsRie();
            tslSound_PlayInGroup(0, rie ? "@stageclear_rie" : "@stageclear_nao", 2.0f, 0, 0.0f, 0.0f, true);
        }
        m_counter = 0;
        m_state = 1;
        // Falling through lets the timeline run in the very first frame, so events at clock 0 are
        // not lost.
        [[fallthrough]];
    case 1:
        StepTimeline();
        if (m_scriptCutin) {
            ++m_scriptStep;
            CallScript("cutin_step", "tslCStageClear::Step");
        }
        // The timeline may just have ended the display through its end clock, hence the second
        // look at m_state. The key counter must be exactly 1; a higher count does not close the
        // screen.
        if (m_state == 1 && m_frame >= Clock("key_available_clock") && g_keystate.counter[0] == 1)
            EndDisplay();
        if (m_counter == 180)
            m_shadowOffset.start_accel(3.0f, 60);
        ++m_counter;
        break;
    case 2:
        m_fillAlpha.start(180, 60);
        m_state = 3;
        break;
    case 3:
        // The tally slides in only once the fill behind it has finished darkening.
        if (m_fillAlpha.m_frames_left > 0)
            break;
        for (int32_t i = 0; i < kBlocks; ++i) {
            m_blockAlpha[i].start(255, 60);
            m_blockX[i].start_decel(i == kTotalTime ? 400 : 420, 60);
        }
        for (int32_t row = 0; row < 7; ++row) {
            m_rowAlpha[row].start(255, 60);
            m_rowX[row].start_decel(320 + 10 * row, 60);
        }
        m_counter = 0;
        m_state = 4;
        break;
    case 4:
        if (g_keystate.counter[0] != 1)
            break;
        m_overlayAlpha.start(0, 60);
        for (int32_t i = 0; i < kBlocks; ++i) {
            m_blockAlpha[i].start(0, 60);
            m_blockX[i].start_decel(i == kTotalTime || i == kTallyFragments ? 300 : 320, 60);
        }
        for (int32_t row = 0; row < 7; ++row) {
            m_rowAlpha[row].start(0, 60);
            m_rowX[row].start_decel(220 + 10 * row, 60);
        }
        m_state = 5;
        break;
    case 5:
        m_state = m_intermission ? 8 : 6;
        break;
    case 6:
        CloseWithoutIntermission();
        break;
    case 7:
        CountDownClose();
        break;
    case 8:
        // Reports 2 exactly once, since the call moves on to state 9, which reports 1 until the
        // countdown is over.
        CloseTowardsIntermission();
        return 2;
    case 9:
        // m_counter runs down from 150 here, so higher numbers come first: the labels slide out
        // from 140 and the bars open from 130, both ending near 0, while the noise fades between
        // 90 and 45.
        if (m_counter == 140)
            for (int32_t i : {kRestTime, kFragments, kScore})
                m_labelX[i].start_decel(Clock("label_close_xoff"), 140);
        if (m_counter == 130 && m_black)
            m_black->SetOpen(130);
        if (m_counter == 90 && m_noise) {
            m_noise->FadeBrightness(0, 45);
            m_noise->FadeAlpha(0, 45);
        }
        CountDownClose();
        break;
    // Nothing leaves this state, so each further step clears the sound again and returns 3 until
    // the screen is destroyed.
    case 10:
        tslSound_Clear();
        return 3;
    default:
        break;
    }
    return 1;
}

// Reached by key or by the end clock. Scene 6 goes on to the tally, others go straight to closing.
void tslCStageClear::EndDisplay()
{
    m_state = current_scene_id() == 6 ? 2 : 5;
}

void tslCStageClear::CloseWithoutIntermission()
{
    const int32_t n = Clock("close_timelen");
    const int32_t close_x = Clock("label_close_xoff");
    m_counter = n;
    m_overlayAlpha.start(0, 60);
    for (int32_t i : {kRestTime, kFragments, kScore}) {
        m_labelAlpha[i].start(0, n);
        m_labelX[i].start_decel(close_x, n);
    }
    m_mainLabelAlpha.start_decel(0, n);
    m_cutinAlpha.start(0, n);
    m_scriptStep = 0;
    m_state = 7;
}

// The fades take 45 frames but the countdown 150, which leaves time for the slides, bars and noise
// that state 9 starts at fixed counts.
void tslCStageClear::CloseTowardsIntermission()
{
    m_counter = 150;
    for (QTweenI* alpha : {&m_overlayAlpha, &m_labelAlpha[kRestTime], &m_labelAlpha[kFragments],
                           &m_labelAlpha[kScore], &m_mainLabelAlpha, &m_cutinAlpha})
        alpha->start(0, 45);
    m_scriptStep = 0;
    m_state = 9;
}

// The script is called before the test, so a countdown from n makes n + 1 calls: from 60, steps 0
// to 60. State 10 is entered in the last of them, and 3 is returned by the step after.
void tslCStageClear::CountDownClose()
{
    CallScript("cutin_close_step", "tslCStageClear::Step");
    ++m_scriptStep;
    if (m_counter < 1) {
        m_fillAlpha.start(0, 0);
        m_state = 10;
    } else {
        --m_counter;
    }
}

// Events fire on equality with m_frame, which rises by one per step, so each fires once, and a
// negative clock never does. Leaving state 1 early drops the events still to come.
void tslCStageClear::StepTimeline()
{
    const int32_t f = m_frame;
    if (f == Clock("blackmask_clock")) {
        m_black = std::make_unique<tslCStageStartBlack>();
        m_black->m_top.start(0, 0);
        m_black->m_bottom.start(480, 0);
        m_black->SetLetterbox(Clock("blackmask_timelen"));
    }
    if (f == Clock("tileanimation_clock")) {
        m_tiles = std::make_unique<tslCStageStartTileAnimation>();
        m_tiles->Start(Clock("tileanimation_timelen"));
    }
    if (f == Clock("flash_in_clock")) {
        m_flash = std::make_unique<tslCStageStartFlash>();
        m_flash->FadeIn(Clock("flash_in_timelen"));
    }
    if (f == Clock("flash_out_clock")) {
        // The tiles go in the frame in which the flash begins to fade out.
        m_tiles.reset();
        if (m_flash)
            m_flash->FadeOut(Clock("flash_out_timelen"));
    }
    if (f == Clock("noise_clock")) {
        qref_release(m_noise);
        m_noise = new tslCNoise(QRect{0, 0, 640, 480});
        m_noise->m_brightness.start(Clock("noise_bright"), 0);
        m_noise->SetAlpha(255);
    }
    // The bars must exist already; if the script puts this clock before blackmask_clock, the
    // brightness change is skipped.
    if (f == Clock("blackmask_bright_clock") && m_black) {
        const int32_t n = Clock("blackmask_bright_timelen");
        m_black->m_leftGrey.start(Clock("blackmask_brigh_left"), n);
        m_black->m_rightGrey.start(Clock("blackmask_brigh_right"), n);
    }
    if (f == Clock("overlay_clock"))
        m_overlayAlpha.start(Clock("overlay_alpha"), Clock("overlay_timelen"));
    if (f == Clock("cutin_clock")) {
        m_scriptCutin = true;
        // Step adds 1 before it calls cutin_step, so the script sees step 0 in this same frame.
        m_scriptStep = -1;
        m_cutinAlpha.start(255, 0);
    }
    if (f == Clock("code_clock")) {
        const int32_t n = Clock("code_fade_timelen");
        const float speeds[2] = {qlua::getglobal_table_number(m_script, "code_scroll_speeds", 0),
                                 qlua::getglobal_table_number(m_script, "code_scroll_speeds", 1)};
        const int32_t kinds[2] = {3, 2};
        for (int32_t i = 0; i < 2; ++i) {
            qref_release(m_code[i]);
            m_code[i] = new tslCCutinProgramCode(kinds[i], speeds[i]);
            m_code[i]->m_alpha.start(255, n);
        }
    }
    const int32_t fade = Clock("label_fade_timelen");
    if (f == Clock("main_label_clock"))
        m_mainLabelAlpha.start(255, fade);
    if (f == Clock("main_label_flash_clock")) {
        m_mainLabelBright.start(255, 0);
        m_mainLabelBright.start(0, Clock("main_label_flash_timelen"));
    }
    static const char* const kLabelClocks[kLabels] = {"resttime_label_clock", "debugrate_label_clock",
                                                      "fragments_label_clock", "score_label_clock"};
    const int32_t label_x = Clock("label_xoff");
    for (int32_t i = 0; i < kLabels; ++i) {
        if (f != Clock(kLabelClocks[i]))
            continue;
        m_labelAlpha[i].start(255, fade);
        m_labelX[i].start(label_x, 0);
        // The slide starts from the offset set just above and slows down to 0, the label's own
        // position.
        m_labelX[i].start_decel(0, fade);
    }
    if (f == Clock("end_clock"))
        EndDisplay();
}

void tslStageClear_Create(int32_t a_time_left, float a_defeat_rate, int32_t a_fragments, int32_t a_score,
                          bool a_intermission)
{
    // The old screen goes first, so two never exist together, and the shared list is loaded anew
    // for the next one. g_stageClear is still null while the new screen takes its first step.
    tslStageClear_Destroy();
    g_stageClear = new tslCStageClear(a_time_left, a_defeat_rate, a_fragments, a_score, a_intermission);
}

void tslStageClear_Destroy()
{
    delete g_stageClear;
    g_stageClear = nullptr;
}

int32_t tslStageClear_Step()
{
    return g_stageClear ? g_stageClear->Step() : 0;
}
