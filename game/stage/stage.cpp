/*
 * Sets up and tears down everything a running stage needs: random generator, script, player, map,
 * camera, HUD, message host and fade. The constructor only settles the scene id and the demo
 * settings; Start does the building, reporting progress from 0 to 100 as it goes. Most of what it
 * builds hangs on globals that the helpers here and other modules read, so the order in Start
 * matters, and End has to undo each piece. m_opened ties the two together: Start does nothing
 * while it is set, and End does its full teardown only then.
 */
#include "game/stage/stage.h"

#include <string>

#include "engine/app/log.h"
#include "engine/gfx/tex.h"
#include "engine/input/replay.h"
#include "engine/io/stream.h"
#include "game/core/app.h"
#include "game/core/chara_manager.h"
#include "game/core/data.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/core/sound.h"
#include "game/core/stage_sequence.h"
#include "game/enemy/enemy_stats.h"
#include "game/front/screens/gameover.h"
#include "game/hud/effects.h"
#include "game/hud/gauge.h"
#include "game/hud/message/message.h"
#include "game/hud/message/signs.h"
#include "game/hud/noise.h"
#include "game/hud/rain.h"
#include "game/hud/shadow_drawer.h"
#include "game/player/formatter_cutin.h"
#include "game/player/input_record.h"
#include "game/player/motion_ani_set.h"
#include "game/player/nao.h"
#include "game/player/player.h"
#include "game/player/rie.h"
#include "game/player/shot.h"
#include "game/stage/camera.h"
#include "game/stage/demo.h"
#include "game/stage/fade_screen.h"
#include "game/stage/holds.h"
#include "game/stage/map_objects.h"
#include "game/stage/camera.h"
#include "game/stage/mana.h"
#include "game/stage/stage_script.h"
#include "game/front/pause/pause.h"
#include "game/player/partner_follow.h"
#include "game/stage/stage_step.h"
#include "game/stage/stage_clear.h"
#include "game/stage/stage_fade.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_sequence_states.h"
#include "game/stage/stage_start.h"
#include "game/stage/stage_step.h"
#include "game/stage/stage_vars.h"

QRandom* g_stageRand = nullptr;

// Gives 0 when there is no generator, which is the case before the first Start and after End, so
// callers need no check of their own.
int32_t tslStageRand_Int(int32_t a_n)
{
    return g_stageRand ? qrand_int(g_stageRand, a_n) : 0;
}
tslCChara* g_partner = nullptr;
tslCScene* g_nextScene = nullptr;
tslDemoSettings* g_demo = nullptr;
QTex* g_stageMaskTex = nullptr;

namespace {

// Takes precedence over the application's sequence while it is set; setting null hands the choice
// back to the application.
tslStageSequence* g_testSequence = nullptr;

// The flags a stage's start clears besides the holds.
constexpr int32_t kStartClearedFlags[] = {11, 12, 16, 17, 20, 21, 22, 23, 25, 26, 27, 31, 32, 34, 40};

// Game flag 0 picks the playable character: 1 Rie, anything else Nao (a value other than 0 is
// reported once, so every stage has a player).
tslCPlayer* create_player()
{
    const int32_t kind = tslGameFlags[0];
    if (kind == 1)
        return CRiePlayer_Create();
    if (kind != 0) {
        static bool reported = false;
        if (!reported) {
            reported = true;
            qerr_printf("stage: playable character %d is unknown; Nao plays\n", kind);
        }
    }
    return tslNao_Create();
}

// A missing replay ends the program, as every missing data file does. One that opens but whose
// header is refused is named in the log with the check it failed; the demo then plays without
// keys, as one whose replay has run out (the stage's tick never lets the devices play a demo).
void open_replay(tslCStage* a_stage, int32_t* a_seed)
{
    // a_seed is written only when the replay is accepted. A refused one leaves the caller's value,
    // which is 0 in Start.
    const char* name = g_demo->replayName.c_str();
    QStream* stream = tslData_OpenRequired(name);
    QReplayHeader header = QReplayHeader::ok;
    a_stage->m_replay = QReplayPlayer::open(stream, &header);
    stream->release();
    if (a_stage->m_replay)
        *a_seed = a_stage->m_replay->getseed();
    else
        qlog_printf("DEMO REPLAY REFUSED, the demo plays without keys: %s: %s\n", name, qreplay_header_problem(header));
}

// The HUD, queued into the character manager; the stage keeps a reference of its own until its
// end.
void create_gauge(tslCPlayer* a_player)
{
    tslCGauge* gauge = tslGauge_Create();
    gauge->addref();
    g_charaManager->Add(gauge);
    // The new gauge takes its score and coins from flags 35 and 36, which are not among the flags
    // Start clears.
    tslGaugeCounter_Set(gauge->m_score, tslGameFlags[35]);
    tslGaugeCounter_Set(gauge->m_coins, tslGameFlags[36]);
    tslGauge_RegisterRadarChara(a_player);
}

void release_gauge()
{
    // The pointer is copied first, so the stage's own reference can still be dropped after
    // tslGauge_Release, whatever that does to g_gauge.
    tslCGauge* gauge = g_gauge;
    tslGauge_Release();
    if (gauge)
        gauge->release();
}

void create_message_host()
{
    auto* host = new tslMessageHost;
    tslMessage_Init(host);
    tslMessage_SetStageHost(host);
}

void release_message_host()
{
    tslMessageHost* host = tslMessage_StageHost();
    if (!host)
        return;
    tslMessage_Release(host);
    delete host;
    tslMessage_SetStageHost(nullptr);
}

void release_map()
{
    // Does nothing without a map, so the first tslStage_CreateMap of a stage and End can both call
    // it freely.
    if (!g_stageMap)
        return;
    tslStageMap_Release(g_stageMap);
    delete g_stageMap;
    g_stageMap = nullptr;
}

} // namespace

tslStageSequence* tslStage_GetSequence()
{
    if (g_testSequence)
        return g_testSequence;
    const auto* app = dynamic_cast<const tslCApp*>(g_app);
    // Null when g_app is null or is not a tslCApp; callers pass that null on.
    return app ? app->m_sequence : nullptr;
}

void tslStage_SetSequence(tslStageSequence* a_sequence)
{
    g_testSequence = a_sequence;
}

tslCStage::tslCStage(int32_t a_sceneid, int32_t a_demo)
    : m_demo(a_demo)
{
    m_wantsloading = true;
    // Only bit 0 asks for a demo: 1 and 3 load one, 2 does not. A demo's own scene replaces the id
    // passed in, and a negative id from either source becomes 0.
    if (a_demo & 1) {
        delete g_demo;
        g_demo = new tslDemoSettings;
        tslStage_LoadDemo(g_demo);
        a_sceneid = g_demo->sceneId;
    } else {
        g_demo = nullptr;
    }
    m_sceneId = a_sceneid < 0 ? 0 : a_sceneid;
    g_stageViewAngle = 0.0f;
}

tslCStage::~tslCStage() = default;

void tslCStage::Start()
{
    if (m_opened)
        return;
    tslMap_SetAmbientSoundsOn(true);
    tslStageClear_Destroy();
    g_goSign = new tslCGoSign;
    g_jumpSign = new tslCJumpSign;

    SetProgress(0);
    m_frameCount = m_worldTick = m_tickCount = -1;
    g_demoEnded = false;
    tslGameFlags[29] = 1;
    tslStageVars_Clear();
    // Set before the larger pieces are built, so an End from here on takes the full teardown path.
    m_opened = true;

    tslManaDensity_SetLevel(1.0f);
    g_manaDensityInc = 0.0f;
    g_manaDensityEffect = QTweenF{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    tslMapChange_Clear();
    g_playerAreaMode = 3;
    g_inputRecords[0].key = QKeyState{};
    g_inputRecords[1].key = QKeyState{};

    SetProgress(10);
    tslFormatterCutin_Delete();
    int32_t seed = 0;
    if (g_demo)
        open_replay(this, &seed);
    g_stageRand = new QRandom;
    qrand_init(g_stageRand, 5489);
    // This seeding is the one that counts. Without an accepted replay the seed is 0, so each such
    // stage starts from the same random state.
    qrand_init(g_stageRand, static_cast<uint32_t>(seed));
    g_stageRand->m_draws = 0;
    tslParams_LoadSceneParams();

    SetProgress(20);
    g_stageScript = new tslCStageScript(m_sceneId, tslStage_GetSequence());
    // Flag 15 has to be filled before it is read just below, and the script has to exist before
    // that.
    tslStageScript_GetStat(&tslGameFlags[15]);

    SetProgress(30);
    // Only the value 1 selects the "_s" motions; any other value selects "_b". The prefixes must
    // be in place before the player is created and Preload reads the motions.
    const bool first_set = tslGameFlags[15] == 1;
    tslMotionAni_Nao.m_prefix = first_set ? "nao_s" : "nao_b";
    tslMotionAni_Rie.m_prefix = first_set ? "rie_s" : "rie_b";

    SetProgress(40);
    tslEffect_LoadResources();
    tslShot_LoadTable();

    SetProgress(50);
    create_message_host();
    tslEnemyCounts = tslEnemyCountsRecord{};
    tslEnemyScriptCache_Clear();

    SetProgress(80);
    tslNoise_Texture = tslNoise_CreateTexture();

    SetProgress(85);
    tslCPlayer* player = create_player();
    // The player's motions are read now, behind the loading screen, rather than at each one's
    // first use in play.
    (player->IsRie() ? tslMotionAni_Rie : tslMotionAni_Nao).Preload();
    player->SetAction(0);
    g_charaManager->Add(player);
    // Set before the map is created, because tslStage_CreateMap also places the player.
    g_player = player;

    SetProgress(90);
    std::string map;
    tslStageSeq_GetMap(m_sceneId, tslStage_GetSequence(), &map);
    tslStage_CreateMap(map.c_str(), "", 0);
    tslCamera_Destroy(g_cameraHolder);
    g_cameraHolder = new tslCameraHolder;
    tslCamera_Create(g_cameraHolder);
    tslStage_SetPlayerArea(true);
    tslInputCommands_Load(&g_inputRecords[0]);
    create_gauge(player);
    m_noise = new tslCNoise;

    SetProgress(100);
    QStream* mask = tslData_OpenRequired("test_mask.tex");
    g_stageMaskTex = QTex::create_from_stream(mask);
    mask->release();

    tslGauge_SetManaDensity(tslManaDensity_Get());
    m_state = 0;
    g_shadow_drawer = new tslCShadowDrawer;
    if (tslStage_CurrentFadeMode() == 0)
        tslStage_ClearTransition();
    // The stage owns the fade screen and the global only borrows it, so End clears the global
    // before releasing m_fade.
    m_fade = new tslCFadeScreen;
    g_stageFadeScreen = m_fade;
    g_drawMode = tslDrawModeState{};

    // Coming this late, the clearing also wipes whatever the script, the map or the player wrote
    // to these flags earlier in Start. Flags 15 and 29 are not in the list and keep their values.
    for (int32_t flag : kStartClearedFlags)
        tslGameFlags[flag] = 0;
    tslStage_ResetScreenFade();
    g_rain.on = 0;
    g_rain.accumulator = 0;
    g_scriptBlackAlpha = 0;
    g_secondBlackAlpha = 0;
    tslStageHolds_Reset();

    tslStage_ResetCameraToPlayer();
    tslGauge_SetManaDensity(g_stageMap->attributes.manaLevel);
    // tslStage_CreateMap has replaced the level of 1.0 set at the top with the map's own, so the
    // noise starts at the strength for this map.
    m_noise->SetAlpha(tslStage_NoiseTargetAlpha(tslManaDensity_Get()));
    m_furthestX = player->m_pos.x;
}

void tslCStage::End()
{
    // A stage that never started made nothing of its own: only the characters go.
    if (!m_opened) {
        if (g_charaManager)
            g_charaManager->Clear();
        return;
    }
    qref_release(m_noise);
    qref_release(m_replay);
    delete g_goSign;
    g_goSign = nullptr;
    delete g_jumpSign;
    g_jumpSign = nullptr;
    delete g_demo;
    g_demo = nullptr;
    g_stageBossId = 0;
    tslSound_Clear();
    g_stageFadeScreen = nullptr;
    qref_release(m_fade);
    qref_release(m_gameover);
    // Cleared before the manager drops the characters, so nothing that runs during that clearing
    // finds a pointer to a character already gone.
    g_player = nullptr;
    g_partner = nullptr;
    if (g_charaManager)
        g_charaManager->Clear();
    tslPause_Cleanup();
    tslStageStart_Destroy();
    // The map goes after the characters, so they can still reach it while they are being removed.
    release_map();
    tslEdgeCache_Clear();
    delete g_shadow_drawer;
    g_shadow_drawer = nullptr;
    tslEffect_ReleaseResources();
    release_message_host();
    release_gauge();
    qref_release(tslNoise_Texture);
    tslCamera_Destroy(g_cameraHolder);
    g_cameraHolder = nullptr;
    qref_release(g_stageMaskTex);
    // Reused here to drop the screen copy and the textures that a display change would also
    // discard.
    OnDisplayChange();
    m_opened = false;
    delete g_stageScript;
    g_stageScript = nullptr;
    delete g_stageRand;
    g_stageRand = nullptr;
    tslShot_ReleaseTable();
}

void tslCStage::OnDisplayChange()
{
    tslStage_ReleaseScreenCopy();
    tslPause_OnDisplayChange();
    tslStageStart_ReleaseTextures();
}

bool tslCStage::Query()
{
    // Both ends of the range count: 21 and 24 pass, 20 and 25 do not. Start leaves m_state at 0,
    // so a fresh stage answers false, and either flag being nonzero overrides the state.
    return tslGameFlags[31] == 0 && tslGameFlags[32] == 0 && m_state >= 21 && m_state <= 24;
}

void tslStage_CreateMap(const char* a_map, const char* a_anchor, int32_t a_flags)
{
    // The old map is deleted before a_map and a_anchor are read, so neither may point into its
    // mapName or anchorName; pass a copy to reload the same map.
    release_map();
    g_stageMap = new tslStageMap(a_map);
    tslStageMap_PlacePlayer(a_anchor, a_flags);
    // The names are stored only after the player is placed, so code run by the placing does not
    // see them yet. A null name is kept as an empty string.
    g_stageMap->mapName = a_map ? a_map : "";
    g_stageMap->anchorName = a_anchor ? a_anchor : "";
    tslManaDensity_SetLevel(g_stageMap->attributes.manaLevel);
    g_manaDensityInc = g_stageMap->attributes.manaIncrement;
}
