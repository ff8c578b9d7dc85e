// A scripted playthrough of the player controls in a headless game: the game's own initialisation
// and level start, a scenario built with the world's calls on the real world data, and nothing but
// synthetic SDL events pushed through the platform layer's event pump into the real input modules.
#include <gtest/gtest.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "audio/audio_engine.h"
#include "core/clocks.h"
#include "game/game.h"
#include "game/shell.h"
#include "interface/air_range_display.h"
#include "interface/frontend.h"
#include "interface/player_controls.h"
#include "interface/player_orders.h"
#include "interface/production_previews.h"
#include "interface/selection.h"
#include "platform/shell/shell.h"
#include "platform/sys/sys.h"
#include "navigation/map_graph.h"
#include "core/globe_geometry.h"
#include "core/globe_mapping.h"
#include "input/keyboard_mouse.h"
#include "input/gamepad.h"
#include "input/input_mode.h"
#include "render/camera_control.h"
#include "render/cameras.h"
#include "world/army_manager.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/battles.h"
#include "world/tasks.h"
#include "world/unit_types.h"
#include "world/units.h"
#include "world/world_tick.h"

namespace {

class Playthrough : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(ShellInit());
    SysUseFixedCounter(true);
    InitGameOnce();
    // The test program lives beside the run folder, not in it: the map comes from the run folder.
    ASSERT_TRUE(LoadWorldMapFrom(TELVARO_RUN_DIR "/data/"));
  }
  static void TearDownTestSuite() { SysUseFixedCounter(false); }

  void SetUp() override {
    StartLevel(-1);
    g_iLocalPlayer = 1;
    for (i32 p : {1, 2, 3}) g_aPlayers[p].m_nKind = p == 1 ? PLAYER_LOCAL_HUMAN : PLAYER_COMPUTER;
    for (i32 a = 0; a < 64; ++a)
      for (i32 b = 0; b < 64; ++b) SetRelation(a, b, a == b ? RELATION_SELF : RELATION_WAR);
    BuildScenario();
    ClearRequestedSounds();
  }
  void TearDown() override { EndLevel(); }

  // Own infantry and armor stacked by an own city (Paris) with a barracks and an airbase, fighters
  // at the airbase, a frigate offshore, an enemy army and city (Brussels), a neutral city (Lyon).
  void BuildScenario() {
    ClearUnitPoolAtLevelEnd();
    ClearFacilityPool();
    SetRelation(1, 3, RELATION_PEACE);
    SetRelation(3, 1, RELATION_PEACE);
    RebuildAllyMasks();
    g_aPlayers[1].m_fFunds = 1000.0f;
    m_pCity = Place(FACILITY_CITY, 0, 1, 48.85f, 2.35f, 0);
    m_pBarracks = Place(FACILITY_BARRACKS, 1, 1, 49.40f, 3.30f, m_pCity);
    m_pAirbase = Place(FACILITY_AIRBASE, 2, 1, 48.70f, 2.00f, m_pCity);
    m_pEnemyCity = Place(FACILITY_CITY, 3, 2, 50.85f, 4.35f, 0);
    m_pNeutralCity = Place(FACILITY_CITY, 4, 3, 45.76f, 4.84f, 0);
    m_pInfantry = Spawn(UNIT_INFANTRY, 1, 48.80f, 2.40f);
    m_pArmor = Spawn(UNIT_CAVALRY, 1, 48.80f, 2.40f);
    m_pInfantry->m_fStackKey = 0.8f;
    m_pArmor->m_fStackKey = 0.4f;
    m_pFighters = Spawn(UNIT_FIGHTER, 1, 48.70f, 2.00f);
    m_pFrigate = Spawn(UNIT_FRIGATE, 1, 47.50f, -5.00f);
    m_pEnemyArmy = Spawn(UNIT_INFANTRY, 2, 50.30f, 3.60f);
  }
  cFacility* Place(u8 type, u32 slot, u8 owner, f32 lat, f32 lon, cFacility* parent) {
    cFacility* f = CreateFacilityAtHandle(type, MakeHandle(slot, 1));
    f32 p[3];
    globe_mapping::LatLonDegreesToVector(lat, lon, p);
    f->m_nOwner = owner;
    if (parent != nullptr) f->m_hParent = g_FacilityPool.GetHandle(parent);
    f->SetPosition(p);
    return f;
  }
  cUnit* Spawn(u8 type, u8 owner, f32 lat, f32 lon) {
    f32 p[3], h[3] = {0, 0, 1};
    globe_mapping::LatLonDegreesToVector(lat, lon, p);
    return SpawnUnit(THREAD_SLOT_MAIN, type, owner, p, h);
  }

  // Moves the cursor onto the point with mouse motion events, a few ticks at a time.
  bool MoveCursorTo(const f32 target[3]) {
    for (i32 i = 0; i < 400; ++i) {
      f32 a[2], b[2];
      GlobeVectorToAngles(g_vGlobeCursor[0], g_vGlobeCursor[1], g_vGlobeCursor[2], a);
      GlobeVectorToAngles(target[0], target[1], target[2], b);
      f32 daz = b[0] - a[0];
      if (daz > 3.14159265f) daz -= 6.2831853f;
      if (daz < -3.14159265f) daz += 6.2831853f;
      const f32 dpol = b[1] - a[1];
      if (std::fabs(daz) < 0.0004f && std::fabs(dpol) < 0.0004f) return true;
      const f32 speed = std::fmin(GetZoomScale(g_fCameraZoom) - 1.0f, 1.4f) * 0.4f;
      const f32 perCount = speed * 3.0f * 0.001f;
      ShellPushMouseMotion(i32(std::lround(std::fmax(std::fmin(daz / perCount, 200.0f), -200.0f))),
                           i32(std::lround(std::fmax(std::fmin(dpol / perCount, 200.0f), -200.0f))));
      Tick();
    }
    return false;
  }
  bool MoveCursorTo(const cEntity* e) { return MoveCursorTo(e->m_afPosition); }

  cFacility *m_pCity, *m_pBarracks, *m_pAirbase, *m_pEnemyCity, *m_pNeutralCity;
  cUnit *m_pInfantry, *m_pArmor, *m_pFighters, *m_pFrigate, *m_pEnemyArmy;

  // One tick of the game after the pending events went through the platform's pump.
  void Tick() {
    SysAdvanceFixedCounter(16);
    sShellMessage m;
    while (ShellPollMessage(&m)) DXUTStaticWndProc(m);
    UpdateGameFrame();
  }
  void Ticks(i32 n) {
    for (i32 i = 0; i < n; ++i) Tick();
  }
  // Ticks until the condition holds; the route thread answers in real time, so each tick waits a little.
  template <class F>
  bool TickUntil(F done, i32 maxTicks = 400) {
    for (i32 i = 0; i < maxTicks; ++i) {
      if (done()) return true;
      SysSleepMs(2);
      Tick();
    }
    return done();
  }
  void MouseButton(u8 button, bool down) { ShellPushMouseButton(button, down); }
  void Key(SDL_Scancode sc, bool down) { ShellPushKey(sc, down); }
  void Click(u8 button) {
    MouseButton(button, true);
    Tick();
    MouseButton(button, false);
    Tick();
  }
  void HoldFor(u8 button, u32 ms) {
    MouseButton(button, true);
    const u32 start = g_GameClock.timeMs;
    while (g_GameClock.timeMs - start < ms) Tick();
    MouseButton(button, false);
    Tick();
  }
};

// After a battle the local infantry marches on an undefended enemy city nearby, never an ally's
// and never one an army of its owner's side stands by.
TEST_F(Playthrough, CaptureAfterABattleTakesOnlyWhatCaptureCanTake) {
  struct {
    bool allied, defended, marches;
  } const cases[] = {{true, false, false}, {false, true, false}, {false, false, true}};
  u32 slot = 20;
  for (const auto& c : cases) {
    SetRelation(1, 2, c.allied ? RELATION_ALLIED : RELATION_WAR);
    SetRelation(2, 1, c.allied ? RELATION_ALLIED : RELATION_WAR);
    RebuildAllyMasks();
    // Far from the scenario's enemy army, which would defend a city near Brussels.
    cUnit* inf = Spawn(UNIT_INFANTRY, 1, 47.30f, 1.00f);
    cCity* target = static_cast<cCity*>(Place(FACILITY_CITY, slot++, 2, 47.55f, 1.10f, 0));
    cUnit* guard = c.defended ? Spawn(UNIT_INFANTRY, 2, 47.60f, 1.15f) : nullptr;
    RunWorldGridSteps();  // the tick's first step: the grids hold what the battles see
    static cBattle battle;
    battle = cBattle{};
    battle.m_nCount = 1;
    battle.m_ahParticipants[0] = GetUnitHandle(inf);
    OrderCaptureAfterBattle(&battle, THREAD_SLOT_MAIN);
    if (!c.marches) {
      EXPECT_NE(inf->GetTaskType(), TASK_FOLLOW_PATH) << "allied " << c.allied << " defended " << c.defended;
    } else {
      ASSERT_EQ(inf->GetTaskType(), TASK_FOLLOW_PATH);
      const f32* d = static_cast<cTaskFollowPath*>(inf->GetTask())->m_Route.m_afDestination;
      EXPECT_NEAR(d[0], target->m_afPosition[0], 1e-4f);
    }
    // The next case starts without this one's armies and city.
    target->m_nOwner = OWNER_OUT_OF_PLAY;
    inf->m_fStrength = 0.0f;
    if (guard != nullptr) guard->m_fStrength = 0.0f;
  }
}

TEST_F(Playthrough, MouseAndKeyboard) {
  ASSERT_NE(g_pGlobeCam, nullptr);
  // The cursor starts over Europe.
  EXPECT_GT(g_vGlobeCursor[2], 0.6f);
  Ticks(3);
  EXPECT_EQ(g_GameClock.dtMs, 16u) << "the fixed-step counter drives the clocks";

  // Onto the stack: both armies are marked near the cursor.
  ASSERT_TRUE(MoveCursorTo(m_pInfantry));
  Ticks(2);
  EXPECT_NE(m_pInfantry->m_nFlagsA & MARK_NEAR_CURSOR, 0);
  EXPECT_NE(m_pArmor->m_nFlagsA & MARK_NEAR_CURSOR, 0);

  // A click selects the top army with a click sound.
  ClearRequestedSounds();
  Click(SDL_BUTTON_LEFT);
  ASSERT_EQ(g_Selection.m_nCount, 1);
  EXPECT_EQ(g_Selection.m_apUnits[0], m_pInfantry);
  EXPECT_NE(m_pInfantry->m_nFlagsA & MARK_HIGHLIGHT, 0);
  EXPECT_GE(CountRequestedSound(9), 1u);

  // The arrow keys put the army cursor on the armor, a tap adds it.
  Key(SDL_SCANCODE_DOWN, true);
  Ticks(2);
  Key(SDL_SCANCODE_DOWN, false);
  Ticks(1);
  ASSERT_EQ(g_bArmyCursorActive, 1);
  EXPECT_EQ(ResolveUnit(g_hArmyCursorUnit), m_pArmor);
  Click(SDL_BUTTON_LEFT);
  EXPECT_EQ(g_Selection.m_nCount, 2);

  // Right-click the neutral city: the armies' tasks become paths there.
  ASSERT_TRUE(MoveCursorTo(m_pNeutralCity));
  ClearRequestedSounds();
  Click(SDL_BUTTON_RIGHT);
  EXPECT_EQ(CountRequestedSound(11), 1u);
  EXPECT_TRUE(TickUntil([&] {
    return m_pInfantry->GetTaskType() == TASK_FOLLOW_PATH && m_pArmor->GetTaskType() == TASK_FOLLOW_PATH;
  }));

  // A long press on the enemy army attacks it, with the attack prompt in the mouse wording.
  ASSERT_TRUE(MoveCursorTo(m_pEnemyArmy));
  Ticks(2);
  EXPECT_EQ(g_nCursorActionShown, CURSOR_ACTION_ATTACK);
  HoldFor(SDL_BUTTON_RIGHT, 560);
  Ticks(2);
  EXPECT_EQ(m_pInfantry->GetTaskType(), TASK_ATTACK);

  // A long press on the enemy city sends the infantry to capture it.
  ASSERT_TRUE(MoveCursorTo(m_pEnemyCity));
  Ticks(2);
  EXPECT_EQ(g_nCursorActionShown, CURSOR_ACTION_CAPTURE);
  HoldFor(SDL_BUTTON_RIGHT, 560);
  ASSERT_TRUE(TickUntil([&] { return m_pInfantry->GetTaskType() == TASK_FOLLOW_PATH; }));
  EXPECT_EQ(static_cast<cTaskFollowPath*>(m_pInfantry->GetTask())->m_nPurpose, 1) << "a capture move";

  // A shake clears the selection.
  for (i32 i = 0; i < 8; ++i) {
    ShellPushMouseMotion((i % 2) ? 60 : -60, 0);
    Tick();
  }
  EXPECT_EQ(g_Selection.m_nCount, 0);

  // Holding the button on the selected infantry sweeps a group in by stages, counted from the last
  // frame the button was seen up: at 320 ms the armor (the infantry's class, there being no other
  // infantry), at 640 ms everything swept that the selection takes (the squadrons join any group),
  // from 960 ms the painting of every own army the cursor passes; the frigate it passes is refused.
  ASSERT_TRUE(MoveCursorTo(m_pInfantry));
  Click(SDL_BUTTON_LEFT);
  ASSERT_EQ(g_Selection.m_nCount, 1);
  MouseButton(SDL_BUTTON_LEFT, true);
  Tick();
  const u32 pressed = g_GameClock.timeMs;
  auto holdUntil = [&](u32 ms) {
    while (g_GameClock.timeMs - pressed < ms) Tick();
  };
  holdUntil(240);
  EXPECT_EQ(g_nHoldSelectStage, 0);
  EXPECT_EQ(g_Selection.m_nCount, 1);
  holdUntil(330);
  EXPECT_EQ(g_nHoldSelectStage, 2);
  EXPECT_TRUE(IsArmySelected(m_pArmor));
  EXPECT_FALSE(IsArmySelected(m_pFighters));
  holdUntil(560);
  EXPECT_EQ(g_nHoldSelectStage, 2);
  holdUntil(650);
  EXPECT_EQ(g_nHoldSelectStage, 3);
  EXPECT_TRUE(IsArmySelected(m_pFighters));
  holdUntil(980);
  ASSERT_TRUE(MoveCursorTo(m_pFrigate));
  Ticks(2);
  EXPECT_EQ(g_nHoldSelectStage, 3);
  EXPECT_FALSE(IsArmySelected(m_pFrigate)) << "a ship never joins land armies";
  MouseButton(SDL_BUTTON_LEFT, false);
  Tick();
  EXPECT_EQ(g_Selection.m_nCount, 3) << "releasing a long hold is no tap";

  // At the barracks: buy an infantry with enough money, then nothing with too little.
  ASSERT_TRUE(MoveCursorTo(m_pBarracks));
  Click(SDL_BUTTON_LEFT);
  ASSERT_EQ(g_hHoveredFacility, g_FacilityPool.GetHandle(m_pBarracks));
  const f32 funds = g_aPlayers[1].m_fFunds;
  ClearRequestedSounds();
  Click(SDL_BUTTON_RIGHT);
  EXPECT_FLOAT_EQ(g_aPlayers[1].m_fFunds, funds - f32(g_aUnitTypes[UNIT_INFANTRY].m_nCost));
  EXPECT_EQ(static_cast<cConstructionFacility*>(m_pBarracks)->m_iItem, UNIT_INFANTRY);
  EXPECT_GE(CountRequestedSound(25), 1u);
  g_aPlayers[1].m_fFunds = 1.0f;
  Click(SDL_BUTTON_RIGHT);
  EXPECT_FLOAT_EQ(g_aPlayers[1].m_fFunds, 1.0f);

  // The wheel steps the production menu and leaves the zoom alone.
  g_aPlayers[1].m_fFunds = 100000.0f;
  const f32 zoom = g_fCameraZoom;
  const i32 choice = g_nProductionChoice;
  for (i32 dir : {-1, 1}) {
    ShellPushMouseWheel(dir);
    Ticks(2);
    EXPECT_EQ(g_nProductionChoice, dir < 0 ? choice + 1 : choice) << "wheel " << dir;
    Ticks(20);
    EXPECT_EQ(g_fCameraZoom, zoom) << "wheel " << dir;
  }
  EXPECT_EQ(g_nProductionChoice, choice);

  // Hovering the own airbase shows the own fighters' range.
  // The fighters stand on it and the Paris stack is near: taps cycle through the armies and then
  // the facilities near the cursor until the airbase is hovered.
  ASSERT_TRUE(MoveCursorTo(m_pAirbase));
  for (i32 i = 0; i < 6 && g_hHoveredFacility != g_FacilityPool.GetHandle(m_pAirbase); ++i) {
    Click(SDL_BUTTON_LEFT);
  }
  ASSERT_EQ(g_hHoveredFacility, g_FacilityPool.GetHandle(m_pAirbase));
  Tick();
  for (cPlayer& p : g_aPlayers) p.m_fFighterRangeFade = p.m_fBomberRangeFade = 0.0f;
  RefreshHoverAndSelection(THREAD_SLOT_MAIN);  // the frame render's hover step; this game draws no frames
  EXPECT_EQ(g_aPlayers[1].m_fFighterRangeFade, 1.0f);
  EXPECT_EQ(g_aPlayers[1].m_fBomberRangeFade, 1.0f);
  EXPECT_EQ(g_aPlayers[2].m_fFighterRangeFade, 0.0f) << "only the own ranges";

  // Tab takes the own squadrons that can reach the cursor.
  ASSERT_TRUE(MoveCursorTo(m_pEnemyCity));
  Key(SDL_SCANCODE_TAB, true);
  Ticks(2);
  Key(SDL_SCANCODE_TAB, false);
  Ticks(2);
  ASSERT_EQ(g_Selection.m_nCount, 1);
  EXPECT_EQ(g_Selection.m_apUnits[0], m_pFighters);

  // R shows the ranges of the players near the cursor.
  Key(SDL_SCANCODE_R, true);
  Ticks(3);
  Key(SDL_SCANCODE_R, false);
  EXPECT_EQ(g_aPlayers[1].m_fFighterRangeFade, 1.0f);
}

// The same game driven by a virtual controller only.
class PadPlaythrough : public Playthrough {
 protected:
  void SetUp() override {
    Playthrough::SetUp();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    PlatformInputInit();
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    m_iIndex = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(m_iIndex, 0) << SDL_GetError();
    m_pStick = SDL_JoystickOpen(m_iIndex);
    ASSERT_NE(m_pStick, nullptr);
    // The probe thread finds the pad within its period.
    ASSERT_TRUE(TickUntil([] { return g_bPadConnected != 0; }, 400));
  }
  void TearDown() override {
    SDL_JoystickClose(m_pStick);
    SDL_JoystickDetachVirtual(m_iIndex);
    Ticks(2);
    PlatformInputShutdown();
    Playthrough::TearDown();
  }
  void Button(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(m_pStick, b, down ? 1 : 0);
    SDL_JoystickUpdate();
  }
  void Tap(SDL_GameControllerButton b) {
    Button(b, true);
    Ticks(2);
    Button(b, false);
    Ticks(2);
  }
  void HoldButton(SDL_GameControllerButton b, u32 ms) {
    Button(b, true);
    const u32 start = g_GameClock.timeMs;
    while (g_GameClock.timeMs - start < ms) Tick();
    Button(b, false);
    Ticks(2);
  }
  void Stick(i16 x, i16 y) {
    SDL_JoystickSetVirtualAxis(m_pStick, SDL_CONTROLLER_AXIS_LEFTX, x);
    SDL_JoystickSetVirtualAxis(m_pStick, SDL_CONTROLLER_AXIS_LEFTY, y);
    SDL_JoystickUpdate();
  }
  // Steers the cursor onto the point with the left stick.
  bool SteerTo(const f32 target[3]) {
    for (i32 i = 0; i < 3000; ++i) {
      f32 a[2], b[2];
      GlobeVectorToAngles(g_vGlobeCursor[0], g_vGlobeCursor[1], g_vGlobeCursor[2], a);
      GlobeVectorToAngles(target[0], target[1], target[2], b);
      f32 daz = b[0] - a[0];
      if (daz > 3.14159265f) daz -= 6.2831853f;
      if (daz < -3.14159265f) daz += 6.2831853f;
      const f32 dpol = b[1] - a[1];
      if (std::fabs(daz) < 0.0006f && std::fabs(dpol) < 0.0006f) {
        Stick(0, 0);
        Ticks(1);
        return true;
      }
      auto axis = [](f32 d) {
        // Proportional past the dead zone, gentle near the target so it does not overshoot.
        const f32 v = std::fmax(std::fmin(d * 60.0f, 1.0f), -1.0f);
        const f32 m = v == 0.0f ? 0.0f : (v > 0 ? 0.2f + 0.8f * v : -0.2f + 0.8f * v);
        return i16(std::lround(m * 32767.0f));
      };
      Stick(axis(daz), axis(dpol));  // SDL's y grows downward, the polar angle grows southward
      Tick();
    }
    Stick(0, 0);
    return false;
  }
  bool SteerTo(const cEntity* e) { return SteerTo(e->m_afPosition); }
  int m_iIndex = -1;
  SDL_Joystick* m_pStick = nullptr;
};

TEST_F(PadPlaythrough, GamepadOnly) {
  ASSERT_TRUE(SteerTo(m_pInfantry));
  Ticks(2);
  EXPECT_NE(m_pInfantry->m_nFlagsA & MARK_NEAR_CURSOR, 0);
  EXPECT_EQ(g_bMouseMode, 0) << "the pad's wording is in use";

  Tap(SDL_CONTROLLER_BUTTON_A);
  ASSERT_EQ(g_Selection.m_nCount, 1);
  EXPECT_EQ(g_Selection.m_apUnits[0], m_pInfantry);

  Tap(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  ASSERT_EQ(g_bArmyCursorActive, 1);
  EXPECT_EQ(ResolveUnit(g_hArmyCursorUnit), m_pArmor);
  Tap(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(g_Selection.m_nCount, 2);

  ASSERT_TRUE(SteerTo(m_pNeutralCity));
  Tap(SDL_CONTROLLER_BUTTON_B);
  EXPECT_TRUE(TickUntil([&] { return m_pInfantry->GetTaskType() == TASK_FOLLOW_PATH; }));

  ASSERT_TRUE(SteerTo(m_pEnemyArmy));
  Ticks(2);
  EXPECT_EQ(g_nCursorActionShown, CURSOR_ACTION_ATTACK);
  EXPECT_TRUE(std::find(g_anFramePromptIds, g_anFramePromptIds + g_nFramePromptIds, 179) !=
              g_anFramePromptIds + g_nFramePromptIds);
  HoldButton(SDL_CONTROLLER_BUTTON_B, 560);
  EXPECT_EQ(m_pInfantry->GetTaskType(), TASK_ATTACK);

  // X shows the ranges of the players near the cursor.
  Button(SDL_CONTROLLER_BUTTON_X, true);
  Ticks(3);
  bool anyShown = false;
  for (const cPlayer& p : g_aPlayers) anyShown = anyShown || p.m_fFighterRangeFade == 1.0f;
  EXPECT_TRUE(anyShown);
  Button(SDL_CONTROLLER_BUTTON_X, false);
  Ticks(2);
}

}  // namespace
