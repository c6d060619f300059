// The preset enemy, read whole from its enemy Lua file; the motion factory behind its
// "motion_type"; and the generator motion, whose children are preset enemies of another file.
#include "game/enemy/preset_enemy.h"

#include <cmath>

#include "engine/anim/ani.h"
#include "engine/app/log.h"
#include "engine/app/ref.h"
#include "engine/app/strutil.h"
#include "engine/io/stream.h"
#include "engine/script/lua_binding.h"
#include "engine/script/lua_value.h"
#include "game/core/chara_manager.h"
#include "game/core/chara_query.h"
#include "game/core/data.h"
#include "game/core/data_limits.h"
#include "game/enemy/enemy_motion.h"
#include "game/enemy/enemy_stats.h"
#include "game/enemy/orbit.h"
#include "game/hud/effects.h"
#include "game/player/player.h"
#include "game/stage/stage.h"

namespace {

// Character flags of every preset enemy: damageable, and it drops items when defeated.
constexpr uint32_t kPresetFlags = 0x408000;
// A body rectangle makes the enemy land on and collide with the terrain.
constexpr uint32_t kTerrainFlags = TSL_CHARA_LANDS | TSL_CHARA_TERRAIN;

// The generator keeps at most this many children alive, and spawns only with the player this
// close horizontally.
constexpr size_t kMaxChildren = 9;
constexpr float kGeneratorReach = 150.0f;

// An enemy's satellites are built at once when it is made; a ring of more than this many is a
// mistake in its file.
constexpr int32_t kMaxOrbitSatellites = 256;

// The enemy file run into a state named after the file without its folders; a state-less one
// when the file does not run.
QLua* run_enemy_file(const std::string& a_file)
{
    const size_t slash = a_file.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? a_file : a_file.substr(slash + 1);
    QStream* stream = tslData_OpenLuabin(a_file.c_str());
    lua_State* ls = qlua_open(stream);
    qref_release(stream);
    return QLua::create(ls, name.c_str());
}

// A boolean key with its default; reported ("qis09") when missing only when asked.
bool bool_key(QLua* a_lua, const char* a_key, bool a_default, bool a_reported)
{
    bool value = a_default;
    if (!a_lua->getglobal_bool(a_key, &value) && a_reported)
        qerr_printf("qis09: [%s] '%s'\n", a_lua->name().c_str(), a_key);
    return value;
}

// A rectangle {left, top, right, bottom}; zeros, reported, when missing.
QRect rect_key(QLua* a_lua, const char* a_key)
{
    int32_t v[4] = {0, 0, 0, 0};
    if (!a_lua->getrect(a_key, v))
        qerr_printf("qis17: [%s] '%s'\n", a_lua->name().c_str(), a_key);
    return QRect{v[0], v[1], v[2], v[3]};
}

// Element a_index of a table reference as a text of at most 255 characters; false (reported
// by the reference) when the value is not a table.
bool text_element(QLuaref* a_table, int32_t a_index, char (&a_out)[256])
{
    a_out[0] = '\0';
    QLuaref* element = a_table ? a_table->getindex(a_index) : nullptr;
    if (!element)
        return false;
    element->tostr(a_out, sizeof a_out);
    element->release();
    return true;
}

// Horizontal distance from the player to the enemy's position; false without a player.
bool player_dx(const tslCChara* a_enemy, float* a_dx)
{
    if (!g_player)
        return false;
    *a_dx = std::fabs(g_player->m_pos.x - a_enemy->m_pos.x);
    return true;
}

} // namespace

tslCPresetEnemy::tslCPresetEnemy(const std::string& a_file, float a_x, float a_y, int32_t a_facing, int32_t a_enter,
                                 int32_t a_mapMotion, bool a_startNow)
{
    QLua* lua = run_enemy_file(a_file);
    LoadParams(lua, a_facing, a_x, a_y, a_startNow);
    m_flags |= kPresetFlags;

    const QLuaPoint area = lua->getvec2("area_size");
    if (area.x > 0 || area.y > 0) {
        m_flags |= TSL_ENEMY_AREA_LIMITED;
        const int32_t halfW = area.x / 2;
        const int32_t halfH = area.y / 2;
        m_areaRect = QRect{static_cast<int32_t>(a_x - static_cast<float>(halfW)),
                           static_cast<int32_t>(a_y - static_cast<float>(halfH)),
                           static_cast<int32_t>(a_x + static_cast<float>(halfW)),
                           static_cast<int32_t>(a_y + static_cast<float>(halfH))};
    }
    char edgeFile[260] = {};
    if (!lua->getglobal_strbuf("edge_file", edgeFile))
        qerr_printf("qis08: [%s] '%s'\n", lua->name().c_str(), "edge_file");
    const int32_t edgePage = lua->getint("edge_page");
    m_edgeAnimation = bool_key(lua, "edge_animation", false, true) ? 1 : 0;
    m_edge = tslEdgeCache_Get(edgeFile);
    // The origin belongs to the shared animation: enemies of one animation file share it, and
    // the last one loaded sets it.
    const QLuaPoint center = lua->getvec2("center");
    if (m_edge) {
        m_edge->m_ox = center.x;
        m_edge->m_oy = center.y;
    }
    m_ani = QAniPlay::create(m_edge);
    m_ani->setpage(edgePage);

    m_alwaysAnimate = bool_key(lua, "always_ani", true, false) ? 1 : 0;
    const int32_t fadeIn = qlua::getglobal_int(m_shared->state(), "fadein_time");
    if (a_enter == 1)
        m_enterMotion = std::make_unique<tslCStayEnterMotion>(fadeIn);
    else if (a_enter == 2)
        m_enterMotion = std::make_unique<tslCMoveEnterMotion>();

    LoadMotion(this, a_mapMotion);

    if (bool_key(lua, "autodel", false, false))
        m_autoDelete = 1;
    m_mapClip = bool_key(lua, "mapclip", true, false) ? 1 : 0;
    const int32_t orbitType = lua->getint("orbit_type");
    const int32_t orbitCount
        = tslData_LimitCount(lua->getint("orbit_count"), kMaxOrbitSatellites, lua->name().c_str(), "orbit_count");
    const bool materialize = bool_key(lua, "orbit_materialize", false, false);
    if (orbitCount > 0)
        m_orbits.reset(new tslOrbitSet(orbitType, orbitCount, materialize));
    m_deadEffectType = lua->getint("dead_effect_type");
    if (bool_key(lua, "is_floating", false, true))
        m_flags |= TSL_ENEMY_FLOATING;
    m_attackRect = rect_key(lua, "atk_rect");
    m_damageRect = rect_key(lua, "dmg_rect");
    m_bodyRect = rect_key(lua, "hit_rect");
    if (m_bodyRect.left < m_bodyRect.right)
        m_flags |= kTerrainFlags;
    lua->release();
}

tslCPresetEnemy::~tslCPresetEnemy()
{
    qref_release(m_edge);
    m_motion.reset();
}

void tslCPresetEnemy::LoadMotion(tslCEnemy* a_enemy, int32_t a_mapMotion)
{
    QLua* lua = a_enemy->m_params;
    const int32_t type = a_mapMotion != -2 ? a_mapMotion : lua->getint("motion_type");
    char first[256];
    char second[256] = {};
    QLuaref* args = lua->getglobal_ref("motion_args");
    if (text_element(args, 1, first))
        text_element(args, 2, second);
    qref_release(args);
    tslPresetEnemy_CreateMotion(type, a_enemy, first, second);
}

void tslCPresetEnemy::StepActive()
{
    StepMotionNearPlayer();
}

bool tslCPresetEnemy::ShouldAnimate()
{
    // An animation that failed to load has nothing to step.
    if (!m_edgeAnimation || !m_edge)
        return false;
    return tslCEnemy::ShouldAnimate();
}

void tslCPresetEnemy::SpawnDefeatEffects(const QVec2* a_velocity)
{
    if (m_orbits && !m_orbits->m_satellites.empty())
        m_orbits->Release(this, m_pos, a_velocity);
    if (m_deadEffectType == 2)
        CBossDeadEffect_Create(m_pos.x, m_pos.y);
}

void tslCPresetEnemy::Draw()
{
    BeginDraw();
    DrawBody();
    EndDraw();
}

void tslCPresetEnemy::DrawBody()
{
    DrawPage(m_edge);
}

void tslPresetEnemy_CreateMotion(int32_t a_type, tslCEnemy* a_enemy, const char* a_arg1, const char* a_arg2)
{
    tslIEnemyMotion* motion = nullptr;
    switch (a_type) {
    case -1:
        break;
    case 0:
        motion = new tslCFloatingEnemyMotion;
        break;
    case 1:
        motion = new tslCFloatingRotateEnemyMotion;
        break;
    case 2:
        motion = new tslCDynamicEnemyMotion;
        break;
    case 3:
        motion = new tslCFloatingEnemyMotion2;
        break;
    case 4:
        motion = new tslCFloatingCannonEnemyMotion;
        break;
    case 5:
        motion = new tslCGroundEnemyMotion;
        break;
    case 6:
        motion = new tslCFallDownEnemyMotion;
        break;
    case 7:
        motion = tslGeneratorEnemyMotion_Create(a_arg1 ? a_arg1 : "");
        break;
    case 8:
        motion = new tslCHitAndAwayEnemyMotion;
        break;
    case 9:
        motion = tslLinearEnemyMotion_Create(qstr_to_float_checked(a_arg1), qstr_to_float_checked(a_arg2));
        break;
    default:
        return;
    }
    a_enemy->m_motion.reset(motion);
}

tslCGeneratorEnemyMotion::tslCGeneratorEnemyMotion(const std::string& a_file)
    : m_file(a_file)
{
}

bool tslCGeneratorEnemyMotion::Move(tslCEnemy* a_enemy)
{
    std::erase_if(m_children, [](int32_t a_id) { return tslChara_IsKilled(tslChara_FindById(a_id)); });
    switch (m_phase) {
    case 0:
        m_phase = 1;
        break;
    case 1:
        m_timer = 60 + tslStageRand_Int(61);
        m_phase = 2;
        break;
    case 2: {
        if (m_timer > 0)
            --m_timer;
        float dx = 0.0f;
        if (m_timer <= 0 && m_children.size() < kMaxChildren && player_dx(a_enemy, &dx) && dx < kGeneratorReach)
            m_phase = 3;
        break;
    }
    case 3:
        Spawn(a_enemy);
        m_phase = 1;
        break;
    default:
        break;
    }
    return true;
}

void tslCGeneratorEnemyMotion::Spawn(tslCEnemy* a_enemy)
{
    auto* child = new tslCPresetEnemy(m_file, a_enemy->m_pos.x, a_enemy->m_pos.y, a_enemy->m_facing, 1, -2, true);
    child->m_kind = a_enemy->m_kind;
    // Thrown towards the player, spread by up to 0.4 radians, at 4 to 20 pixels a frame; the
    // knockback carries its base away from the generator.
    QVec2 target = a_enemy->m_pos;
    tslEnemy_PlayerPoint(&target);
    const float angle = std::atan2(target.y - a_enemy->m_pos.y, target.x - a_enemy->m_pos.x) + tslRand_Range(-0.4f, 0.4f);
    const float speed = tslRand_Range(4.0f, 20.0f);
    child->m_knockback = {std::cos(angle) * speed, std::sin(angle) * speed};
    if (!g_charaManager) {
        child->release();
        return;
    }
    m_children.push_back(child->m_id);
    g_charaManager->Add(child);
}

tslIEnemyMotion* tslGeneratorEnemyMotion_Create(const std::string& a_file)
{
    return new tslCGeneratorEnemyMotion(a_file);
}

tslCChara* tslPresetEnemy_New(const std::string& a_file, float a_x, float a_y, int32_t a_xdir, int32_t a_enter,
                              int32_t a_motion, int32_t a_last)
{
    return new tslCPresetEnemy(a_file, a_x, a_y, a_xdir, a_enter, a_motion, a_last != 0);
}

tslCChara* tslPresetEnemy_Create(float a_x, float a_y, int32_t a_xdir, const std::string& a_file, int32_t a_enter,
                                 int32_t a_motion)
{
    return new tslCPresetEnemy(a_file, a_x, a_y, a_xdir, a_enter, a_motion, true);
}
