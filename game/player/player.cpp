/*
 * Builds the player from its parameter file and character document, then advances and draws it
 * frame by frame. Step runs mana, power-up and invincibility timers, hands over to Control, and
 * afterwards steps the barriers, caps the speed and applies knockback and the fall check. Draw
 * relies on global colour and world-matrix state, so each push there is paired with a pop. The
 * remaining methods answer queries about the live state and react to terrain, landing and attack
 * results.
 */
#include "game/player/player.h"

#include <algorithm>

#include "engine/anim/ani.h"
#include "engine/app/log.h"
#include "engine/app/mathutil.h"
#include "engine/app/random.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/io/loose_files.h"
#include "engine/io/stream.h"
#include "engine/script/lua_binding.h"
#include "game/core/app.h"
#include "game/core/data.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/hud/gauge.h"
#include "game/player/action_codes.h"
#include "game/player/barrier.h"
#include "game/player/input_record.h"
#include "game/stage/stage.h"
#include "game/stage/stage_map.h"

// Starts null, so readers have to test it first, as tslPlayer_HasRepulsionBarrier does.
tslCPlayer* g_player = nullptr;

namespace {

// The parameter file's keys in reading order: int keys are reported as "qis10" when missing,
// float keys as "qis13"; a missing key reads as 0.
#define TSL_PLAYER_PARAMS(X)                                                                                           \
    X(INT, DOWN_MUTEKI_TIME)                                                                                           \
    X(INT, ARM_TIMER)                                                                                                  \
    X(INT, ARM_DELAY)                                                                                                  \
    X(FLOAT, SLIDING_MINSPEED)                                                                                         \
    X(FLOAT, ACCEL_GRAV_Y)                                                                                             \
    X(FLOAT, ACCEL_GRAV2_Y)                                                                                            \
    X(FLOAT, MAX_FALL_SPEED_Y)                                                                                         \
    X(FLOAT, JUMP_SPEED_Y_UP)                                                                                          \
    X(FLOAT, jx0)                                                                                                      \
    X(FLOAT, jx1)                                                                                                      \
    X(INT, START_CHARGE_TIME)                                                                                          \
    X(FLOAT, DAMAGE_VX)                                                                                                \
    X(FLOAT, DAMAGE_VY)                                                                                                \
    X(FLOAT, DEAD_VX)                                                                                                  \
    X(FLOAT, DEAD_VY)                                                                                                  \
    X(INT, MIN_SLIDING_TIME)                                                                                           \
    X(INT, DAMAGE_WAVE_X)                                                                                              \
    X(INT, PLAYER_HP)                                                                                                  \
    X(INT, PLAYER_MANA)                                                                                                \
    X(INT, PLAYER_MAX_CHARGE)                                                                                          \
    X(INT, PLAYER_MANA_DELAY)                                                                                          \
    X(INT, PLAYER_MANA_GAIN)                                                                                           \
    X(INT, PLAYER_MANA_GAIN_QUICK)                                                                                     \
    X(INT, PLAYER_CHARGE_SPEED)                                                                                        \
    X(INT, PLAYER_NO_RECOVERY_TIME)                                                                                    \
    X(FLOAT, MUZZLE_EFF_MINSCALING)                                                                                    \
    X(FLOAT, MUZZLE_EFF_MAXSCALING)                                                                                    \
    X(INT, SCREEN_BLACK_MAXALPHA)                                                                                      \
    X(INT, KNOCKBACK_MAX_TIME)                                                                                         \
    X(INT, HIT_WAIT)                                                                                                   \
    X(FLOAT, SHOT_RECOIL_SPEED_MIN)                                                                                    \
    X(FLOAT, SHOT_RECOIL_SPEED_MAX)                                                                                    \
    X(FLOAT, SHOT_RECOIL_FRICTION)                                                                                     \
    X(FLOAT, ENEMY_KNOCKBACK_SPEED)                                                                                    \
    X(FLOAT, DAMAGE_KNOCKBACK_SPEED_MIN)                                                                               \
    X(FLOAT, DAMAGE_KNOCKBACK_SPEED_MAX)                                                                               \
    X(FLOAT, DAMAGE_KNOCKBACK_FRICTION)                                                                                \
    X(INT, DAMAGE_KNOCKBACK_TIME_MAX)                                                                                  \
    X(INT, DAMAGE_CHANGE_ANI_TIME)                                                                                     \
    X(INT, DAMAGE_RECOVERY_TIME)                                                                                       \
    X(INT, DAMAGE_MUTEKI_TIME)                                                                                         \
    X(INT, DAMAGE_TIME)                                                                                                \
    X(INT, DAMAGE_DOWN_VAL)                                                                                            \
    X(INT, FallQuakeX)                                                                                                 \
    X(INT, FallQuakeY)                                                                                                 \
    X(INT, FallQuakeTime)                                                                                              \
    X(INT, HitHeadQuakeX)                                                                                              \
    X(INT, HitHeadQuakeY)                                                                                              \
    X(INT, HitHeadQuakeTime)                                                                                           \
    X(INT, HitHeadEffectY)                                                                                             \
    X(FLOAT, RollingFallSpeedX)                                                                                        \
    X(FLOAT, RollingFallSpeedY)                                                                                        \
    X(FLOAT, HitHeadSpeedY)

// No report is made here: getint itself deals with a missing key, unlike the float overload below.
void read_param(QLua* a_lua, const char* a_key, int32_t* a_out)
{
    *a_out = a_lua->getint(a_key);
}

void read_param(QLua* a_lua, const char* a_key, float* a_out)
{
    // The result tells whether the key was found, so a parameter that is really 0 is not reported
    // as missing.
    if (a_lua->getglobal_float(a_key, a_out))
        return;
    qerr_printf("qis13: [%s] '%s'\n", a_lua->name().c_str(), a_key);
    *a_out = 0.0f;
}

// Expands once per list entry and needs locals named lua and a_params. The key serves both as the
// Lua name and as the field name, so renaming one means renaming the other; the field's own type
// picks the read_param overload.
#define TSL_PLAYER_READ_PARAM(type, key) read_param(lua, #key, &a_params->key);

// Reads the parameter file into the block and returns MAX_ATTACKABLE_TARGETS, the last key.
int32_t read_params(const char* a_file, tslPlayerParams* a_params)
{
    QStream* stream = tslData_OpenLuabin(a_file);
    lua_State* ls = qlua_open(stream);
    // The stream is needed only while qlua_open builds the state, so this reference is dropped
    // before any key is read.
    stream->release();
    const std::string name = qio_file_name(a_file);
    // Without a state an empty one takes its place, so the key reads below still run and go
    // through the missing-key path instead of hitting a null pointer.
    QLua* lua = ls ? QLua::create(ls, name.c_str()) : QLua::create_empty();
    TSL_PLAYER_PARAMS(TSL_PLAYER_READ_PARAM)
    const int32_t targets = lua->getint("MAX_ATTACKABLE_TARGETS");
    // Released only after the last key has been read.
    lua->release();
    return targets;
}

// The parameter file and the character document of each player kind.
struct tslPlayerFiles {
    const char* params;
    const char* document;
};
// Indexed by the player kind: 0 takes the first row and 1 the second. The constructor checks for
// exactly these two values, so a new row also needs that check widened.
constexpr tslPlayerFiles kPlayerFiles[] = {{"nao.lua", "nao.jml"}, {"rie.lua", "rie.jml"}};

// Flag bits every player starts with: lands, collides with the terrain, 0x100, shows on the
// radar, can be damaged and is kept inside the map bounds.
constexpr uint32_t kPlayerStartFlags = 0xc00314;
// Restrictions of restricted-action areas, set again by every frame's contact pass.
constexpr uint32_t kAreaRestrictionFlags = 0x400 | 0x800;

// Sequence states in which the stage plays (the first frame of play and play itself).
constexpr int32_t kStateFirstPlay = 23;
constexpr int32_t kStatePlaying = 24;

// Whether the stage is playing; a world stepped without a stage scene counts as playing.
bool stage_is_playing()
{
    // dynamic_cast of a null pointer gives null, so a missing app, a missing scene and a scene of
    // another type all end up as no stage, which counts as playing.
    auto* app = dynamic_cast<tslCApp*>(g_app);
    auto* stage = app ? dynamic_cast<tslCStage*>(app->m_scene) : nullptr;
    return !stage || stage->m_state == kStateFirstPlay || stage->m_state == kStatePlaying;
}

// The counter of the stand glow's pulse, advanced by every glowing draw of any player.
int32_t g_standGlowTime = 0;

} // namespace

// Loads no files and sets up nothing beyond the member initialisers; tslCStillPlayer is built on
// it.
tslCPlayer::tslCPlayer() = default;

// The parameters have to be read first, because the hit points and the mana settings further down
// are copied from them.
tslCPlayer::tslCPlayer(int32_t a_kind)
{
    // For another kind no file is read, and the parameter block and document stay as their
    // initialisers left them.
    if (a_kind == 0 || a_kind == 1) {
        const tslPlayerFiles& files = kPlayerFiles[a_kind];
        m_maxVictims = read_params(files.params, &m_params);
        m_actionDoc = tslData_LoadXmlbin(files.document);
    }
    // A demo fixes the allowance at one air jump, so it does not depend on the game flags.
    m_airJumpAllowance = g_demo ? 1 : tslGameFlags[5];
    m_airJumpsLeft = m_airJumpAllowance;
    // Both parameters start from the same value: a PLAYER_HP of 100 sets each to 100.0.
    SetParam(4, static_cast<float>(m_params.PLAYER_HP));
    SetParam(3, static_cast<float>(m_params.PLAYER_HP));
    if (m_watchers.find(2) == m_watchers.end()) {
        // Re-queries the ground every 8 units across; its cached x starts at -100000.
        m_watchers[2] = std::make_unique<CAltitudeWatcher>(8);
    }
    // Added with OR, so flags already set by the base constructor survive.
    m_flags |= kPlayerStartFlags;
    SetParam(10, 1.0f);
    // Starts without an animation; DrawAniPage and Draw both test for that and draw no body until
    // one is set.
    m_aniPlay = QAniPlay::create(nullptr);
    m_aniPlay->m_wrap = true;
    // Amount and maximum get the same value, so the player starts with full mana.
    m_mana->amount = m_params.PLAYER_MANA;
    m_mana->maximum = m_params.PLAYER_MANA;
    m_mana->waitAfterUse = m_params.PLAYER_MANA_DELAY;
    m_mana->waitAfterEmpty = m_params.PLAYER_NO_RECOVERY_TIME;
    m_mana->gain = m_params.PLAYER_MANA_GAIN;
    m_mana->quickGain = m_params.PLAYER_MANA_GAIN_QUICK;
    tslSettings_GetRect("PlayerDamageRect_Jump", &m_damageRectJump);
    tslSettings_GetRect("PlayerDamageRect_Stand", &m_damageRectStand);
    tslSettings_GetRect("PlayerDamageRect_Crouch", &m_damageRectCrouch);
}

tslCPlayer::~tslCPlayer()
{
    // The gun goes first, while the rest of the player still exists; the animation player and the
    // barriers are counted references, so only this player's share is given up.
    m_gun.reset();
    m_mana.reset();
    qref_release(m_aniPlay);
    qref_release(m_protectionBarrier);
    qref_release(m_repulsionBarrier);
}

void tslCPlayer::SetDirection(int32_t a_dir)
{
    // Reduces any value to 1 or -1, and 0 counts as 1: an input of 0 gives 1, and -5 gives -1.
    m_facing = a_dir >= 0 ? 1 : -1;
}

float tslCPlayer::GetParam(int32_t a_id)
{
    // These ids are computed from the live state at each call; the others fall through to the
    // value kept by the base.
    switch (a_id) {
    case 0: return m_aniPlay && m_aniPlay->is_page_start() ? 1.0f : 0.0f;
    case 1: return m_aniPlay ? static_cast<float>(m_aniPlay->m_page) : 0.0f;
    case 11:
        // A running timer reads as 1 whatever the base holds; once it is 0 the base's own value
        // for this id shows again.
        if (m_invincibleTimer != 0)
            return 1.0f;
        return tslCChara::GetParam(a_id);
    // Ids 15, 19 and 54 test bits of the action code itself, so a new action code answers them
    // through the bits it is given.
    case 15: return (m_action & 0x100000) ? 1.0f : 0.0f;
    case 16:
        // Guard actions are listed one by one, so a new one reads as 0 until it is added here.
        switch (m_action) {
        case ACT_GUARD:
        case ACT_GUARD_CROUCH_KEEP:
        case ACT_GUARD_TOCROUCH:
        case ACT_GUARD_TOSTAND:
        case ACT_JUMP_GUARD: return 1.0f;
        default: return 0.0f;
        }
    case 17: return IsAirborne() ? 1.0f : 0.0f;
    case 19: return (m_action & 0x2000) ? 1.0f : 0.0f;
    case 50: return static_cast<float>(m_framesInMotion);
    case 54: return (m_action & 0x400) ? 1.0f : 0.0f;
    default: return tslCChara::GetParam(a_id);
    }
}

namespace {

// One frame of mana recovery: nothing while the recovery wait runs; after the store ran empty the
// quick gain until it is full again; otherwise the normal gain.
void step_mana(tslManaMeter& a_mana)
{
    // The frame that brings the wait to 0 still gains nothing: a wait of 2 costs two frames and
    // the gain comes on the third.
    if (a_mana.recoveryWait > 0) {
        --a_mana.recoveryWait;
        return;
    }
    if (a_mana.emptied) {
        a_mana.amount += a_mana.quickGain;
        // With a maximum of 100 and a quick gain of 10, an amount of 95 is cut from 105 to 100,
        // and clearing the mark returns later frames to the normal gain.
        if (a_mana.amount >= a_mana.maximum) {
            a_mana.amount = a_mana.maximum;
            a_mana.recoveryWait = 0;
            a_mana.emptied = false;
        }
        return;
    }
    a_mana.amount = std::min(a_mana.amount + a_mana.gain, a_mana.maximum);
}

} // namespace

// Timers and mana advance before Control, so the action logic sees this frame's values.
void tslCPlayer::Step()
{
    ++m_frameCounter;
    ++m_framesInMotion;
    m_attackHitThisFrame = 0;
    step_mana(*m_mana);
    // Refilled before Control, so an action started from the ground this frame begins with the
    // full allowance.
    if (!IsAirborne())
        m_airJumpsLeft = m_airJumpAllowance;
    StepPowerUp();
    // The invincibility blink: the opacity follows a wave while the timer runs and blinking is on.
    if (m_invincibleTimer > 0)
        --m_invincibleTimer;
    // The timer has already been lowered, so a timer of 1 reaches 0 here and full opacity returns
    // in the same frame.
    if (m_invincibleTimer > 0 && m_blink != 0) {
        const int32_t alpha = qmath_wave_i(m_invincibleTimer, 5, 80, 255);
        // A negative wave value is ignored and the previous opacity stays.
        if (alpha >= 0)
            m_alpha = alpha;
    } else {
        m_alpha = 255;
    }
    Control();
    if (m_repulsionBarrier && stage_is_playing())
        m_repulsionBarrier->Step(this, -1);
    // The barrier gets the power-up timer only in state 3; in other states -1 is passed instead.
    if (m_protectionBarrier)
        m_protectionBarrier->Step(this, m_powerUpState == 3 ? m_powerUpTimer : -1);
    // Only large positive speeds are limited: with a cap of 8, a speed of 12 becomes 8 while -15
    // stays. This comes before ApplyKnockback, which therefore starts from the capped value.
    m_vel.y = std::min(m_vel.y, m_params.MAX_FALL_SPEED_Y);
    ApplyKnockback();
    if (m_flags & TSL_CHARA_TERRAIN)
        CheckFall();
    // Saved near the end, so everything earlier in the next step still finds this frame's
    // position.
    GetPoint(&m_prevFeet, 1, TSL_SPACE_WORLD);
    // Cleared after Control has run, so the action logic could still see the restrictions from the
    // last contact pass. Clearing them earlier would hide them from it.
    m_flags &= ~kAreaRestrictionFlags;
}

void tslCPlayer::DrawAniPage(int32_t a_variant)
{
    QAni* ani = m_aniPlay ? m_aniPlay->m_ani : nullptr;
    // The page number can lie outside a newly set animation, so it is checked before it is used as
    // an index.
    if (!ani || m_aniPlay->m_page < 0 || m_aniPlay->m_page >= ani->page_count())
        return;
    QAniPage* page = ani->m_pages[static_cast<size_t>(m_aniPlay->m_page)];
    if (!page)
        return;
    // The page is flipped only when the player faces another way than the artwork: art facing 1
    // and a player facing -1 gives a mirrored page. A facing of 0 never mirrors.
    const bool mirror = m_facing != 0 && m_facing != ani->m_facing;
    page->draw(ani->m_ox, ani->m_oy, mirror, a_variant);
}

void tslCPlayer::Draw()
{
    if (m_standRecovery) {
        const uint32_t grey = static_cast<uint32_t>(qmath_wave_i(g_standGlowTime++, 60, 0, 127));
        // The same grey goes into all three colour channels under a full top byte: 127 is 0x7F and
        // gives 0xFF7F7F7F.
        g_specular = 0xFF000000u | (grey << 16) | (grey << 8) | grey;
    } else {
        // The specular colour is global, so it is reset here or an earlier glow would carry over
        // to this player.
        g_specular = 0;
    }
    if (g_world_stack)
        g_world_stack->push();
    if (m_aniPlay && m_aniPlay->m_ani) {
        if (m_motion == MOTION_DAMAGE || m_motion == MOTION_CROUCH_DAMAGE || m_motion == MOTION_DAMAGE_BEHIND) {
            const int32_t wave = m_params.DAMAGE_WAVE_X;
            // r is drawn from 0 to 2W; a negative amplitude has no range to draw from.
            const int32_t r = wave >= 0 ? qrand_int(&g_qrand, 2 * wave + 1) : 0;
            // With W = 3, r runs from 0 to 6, so the shift runs from 6 down to 0 and changes with
            // every draw.
            qvideo_translate(static_cast<float>(2 * wave - r), 0.0f, 0.0f);
        }
        if (g_qvideo)
            g_qvideo->setblend(1);
        // The opacity fills the top byte above plain white: 80 is 0x50 and gives 0x50FFFFFF.
        g_color = 0x00FFFFFFu | (static_cast<uint32_t>(GetAlpha()) << 24);
        qvideo_scale(2.0f, 2.0f, 1.0f);
        DrawBody();
    }
    // Drops the shake and the doubled scale, so neither reaches the gun, which is drawn under its
    // own push.
    qvideo_pop_world();
    if (m_gun) {
        if (g_world_stack)
            g_world_stack->push();
        qvideo_translate(m_gun->m_muzzleX, m_gun->m_muzzleY, 0.0f);
        m_gun->Draw();
        qvideo_pop_world();
    }
    // Uses the same condition as Step, so this barrier is not drawn while the stage keeps it from
    // stepping.
    if (m_repulsionBarrier && stage_is_playing())
        m_repulsionBarrier->Draw(this);
    if (m_protectionBarrier)
        m_protectionBarrier->Draw(this);
}

void tslCPlayer::OnHitHead()
{
    // Other actions ignore the hit, and since the action changes below, a repeated call does not
    // start it again.
    if (m_action != ACT_HIGHJUMP_UP)
        return;
    // Through SetAction, so the head-hit motion, its impact and the pad's shake start: nothing else
    // starts this action.
    SetAction(ACT_JUMP_HITHEAD_DAMAGE);
    // Runs after the change of action, so input is processed against the new action.
    ProcessInput(false);
}

int32_t tslCPlayer::GetAction()
{
    return m_action;
}

int32_t tslCPlayer::GetAlpha()
{
    return m_alpha;
}

bool tslCPlayer::IsDead()
{
    // Either condition is enough: the death bit of the action counts even while life remains, and
    // a life of exactly 0 already counts as dead.
    return (m_action & 0x800) || m_life <= 0;
}

void tslCPlayer::OnTerrainCollision(const QMapLine*, int32_t)
{
    // The lines passed in are not used; the shared resolver gets only this player's head-hit
    // speed.
    ResolveTerrainCollision(m_params.HitHeadSpeedY);
}

void tslCPlayer::OnLanding()
{
    // Only the vertical speed is cleared; the horizontal speed carries on through the landing.
    m_vel.y = 0.0f;
}

void tslCPlayer::OnAttackResult(tslHitRecord*, tslCChara* a_victim, bool a_damaged)
{
    // The player is pushed back only if the attack did damage and the victim carries this flag; a
    // missing victim is tolerated.
    if (a_damaged && a_victim && (a_victim->m_flags2 & 0x2))
        StartKnockbackX(-3.0f, 10);
}

bool tslCPlayer::IgnoresKnockback(tslCChara*)
{
    // Depends on the player's own flag alone, whichever character is the source.
    return (m_flags & TSL_CHARA_NO_KNOCKBACK) != 0;
}

// Tests the standing body box whatever the current pose, so a crouching player can learn whether
// it has room to stand up. Without a map there is nothing in the way and the answer is true.
bool tslCPlayer::HasBodySpace()
{
    QVectorMap* world = tslStageMap_World();
    if (!world)
        return true;
    const QRectF box{static_cast<float>(kPlayerBodyStand.left), static_cast<float>(kPlayerBodyStand.top),
                     static_cast<float>(kPlayerBodyStand.right), static_cast<float>(kPlayerBodyStand.bottom)};
    return world->hit_rect(box, m_pos.x, m_pos.y, nullptr, nullptr, 1) == 0;
}

// Sweeps the current body box up to 1000 units down and returns the depth reported for the hit. A
// missing map, a missing body box and no hit all give -1, so callers have to test for a negative
// value, not for 0.
float tslCPlayer::ProbeGroundBelow()
{
    QVectorMap* world = tslStageMap_World();
    QRect body;
    if (!world || !GetBox(&body, TSL_BOX_BODY, 0))
        return -1.0f;
    const QRectF box{static_cast<float>(body.left), static_cast<float>(body.top), static_cast<float>(body.right),
                     static_cast<float>(body.bottom)};
    float depth = 0.0f;
    if (!world->hit_rect_ex(box, m_pos.x, m_pos.y, 0.0f, 1000.0f, &depth, nullptr))
        return -1.0f;
    return depth;
}

tslCStillPlayer::tslCStillPlayer() = default;

tslInputRecord* tslCStillPlayer::GetInputRecord()
{
    // Hands out the address of the shared neutral record, so the caller must not free it, and a
    // write through it would reach every other user.
    return &g_neutralInput;
}

bool tslPlayer_HasRepulsionBarrier()
{
    return g_player && g_player->m_repulsionBarrier;
}

void tslCPlayer::RefillMana()
{
    // Clearing the empty mark puts later recovery back on the normal gain. A recovery wait already
    // running is left to run out.
    m_mana->amount = m_mana->maximum;
    m_mana->emptied = false;
}

void tslCPlayer::ReleaseBarriers()
{
    // Gives up the barriers while the player lives on; Step and Draw test each pointer before
    // using it.
    qref_release(m_protectionBarrier);
    qref_release(m_repulsionBarrier);
}

void tslCPlayer::ClearMapPowerUpValues()
{
}
