/*
 * Plays the cut-in as a state machine that the free functions at the end create, step, draw and
 * delete through one global pointer. Each step advances the tweens and layers first and then runs
 * one state, so a tween started in a state first moves in the next step. The timings and band
 * corners come from a Lua table, while the holds, the player, the camera and the game flag are
 * shared with the rest of the game. The constructor takes the holds, Attack gives back the world
 * hold, and Finish gives back the other two. Drawing changes none of the sequence's state: it
 * masks the layers with a band in the stencil buffer.
 */
#include "game/player/formatter_cutin.h"

#include <algorithm>
#include <lua.hpp>

#include "engine/app/log.h"
#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/io/stream.h"
#include "engine/script/lua_binding.h"
#include "game/core/chara_manager.h"
#include "game/core/collision_pass.h"
#include "game/core/data.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/core/sound.h"
#include "game/hud/cutin_ball.h"
#include "game/hud/cutin_bg.h"
#include "game/hud/cutin_program_code.h"
#include "game/hud/gauge.h"
#include "game/hud/message/message.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/player/player_cutin.h"
#include "game/stage/camera.h"
#include "game/stage/fade_screen.h"
#include "game/stage/holds.h"
#include "game/stage/mana.h"
#include "game/stage/septum.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_script.h"
#include "game/stage/stage_step.h"
#include "platform/gpu/device.h"

// Owned by the entry points below: tslFormatterCutin_Start creates it, and tslFormatterCutin_Step
// or tslFormatterCutin_Delete deletes it and sets it back to null.
CCutinAnimation* g_formatterCutin = nullptr;

void (*tslFormatterCutin_PrepareHook)() = nullptr;
void (*tslFormatterCutin_StartHook)() = nullptr;

namespace {

constexpr const char* kTableName = "cutin.lua";
// Game flag raised from the cut-in's start until its attack begins.
constexpr size_t kFlagFormatterCutin = 31;
// The collision group of the enemy side.
constexpr int32_t kEnemyGroup = 2;
// Frames the mana-density meter and the camera take to slide back.
constexpr int32_t kSlideFrames = 30;

void set_cutin_flag(int32_t a_value)
{
    // Index 31 needs at least 32 flags; with a shorter array the write is dropped.
    if (tslGameFlags.size() > kFlagFormatterCutin)
        tslGameFlags[kFlagFormatterCutin] = a_value;
}

// The player becomes invincible for as long as the cut-in needs, without blinking.
void make_invincible(tslCPlayer* a_player)
{
    // Finish ends this by writing 0.
    a_player->m_invincibleTimer = -1;
    a_player->m_blink = 0;
}

// Turns the player toward the attack's target.
void face_target(tslCPlayer* a_player, float a_target_x)
{
    // A difference of 0 counts as right: at x 320 with the target at 320 the player turns right,
    // at 320.5 she turns left.
    a_player->SetDirection(a_target_x - a_player->m_pos.x >= 0.0f ? 1 : -1);
}

void slide_message(bool a_in)
{
    tslMessageHost* host = tslMessage_StageHost();
    if (!host || !host->window)
        return;
    if (a_in)
        host->window->SlideIn();
    else
        host->window->SlideOut();
}

// The fall that ends the drop: the fall action, the input tail of the frame and one air jump
// used, as when the player walks off an edge.
void start_fall(tslCPlayer* a_player)
{
    a_player->SetAction(ACT_FALL);
    a_player->ProcessInput(false);
    a_player->UseAirJump();
}

QLua* open_table()
{
    QStream* stream = tslData_OpenLuabin(kTableName);
    lua_State* ls = qlua_open(stream);
    // The stream is needed only while the state is opened, so its reference is dropped here; it
    // may be null.
    if (stream)
        stream->release();
    return QLua::create(ls, kTableName);
}

} // namespace

// ---- the sequence ----

CCutinAnimation::CCutinAnimation()
{
    // The table has to be open before the first GetCorners call further down.
    m_table = open_table();
    tslCPlayer* player = g_player;
    // Taken before face_target turns the player at the end, and never updated, so the opening and
    // the closing of the band are mirrored alike.
    m_facing = player ? player->m_facing : 1;

    g_holds.cutinWorldHold = true;
    g_holds.cutinHold = true;
    if (player) {
        m_savedY = player->m_pos.y;
        // Saved before the hidden bit is set: state 6 writes this value back whole, and a later
        // copy would hide the player again on landing.
        m_savedFlags = player->m_flags;
        player->m_flags |= TSL_CHARA_HIDDEN;
        make_invincible(player);
    }
    g_holds.cutinRunning = true;

    if (g_gauge)
        tslGauge_Hide();
    slide_message(false);
    tslSound_Play(1, "@nao_cutin_0");

    m_layers[kLayerBg] = new tslCCutinBG;
    m_layers[kLayerBackCode] = tslCutinProgramCode_CreateBack();
    // Without a player the slot stays null, which state 0 takes as a finished animation, so the
    // sequence moves on in its first step.
    m_layers[kLayerPlayer] = player ? new tslCPlayerCutin(player) : nullptr;
    m_layers[kLayerBall] = new tslCCutinBallEffect(static_cast<float>(tslParams_Cutin.CUTIN_BALL_X),
                                                   static_cast<float>(tslParams_Cutin.CUTIN_BALL_Y));
    m_layers[kLayerFrontCode] = tslCutinProgramCode_CreateFront();

    // Serves twice: as the fade-in time of the edge lines and as the frame number at which Step
    // starts opening the band.
    m_fadeLength = 8;
    const std::array<int32_t, kCornerCount> init = GetCorners("cutin_mask_open_init_y");
    // A length of 0 frames puts the corners in place at once, so the band is already valid if it
    // is drawn before the first step.
    for (int32_t i = 0; i < kCornerCount; ++i)
        m_mask[static_cast<size_t>(i)].start(init[static_cast<size_t>(i)], 0);
    m_edge.start(255, m_fadeLength);
    m_flash.start(255, 30);

    m_attackTimer = 0;
    // Fixed here for the whole sequence. State 0 later makes another camera current, so without a
    // wall a fresh query could give another point.
    tslFormatterCutin_GetTarget(&m_targetX, &m_targetY);
    if (player)
        face_target(player, m_targetX);
}

CCutinAnimation::~CCutinAnimation()
{
    // Slots emptied during the run are null and are skipped, so no layer is released twice. The
    // holds and the camera are put back by Finish, not here.
    for (tslCChara*& layer : m_layers) {
        if (layer)
            layer->release();
        layer = nullptr;
    }
    if (m_table)
        m_table->release();
}

int32_t CCutinAnimation::GetInt(const char* a_key)
{
    return m_table->getint(a_key);
}

std::array<int32_t, CCutinAnimation::kCornerCount> CCutinAnimation::GetCorners(const char* a_key)
{
    std::array<int32_t, kCornerCount> v{};
    QLuaref* ref = m_table->getglobal_ref(a_key);
    // A null reference and a nil value both count as a missing key: it is reported and all four
    // corners stay 0.
    if (!ref || ref->type() == LUA_TNIL) {
        qerr_printf("qis10: [%s] '%s'\n", m_table->name().c_str(), a_key);
    } else {
        for (int32_t i = 0; i < kCornerCount; ++i) {
            // Lua counts from 1, so entry i + 1 fills corner i; an entry that yields no reference
            // leaves its corner at 0.
            if (QLuaref* item = ref->getindex(i + 1)) {
                v[static_cast<size_t>(i)] = item->toint();
                item->release();
            }
        }
    }
    if (ref)
        ref->release();
    // Facing left mirrors the band's slant: the values of each edge swap ends.
    if (m_facing < 0) {
        // For example {1, 2, 3, 4} becomes {2, 1, 4, 3}: left and right swap, top and bottom stay.
        std::swap(v[kTopLeft], v[kTopRight]);
        std::swap(v[kBottomLeft], v[kBottomRight]);
    }
    return v;
}

void CCutinAnimation::MoveMask(const char* a_key, int32_t a_frames)
{
    const std::array<int32_t, kCornerCount> dest = GetCorners(a_key);
    for (int32_t i = 0; i < kCornerCount; ++i)
        m_mask[static_cast<size_t>(i)].start_decel(dest[static_cast<size_t>(i)], a_frames);
}

void CCutinAnimation::StepLayers()
{
    // The killed check comes before the update, so a layer that kills itself in Update keeps its
    // slot until the next step. State 0 relies on this to see the flag in the same step.
    for (tslCChara*& layer : m_layers) {
        if (!layer)
            continue;
        if (layer->m_flags & TSL_CHARA_KILLED) {
            layer->release();
            layer = nullptr;
            continue;
        }
        layer->Update(); // as the character manager updates a character of the player side
    }
}

// Runs in every step of state 7, so it has to bear repetition: the flag and the hold are simply
// written again, and enemies that appeared since the last step are struck and killed too.
void CCutinAnimation::Attack()
{
    set_cutin_flag(0);
    g_holds.cutinWorldHold = false;
    tslStage_KillGroup(kEnemyGroup);
    if (g_charaManager) {
        // Every enemy-side character with a damage box is struck once.
        int32_t count = 0;
        // A non-null run must be paired with the Unlock below. The count starts at 0, so the loop
        // does nothing when there is no run.
        tslCChara** run = g_charaManager->m_byCollGroup->GetGroupRange(kEnemyGroup, &count);
        for (int32_t i = 0; i < count; ++i) {
            tslCChara* enemy = run[i];
            // The value found is also handed to the enemy as the box that was hit; 0 means it has
            // no such box and is passed over.
            const int32_t box = enemy->GetBox(nullptr, TSL_BOX_DAMAGE, 0);
            if (!box)
                continue;
            tslHitRecord hit;
            tslHitRecord_Init(&hit);
            hit.attributes = 0x41;
            hit.attackerBoxValue = -1;
            hit.victimBoxValue = box;
            enemy->OnDamaged(&hit);
        }
        if (run)
            g_charaManager->m_byCollGroup->Unlock();
    }
    // A wall names the usergroups that stand behind it in its parameters 403, 404, ...
    if (tslCChara* wall = tslSeptum_GetLeftmost()) {
        // The list ends at the first value that is not positive: with 403 giving 7 and 404 giving
        // 0, only usergroup 7 is killed, and ids after a gap are not read.
        for (int32_t id = 403;; ++id) {
            const int32_t usergroup = tslTrunc(wall->GetParam(id));
            if (usergroup <= 0)
                break;
            tslStage_KillEnemyGroup(usergroup);
        }
    }
    // Every enemy-side character, active or waiting to join, dies; every pending map object is
    // dropped.
    tslStage_KillEnemyGroup(-1);
}

void CCutinAnimation::Finish()
{
    if (g_cameraHolder) {
        // The id and the pointer describe the same choice and have to change together, as in state
        // 0.
        g_cameraHolder->currentId = 0;
        g_cameraHolder->current = g_cameraHolder->playerCamera;
    }
    g_holds.cutinHold = false;
    g_holds.cutinRunning = false;
    if (g_gauge)
        tslGauge_Show();
    slide_message(true);
    if (g_player)
        g_player->m_invincibleTimer = 0;
    // Limits the density to 0 through 0.3: 0.8 becomes 0.3, 0.1 stays and -0.5 becomes 0.
    g_manaDensity = std::min(g_manaDensity, 0.3f);
    if (g_manaDensity < 0.0f)
        g_manaDensity = 0.0f;
    // The object can't delete itself inside its own Step; tslFormatterCutin_Step reads this mark
    // afterwards and does it.
    m_done = true;
}

void CCutinAnimation::Step()
{
    // The counter starts at -1, so the first step is frame 0 and frame 8, where the band starts to
    // open, is the ninth step. With an opening time of 3 the corners arrive in the twelfth.
    ++m_frame;
    m_edge.step();
    for (QTweenI& corner : m_mask)
        corner.step();
    m_flash.step();
    StepLayers();
    if (m_frame == m_fadeLength)
        MoveMask("cutin_mask_open_dest_y", GetInt("cutin_mask_open_time"));

    tslCPlayer* player = g_player;
    switch (m_state) {
    case 0: {
        const tslCChara* cutin = m_layers[kLayerPlayer];
        // Waits until the player's animation has killed itself; an empty slot counts as finished.
        if (cutin && !(cutin->m_flags & TSL_CHARA_KILLED))
            break;
        if (player) {
            // Puts the player 200 short of the target on the side she comes from: with the target
            // at 680 and facing right, she drops at 480.
            float x = player->m_facing > 0 ? m_targetX - 200.0f : m_targetX + 200.0f;
            // Never behind the wall: 80 units before it on the map's side.
            if (const tslCChara* wall = tslSeptum_GetLeftmost())
                x = tslStageMap_Muki() >= 0 ? std::min(x, wall->m_pos.x - 80.0f) : std::max(x, wall->m_pos.x + 80.0f);
            player->m_pos.x = x;
            // y grows downward, so this is 200 above the height she stood at; state 6 lets her
            // fall back to it.
            player->m_pos.y = m_savedY - 200.0f;
        }
        if (g_cameraHolder && g_cameraHolder->standardCamera) {
            tslCCamera* camera = g_cameraHolder->standardCamera;
            g_cameraHolder->currentId = 1;
            g_cameraHolder->current = camera;
            // Zero-length tweens and the base are set together, so the camera stands on the target
            // at once instead of gliding there.
            camera->moveX.start(m_targetX, 0);
            camera->moveY.start(m_targetY, 0);
            camera->base = QVec2{m_targetX, m_targetY};
            camera->state = 0;
        }
        // The killed layer is still in its slot at this point. Clearing the slot along with the
        // release keeps StepLayers and the destructor from releasing it again.
        if (m_layers[kLayerPlayer]) {
            m_layers[kLayerPlayer]->release();
            m_layers[kLayerPlayer] = nullptr;
        }
        if (player)
            player->m_flags &= ~TSL_CHARA_HIDDEN;
        m_state = 1;
        break;
    }
    case 1: {
        // The band and its edge lines get the same length, so state 2 can wait on the edge tween
        // alone. With 0 frames both finish at once and the next step goes on to state 3.
        const int32_t frames = GetInt("cutin_mask_close_time");
        MoveMask("cutin_mask_close_dest_y", frames);
        m_edge.start(0, frames);
        m_state = 2;
        break;
    }
    case 2:
        if (m_edge.m_frames_left < 1)
            m_state = 3;
        break;
    case 3:
        tslSound_Play(1, "@nao_cutin_1");
        g_scriptBlackAlpha = 0;
        // The same number times the attack and the fading of the white flash.
        m_attackTimer = GetInt("cutin_attack_time");
        m_flash.start(0, m_attackTimer);
        m_state = 4;
        break;
    case 4:
        // Takes one frame off the attack time before the fall, and the fall itself takes none: a
        // time of 3 enters state 7 as 2.
        if (m_attackTimer > 0)
            --m_attackTimer;
        m_state = 5;
        break;
    case 5:
        if (player) {
            // With these two bits off, the fall is ended by the height test in state 6, which also
            // brings the bits back.
            player->m_flags &= ~(TSL_CHARA_LANDS | TSL_CHARA_TERRAIN);
            player->StopMotion();
            start_fall(player);
        }
        m_state = 6;
        break;
    case 6:
        // The world is still held: the cut-in moves the player itself.
        if (!player) {
            m_state = 7;
            break;
        }
        player->Update();
        player->Integrate();
        // The fall can overshoot within a frame, so the height is set exactly. Writing the saved
        // flags also discards flag changes made during the cut-in. The attack starts only in the
        // next step, so the world stays held for the landing frame.
        if (player->m_pos.y >= m_savedY) {
            player->m_pos.y = m_savedY;
            player->m_flags = m_savedFlags;
            m_state = 7;
        }
        break;
    case 7:
        // Comes before the timer test, so even a time of 0 gives one attack. A time of 3 arrives
        // here as 2 and gives three, at 2, 1 and 0; the last one goes on to the script call.
        Attack();
        if (m_attackTimer > 0) {
            --m_attackTimer;
            break;
        }
        if (g_stageScript)
            g_stageScript->StartThread("OnFormatterEnd()");
        // The timer is used again, now for the return, with the same length as the camera's move.
        m_attackTimer = kSlideFrames;
        // Slides the current camera to the aim point of the player's camera, so that the switch in
        // Finish doesn't jump from the distant target.
        if (g_cameraHolder && g_cameraHolder->playerCamera) {
            const QVec2 base = g_cameraHolder->playerCamera->base;
            tslCamera_MoveTo(tslCamera_Current(), kSlideFrames, base.x, base.y);
        }
        m_state = 8;
        break;
    case 8:
        // Enemies that appear while the camera returns die as well, right up to the last step. The
        // timer falls from 30 to 0 in 30 steps, and the 31st calls Finish.
        tslStage_KillEnemyGroup(-1);
        if (m_attackTimer > 0) {
            --m_attackTimer;
            break;
        }
        Finish();
        break;
    default: break;
    }
}

void CCutinAnimation::Draw()
{
    if (!g_qvideo)
        return;
    plat::Device* dev = g_qvideo->m_device;

    // The white flash over the whole screen.
    g_color = static_cast<uint32_t>(m_flash.m_current & 0xFF) << 24 | 0x00FFFFFFu;
    g_specular = 0;
    g_qvideo->setblend(1);
    qvideo_fill_rect(QRect{0, 0, 640, 480});

    // The band into the stencil only: 0 decremented wraps to the largest value inside it.
    if (dev) {
        dev->set_render_state(plat::rs::stencil_enable, 1);
        dev->set_render_state(plat::rs::color_write_enable, 0);
        // Starts each frame's mask from 0; otherwise the band drawn in the previous frame would
        // still count as inside.
        dev->clear(0, nullptr, plat::clear_flag::stencil, 0, 1.0f, 0);
        dev->set_render_state(plat::rs::stencil_ref, 1);
        dev->set_render_state(plat::rs::stencil_func, plat::cmp::always);
        dev->set_render_state(plat::rs::stencil_pass, plat::stencil_op::decr);
        dev->set_render_state(plat::rs::stencil_fail, plat::stencil_op::keep);
        dev->set_render_state(plat::rs::stencil_z_fail, plat::stencil_op::keep);
    }
    QVertex band[4];
    qvideo_init_vertices(band, 4, 0xFFFFFFFFu, 0);
    const float ys[kCornerCount] = {static_cast<float>(m_mask[kTopLeft].m_current),
                                    static_cast<float>(m_mask[kTopRight].m_current),
                                    static_cast<float>(m_mask[kBottomLeft].m_current),
                                    static_cast<float>(m_mask[kBottomRight].m_current)};
    // Odd corners lie on the right edge of the screen. The order top left, top right, bottom left,
    // bottom right is what a strip of two triangles needs to cover the band.
    for (int32_t i = 0; i < kCornerCount; ++i) {
        band[i].x = (i & 1) ? 640.0f : 0.0f;
        band[i].y = ys[i];
    }
    qvideo_draw_untextured(plat::prim::triangle_strip, 2, band);

    // The layers, only inside the band.
    if (dev) {
        dev->set_render_state(plat::rs::color_write_enable, plat::color_write::all);
        dev->set_render_state(plat::rs::stencil_ref, 1);
        // The test compares the reference 1 with the stored value: outside the band 1 <= 0 fails,
        // inside it the wrapped value passes.
        dev->set_render_state(plat::rs::stencil_func, plat::cmp::less_equal);
        // The layers overlap, so they must leave the mask as it is for those drawn after them.
        dev->set_render_state(plat::rs::stencil_pass, plat::stencil_op::keep);
    }
    for (tslCChara* layer : m_layers) {
        if (!layer || (layer->m_flags & (TSL_CHARA_KILLED | TSL_CHARA_HIDDEN)))
            continue;
        if (g_world_stack)
            g_world_stack->push();
        // Such a layer drops the current transform and is placed by its own position in screen
        // coordinates; the surrounding push and pop undo this for the next layer.
        if (layer->m_flags & TSL_CHARA_SCREEN_SPACE) {
            qvideo_reset_screen();
            qvideo_translate(layer->m_pos.x, layer->m_pos.y, 0.0f);
        }
        tslChara_DrawInPass(layer);
        if (g_world_stack)
            qvideo_pop_world();
    }
    // Switched off before the edge lines, because their jitter takes them outside the band.
    if (dev)
        dev->set_render_state(plat::rs::stencil_enable, 0);

    // The band's edges: a shimmering bundle of lines, each end off by a fresh [-16, 15].
    const auto jitter = [] { return static_cast<float>(static_cast<int32_t>(qrand_next_u32(&g_qrand) >> 27) - 16); };
    const int32_t level = m_edge.m_current & 0xFF;
    // The multiplication copies the level into red, green and blue: 0x80 gives 0xFF808080.
    const uint32_t grey = 0xFF000000u | static_cast<uint32_t>(level) * 0x010101u;
    // Each pass draws one line along the top edge and one along the bottom, 160 in all. The four
    // offsets per pass come from the shared generator, so drawing advances it by 320 numbers a
    // frame and a repeatable picture needs a fixed seed.
    for (int32_t i = 0; i < 80; ++i) {
        g_color = grey;
        g_specular = 0;
        g_qvideo->setblend(2);
        QVertex lines[4];
        qvideo_init_vertices(lines, 4, grey, 0);
        lines[0].x = 0.0f;
        lines[0].y = ys[kTopLeft] + jitter();
        lines[1].x = 640.0f;
        lines[1].y = ys[kTopRight] + jitter();
        lines[2].x = 0.0f;
        lines[2].y = ys[kBottomLeft] + jitter();
        lines[3].x = 640.0f;
        lines[3].y = ys[kBottomRight] + jitter();
        qvideo_draw_untextured(plat::prim::line_list, 2, lines);
    }
}

// ---- entry points ----

void tslFormatterCutin_GetTarget(float* a_x, float* a_y)
{
    // With a wall at x 1000 and the ground at 400 the target is (680, 200). The ground is searched
    // from 30 above the player's height, or from -30 without a player.
    if (const tslCChara* wall = tslSeptum_GetLeftmost()) {
        *a_x = wall->m_pos.x - 320.0f;
        const float player_y = g_player ? g_player->m_pos.y : 0.0f;
        *a_y = tslGround_GetHeightBelow(*a_x, player_y - 30.0f) - 200.0f;
        return;
    }
    // The answer depends on which camera is current at the time of the call; without one it is (0,
    // 0).
    const tslCCamera* camera = tslCamera_Current();
    *a_x = camera ? camera->base.x : 0.0f;
    *a_y = camera ? camera->base.y : 0.0f;
}

void tslFormatterCutin_Prepare()
{
    if (tslFormatterCutin_PrepareHook) {
        tslFormatterCutin_PrepareHook();
        return;
    }
    if (g_player)
        make_invincible(g_player);
    // The world hold is left alone here, so the stage runs on until the cut-in itself is created.
    g_holds.cutinHold = true;
    g_holds.cutinRunning = true;
    float x = 0.0f;
    float y = 0.0f;
    tslFormatterCutin_GetTarget(&x, &y);
    // Turning the player now means that the constructor records the side facing the target, which
    // decides how the band is mirrored.
    if (g_player)
        face_target(g_player, x);
}

void tslFormatterCutin_Start()
{
    if (tslFormatterCutin_StartHook) {
        tslFormatterCutin_StartHook();
        return;
    }
    // A cut-in still running is deleted first: its deletion clears the flag this one raises.
    tslFormatterCutin_Delete();
    set_cutin_flag(1);
    g_formatterCutin = new CCutinAnimation;
    tslGauge_HideManaDensity(kSlideFrames);
}

bool tslFormatterCutin_IsRunning()
{
    return g_formatterCutin != nullptr;
}

bool tslFormatterCutin_Step()
{
    if (!g_formatterCutin)
        return false;
    g_formatterCutin->Step();
    // The finished object is deleted only after its Step has returned, and the pointer is cleared
    // so that tslFormatterCutin_IsRunning and tslFormatterCutin_Draw see no cut-in.
    if (!g_formatterCutin->m_done)
        return true;
    delete g_formatterCutin;
    g_formatterCutin = nullptr;
    set_cutin_flag(0);
    tslGauge_ShowManaDensity(kSlideFrames);
    return false;
}

void tslFormatterCutin_Delete()
{
    // With no cut-in running the flag is left untouched, so repeated calls do nothing.
    if (!g_formatterCutin)
        return;
    delete g_formatterCutin;
    g_formatterCutin = nullptr;
    set_cutin_flag(0);
}

void tslFormatterCutin_Draw()
{
    if (g_formatterCutin)
        g_formatterCutin->Draw();
}
