#include "game/game.h"

#include <cstdio>

#include "campaign/career.h"
#include "campaign/objectives.h"
#include "campaign/operations.h"
#include "campaign/save_games.h"
#include "campaign/statistics.h"
#include "campaign/tutorial.h"
#include "audio/audio_engine.h"
#include "core/clocks.h"
#include "input/gamepad.h"
#include "input/input_mode.h"
#include "input/keyboard_mouse.h"
#include "core/math_random.h"
#include "core/worker_threads.h"
#include "game/worker_bodies.h"
#include "interface/frontend.h"
#include "interface/air_range_display.h"
#include "interface/hud.h"
#include "interface/intro.h"
#include "interface/message_line.h"
#include "interface/player_controls.h"
#include "interface/player_orders.h"
#include "interface/production_previews.h"
#include "interface/message_boxes.h"
#include "interface/texts.h"
#include "multiplayer/chat.h"
#include "multiplayer/matchmaker.h"
#include "multiplayer/net_game.h"
#include "multiplayer/net_messages.h"
#include "navigation/ai/ai_pipeline.h"
#include "navigation/ai/ai_snapshot.h"
#include "navigation/ai/ai_state.h"
#include "navigation/ai_mesh.h"
#include "navigation/auto_shipping.h"
#include "navigation/distance_tables.h"
#include "navigation/map_graph.h"
#include "navigation/regions.h"
#include "navigation/route_finder.h"
#include "navigation/route_requests.h"
#include "platform/gpu/gpu.h"
#include "platform/sys/sys.h"
#include "render/buffer_rings.h"
#include "render/camera_control.h"
#include "render/cameras.h"
#include "render/clouds.h"
#include "render/colours.h"
#include "render/globe_mesh.h"
#include "render/globe_patches.h"
#include "render/globe_surface.h"
#include "render/glow_sprites.h"
#include "render/line_batches.h"
#include "render/quad_queue.h"
#include "render/render_states.h"
#include "render/scorch_marks.h"
#include "render/screen_passes.h"
#include "render/sky.h"
#include "render/wind_field.h"
#include "view/damage_particles.h"
#include "view/entity_drawing.h"
#include "view/formations.h"
#include "view/globe_effects.h"
#include "view/markers.h"
#include "view/mini_renders.h"
#include "view/models.h"
#include "view/tiles.h"
#include "world/air_bases.h"
#include "world/army_manager.h"
#include "world/battles.h"
#include "world/calendar.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/nuclear_bases.h"
#include "world/players.h"
#include "world/pools.h"
#include "world/spatial_grids.h"
#include "world/unit_types.h"
#include "world/world_tick.h"

namespace {

GameStepHook g_pfnGameStepHook = nullptr;
// EndLevel runs once per started level.
bool g_bLevelActive = false;
const f32 kGlobeCentre[3] = {0.0f, 0.0f, 0.0f};

bool RunGameStep(const char* callText) { return g_pfnGameStepHook == nullptr || g_pfnGameStepHook(callText); }

}  // namespace

// One step of a fixed order: a plain call, passed through the step hook.
#define GAME_STEP(call)              \
  do {                               \
    if (RunGameStep(#call)) { call; } \
  } while (0)

// A step whose result the list keeps.
#define GAME_STEP_RESULT(result, call)          \
  do {                                          \
    if (RunGameStep(#call)) { (result) = call; } \
  } while (0)

void SetGameStepHook(GameStepHook hook) { g_pfnGameStepHook = hook; }

void TickClocks() { TickClocksAt(u32(SysReadCounter()), IsFrontendPausingGame()); }

// === One-time initialisation ============================================================================
void InitGameOnce() {
  // --- Save system, network, input mode, tutorial ---
  GAME_STEP(ResetSaveGameGlobals());
  GAME_STEP(InitNetMessages());
  GAME_STEP(InitNetwork());
  GAME_STEP(InitInputMode());
  GAME_STEP(ResetTutorialSkillStates());
  // --- Random numbers, fades, campaign ---
  GAME_STEP(InitRandom());
  GAME_STEP(ResetThreadStartFlag());
  GAME_STEP(BuildRandomPermutations());
  GAME_STEP(InitScreenFades());
  GAME_STEP(ResetCareer());
  GAME_STEP(ResetOperationRunner());
  // --- Globe, models, texts ---
  GAME_STEP(InitGlobeSurface());
  GAME_STEP(InitModels());
  GAME_STEP(InitFormationTables());
  GAME_STEP(ResetTextSystem());
  GAME_STEP(InitTrackPaths());
  // --- Worker threads: started before the map, the clocks and the audio; none is woken before the
  // first tick ---
  GAME_STEP(StartWorkerThreads());
  GAME_STEP(BuildGlobePatchGrid());
  GAME_STEP(InitUnitTypeMasks());
  GAME_STEP(FillMissingMouseWordings());
  GAME_STEP(InitPerformanceFrequency());
  // --- The world map and the clocks ---
  GAME_STEP(LoadWorldMap(THREAD_SLOT_MAIN));
  GAME_STEP(InitAIMesh());
  GAME_STEP(InitClocks());
  GAME_STEP(InitQuadQueue());
  GAME_STEP(ResetLineBatches());
  GAME_STEP(ResetDamageParticles());
  // --- Input, camera, army and facility types, controls, sky, audio ---
  GAME_STEP(InitGamepad());
  GAME_STEP(InitMouse());
  GAME_STEP(InitGlobeCamera());
  GAME_STEP(InitUnitTypes());
  GAME_STEP(InitFacilityTypes());
  GAME_STEP(InitPlayerControls());
  GAME_STEP(InitStarField());
  GAME_STEP(cAudioEngine::Init());
  GAME_STEP(cAudioEngine::InitMusic());
  GAME_STEP(LoadCityGlow());
  GAME_STEP(ResetChosenNation());
  // --- Intro and frontend ---
  GAME_STEP(StartIntro());
  GAME_STEP(InitFrontend());
  GAME_STEP(ResetFrontendCursor());
  GAME_STEP(InitSpatialGrids());
  // Last: a connection to the matchmaker made before the window exists (bounded by its timeout).
  GAME_STEP(ReconnectMatchmaker());
}

// === Level start ==========================================================================================
void StartLevel(i32 level) {
  g_nCurrentOperation = level;
  g_nHighlightedOperation = level;
  g_bLevelActive = true;
  GAME_STEP(ReloadWorldTextureIfScorched());
  GAME_STEP(ResetNetPeersForLevel());
  GAME_STEP(ClearTutorialCameraFlag());
  GAME_STEP(ResetOperationIdleState());
  // The cloud thread may still be stepping the wind field: the resets below write it.
  GAME_STEP(WaitForCloudFieldStep());
  GAME_STEP(PlaceClouds());
  GAME_STEP(cAudioEngine::OnLevelStart());
  GAME_STEP(ResetWindEvents());
  GAME_STEP(LoadCloudField());
  GAME_STEP(ResetTextSystem());
  ResetTileQueues();
  // --- World: diplomacy, routes, pools, players; facilities before armies, both before the
  // operation's set-up script ---
  GAME_STEP(ResetDiplomacy());
  GAME_STEP(ResetDistanceTableCache());
  GAME_STEP(ClearRouteCache());
  // The air-base lists drop the previous level's carriers and airstrips; the first tick rebuilds them.
  GAME_STEP(ResetAirBases());
  GAME_STEP(ClearTaskPool());
  GAME_STEP(ResetPlayers());
  GAME_STEP(ResetMiniRenderPool());
  GAME_STEP(LoadLevelFacilities());
  GAME_STEP(StartLevelUnits(THREAD_SLOT_MAIN));
  GAME_STEP(ResetControlRecordList());
  GAME_STEP(ResetNuclearExplosions());
  GAME_STEP(ResetPlayerControls());
  GAME_STEP(ResetCalendar());
  GAME_STEP(ResetSunAngles());
  GAME_STEP(ResetBattles());
  GAME_STEP(ResetFrontend());
  GAME_STEP(ResetAIThreadState());
  GAME_STEP(ClearRouteRequests());
  GAME_STEP(ResetGamepadForLevel());
  GAME_STEP(ResetMouseForLevel());
  GAME_STEP(ResetFrameTimeRing());
  GAME_STEP(ClearReachabilityCaches());
  GAME_STEP(ClearRegionOutlineQueue());
  GAME_STEP(ResetScreenDim());
  GAME_STEP(ResetPlayerStats());
  GAME_STEP(ResetCameraZoomState());
  GAME_STEP(ResetHudOverlay());
  GAME_STEP(ResetNetChat());
  GAME_STEP(ClearMessageLine());
  GAME_STEP(ResetAIForLevel());
  GAME_STEP(ResetLocationObjectives());
  // --- The operation ---
  GAME_STEP(StartOperation(THREAD_SLOT_MAIN));
  GAME_STEP(ClearTimedMessage());
  GAME_STEP(EnterNetGameState());
  GAME_STEP(ResetTutorialForLevel());
  GAME_STEP(PrepareIntroAtLevelStart(THREAD_SLOT_MAIN));
  GAME_STEP(ResetNationHighlightQueue());
  GAME_STEP(ResetNetBuffers());
  GAME_STEP(SendStartGameMetrics(level));
}

// === Level end ============================================================================================
void EndLevel() {
  if (!g_bLevelActive) return;
  g_bLevelActive = false;
  GAME_STEP(StopAIPass(THREAD_SLOT_MAIN));
  GAME_STEP(LeaveNetGame());
  GAME_STEP(ReleaseProductionPreviewsAtLevelEnd());
  GAME_STEP(ClearUnitPoolAtLevelEnd());
  GAME_STEP(ClearFacilityPool());
  GAME_STEP(ClearOperationInProgress());
  GAME_STEP(cAudioEngine::OnLevelEnd());
}

// The driver may work on the scene drawn so far while the rest of the frame is still being submitted.
// Not a step of the frame: it changes nothing that is drawn.
void FlushSceneWork() {
  if (cRenderStates::m_pDevice) cRenderStates::m_pDevice->Flush();
}

// === The tick =============================================================================================
void UpdateGameFrame() {
  // --- Frame queues and clocks ---
  GAME_STEP(RunWorldGridSteps());
  GAME_STEP(ResetQuadQueue());
  GAME_STEP(ResetScreenTextQueues());
  GAME_STEP(ResetGroupOutlineBox());
  GAME_STEP(TickClocks());
  GAME_STEP(cAudioEngine::UpdateMusic());
  GAME_STEP(UpdateClouds());
  // The cloud picture is painted while the rest of the tick runs.
  FlushSceneWork();
  GAME_STEP(ResetHudLineStack());
  // --- Input ---
  GAME_STEP(UpdateGamepad(IsFrontendPausingGame()));
  GAME_STEP(UpdateMouse(IsFrontendPausingGame()));
  GAME_STEP(UpdateInputMode());
  // --- Operation, world and camera ---
  GAME_STEP(UpdateLocationObjectives());
  GAME_STEP(UpdateOperationRunner(THREAD_SLOT_MAIN));
  GAME_STEP(UpdateOperationIdleHints());
  GAME_STEP(UpdateDiplomacy());
  GAME_STEP(UpdateSun());
  GAME_STEP(UpdateFlickerColours());
  GAME_STEP(RunWorldArmySteps(THREAD_SLOT_MAIN));
  GAME_STEP(UpdateGlobeCameraControl(THREAD_SLOT_MAIN));
  GAME_STEP(UpdateTutorial(THREAD_SLOT_MAIN));
  GAME_STEP(UpdateAirRangeDisplay(THREAD_SLOT_MAIN));
  GAME_STEP(UpdatePlayerControls(THREAD_SLOT_MAIN));
  GAME_STEP(UpdateAutoShipping(THREAD_SLOT_MAIN));
  // --- Messages, network, frontend ---
  GAME_STEP(PostFeedbackReminder());
  GAME_STEP(UpdateNetChat());
  GAME_STEP(UpdateMessageLine());
  GAME_STEP(UpdateMatchmaker());
  GAME_STEP(UpdateFrontend(THREAD_SLOT_MAIN));
  // --- Battles, calendar, computer players, routes ---
  GAME_STEP(RunWorldBattleAndPlanningSteps(THREAD_SLOT_MAIN));
  GAME_STEP(UpdateAIMeshEditor(THREAD_SLOT_MAIN));
  GAME_STEP(ExpireReachabilityCache(THREAD_SLOT_MAIN));
  GAME_STEP(cAudioEngine::UpdateSounds(THREAD_SLOT_MAIN));
  GAME_STEP(SamplePowerHistory(THREAD_SLOT_MAIN));
  GAME_STEP(UpdateAirRangeRings(THREAD_SLOT_MAIN));
  GAME_STEP(UpdateScreenFades());
  // --- What is on screen ---
  GAME_STEP(UpdateUnitsOnScreenState(THREAD_SLOT_MAIN, g_pGlobeCam));
  GAME_STEP(UpdateFacilitiesOnScreenState(THREAD_SLOT_MAIN, g_pGlobeCam));
  GAME_STEP(UpdateBattlesOnScreenState(THREAD_SLOT_MAIN, g_pGlobeCam));
  GAME_STEP(UpdateProductionPreviews(THREAD_SLOT_MAIN));
  GAME_STEP(ChooseMiniRendersForFrame(g_GameClock.timeMs));
  GAME_STEP(UpdateIntro(THREAD_SLOT_MAIN));
  GAME_STEP(UpdateMessageBoxes());
  GAME_STEP(UpdateNetGame(THREAD_SLOT_MAIN));
  // Last, so that key edges reach the game one tick after mouse and gamepad edges.
  GAME_STEP(UpdateKeyboard(IsFrontendPausingGame()));

  // --- The deferred level changes: only once the screen has been dark for a whole frame (the
  // previous and the current fade value both exactly 0) and no computer-player pass is running,
  // since EndLevel clears the pools a pass reads ---
  cFadeChannel& operationFade = g_aScreenFadeChannels[FADE_CHANNEL_OPERATION];
  if (g_nNextOperation >= 0 && operationFade.previous == 0.0f && operationFade.current == 0.0f &&
      !IsAIPassRunning()) {
    GAME_STEP(EndLevel());
    GAME_STEP(StartLevel(g_nNextOperation));
    operationFade.target = 1.0f;
    g_nNextOperation = -1;
  }
  cFadeChannel& loadFade = g_aScreenFadeChannels[FADE_CHANNEL_LOAD];
  if (g_pPendingLoadFile != nullptr && loadFade.previous == 0.0f && loadFade.current == 0.0f &&
      !IsAIPassRunning()) {
    GAME_STEP(EndLevel());
    GAME_STEP(StartLevel(-1));
    loadFade.target = 1.0f;
    bool careerOnly = false;
    // LoadGame closes the file itself.
    FILE* file = g_pPendingLoadFile;
    g_pPendingLoadFile = nullptr;
    GAME_STEP(LoadGame(file, &careerOnly, THREAD_SLOT_MAIN));
    if (careerOnly) {
      g_bOperationInProgress = 0;
      GAME_STEP(OpenFrontendOnOperationSelection(false));
    }
  }
}

// === The frame render =====================================================================================
void BeginSceneRender() {
  cGpuDevice* device = cRenderStates::m_pDevice;
  if (device == nullptr) return;
  cGpuShaderResourceView* none = nullptr;
  device->PSSetShaderResources(0, 1, &none);
  cGpuRenderTargetView* target = cRenderStates::m_pRTView_Main_Screen;
  device->OMSetRenderTargets(1, &target, cRenderStates::m_pDSV_Main_Screen);
  const f32 black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  if (target != nullptr) device->ClearRenderTargetView(target, black);
  if (cRenderStates::m_pDSV_Main_Screen != nullptr)
    device->ClearDepthStencilView(cRenderStates::m_pDSV_Main_Screen, GPU_CLEAR_DEPTH, 1.0f, 0);
}

void RenderGameFrame() {
  GAME_STEP(BeginSceneRender());
  // --- Sky, close-ups, globe ---
  GAME_STEP(RenderStarField());
  GAME_STEP(RenderChosenMiniRenders(g_GameClock.timeMs));
  // Not a step of the frame: it draws nothing, only chooses how the city lights show, before the
  // globe surface that may show them.
  ChooseCityGlowForFrame();
  GAME_STEP(RenderGlobeSurface(THREAD_SLOT_MAIN, g_pGlobeCam, kGlobeCentre, false));
  FlushSceneWork();
  GAME_STEP(DrawShippingRoutes());
  GAME_STEP(RenderNationHighlightSweep(THREAD_SLOT_MAIN));
  GAME_STEP(RenderBridges(THREAD_SLOT_MAIN));
  GAME_STEP(DrawQueuedRegionOutlines(THREAD_SLOT_MAIN));
  GAME_STEP(RenderCityGlow(THREAD_SLOT_MAIN));
  FlushSceneWork();
  GAME_STEP(RenderThickLines3D(true));
  GAME_STEP(RenderThickLines3D(false));
  GAME_STEP(RenderTilesShadowBatch(THREAD_SLOT_MAIN));
  FlushSceneWork();
  GAME_STEP(RenderGlobeCloudLayer(THREAD_SLOT_MAIN, g_pGlobeCam, kGlobeCentre, false));
  FlushSceneWork();
  // --- Facilities and armies ---
  GAME_STEP(DrawFacilities(THREAD_SLOT_MAIN));
  GAME_STEP(DrawUnits(THREAD_SLOT_MAIN));
  FlushSceneWork();
  GAME_STEP(RenderTileGlows(THREAD_SLOT_MAIN));
  GAME_STEP(DrawNuclearExplosions(THREAD_SLOT_MAIN));
  GAME_STEP(RefreshHoverAndSelection(THREAD_SLOT_MAIN));
  GAME_STEP(FlushQuadQueue(THREAD_SLOT_MAIN, 0));
  FlushSceneWork();
  GAME_STEP(RenderFacilityFlagGlobes(THREAD_SLOT_MAIN));
  // The high cloud layer only near the globe.
  if (g_fCameraZoom < 1.999f) GAME_STEP(RenderGlobeCloudLayer(THREAD_SLOT_MAIN, g_pGlobeCam, kGlobeCentre, true));
  GAME_STEP(RenderSunGlowAndMoon(THREAD_SLOT_MAIN));
  GAME_STEP(RenderGlobeAtmosphere(THREAD_SLOT_MAIN, g_pGlobeCam, kGlobeCentre));
  FlushSceneWork();
  // --- Screen layers ---
  GAME_STEP(DrawTimedMessage());
  GAME_STEP(RenderThinLines());
  GAME_STEP(RenderSunGlareDim());
  GAME_STEP(RenderSunSprite());
  GAME_STEP(RenderOutlinedLines2D());
  GAME_STEP(RenderThickLines2D());
  GAME_STEP(RenderScreenTexts(1, THREAD_SLOT_MAIN));
  GAME_STEP(FlushQuadQueue(THREAD_SLOT_MAIN, 1));
  GAME_STEP(RenderSceneFade());
  GAME_STEP(RenderScreenDim());
  GAME_STEP(FlushQuadQueue(THREAD_SLOT_MAIN, 2));
  GAME_STEP(RenderScreenTexts(0, THREAD_SLOT_MAIN));
  GAME_STEP(RenderGlowSprites());
  GAME_STEP(FlushQuadQueue(THREAD_SLOT_MAIN, 3));
  GAME_STEP(ResetQuadQueue());
  // --- Tutorial mask and the last texts ---
  GAME_STEP(RenderTutorialFadeMask(THREAD_SLOT_MAIN));
  GAME_STEP(RenderScreenTexts(2, THREAD_SLOT_MAIN));
  GAME_STEP(FlushQuadQueue(THREAD_SLOT_MAIN, 3));
  GAME_STEP(RenderGlowSprites());
  // --- Post passes; the gamma pass writes the scene target into the back buffer ---
  GAME_STEP(RenderInterference());
  GAME_STEP(RenderScreenFade());
  GAME_STEP(RenderGammaCorrection());
}

// While rendering is paused the frame's queues are emptied instead of drawn, so that paused frames
// do not pile up stale lines and sprites. Thin list 1 keeps its banks (the computer players fill it).
void DiscardFrameQueues() {
  GAME_STEP(ResetConstantBufferRings());
  GAME_STEP(ResetVertexBufferRings());
  GAME_STEP(ResetQuadQueue());
  GAME_STEP(DiscardFrameLines());
  GAME_STEP(DiscardGlowSprites());
}

// === Device objects =======================================================================================
// The create and destroy lists keep fixed orders that do not mirror each other: the render states
// are created first but destroyed before the models, and the quad queue and the globe's auxiliary
// step stand in the destroy list only. Neither list is to be reordered to mirror the other.
GpuResult CreateAllDeviceObjects(cGpuDevice* device) {
  // The render states first: every later step may read the device and the texture table.
  GpuResult result = GPU_OK;
  GAME_STEP_RESULT(result, cRenderStates::OnD3D10CreateDevice(device, false));
  GAME_STEP(LoadGlobeModels());
  GAME_STEP(LoadUnitTypeModels());
  GAME_STEP(CreateFacilityTypeMeshes());
  GAME_STEP(LineVertexBuffer_OnD3D10CreateDevice());
  GAME_STEP(MiniRenderViewSizes_OnD3D10CreateDevice());
  GAME_STEP(cMiniRenderSheets::OnD3D10CreateDevice(device));
  GAME_STEP(CloudFieldTexture_OnD3D10CreateDevice());
  GAME_STEP(TileMeshes_OnD3D10CreateDevice(device));
  GAME_STEP(MoonMesh_OnD3D10CreateDevice());
  GAME_STEP(TutorialFadeMask_OnD3D10CreateDevice(device));
  // Only the render states' result counts: without the screen targets nothing can be drawn.
  return result;
}

// Not the create list backwards (see above): the render states go before the models, and the quad
// queue and the globe's auxiliary step are here only.
void DestroyAllDeviceObjects() {
  GAME_STEP(TutorialFadeMask_OnD3D10DestroyDevice());
  GAME_STEP(MoonMesh_OnD3D10DestroyDevice());
  GAME_STEP(TileMeshes_OnD3D10DestroyDevice());
  GAME_STEP(CityGlow_OnD3D10DestroyDevice());
  GAME_STEP(CloudFieldTexture_OnD3D10DestroyDevice());
  GAME_STEP(cMiniRenderSheets::OnD3D10DestroyDevice());
  GAME_STEP(QuadQueue_OnD3D10DestroyDevice());
  GAME_STEP(LineVertexBuffer_OnD3D10DestroyDevice());
  GAME_STEP(GlobeAux_OnD3D10DestroyDevice());
  GAME_STEP(cRenderStates::OnD3D10DestroyDevice(false));
  GAME_STEP(GlobeModels_OnD3D10DestroyDevice());
  GAME_STEP(ReleaseFacilityTypeMeshes());
  GAME_STEP(ModelMeshes_OnD3D10DestroyDevice());
}

// === Shutdown =============================================================================================
void ShutdownGame() {
  GAME_STEP(WithdrawNetGameOnExit());
  GAME_STEP(ShutdownMatchmaker());
  GAME_STEP(ClearProductionPreviewLinks());
  GAME_STEP(FreeAllModels());
  GAME_STEP(ClearUnitPoolAtShutdown());
  // The threads stop before the memory they use is freed.
  GAME_STEP(StopWorkerThreads());
  GAME_STEP(cAudioEngine::Shutdown());
  GAME_STEP(ClearAISnapshot());
  GAME_STEP(ShutdownNetwork());
  GAME_STEP(ShowSystemCursor());
  GAME_STEP(ShutdownRouteFinder());
}
