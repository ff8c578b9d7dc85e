/*
 * Pins down the order in which the game's top-level functions run their steps, without running any
 * of them. A hook stands in for each step and appends the step's text to one shared list; a test
 * calls a top-level function and compares that list with the expected one, so an added, dropped,
 * renamed or moved step fails. The list grows across calls, so a test that makes several calls
 * empties it between lists it checks apart. Code outside the steps still runs for real, which is
 * why the tests can also check the operation number, the pending load file and the fade targets.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "campaign/operations.h"
#include "campaign/save_games.h"
#include "game/game.h"
#include "navigation/ai/ai_pipeline.h"
#include "render/camera_control.h"
#include "render/screen_passes.h"

namespace {

// Records every step of the top-level lists without running it.
std::vector<std::string> g_aSteps;
bool RecordStep(const char* callText) {
  // The text is the call as written in the source, with its arguments unevaluated: starting
  // operation 4 from the tick is recorded as "StartLevel(g_nNextOperation)", not as
  // "StartLevel(4)". Renaming a variable in such a call therefore changes the expected string too.
  g_aSteps.emplace_back(callText);
  // False tells the game to skip the step, so no device, level or worker thread is needed here.
  return false;
}

// Gives each test an empty list, the recording hook and a state in which no transition is due,
// then puts back the operation number and the two fade channels, which are globals shared with the
// other tests of the process.
class GameOrders : public ::testing::Test {
 protected:
  void SetUp() override {
    g_aSteps.clear();
    SetGameStepHook(RecordStep);
    m_nSavedNext = g_nNextOperation;
    m_SavedFades[0] = g_aScreenFadeChannels[FADE_CHANNEL_OPERATION];
    m_SavedFades[1] = g_aScreenFadeChannels[FADE_CHANNEL_LOAD];
    // With -1 no operation change is pending, and with a null file no load is. Both fades also
    // start at 1, so a tick records its plain call list unless the test asks for more.
    g_nNextOperation = -1;
    g_pPendingLoadFile = nullptr;
    SetFade(FADE_CHANNEL_OPERATION, 1.0f, 1.0f);
    SetFade(FADE_CHANNEL_LOAD, 1.0f, 1.0f);
  }
  void TearDown() override {
    // The hook must go first of all: left in place, it would make later tests in the same process
    // record their steps instead of running them.
    SetGameStepHook(nullptr);
    g_nNextOperation = m_nSavedNext;
    g_aScreenFadeChannels[FADE_CHANNEL_OPERATION] = m_SavedFades[0];
    g_aScreenFadeChannels[FADE_CHANNEL_LOAD] = m_SavedFades[1];
    g_bAIRunning.store(0);
  }
  // The target is set to 0 so that a later check for 1 proves the tick itself turned the fade
  // round.
  static void SetFade(i32 channel, f32 previous, f32 current) {
    g_aScreenFadeChannels[channel].previous = previous;
    g_aScreenFadeChannels[channel].current = current;
    g_aScreenFadeChannels[channel].target = 0.0f;
  }
  // The steps after the tick's call list (the deferred transitions).
  static std::vector<std::string> TransitionSteps() {
    // The keyboard update closes the tick's call list, so whatever follows it is a transition. The
    // search stops at the first such entry, so the list must hold one tick only; with two, the
    // whole second tick would count as transitions. If the entry is absent the result is empty,
    // and the test on the end keeps it + 1 from stepping past it.
    auto it = g_aSteps.begin();
    while (it != g_aSteps.end() && *it != "UpdateKeyboard(IsFrontendPausingGame())") ++it;
    return std::vector<std::string>(it == g_aSteps.end() ? it : it + 1, g_aSteps.end());
  }
  i32 m_nSavedNext = -1;
  // Index 0 holds the operation channel and 1 the load channel, whatever the values of the channel
  // constants are.
  cFadeChannel m_SavedFades[2];
};

using Steps = std::vector<std::string>;

TEST_F(GameOrders, OneTimeInitialisation) {
  InitGameOnce();
  const Steps expect = {
      "ResetSaveGameGlobals()", "InitNetMessages()", "InitNetwork()", "InitInputMode()",
      "ResetTutorialSkillStates()", "InitRandom()", "ResetThreadStartFlag()", "BuildRandomPermutations()",
      "InitScreenFades()", "ResetCareer()", "ResetOperationRunner()", "InitGlobeSurface()", "InitModels()",
      "InitFormationTables()", "ResetTextSystem()", "InitTrackPaths()", "StartWorkerThreads()",
      "BuildGlobePatchGrid()", "InitUnitTypeMasks()", "FillMissingMouseWordings()", "InitPerformanceFrequency()",
      "LoadWorldMap(THREAD_SLOT_MAIN)", "InitAIMesh()", "InitClocks()", "InitQuadQueue()", "ResetLineBatches()",
      "ResetDamageParticles()", "InitGamepad()", "InitMouse()", "InitGlobeCamera()", "InitUnitTypes()",
      "InitFacilityTypes()", "InitPlayerControls()", "InitStarField()", "cAudioEngine::Init()",
      "cAudioEngine::InitMusic()", "LoadCityGlow()", "ResetChosenNation()", "StartIntro()", "InitFrontend()",
      "ResetFrontendCursor()", "InitSpatialGrids()", "ReconnectMatchmaker()"};
  EXPECT_EQ(g_aSteps, expect);
}

TEST_F(GameOrders, LevelStartAndEndTwice) {
  StartLevel(7);
  // No step ran, so both numbers are written by StartLevel itself.
  EXPECT_EQ(g_nCurrentOperation, 7);
  EXPECT_EQ(g_nHighlightedOperation, 7);
  const Steps start = {
      "ReloadWorldTextureIfScorched()", "ResetNetPeersForLevel()", "ClearTutorialCameraFlag()",
      "ResetOperationIdleState()", "WaitForCloudFieldStep()", "PlaceClouds()", "cAudioEngine::OnLevelStart()",
      "ResetWindEvents()", "LoadCloudField()", "ResetTextSystem()", "ResetDiplomacy()",
      "ResetDistanceTableCache()", "ClearRouteCache()", "ResetAirBases()", "ClearTaskPool()", "ResetPlayers()",
      "ResetMiniRenderPool()", "LoadLevelFacilities()", "StartLevelUnits(THREAD_SLOT_MAIN)",
      "ResetControlRecordList()", "ResetNuclearExplosions()", "ResetPlayerControls()", "ResetCalendar()",
      "ResetSunAngles()", "ResetBattles()", "ResetFrontend()", "ResetAIThreadState()", "ClearRouteRequests()",
      "ResetGamepadForLevel()", "ResetMouseForLevel()", "ResetFrameTimeRing()", "ClearReachabilityCaches()",
      "ClearRegionOutlineQueue()", "ResetScreenDim()", "ResetPlayerStats()", "ResetCameraZoomState()",
      "ResetHudOverlay()", "ResetNetChat()", "ClearMessageLine()", "ResetAIForLevel()",
      "ResetLocationObjectives()", "StartOperation(THREAD_SLOT_MAIN)", "ClearTimedMessage()",
      "EnterNetGameState()", "ResetTutorialForLevel()", "PrepareIntroAtLevelStart(THREAD_SLOT_MAIN)",
      "ResetNationHighlightQueue()", "ResetNetBuffers()", "SendStartGameMetrics(level)"};
  EXPECT_EQ(g_aSteps, start);
  g_aSteps.clear();
  EndLevel();
  EndLevel();  // the frontend's game tab, then the main loop at quit: the second does nothing
  // Seven entries for two calls: had the second call repeated its steps, the list would hold
  // fourteen.
  const Steps end = {"StopAIPass(THREAD_SLOT_MAIN)", "LeaveNetGame()", "ReleaseProductionPreviewsAtLevelEnd()",
                     "ClearUnitPoolAtLevelEnd()", "ClearFacilityPool()", "ClearOperationInProgress()",
                     "cAudioEngine::OnLevelEnd()"};
  EXPECT_EQ(g_aSteps, end);
}

TEST_F(GameOrders, TickCallList) {
  UpdateGameFrame();
  // Nothing is pending here, so the list ends with the keyboard update, the entry TransitionSteps
  // searches for. Moving another step behind it means changing that search as well.
  const Steps expect = {
      "RunWorldGridSteps()", "ResetQuadQueue()", "ResetScreenTextQueues()",
      "ResetGroupOutlineBox()", "TickClocks()", "cAudioEngine::UpdateMusic()", "UpdateClouds()",
      "ResetHudLineStack()", "UpdateGamepad(IsFrontendPausingGame())", "UpdateMouse(IsFrontendPausingGame())", "UpdateInputMode()",
      "UpdateLocationObjectives()", "UpdateOperationRunner(THREAD_SLOT_MAIN)", "UpdateOperationIdleHints()",
      "UpdateDiplomacy()", "UpdateSun()", "UpdateFlickerColours()", "RunWorldArmySteps(THREAD_SLOT_MAIN)",
      "UpdateGlobeCameraControl(THREAD_SLOT_MAIN)",
      "UpdateTutorial(THREAD_SLOT_MAIN)", "UpdateAirRangeDisplay(THREAD_SLOT_MAIN)",
      "UpdatePlayerControls(THREAD_SLOT_MAIN)", "UpdateAutoShipping(THREAD_SLOT_MAIN)", "PostFeedbackReminder()",
      "UpdateNetChat()", "UpdateMessageLine()", "UpdateMatchmaker()", "UpdateFrontend(THREAD_SLOT_MAIN)",
      "RunWorldBattleAndPlanningSteps(THREAD_SLOT_MAIN)", "UpdateAIMeshEditor(THREAD_SLOT_MAIN)", "ExpireReachabilityCache(THREAD_SLOT_MAIN)",
      "cAudioEngine::UpdateSounds(THREAD_SLOT_MAIN)", "SamplePowerHistory(THREAD_SLOT_MAIN)",
      "UpdateAirRangeRings(THREAD_SLOT_MAIN)", "UpdateScreenFades()",
      "UpdateUnitsOnScreenState(THREAD_SLOT_MAIN, g_pGlobeCam)",
      "UpdateFacilitiesOnScreenState(THREAD_SLOT_MAIN, g_pGlobeCam)",
      "UpdateBattlesOnScreenState(THREAD_SLOT_MAIN, g_pGlobeCam)", "UpdateProductionPreviews(THREAD_SLOT_MAIN)",
      "ChooseMiniRendersForFrame(g_GameClock.timeMs)", "UpdateIntro(THREAD_SLOT_MAIN)", "UpdateMessageBoxes()",
      "UpdateNetGame(THREAD_SLOT_MAIN)", "UpdateKeyboard(IsFrontendPausingGame())"};
  EXPECT_EQ(g_aSteps, expect);
}

TEST_F(GameOrders, DeferredTransitions) {
  // EndLevel and StartLevel are steps themselves when the tick calls them, so each shows as one
  // entry and their inner steps do not appear.
  const Steps change = {"EndLevel()", "StartLevel(g_nNextOperation)"};
  const Steps load = {"EndLevel()", "StartLevel(-1)", "LoadGame(file, &careerOnly, THREAD_SLOT_MAIN)"};

  // The operation change waits until both fade values are exactly 0.
  g_nNextOperation = 4;
  // One value at 0 is not enough, whichever of the two it is. The fade update is only recorded, so
  // the values set here still stand when the tick checks them.
  SetFade(FADE_CHANNEL_OPERATION, 0.0f, 0.001f);
  UpdateGameFrame();
  EXPECT_TRUE(TransitionSteps().empty());
  SetFade(FADE_CHANNEL_OPERATION, 0.001f, 0.0f);
  g_aSteps.clear();
  UpdateGameFrame();
  EXPECT_TRUE(TransitionSteps().empty());
  // A running computer-player pass defers it further.
  SetFade(FADE_CHANNEL_OPERATION, 0.0f, 0.0f);
  g_bAIRunning.store(1);
  g_aSteps.clear();
  UpdateGameFrame();
  EXPECT_TRUE(TransitionSteps().empty());
  // The request survives the deferral, so the next tick can carry it out once the pass has ended.
  EXPECT_EQ(g_nNextOperation, 4);
  g_bAIRunning.store(0);
  g_aSteps.clear();
  UpdateGameFrame();
  EXPECT_EQ(TransitionSteps(), change);
  // The request is used up, so the following tick does not start the operation again.
  EXPECT_EQ(g_nNextOperation, -1);
  EXPECT_EQ(g_aScreenFadeChannels[FADE_CHANNEL_OPERATION].target, 1.0f);

  // Both due in one tick: the operation change first, then the load (which wins).
  FILE* save = std::tmpfile();
  // Any operation number and any open file will do, since neither the level start nor the load
  // runs.
  g_nNextOperation = 9;
  g_pPendingLoadFile = save;
  SetFade(FADE_CHANNEL_OPERATION, 0.0f, 0.0f);
  SetFade(FADE_CHANNEL_LOAD, 0.0f, 0.0f);
  g_aSteps.clear();
  UpdateGameFrame();
  // Five entries: the two of the change, then the three of the load, which ends the level just
  // started and starts another with -1 before loading.
  Steps both = change;
  both.insert(both.end(), load.begin(), load.end());
  EXPECT_EQ(TransitionSteps(), both);
  EXPECT_EQ(g_pPendingLoadFile, nullptr);
  EXPECT_EQ(g_aScreenFadeChannels[FADE_CHANNEL_LOAD].target, 1.0f);
  std::fclose(save);  // the recorded LoadGame did not run, so the test closes the file
}

TEST_F(GameOrders, FrameRenderAndTheHighCloudLayer) {
  // The fixture does not save the zoom, so this test does. The checks below are EXPECTs, which do
  // not leave the function on failure, so the last line still restores it.
  const f32 savedZoom = g_fCameraZoom;
  g_fCameraZoom = 1.0f;
  RenderGameFrame();
  // Some steps stand here twice, such as the flush of layer 3 and the glow sprites; the comparison
  // goes by position, so each repeat has to stay where it is.
  const Steps expect = {
      "BeginSceneRender()", "RenderStarField()", "RenderChosenMiniRenders(g_GameClock.timeMs)",
      "RenderGlobeSurface(THREAD_SLOT_MAIN, g_pGlobeCam, kGlobeCentre, false)", "DrawShippingRoutes()",
      "RenderNationHighlightSweep(THREAD_SLOT_MAIN)", "RenderBridges(THREAD_SLOT_MAIN)",
      "DrawQueuedRegionOutlines(THREAD_SLOT_MAIN)", "RenderCityGlow(THREAD_SLOT_MAIN)", "RenderThickLines3D(true)",
      "RenderThickLines3D(false)", "RenderTilesShadowBatch(THREAD_SLOT_MAIN)",
      "RenderGlobeCloudLayer(THREAD_SLOT_MAIN, g_pGlobeCam, kGlobeCentre, false)",
      "DrawFacilities(THREAD_SLOT_MAIN)", "DrawUnits(THREAD_SLOT_MAIN)",
      "RenderTileGlows(THREAD_SLOT_MAIN)", "DrawNuclearExplosions(THREAD_SLOT_MAIN)",
      "RefreshHoverAndSelection(THREAD_SLOT_MAIN)", "FlushQuadQueue(THREAD_SLOT_MAIN, 0)",
      "RenderFacilityFlagGlobes(THREAD_SLOT_MAIN)",
      "RenderGlobeCloudLayer(THREAD_SLOT_MAIN, g_pGlobeCam, kGlobeCentre, true)",
      "RenderSunGlowAndMoon(THREAD_SLOT_MAIN)", "RenderGlobeAtmosphere(THREAD_SLOT_MAIN, g_pGlobeCam, kGlobeCentre)",
      "DrawTimedMessage()", "RenderThinLines()", "RenderSunGlareDim()", "RenderSunSprite()",
      "RenderOutlinedLines2D()", "RenderThickLines2D()", "RenderScreenTexts(1, THREAD_SLOT_MAIN)",
      "FlushQuadQueue(THREAD_SLOT_MAIN, 1)", "RenderSceneFade()", "RenderScreenDim()",
      "FlushQuadQueue(THREAD_SLOT_MAIN, 2)", "RenderScreenTexts(0, THREAD_SLOT_MAIN)", "RenderGlowSprites()",
      "FlushQuadQueue(THREAD_SLOT_MAIN, 3)", "ResetQuadQueue()", "RenderTutorialFadeMask(THREAD_SLOT_MAIN)",
      "RenderScreenTexts(2, THREAD_SLOT_MAIN)", "FlushQuadQueue(THREAD_SLOT_MAIN, 3)", "RenderGlowSprites()",
      "RenderInterference()", "RenderScreenFade()", "RenderGammaCorrection()"};
  EXPECT_EQ(g_aSteps, expect);
  g_aSteps.clear();
  g_fCameraZoom = 1.999f;
  RenderGameFrame();
  Steps far = expect;
  // Counting from 0, entry 20 is the cloud layer call that ends in true; the one ending in false
  // is entry 12 and stays at both zooms. A step added or removed before entry 20 shifts this
  // index.
  far.erase(far.begin() + 20);
  EXPECT_EQ(g_aSteps, far);
  g_fCameraZoom = savedZoom;
}

TEST_F(GameOrders, DeviceObjectsAndShutdown) {
  // A null device will do, as the steps that would use it are not run.
  CreateAllDeviceObjects(nullptr);
  const Steps create = {"cRenderStates::OnD3D10CreateDevice(device, false)", "LoadGlobeModels()",
                        "LoadUnitTypeModels()", "CreateFacilityTypeMeshes()",
                        "LineVertexBuffer_OnD3D10CreateDevice()", "MiniRenderViewSizes_OnD3D10CreateDevice()",
                        "cMiniRenderSheets::OnD3D10CreateDevice(device)", "CloudFieldTexture_OnD3D10CreateDevice()",
                        "TileMeshes_OnD3D10CreateDevice(device)", "MoonMesh_OnD3D10CreateDevice()",
                        "TutorialFadeMask_OnD3D10CreateDevice(device)"};
  EXPECT_EQ(g_aSteps, create);
  g_aSteps.clear();
  DestroyAllDeviceObjects();
  // Not a plain reversal of the creation list. The fade mask, moon, tile meshes, cloud texture,
  // mini render sheets and line buffer go in reverse order, but the render states, created first,
  // go before the three groups of models and meshes. City glow, quad queue and globe aux have no
  // creation step above, yet are released here.
  const Steps destroy = {"TutorialFadeMask_OnD3D10DestroyDevice()", "MoonMesh_OnD3D10DestroyDevice()",
                         "TileMeshes_OnD3D10DestroyDevice()", "CityGlow_OnD3D10DestroyDevice()",
                         "CloudFieldTexture_OnD3D10DestroyDevice()",
                         "cMiniRenderSheets::OnD3D10DestroyDevice()", "QuadQueue_OnD3D10DestroyDevice()",
                         "LineVertexBuffer_OnD3D10DestroyDevice()", "GlobeAux_OnD3D10DestroyDevice()",
                         "cRenderStates::OnD3D10DestroyDevice(false)", "GlobeModels_OnD3D10DestroyDevice()",
                         "ReleaseFacilityTypeMeshes()", "ModelMeshes_OnD3D10DestroyDevice()"};
  EXPECT_EQ(g_aSteps, destroy);
  g_aSteps.clear();
  ShutdownGame();
  const Steps shutdown = {"WithdrawNetGameOnExit()", "ShutdownMatchmaker()", "ClearProductionPreviewLinks()",
                          "FreeAllModels()", "ClearUnitPoolAtShutdown()", "StopWorkerThreads()",
                          "cAudioEngine::Shutdown()", "ClearAISnapshot()", "ShutdownNetwork()",
                          "ShowSystemCursor()", "ShutdownRouteFinder()"};
  EXPECT_EQ(g_aSteps, shutdown);
}

TEST_F(GameOrders, PausedFramesEmptyTheirQueues) {
  DiscardFrameQueues();
  // None of the steps draws: the queues are emptied without a render.
  const Steps discard = {"ResetConstantBufferRings()", "ResetVertexBufferRings()", "ResetQuadQueue()",
                         "DiscardFrameLines()", "DiscardGlowSprites()"};
  EXPECT_EQ(g_aSteps, discard);
}

}  // namespace
