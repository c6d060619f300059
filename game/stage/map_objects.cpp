/*
 * Turns the "obj" elements of a map document into stage characters. tslMap_OpenObjects sorts the
 * elements by x and passes each to tslMap_CreateObject, which finds the row of kTypes for its
 * "type" and runs that row's make function; this reads the further attributes and calls a creator
 * through s_creators. Deferrable types are not made while the map opens: they wait in the map
 * data's pending set until tslMap_SpawnByCreateRule or tslMap_CreateUserGroup takes them out.
 * Finished characters go to the character manager unless their creator has already added them.
 * "SOUND" elements become entries of the map data instead, and the last functions play the first
 * of these by its distance from the listener.
 */
#include "game/stage/map_objects.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/anim/background.h"
#include "engine/app/log.h"
#include "engine/app/mathutil.h"
#include "engine/io/xml.h"
#include "game/boss/boss_creators.h"
#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/chara_query.h"
#include "game/core/data_limits.h"
#include "game/core/game_flags.h"
#include "game/core/sound.h"
#include "game/enemy/map_enemies.h"
#include "game/hud/items/item_factory.h"
#include "game/hud/items/mana_sprinkler.h"
#include "game/player/action_codes.h"
#include "game/player/map_npcs.h"
#include "game/player/player.h"
#include "game/stage/damage_box.h"
#include "game/stage/event_box.h"
#include "game/stage/map_data.h"
#include "game/stage/movie_chara.h"
#include "game/stage/screen_objects.h"
#include "game/stage/septum.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_script.h"

namespace {

// The switch is only stored for callers to ask about; tslMap_StepAmbientSound does its work
// whatever the value.
bool s_ambientOn = false;

// The map's ambient sound plays in this sound group.
constexpr int32_t kAmbientGroup = 3;

// ---- the real creators, as the table holds them ----

tslCChara* new_event_box(const QRect& a_world, int32_t a_action, const std::vector<std::string>& a_args,
                         int32_t a_repeat, int32_t a_delay, int32_t a_trigger, int32_t a_lag, bool a_impassable,
                         const std::string& a_name, const std::string& a_link, int32_t a_muki)
{
    // A constructor has no address that a table could hold, so each class built with new gets a
    // plain function around it.
    return new tslCEventBox(a_world, a_action, a_args, a_repeat, a_delay, a_trigger, a_lag, a_impassable, a_name,
                            a_link, a_muki);
}

tslCChara* new_damage_box(int32_t a_attr, int32_t a_damage, const QRect& a_world)
{
    return new tslCDamageBox(a_attr, a_damage, a_world);
}

tslCChara* new_restrict_action(const QRect& a_world, int32_t a_kind)
{
    return new tslCRestrictAction(a_world, a_kind);
}

tslCChara* new_bg_layer(bool a_front, int32_t a_depth, QBGLayer* a_layer)
{
    return new tslCBGLayerChara(a_front, a_depth, a_layer);
}

tslCChara* new_black_screen()
{
    return new tslCBlackScreen();
}

tslCChara* new_mana_sprinkler(float a_x, float a_y, float a_angle, int32_t a_count, int32_t a_interval)
{
    return CManaSprinkler_Create(a_x, a_y, a_angle, a_count, a_interval);
}

// The entries are matched to the members of tslMapCreators by position alone. A new creator must
// stand at the same place here as in the struct, for two neighbours of the same signature would
// change places without a compile error.
const tslMapCreators kDefaultCreators = {
    new_event_box,
    new_damage_box,
    tslSeptum_Create,
    tslSeptum_ExistsBeyond,
    CBlock_Create,
    new_restrict_action,
    tslMovieChara_Create,
    new_bg_layer,
    new_black_screen,
    tslItem_CreateById,
    tslItemStand_Create,
    new_mana_sprinkler,
    tslPresetEnemy_New,
    tslPresetEnemy_Create,
    CCoveredCore_Create,
    CCarryGenerator_Create,
    CKonopiWaveGenerator_Create,
    CKonopiWave_Create,
    CChalazi_Create,
    CHornet_Create,
    CEboshi_Create,
    CBatalapos_Create,
    CKarikinosGenerator_Create,
    CMinijara_Create,
    CMiniper_Create,
    CSlime_Create,
    CSpinner_Create,
    CToken_Create,
    CToken_CreateToken2,
    CToken_CreateToken3,
    CToken_CreateReflector,
    CWalker_Create,
    CBalloon_Create,
    CTank_Create,
    CTrooperGenerator_Create,
    CWindmill_Create,
    CBoss_Create,
    CFolpam_Create,
    CIzuminusKonopiRingCharaFreq_Create,
    CStellarClocks_Create,
    tslRieBoss_Create,
    tslSetsu_Create,
    tslMatsurika_Create,
    tslTouya_Create,
    tslKousei_CreateBoss,
    tslKousei_CreateNPC,
    CIzuminus_Create,
    CFolmyne_Create,
    CNPC_Create,
    CRieNPC_Create,
    tslAmavi_Create,
};

// The live table, which the make functions and tslEnemy_CreateByName call through. It is a copy,
// so entries can be replaced through tslMap_Creators while kDefaultCreators keeps the values to
// put back.
tslMapCreators s_creators = kDefaultCreators;

// ---- reading an element ----

// a + b in 32 bits, wrapping at the ends as the map's integer coordinates always have.
int32_t wrap_add(int32_t a_a, int32_t a_b)
{
    // Signed overflow is undefined in C++, so the sum is made in unsigned numbers: 2147483647 + 1
    // gives -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(a_a) + static_cast<uint32_t>(a_b));
}

// An integer attribute; the default unless the whole text is a number.
int32_t int_attr(QXmlNode& a_node, const char* a_name, int32_t a_default)
{
    return a_node.getattr_intdef(a_name, a_default);
}

// A float attribute; the default unless the whole (non-empty) text is a number.
bool read_float(QXmlNode& a_node, const char* a_name, float* a_out)
{
    const char* text = a_node.getattr(a_name);
    // strtod reads nothing from an empty text and leaves the end pointer on its terminator, which
    // would pass the test below as a valid 0.
    if (!text || !*text)
        return false;
    char* end = nullptr;
    // strtod skips leading blanks but not trailing ones, so " 5" is a number here and "5 " is not.
    const double value = std::strtod(text, &end);
    // NaN, the infinities and values beyond the float range place nothing anywhere.
    const float result = static_cast<float>(value);
    // The finite test is made on the narrowed value: 1e39 is finite as a double but not as a
    // float. The output is written only after both tests pass, so a failed read leaves the
    // caller's value alone.
    if (*end != '\0' || !std::isfinite(result))
        return false;
    *a_out = result;
    return true;
}

float float_attr(QXmlNode& a_node, const char* a_name, float a_default)
{
    float value = a_default;
    return read_float(a_node, a_name, &value) ? value : a_default;
}

// A mana sprinkler spawns its count of sparkles on every emission, each living about a hundred
// frames; a single wave of konopi is built whole, ten to a group, when it is made.
constexpr int32_t kMaxSprinklerCount = 1000;
// At ten to a group, one element can build at most 2560 at once.
constexpr int32_t kMaxKonopiWaveGroups = 256;

// The map and the line of an element, as its count reports name them.
std::string where_of(const QXmlNode& a_node)
{
    return (g_stageMap && !g_stageMap->mapName.empty() ? g_stageMap->mapName : std::string("map")) + " line "
           + std::to_string(a_node.m_line);
}

std::string text_attr(QXmlNode& a_node, const char* a_name, const char* a_default = "")
{
    // The default stands in only for a missing attribute. One that is present but empty gives the
    // empty text, even where the caller names another default.
    const char* text = a_node.getattr(a_name);
    return text ? text : a_default;
}

bool same(const std::string& a_text, const char* a_name)
{
    return strcasecmp(a_text.c_str(), a_name) == 0;
}

// "group" 0 neutral, 1 enemy side, 2 player side as a collision group; -1 for other values.
int32_t collision_group_of(int32_t a_group)
{
    // The document's numbers 1 and 2 change places in m_collGroup. The -1 is a mark for the
    // callers: make_chara then keeps the group the creator chose, and tslMap_CountUserGroup finds
    // no match for a filter of 0, 1 or 2.
    switch (a_group) {
    case 0:
        return 0;
    case 1:
        return 2;
    case 2:
        return 1;
    default:
        return -1;
    }
}

// The draw layer of "zorder": 14 - zorder, zorder clamped to -6..6.
int32_t draw_layer_of(QXmlNode& a_node)
{
    // A higher "zorder" gives a lower layer: 0 or none gives 14, 6 gives 8, -6 gives 20, and 99 is
    // held to 6 and gives 8.
    return 14 - std::clamp(int_attr(a_node, "zorder", 0), -6, 6);
}

int32_t usergroup_of(QXmlNode& a_node)
{
    // Elements without the attribute all share group 0, so a request for group 0 also takes those
    // that were never given a group.
    return int_attr(a_node, "usergroup", 0);
}

// Bit values chosen by an attribute: a_values[v - 1] for v in 1..n, 0 otherwise.
template <size_t N>
int32_t pick(QXmlNode& a_node, const char* a_name, const int32_t (&a_values)[N])
{
    // With {0x10, 0x20} a 2 gives 0x20 and a 3 gives 0. The callers add the results of several
    // attributes, which works as setting bits only as long as the value sets of one call do not
    // overlap.
    const int32_t v = int_attr(a_node, a_name, 0);
    return v >= 1 && v <= static_cast<int32_t>(N) ? a_values[v - 1] : 0;
}

// v * a_step for v in a_low..a_high, 0 otherwise.
int32_t scaled(QXmlNode& a_node, const char* a_name, int32_t a_low, int32_t a_high, int32_t a_step)
{
    // A value outside the range counts as 0 and is not clamped: with 1..4 and a step of 0x10, 4
    // gives 0x40 but 5 gives 0.
    const int32_t v = int_attr(a_node, a_name, 0);
    return v >= a_low && v <= a_high ? v * a_step : 0;
}

int32_t color_flag(QXmlNode& a_node)
{
    // Only exactly 1 sets the flag; a "color" of 2 or more is the same as none.
    return int_attr(a_node, "color", 0) == 1 ? 1 : 0;
}

// "hp" (life, then maximum life), the usergroup as kind id and "mana_radiation_percent".
void apply_stats(tslCChara* a_chara, QXmlNode& a_node)
{
    const int32_t hp = int_attr(a_node, "hp", 0);
    // A missing, zero or negative "hp" leaves the life that the creator gave.
    if (hp > 0) {
        a_chara->SetParam(4, static_cast<float>(hp));
        a_chara->SetParam(3, static_cast<float>(hp));
    }
    a_chara->m_kind = usergroup_of(a_node);
    // Written even when the attribute is missing, so a value set by the creator gives way to 0.
    a_chara->SetParam(13, float_attr(a_node, "mana_radiation_percent", 0.0f));
}

// The tail of most enemies: the stats, then the draw layer.
tslCChara* tail(tslCChara* a_chara, QXmlNode& a_node)
{
    // Null passes through, which lets the make functions wrap a creator call directly. For a real
    // character the layer is replaced even without a "zorder", which then gives 14.
    if (a_chara) {
        apply_stats(a_chara, a_node);
        a_chara->m_drawLayer = draw_layer_of(a_node);
    }
    return a_chara;
}

// What a type reads besides the common attributes.
struct Element {
    // An Element lives only for the one make call: node refers to the map's element and
    // addedElsewhere points into the result that tslMap_CreateObject is filling.
    QXmlNode& node;
    float x;
    float y;
    // The exact integers beside the float position, for creators that take whole coordinates. A
    // float holds whole numbers exactly only up to 16777216.
    int32_t ix;
    int32_t iy;
    QRect rect;
    int32_t flags;
    // May be null; make_sound, which stores into it, checks first.
    tslMapData* data;
    // Set to true when the creator itself has added the character, so that the caller does not
    // queue it a second time.
    bool* addedElsewhere;
};

// A plain anchor makes no character, as tslMapData_BuildAnchors has already put it in the anchor
// list. Only a name that starts with "mov:", in any case, makes something here.
tslCChara* make_anchor(Element& e)
{
    const std::string name = text_attr(e.node, "name");
    if (name.size() < 4 || strncasecmp(name.c_str(), "mov:", 4) != 0)
        return nullptr;
    // Blanks around the file name are dropped, so "mov: intro " gives "intro". When nothing but
    // blanks follows the prefix, first is npos and the creator gets an empty name.
    const size_t first = name.find_first_not_of(" \t\r\n", 4);
    const size_t last = name.find_last_not_of(" \t\r\n");
    const std::string file = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    return s_creators.movie(e.x, e.y, file);
}

tslCChara* make_block(Element& e)
{
    // An element held back by a flag gives a null character and is not marked as deferred, so it
    // does not wait in the pending set. Items and walls behave the same way.
    return e.flags & kMapCreateNoBlocks ? nullptr : s_creators.block(e.rect);
}

tslCChara* make_chara(Element& e)
{
    // A missing "group" counts as 1 and so sets collision group 2 below, whatever the creator
    // chose. Only a value outside 0..2 leaves the creator's group in place.
    const int32_t group = int_attr(e.node, "group", 1);
    const int32_t shadow = int_attr(e.node, "shadow", 1);
    tslCChara* chara = tslEnemy_CreateByName(text_attr(e.node, "name"), e.x, e.y, int_attr(e.node, "xdir", -1),
                                             int_attr(e.node, "enter", 0), int_attr(e.node, "motion", -2),
                                             usergroup_of(e.node), e.addedElsewhere);
    if (!chara)
        return nullptr;
    chara->SetParam(10, static_cast<float>(shadow));
    // This comes after tslEnemy_CreateByName and replaces any layer set there, such as the 11 of
    // "KOUSEI_NPC", which therefore lasts only for those who call that function directly.
    chara->m_drawLayer = draw_layer_of(e.node);
    if (collision_group_of(group) >= 0)
        chara->m_collGroup = collision_group_of(group);
    return chara;
}

tslCChara* make_covered_core(Element& e)
{
    tslCChara* chara = s_creators.coveredCore(e.x, e.y, int_attr(e.node, "xdir", -1), usergroup_of(e.node));
    if (!chara)
        return nullptr;
    chara->SetParam(10, static_cast<float>(int_attr(e.node, "shadow", 1)));
    chara->m_drawLayer = draw_layer_of(e.node);
    // The group is fixed: unlike make_chara, this type does not read "group", nor does it read
    // "hp".
    chara->m_collGroup = 2;
    return chara;
}

// The generator attributes "CARRY" and "KONOPI" share.
struct Wave {
    // May be negative, and each user decides what that means: "CARRY" makes nothing, "KONOPI"
    // makes a single wave at once.
    int32_t count;
    int32_t interval;
    float xspeed;
    int32_t cycle;
};

Wave wave_of(QXmlNode& a_node)
{
    return {int_attr(a_node, "count", 1), int_attr(a_node, "interval", 60), float_attr(a_node, "xspeed", 0.8f),
            int_attr(a_node, "cycle", 120)};
}

tslCChara* make_carry(Element& e)
{
    // Each attribute fills its own hex digit: "color" 1, "enter_type" 2 and "enter_trigger" 1 give
    // 0x1 + 0x20 + 0x1000 = 0x1021.
    const int32_t packed = (color_flag(e.node) ? 0x1 : 0) + pick(e.node, "enter_type", {0x10, 0x20}) +
                           pick(e.node, "enter_trigger", {0x1000, 0x2000});
    const Wave w = wave_of(e.node);
    if (w.count < 0)
        return nullptr;
    return tail(s_creators.carryGenerator(e.x, e.y, packed, w.count, w.interval, w.xspeed, w.cycle), e.node);
}

tslCChara* make_konopi(Element& e)
{
    // The lowest bit is always set here, which moves the other fields up one digit from those of
    // "CARRY": "color" 1, "enter_type" 2 and "enter_trigger" 1 give 0x1211.
    const int32_t packed = 0x1 + (color_flag(e.node) ? 0x10 : 0) + pick(e.node, "enter_type", {0x100, 0x200}) +
                           pick(e.node, "enter_trigger", {0x1000, 0x2000});
    const Wave w = wave_of(e.node);
    if (w.count >= 0)
        return tail(s_creators.konopiWaveGenerator(e.x, e.y, packed, w.count, w.interval, w.xspeed, w.cycle), e.node);
    // A single wave of -count groups, held to the limit.
    int32_t n = 0;
    // The limit is tested while the count is still negative, because negating the lowest 32-bit
    // value would overflow. A count of -3 gives 3 groups; -300 is reported and gives 256.
    if (w.count < -kMaxKonopiWaveGroups) {
        qerr_printf("[%s] '%s' %d is below the limit %d; %d is used\n", where_of(e.node).c_str(), "count", w.count,
                    -kMaxKonopiWaveGroups, -kMaxKonopiWaveGroups);
        n = kMaxKonopiWaveGroups;
    } else {
        n = -w.count;
    }
    return tail(s_creators.konopiWave(e.x, e.y, packed, n), e.node);
}

tslCChara* make_chalazi(Element& e)
{
    // The low digit is "enter_type", the next one "action_type": "action_type" 2, "enter_trigger"
    // 2 and "enter_type" 3 give 0x223.
    const int32_t packed = scaled(e.node, "action_type", 0, 3, 0x10) +
                           pick(e.node, "enter_trigger", {0x100, 0x200}) + scaled(e.node, "enter_type", 0, 3, 1);
    return tail(s_creators.chalazi(e.x, e.y, packed, 0.0f), e.node);
}

tslCChara* make_dambox(Element& e)
{
    return s_creators.damageBox(int_attr(e.node, "dam_attr", 0), int_attr(e.node, "damage", 10), e.rect);
}

tslCChara* make_event(Element& e)
{
    std::vector<std::string> args;
    // A missing argument is stored as an empty text, so the list has five entries and "arg3" is at
    // index 2 whichever others are written.
    for (const char* name : {"arg1", "arg2", "arg3", "arg4", "arg5"})
        args.push_back(text_attr(e.node, name));
    int32_t action = int_attr(e.node, "action", 0);
    // An action out of range becomes 1, whereas a missing or unreadable one is 0.
    if (action < 0 || action > 12)
        action = 1;
    int32_t repeat = int_attr(e.node, "repeat", 0);
    // Zero, which is also the value of a missing "repeat", is passed on as -1; other values go
    // through unchanged.
    if (repeat == 0)
        repeat = -1;
    int32_t trigger = int_attr(e.node, "trigger", 0);
    if (trigger < 0 || trigger > 8)
        trigger = 0;
    return s_creators.eventBox(e.rect, action, args, repeat, int_attr(e.node, "delay", 60), trigger,
                               int_attr(e.node, "lag", 0), int_attr(e.node, "impassable", 0) != 0,
                               text_attr(e.node, "name"), text_attr(e.node, "link"), int_attr(e.node, "muki", 0));
}

tslCChara* make_folpam(Element& e)
{
    const int32_t packed = pick(e.node, "enter_type", {0x10, 0x20}) + pick(e.node, "init_token", {0x1}) +
                           pick(e.node, "trigger", {0x100, 0x200});
    return tail(s_creators.folpam(int_attr(e.node, "action_type", 0), e.x, e.y, packed), e.node);
}

tslCChara* make_hornet(Element& e)
{
    return tail(s_creators.hornet(int_attr(e.node, "action_type", 0), e.x, e.y, color_flag(e.node)), e.node);
}

tslCChara* make_konopi_ring(Element& e)
{
    const int32_t xdir = int_attr(e.node, "xdir", -1);
    // The creator takes no direction, so it is set afterwards. "hp" and "mana_radiation_percent"
    // are not read for this type.
    tslCChara* chara = s_creators.konopiRing(e.x, e.y, int_attr(e.node, "attack_interval", 600));
    if (!chara)
        return nullptr;
    chara->SetDirection(xdir);
    chara->m_kind = usergroup_of(e.node);
    chara->m_drawLayer = draw_layer_of(e.node);
    return chara;
}

tslCChara* make_eboshi(Element& e)
{
    const int32_t packed = (color_flag(e.node) ? 0x1 : 0) + pick(e.node, "ebo_type", {0x10});
    return tail(s_creators.eboshi(e.x, e.y, packed), e.node);
}

tslCChara* make_batalapos(Element& e)
{
    // The sense is turned round from color_flag: a "color" of 0 or none passes 1, and any other
    // number passes 0.
    return tail(s_creators.batalapos(e.x, e.y, int_attr(e.node, "color", 0) == 0 ? 1 : 0), e.node);
}

tslCChara* make_item(Element& e)
{
    if (e.flags & kMapCreateNoItems)
        return nullptr;
    // getattr_int takes no default: the id is expected to be there, and a missing or unreadable
    // one is reported and read as 0.
    const int32_t id = e.node.getattr_int("id");
    const std::string message = text_attr(e.node, "msg");
    return s_creators.item(id, e.ix, e.iy, false, message.c_str());
}

tslCChara* make_item_stand(Element& e)
{
    return e.flags & kMapCreateNoItems ? nullptr : s_creators.itemStand(e.ix, e.iy);
}

tslCChara* make_karikinos(Element& e)
{
    // For "action_type" 3, "enter_trigger" 1, "enter_type" 2 and "color" 1 the sum is 0x30 +
    // 0x1000 + 0x200 + 0x1 = 0x1231. An "action_type" of 0 adds nothing, just like one beyond 4.
    const int32_t packed = scaled(e.node, "action_type", 1, 4, 0x10) +
                           pick(e.node, "enter_trigger", {0x1000, 0x2000}) +
                           pick(e.node, "enter_type", {0x100, 0x200}) + (color_flag(e.node) ? 0x1 : 0);
    return tail(s_creators.karikinosGenerator(e.x, e.y, packed, int_attr(e.node, "count", 1),
                                              int_attr(e.node, "interval", 60)),
                e.node);
}

tslCChara* make_killbox(Element& e)
{
    // A damage box with fixed values; "dam_attr" and "damage" written on the element are not read.
    return s_creators.damageBox(1, 0, e.rect);
}

tslCChara* make_mana_sprinkler(Element& e)
{
    const int32_t deg = int_attr(e.node, "deg", 0);
    // The document's zero lies a quarter turn before the angle's zero: 0 degrees gives -pi/2, 90
    // gives 0 and 180 gives pi/2. "deg" is read as an integer, so a text such as "45.5" falls back
    // to 0.
    const auto angle = static_cast<float>((static_cast<double>(deg) - 90.0) * 3.14159265358979323846 / 180.0);
    const int32_t count
        = tslData_LimitCount(int_attr(e.node, "count", 1), kMaxSprinklerCount, where_of(e.node).c_str(), "count");
    tslCChara* chara = s_creators.manaSprinkler(e.x, e.y, angle, count, int_attr(e.node, "interval", 1));
    if (!chara)
        return nullptr;
    chara->m_kind = usergroup_of(e.node);
    chara->m_drawLayer = draw_layer_of(e.node);
    return chara;
}

tslCChara* make_minijara(Element& e)
{
    const int32_t packed = pick(e.node, "enter_type", {0x10, 0x20}) + pick(e.node, "enter_trigger", {0x1000, 0x2000});
    return tail(s_creators.minijara(e.x, e.y, packed), e.node);
}

tslCChara* make_miniper(Element& e)
{
    // The colour bit is at 0x1000 because the lowest digit already holds "action_type": 2 there,
    // "enter_type" 4, "enter_trigger" 1 and "color" 1 give 0x1142.
    const int32_t packed = pick(e.node, "action_type", {1, 2}) + scaled(e.node, "enter_type", 1, 4, 0x10) +
                           pick(e.node, "enter_trigger", {0x100, 0x200}) + (color_flag(e.node) ? 0x1000 : 0);
    return tail(s_creators.miniper(e.x, e.y, packed), e.node);
}

tslCChara* make_npc(Element& e)
{
    tslCChara* chara = s_creators.npc(e.x, e.y, int_attr(e.node, "xdir", -1), text_attr(e.node, "edge"),
                                      int_attr(e.node, "page", -1), int_attr(e.node, "srcmuki", -1));
    if (!chara)
        return nullptr;
    // The two flags are only ever added; "ground" 0 does not take them from a character whose
    // creator set them.
    if (int_attr(e.node, "ground", 0) != 0)
        chara->m_flags |= TSL_CHARA_TERRAIN | TSL_CHARA_LANDS;
    chara->SetParam(604, static_cast<float>(int_attr(e.node, "remove", 0)));
    chara->m_kind = usergroup_of(e.node);
    chara->SetParam(603, static_cast<float>(int_attr(e.node, "action", 0)));
    chara->SetParam(10, static_cast<float>(int_attr(e.node, "shadow", 1)));
    chara->SetParam(601, static_cast<float>(int_attr(e.node, "radius", 0)));
    // The radius spreads the speed of NPCs that share the same attributes: a "speed" of 2 with a
    // radius of 0.5 gives between 1.5 and 2.5. Without a radius the range is empty and the speed
    // is the one written.
    const float radius = float_attr(e.node, "speed_random_radius", 0.0f);
    chara->SetParam(600, float_attr(e.node, "speed", 0.0f) + tslRand_Range(-radius, radius));
    chara->SetParam(602, static_cast<float>(int_attr(e.node, "delay", 0)));
    chara->m_drawLayer = draw_layer_of(e.node);
    return chara;
}

tslCChara* make_restrict(Element& e)
{
    // "action" is required here: a missing or unreadable one is reported and passed on as 0.
    return s_creators.restrictAction(e.rect, e.node.getattr_int("action"));
}

tslCChara* make_slime(Element& e)
{
    return tail(s_creators.slime(int_attr(e.node, "action_type", 0), e.x, e.y,
                                 int_attr(e.node, "attack_interval", 180), color_flag(e.node)),
                e.node);
}

tslCChara* make_sound(Element& e)
{
    // The product is an entry in the map data, not a character, so this returns null even on
    // success. Each run over an element appends another entry.
    tslMapSound sound;
    sound.file = text_attr(e.node, "file");
    if (sound.file.empty() || !e.data)
        return nullptr;
    sound.name = text_attr(e.node, "name");
    sound.rangeInner = int_attr(e.node, "range_inner", 0);
    sound.rangeOuter = int_attr(e.node, "range_outer", 0);
    // Percent becomes the 0..255 scale of the sound volume: 100 gives 255, and 50 gives 127.5, cut
    // to 127.
    sound.volMax = tslTrunc(float_attr(e.node, "vol_max", 100.0f) * 255.0f / 100.0f);
    sound.volMin = tslTrunc(float_attr(e.node, "vol_min", 0.0f) * 255.0f / 100.0f);
    sound.x = int_attr(e.node, "x", 0);
    e.data->sounds.push_back(std::move(sound));
    return nullptr;
}

tslCChara* make_spinner(Element& e)
{
    tslCChara* chara = s_creators.spinner(e.x, e.y, color_flag(e.node));
    if (!chara)
        return nullptr;
    apply_stats(chara, e.node);
    // The direction is fixed; "xdir" is not read for this type.
    chara->SetDirection(-1);
    chara->SetParam(10, static_cast<float>(int_attr(e.node, "shadow", 1)));
    chara->m_drawLayer = draw_layer_of(e.node);
    chara->m_collGroup = 2;
    return chara;
}

tslCChara* make_stellar_clocks(Element& e)
{
    // A missing "mode" counts as 0 and passes true. The draw layer stays as the creator set it,
    // since "zorder" is not read here.
    tslCChara* chara = s_creators.stellarClocks(e.x, e.y, int_attr(e.node, "mode", 0) == 0);
    if (chara)
        apply_stats(chara, e.node);
    return chara;
}

tslCChara* make_token(Element& e)
{
    return tail(s_creators.token(0, e.x, e.y, 7), e.node);
}

tslCChara* make_token2(Element& e)
{
    return tail(s_creators.token2(e.x, e.y), e.node);
}

tslCChara* make_token3(Element& e)
{
    return tail(s_creators.token3(e.x, e.y), e.node);
}

tslCChara* make_reflector(Element& e)
{
    return tail(s_creators.reflector(e.x, e.y), e.node);
}

tslCChara* make_walker(Element& e)
{
    return tail(s_creators.walker(e.x, e.y, int_attr(e.node, "attack_interval", 180), color_flag(e.node)), e.node);
}

tslCChara* make_balloon(Element& e)
{
    return tail(s_creators.balloon(e.x, e.y, int_attr(e.node, "attack_interval", 180)), e.node);
}

tslCChara* make_tank(Element& e)
{
    return tail(s_creators.tank(int_attr(e.node, "action_type", 0), e.x, e.y, int_attr(e.node, "attack_interval", 0),
                                color_flag(e.node)),
                e.node);
}

tslCChara* make_trooper(Element& e)
{
    const int32_t action_type = int_attr(e.node, "action_type", 0);
    // Action types 3, 4 and 5 are stored as 1, 2 and 3 in the lowest digit, others as 0. The
    // generator also receives the unchanged action type as its own argument.
    int32_t packed = action_type >= 3 && action_type <= 5 ? action_type - 2 : 0;
    packed += pick(e.node, "action_type2", {0x10});
    packed += scaled(e.node, "enter_type", 1, 6, 0x1000);
    packed += pick(e.node, "enter_trigger", {0x10000, 0x20000});
    // With action type 5 the lowest digit is 3, which fixes the shield bits at 0x200 and ignores
    // "shield_type". The test relies on the fields added so far leaving that digit alone. With
    // "action_type2" 1, "enter_type" 2, "enter_trigger" 1 and "color" 1 the whole becomes
    // 0x112213.
    packed += (packed & 0xF) == 3 ? 0x200 : pick(e.node, "shield_type", {0x100, 0x200});
    packed += color_flag(e.node) ? 0x100000 : 0;
    return tail(s_creators.trooperGenerator(action_type, e.x, e.y, packed, int_attr(e.node, "count", 1),
                                            int_attr(e.node, "interval", 60)),
                e.node);
}

tslCChara* make_wall(Element& e)
{
    if (e.flags & kMapCreateNoWalls)
        return nullptr;
    std::array<int32_t, 8> conditions{};
    // The attributes are numbered from 1 and the array from 0: "cond1" goes to index 0 and "cond8"
    // to index 7.
    for (size_t i = 0; i < conditions.size(); ++i) {
        const std::string name = "cond" + std::to_string(i + 1);
        conditions[i] = int_attr(e.node, name.c_str(), 0);
    }
    // The call is the function named after the first ':' of "func", called without arguments.
    const std::string func = text_attr(e.node, "func");
    // "x:open" names the function "open", and "a:b:c" names "b:c". Without a colon, or with
    // nothing after it, the call stays empty and nothing is reported; the report is only for a
    // name that gives no call text.
    const size_t colon = func.find(':');
    std::string call;
    if (colon != std::string::npos && colon + 1 < func.size()) {
        const std::string function = func.substr(colon + 1);
        call = tslStageScript_CallText(function, {});
        if (call.empty())
            qerr_printf("wall func names no function: '%s' [%d]\n", function.c_str(), e.node.m_line);
    }
    const int32_t auto_open = int_attr(e.node, "auto_open", 0);
    // A missing or zero "auto_open" gives a delay of 120, a negative one gives 0, and 30 stays 30.
    const int32_t open_delay = auto_open == 0 ? 120 : std::max(auto_open, 0);
    return s_creators.septum(e.ix, e.iy, text_attr(e.node, "name"), conditions, call, text_attr(e.node, "link"),
                             int_attr(e.node, "gosign", 1) != 0, open_delay);
}

tslCChara* make_warp(Element& e)
{
    // A warp is an event box with its action fixed at 4 and just two arguments, the file and the
    // anchor name. The file is "1" when the attribute is missing. Repeat 1, delay 0 and lag 0 are
    // fixed too, so those attributes have no effect here.
    const std::vector<std::string> args = {text_attr(e.node, "file", "1"), text_attr(e.node, "ancher")};
    return s_creators.eventBox(e.rect, 4, args, 1, 0, int_attr(e.node, "trigger", 0), 0,
                               int_attr(e.node, "impassable", 0) != 0, text_attr(e.node, "name"), std::string(),
                               int_attr(e.node, "muki", 0));
}

tslCChara* make_windmill(Element& e)
{
    const int32_t packed = (color_flag(e.node) ? 0x1 : 0) + pick(e.node, "action", {0x10});
    tslCChara* chara = s_creators.windmill(e.x, e.y, packed);
    if (!chara)
        return nullptr;
    apply_stats(chara, e.node);
    // This parameter takes the "shadow" attribute in other types; here it is fixed at 1 and the
    // attribute is not read.
    chara->SetParam(10, 1.0f);
    chara->m_drawLayer = draw_layer_of(e.node);
    chara->m_collGroup = 2;
    return chara;
}

struct TypeEntry {
    const char* name;
    // True for types that wait in the pending set while the map opens. The others are made in that
    // first pass, and a "create" attribute on them has no effect.
    bool deferrable;
    tslCChara* (*make)(Element&);
};

// The first row whose name matches, without regard to case, is used. tslMap_ObjectTypes lists the
// names in this order.
const TypeEntry kTypes[] = {
    {"ANCHER", false, make_anchor},
    {"BLOCK", false, make_block},
    {"CHARA", true, make_chara},
    {"COVERED_CORE", true, make_covered_core},
    {"CARRY", true, make_carry},
    {"KONOPI", true, make_konopi},
    {"CHALAZI", true, make_chalazi},
    {"DAMBOX", false, make_dambox},
    {"EVENT", false, make_event},
    {"FOLPAM", true, make_folpam},
    {"HORNET", true, make_hornet},
    {"KONOPI_RING", true, make_konopi_ring},
    {"EBOSHI", true, make_eboshi},
    {"BATALAPOS", true, make_batalapos},
    {"ITEM", false, make_item},
    {"ITEMSTAND", false, make_item_stand},
    {"KARIKINOS", true, make_karikinos},
    {"KILLBOX", false, make_killbox},
    {"MANA_SPRINKLER", true, make_mana_sprinkler},
    {"MINIJARA", true, make_minijara},
    {"MINIPER", true, make_miniper},
    {"NPC", true, make_npc},
    {"RESTRICT", false, make_restrict},
    {"SLIME", true, make_slime},
    {"SOUND", false, make_sound},
    {"SPINNER", true, make_spinner},
    {"STELLARCLOCKS", true, make_stellar_clocks},
    {"TOKEN", true, make_token},
    {"TOKEN2", true, make_token2},
    {"TOKEN3", true, make_token3},
    {"REFLECTOR", true, make_reflector},
    {"WALKER", true, make_walker},
    {"BALLOON", true, make_balloon},
    {"TANK", true, make_tank},
    {"TROOPER", true, make_trooper},
    {"WALL", false, make_wall},
    {"WARP", false, make_warp},
    {"WINDMILL", true, make_windmill},
};

// ---- the character manager ----

// Queues what the factory made, unless its creator did.
void queue_result(const tslMapObjectResult& a_result)
{
    if (a_result.chara && !a_result.addedElsewhere)
        tslChara_Queue(a_result.chara);
}

tslMapData* data_of(tslStageMap* a_map)
{
    // Null both for a null map and for a map without data, so one test in each caller covers the
    // two cases.
    return a_map ? a_map->data.get() : nullptr;
}

// ---- the "CHARA" name table ----

void drop(tslCChara* a_chara, float a_x, float a_y)
{
    // The position is not changed here; the distance, cut to a whole number, is stored as the
    // shadow offset.
    a_chara->m_shadowOffsetY = tslTrunc(tslStageMap_DropDistance(a_chara, a_x, a_y));
}

// A whole decimal number (an optional minus sign and digits only) into *a_out.
bool whole_number(const std::string& a_name, int32_t* a_out)
{
    const char* first = a_name.data();
    const char* last = first + a_name.size();
    if (first == last)
        return false;
    // Base 10 makes "010" ten, whereas an integer attribute reads it as eight. Blanks, a plus sign
    // and values beyond 32 bits are refused. For "12a" the 12 may already be in *a_out, so the
    // output counts only when the result is true.
    const std::from_chars_result r = std::from_chars(first, last, *a_out, 10);
    return r.ec == std::errc() && r.ptr == last;
}

bool is_any(const std::string& a_name, std::initializer_list<const char*> a_names)
{
    for (const char* name : a_names)
        if (same(a_name, name))
            return true;
    return false;
}

} // namespace

tslMapCreators& tslMap_Creators()
{
    // This is the live table: a change applies to all creations after it, until
    // tslMap_DefaultCreators is assigned back.
    return s_creators;
}

const tslMapCreators& tslMap_DefaultCreators()
{
    return kDefaultCreators;
}

std::vector<std::string> tslMap_ObjectTypes()
{
    std::vector<std::string> names;
    for (const TypeEntry& entry : kTypes)
        names.emplace_back(entry.name);
    return names;
}

// Tries the fixed names first, then plain numbers, and reports what is left. The character is
// returned without being queued, and null means that nothing was made. a_enter and a_motion reach
// only the preset enemies, so the other names ignore them.
tslCChara* tslEnemy_CreateByName(const std::string& a_name, float a_x, float a_y, int32_t a_xdir, int32_t a_enter,
                                 int32_t a_motion, int32_t a_usergroup, bool* a_addedElsewhere)
{
    const tslMapCreators& c = s_creators;
    const QVec2 position{a_x, a_y};
    tslCChara* chara = nullptr;
    int32_t number = 0;
    if (same(a_name, "ENE1")) {
        chara = c.presetEnemyNew("enemy01.lua", a_x, a_y, a_xdir, a_enter, a_motion, 1);
        if (chara)
            chara->m_kind = a_usergroup;
    } else if (is_any(a_name, {"ENE2", "ENE3", "ENE4"})) {
        // The digit of the name picks the script: "ENE3" gives "enemy03.lua".
        const std::string file = "enemy0" + a_name.substr(3) + ".lua";
        chara = c.presetEnemy(a_x, a_y, a_xdir, file, a_enter, a_motion);
        if (chara)
            chara->m_kind = a_usergroup;
    } else if (same(a_name, "ENE5")) {
        chara = c.boss(a_x, a_y, a_xdir, a_usergroup);
        // Marks a character that its creator has already added. Callers with no interest in this
        // may pass null. The user group went in as an argument, so m_kind is not written here.
        if (a_addedElsewhere)
            *a_addedElsewhere = true;
    } else if (same(a_name, "RIE_NPC")) {
        chara = c.rieNpc(a_x, a_y, a_xdir);
        if (chara) {
            chara->m_kind = a_usergroup;
            drop(chara, a_x, a_y);
            chara->SetAction(ACT_STAND);
        }
    } else if (same(a_name, "RIE_OBJ")) {
        chara = c.rieNpc(a_x, a_y, a_xdir);
        if (chara) {
            // The same creator as "RIE_NPC", but with the terrain and landing flags cleared, and
            // no drop distance is taken for it.
            chara->m_flags = (chara->m_flags & ~(TSL_CHARA_TERRAIN | TSL_CHARA_LANDS)) | 0x4000000u;
            chara->SetAction(ACT_STAND);
            chara->m_kind = a_usergroup;
            chara->SetDirection(a_xdir);
        }
    } else if (same(a_name, "BOSS_RIE")) {
        chara = c.rieBoss();
        if (chara) {
            tslStageMap_PlaceOnGround(chara, a_x, a_y);
            chara->m_kind = a_usergroup;
            chara->SetDirection(a_xdir);
        }
    } else if (is_any(a_name, {"SETSU_BOSS", "SETSU"})) {
        chara = c.setsu();
        if (chara) {
            chara->SetPosition(position);
            chara->m_collGroup = 2;
            chara->m_kind = a_usergroup;
            chara->SetDirection(a_xdir);
            drop(chara, a_x, a_y);
        }
    } else if (is_any(a_name, {"MATSU_BOSS", "TOUYA_BOSS", "KOUSEI_BOSS"})) {
        chara = same(a_name, "MATSU_BOSS") ? c.matsurika() : same(a_name, "TOUYA_BOSS") ? c.touya() : c.kouseiBoss();
        if (chara) {
            chara->m_collGroup = 2;
            tslStageMap_PlaceOnGround(chara, a_x, a_y);
            chara->m_kind = a_usergroup;
            chara->SetDirection(a_xdir);
        }
    } else if (is_any(a_name, {"KOUSEI", "KOUSEI_NPC"})) {
        chara = c.kouseiNpc();
        if (chara) {
            chara->m_kind = a_usergroup;
            chara->SetPosition(position);
            drop(chara, a_x, a_y);
            // Both names make the same character; only "KOUSEI_NPC" is moved to layer 11.
            if (same(a_name, "KOUSEI_NPC"))
                chara->m_drawLayer = 11;
        }
    } else if (is_any(a_name, {"AMAVI_NPC", "AMAVI"})) {
        chara = c.amavi();
        if (chara) {
            chara->m_kind = a_usergroup;
            chara->SetPosition(position);
            drop(chara, a_x, a_y);
        }
    } else if (is_any(a_name, {"AMAVI_OBJ", "AMAVI_OBJ_UWABAKI"})) {
        // Written before the creator runs, and to 0 as well as 1, so that a costume chosen for an
        // earlier object does not carry over to this one.
        tslAmaviCostume = same(a_name, "AMAVI_OBJ_UWABAKI") ? 1 : 0;
        chara = c.amavi();
        if (chara) {
            chara->m_kind = a_usergroup;
            chara->m_flags = (chara->m_flags & ~(TSL_CHARA_TERRAIN | TSL_CHARA_LANDS | 0x800000u)) | 0x4000000u;
            chara->SetPosition(position);
            chara->SetDirection(a_xdir);
            chara->SetAction(ACT_TALK_LOOP);
        }
    } else if (same(a_name, "BOSS_NET")) {
        chara = c.izuminus(a_x, a_y);
        if (chara)
            chara->m_kind = a_usergroup;
    } else if (same(a_name, "BOSS_FOLMYNE")) {
        chara = c.folmyne(tslTrunc(a_x), tslTrunc(a_y));
        if (chara)
            chara->m_kind = a_usergroup;
    } else if (same(a_name, "21")) {
        // Names nothing.
    } else if (same(a_name, "22")) {
        // This name and "21" must be tested before the number branch, which would otherwise load
        // "enemy22.lua" and "enemy21.lua" for them.
        chara = c.coveredCore(a_x, a_y, a_xdir, a_usergroup);
    } else if (same(a_name, "STELLARCLOCKS")) {
        chara = c.stellarClocks(a_x, a_y, true);
    } else if (whole_number(a_name, &number)) {
        // Numbers below 10, negative ones included, make nothing and are not reported.
        if (number >= 10) {
            char file[32];
            // 12 gives "enemy12.lua" and 123 gives "enemy123.lua". The largest 32-bit number makes
            // 19 characters, which fit the buffer.
            std::snprintf(file, sizeof file, "enemy%02d.lua", number);
            chara = c.presetEnemy(a_x, a_y, a_xdir, file, a_enter, a_motion);
            if (chara)
                chara->m_kind = a_usergroup;
        }
    } else {
        // An empty name also ends here, as does a number too large for 32 bits.
        qerr_printf("未知の敵が指定されています: '%s'\n", a_name.c_str());
    }
    return chara;
}

tslMapObjectResult tslMap_CreateObject(tslMapData* a_data, QXmlNode* a_element, int32_t a_flags)
{
    tslMapObjectResult result;
    if (!a_element)
        return result;
    QXmlNode& node = *a_element;
    const int32_t enabled = int_attr(node, "enabled", 1);
    const char* type_text = node.getattr("type");
    // The type, x and y are checked before "enabled" is looked at, so a disabled element still
    // reports what it lacks.
    if (!type_text)
        qerr_printf("qix08: %s [%d]\n", "type", node.m_line);
    const std::string type = type_text ? type_text : "";
    const int32_t x = node.getattr_int("x");
    const int32_t y = node.getattr_int("y");
    // The position is the centre of the box and the halves are whole numbers: a width of 8 reaches
    // 4 to each side, and so does a width of 9.
    const int32_t half_w = int_attr(node, "width", 8) / 2;
    const int32_t half_h = int_attr(node, "height", 8) / 2;
    // Set before the returns below, because the caller uses it as the key of a deferred element.
    result.x = x;
    if (enabled == 0 || !type_text)
        return result;
    for (const TypeEntry& entry : kTypes) {
        if (!same(type, entry.name))
            continue;
        // Decided before the make function runs, so a deferred element has had no effect yet and
        // can be made in full later.
        if (entry.deferrable && (a_flags & kMapCreateOpenPass)) {
            result.deferred = true;
            return result;
        }
        Element e{node,
                  static_cast<float>(x),
                  static_cast<float>(y),
                  x,
                  y,
                  QRect{wrap_add(x, -half_w), wrap_add(y, -half_h), wrap_add(x, half_w), wrap_add(y, half_h)},
                  a_flags,
                  a_data,
                  &result.addedElsewhere};
        result.chara = entry.make(e);
        // Done here for all types, and it also reaches a character that its creator has already
        // added.
        if (result.chara)
            result.chara->m_flags |= TSL_CHARA_MAP_BOUND;
        return result;
    }
    // A type without a row in the table gives an empty result and no report.
    return result;
}

void tslMap_OpenObjects(tslStageMap* a_map, int32_t a_flags)
{
    tslMapData* data = data_of(a_map);
    if (!data)
        return;
    if (a_map->background) {
        const std::vector<QBGLayer*>& layers = a_map->background->m_layers;
        // Flag 21 is "anotherworld_num", written by tslMap_ReadAttributes, so the attributes must
        // be read before the objects are opened. That many layers, counted from the first, are
        // passed as front layers.
        const int32_t other_world = tslGameFlags.size() > 21 ? tslGameFlags[21] : 0;
        for (size_t i = 0; i < layers.size(); ++i) {
            int32_t back_after = 0;
            // Counts the later layers with a depth of 0 or more. For depths 2, -1, 0 the three
            // layers get 1, 1 and 0.
            for (size_t j = i + 1; j < layers.size(); ++j)
                back_after += layers[j]->m_depth >= 0 ? 1 : 0;
            if (tslCChara* layer = s_creators.bgLayer(static_cast<int32_t>(i) < other_world, back_after, layers[i]))
                tslChara_Queue(layer);
        }
    }
    if (tslCChara* black = s_creators.blackScreen()) {
        black->m_type = 36;
        black->m_collGroup = 7;
        black->m_updateGroup = 0;
        black->m_drawLayer = 6;
        black->m_flags |= TSL_CHARA_MAP_BOUND | TSL_CHARA_SCREEN_SPACE;
        tslChara_Queue(black);
    }
    tslMapObjectQueue objects;
    // The queue is ordered by x, so objects are made from left to right, and at equal x in
    // document order.
    tslMapData_CollectObjects(data, &objects);
    for (const auto& [key, element] : objects) {
        // The open pass bit is added whatever the caller passed, so deferrable types always wait
        // at this point.
        const tslMapObjectResult result = tslMap_CreateObject(data, element, a_flags | kMapCreateOpenPass);
        queue_result(result);
        // The entry only points to the element, which the map data's object list owns; that list
        // must not be rebuilt while entries are pending.
        if (result.deferred)
            data->pending.emplace(result.x, element);
    }
    // Run at once so that elements whose rule already holds appear with the map. The walls, which
    // rule 3 asks about, are not deferrable and have been through creation by now.
    tslMap_SpawnByCreateRule(a_map, a_flags);
}

void tslMap_SpawnByCreateRule(tslStageMap* a_map, int32_t a_flags)
{
    tslMapData* data = data_of(a_map);
    if (!data || data->pending.empty())
        return;
    // Without a player the rules measure from x 0.
    QVec2 player{0.0f, 0.0f};
    if (g_player)
        g_player->GetPoint(&player, 1, TSL_SPACE_WORLD);
    // The side opposite to the map's facing: -1 when the map faces right, 1 when it faces left.
    const int32_t behind = a_map->attributes.muki >= 0 ? -1 : 1;
    for (auto it = data->pending.begin(); it != data->pending.end();) {
        QXmlNode& node = *it->second;
        bool create = false;
        // An element with no "create", or with a value other than 1 to 3, stays pending until its
        // user group is asked for or removed.
        switch (int_attr(node, "create", 0)) {
        case 1:
            create = true;
            break;
        case 2: {
            float x = 0.0f;
            // The x is read again as a float and not taken from the key, because the key is an
            // integer: "100.5" is 100.5 here but has the key 0.
            if (!read_float(node, "x", &x)) {
                qerr_printf("qix12: '%s' [%d]\n", "x", node.m_line);
                x = 0.0f;
            }
            const float d = std::fabs(player.x - x);
            const int32_t reach = int_attr(node, "create_arg", 0);
            // Only the horizontal distance counts, and it must be below the reach. With
            // "create_arg" 300 and the player at 1000, an element at 1299 is made and one at 1300
            // waits. Without a positive "create_arg" the reach is 960.
            create = d < static_cast<float>(reach >= 1 ? reach : 960);
            break;
        }
        case 3:
            create = !s_creators.septumExistsBeyond(player.x, behind);
            break;
        default:
            break;
        }
        if (!create) {
            ++it;
            continue;
        }
        // The entry goes before the creation, so an element is tried once even if nothing comes of
        // it. Erasing drops only the pointer; node stays valid because the object list owns it.
        // The open pass bit is cleared, or the element would be deferred again and lost.
        it = data->pending.erase(it);
        queue_result(tslMap_CreateObject(data, &node, a_flags & ~kMapCreateOpenPass));
    }
}

tslCChara* tslMap_CreateUserGroup(tslStageMap* a_map, int32_t a_usergroup, bool a_fromDocument, bool a_staggered)
{
    tslMapData* data = data_of(a_map);
    if (!data)
        return nullptr;
    tslMapObjectQueue document;
    if (a_fromDocument)
        tslMapData_CollectObjects(data, &document);
    // From the document, the group is looked up in a temporary queue of all "obj" elements, so it
    // can be made again and again and the pending set is left as it is. Otherwise the pending
    // entries are used up.
    tslMapObjectQueue& visited = a_fromDocument ? document : data->pending;
    tslCChara* first = nullptr;
    int32_t queued = 0;
    for (auto it = visited.begin(); it != visited.end();) {
        QXmlNode& node = *it->second;
        if (usergroup_of(node) != a_usergroup) {
            ++it;
            continue;
        }
        it = visited.erase(it);
        // No flags are passed, so nothing is deferred, and blocks, walls and items are made even
        // if the map was opened without them.
        const tslMapObjectResult result = tslMap_CreateObject(data, &node, 0);
        // The first character that was really made is kept, even one that its creator added
        // itself.
        if (!first)
            first = result.chara;
        if (!result.chara || result.addedElsewhere)
            continue;
        // The first is queued at once and the following ones are scheduled at 4, 8, 12 and so on.
        // Without a manager they are all queued at once.
        if (a_staggered && queued > 0 && g_charaManager)
            g_charaManager->Schedule(result.chara, 4 * queued);
        else
            tslChara_Queue(result.chara);
        // Counts only what was handed over here, so elements that made nothing leave no gap in the
        // spacing.
        ++queued;
    }
    return first;
}

int32_t tslMap_CountUserGroup(tslStageMap* a_map, int32_t a_usergroup, int32_t a_groupFilter, int32_t a_limit)
{
    tslMapData* data = data_of(a_map);
    if (!data)
        return 0;
    int32_t count = 0;
    // Only elements still waiting are counted, not characters already on the stage.
    for (const auto& [key, element] : data->pending) {
        if (usergroup_of(*element) != a_usergroup)
            continue;
        // The filter is a collision group, not a value of "group": an element with "group" 1, or
        // with none, matches a filter of 2. A filter of -1 lets all through.
        if (a_groupFilter != -1 && collision_group_of(int_attr(*element, "group", 1)) != a_groupFilter)
            continue;
        ++count;
        // Lets a caller stop early: a limit of 1 answers whether the group has any left. Zero or
        // less counts them all.
        if (a_limit > 0 && count >= a_limit)
            break;
    }
    return count;
}

void tslMap_RemoveUserGroup(tslStageMap* a_map, int32_t a_usergroup)
{
    tslMapData* data = data_of(a_map);
    if (!data)
        return;
    // A negative number stands for all groups, so it cannot be used to pick out elements with that
    // same negative "usergroup".
    if (a_usergroup < 0) {
        data->pending.clear();
        return;
    }
    // Only the waiting entries go. The elements stay in the object list, so tslMap_CreateUserGroup
    // can still make them from the document.
    std::erase_if(data->pending, [a_usergroup](const auto& a_entry) { return usergroup_of(*a_entry.second) == a_usergroup; });
}

tslMapPoint tslMap_GetFirstPendingPosition(tslStageMap* a_map)
{
    tslMapData* data = data_of(a_map);
    if (!data || data->pending.empty())
        return {};
    // The set is ordered by x, so this is the leftmost waiting element, not the first in the
    // document.
    QXmlNode& first = *data->pending.begin()->second;
    return {int_attr(first, "x", 0), int_attr(first, "y", 0)};
}

void tslMap_SetAmbientSoundsOn(bool a_on)
{
    s_ambientOn = a_on;
}

bool tslMap_AmbientSoundsOn()
{
    return s_ambientOn;
}

void tslMap_StepAmbientSound(tslStageMap* a_map, float a_listenerX)
{
    tslMapData* data = data_of(a_map);
    // Only the first entry is played. The opening pass runs in order of x, so that is the leftmost
    // "SOUND" of the map that has a file.
    if (data && !data->sounds.empty())
        tslMap_UpdateAmbientSound(&data->sounds.front(), a_listenerX);
}

namespace {

bool ambient_playing()
{
    // The group may have empty slots, so each buffer is tested for null before it is asked.
    for (QSoundBuffer* buffer : tslSound_Groups[kAmbientGroup].m_buffers)
        if (buffer && buffer->is_playing())
            return true;
    return false;
}

} // namespace

void tslMap_UpdateAmbientSound(const tslMapSound* a_sound, float a_listenerX)
{
    int32_t level = 0;
    // A null sound keeps the level at 0, which leads to the fade below; so does a missing g_sound.
    if (a_sound) {
        const int32_t d = tslTrunc(std::fabs(static_cast<float>(a_sound->x) - a_listenerX));
        // The inner range maps to the highest volume and the outer range to the lowest. With
        // ranges 100 and 500 and volumes 255 and 0, a distance of 300 is halfway and gives about
        // 127.
        const int32_t v = qmath_map_range_i(d, a_sound->rangeInner, a_sound->rangeOuter, a_sound->volMax,
                                            a_sound->volMin);
        const int32_t setting = g_sound ? g_sound->m_effects_volume : 0;
        // Scales by the player's effect volume: 127 at a setting of 128 gives 63. The product is
        // made in 64 bits so that large volumes from the document cannot overflow it.
        level = static_cast<int32_t>(static_cast<int64_t>(v) * setting / 255);
    }
    // A level of 10 or less counts as silence and takes the fade path; 11 is the lowest that
    // plays.
    if (a_sound && level > 10) {
        tslSound_SetGroupVolume(kAmbientGroup, level);
        // Started only while nothing in the group is playing; without that test each step would
        // start the sound again. The volume above is updated on each step, so it follows the
        // listener.
        if (tslSound_IsOn() && !ambient_playing())
            tslSound_PlayInGroup(kAmbientGroup, a_sound->file.c_str(), 0.0f, -1, 0.0f, 0.0f, false);
        return;
    }
    if (tslSound_IsOn() && ambient_playing()) {
        tslSound_Groups[kAmbientGroup].fadeout(30);
        tslSound_SetGroupVolume(kAmbientGroup, 0);
    }
}
