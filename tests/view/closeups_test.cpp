// The close-up pool, its frame budget and sampling, the camera kinds and the formations.
#include <cmath>

#include "core/vec3.h"
#include "view/damage_particles.h"
#include "view/formations.h"
#include "view_fixture.h"

namespace {

class CloseupTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    ComputeMiniRenderViewSizes();
    ASSERT_TRUE(cMiniRenderSheets::OnD3D10CreateDevice(m_pDevice));
  }
  void TearDown() override {
    ResetMiniRenderPool();
    cMiniRenderSheets::OnD3D10DestroyDevice();
    ViewTest::TearDown();
  }
  cMiniRender* UnitView(cUnit* u) {
    cMiniRender* m = AllocMiniRender();
    EXPECT_NE(m, nullptr);
    m->Clear();
    const PoolHandle h = GetUnitHandle(u);
    m->SetupUnitView(g_GameClock.timeMs, &h, 1);
    return m;
  }
};

// Thirteen close-ups set up in one tick: twelve are rendered next frame, the thirteenth the frame after;
// the fill pass takes the highest priorities, each once.
TEST_F(CloseupTest, FrameBudgetUrgentThenHighest) {
  cMiniRender* views[13];
  for (int i = 0; i < 13; ++i) views[i] = UnitView(m_World.Army(UNIT_CAVALRY, 1, f32(i) * 30.0f, 0));
  ChooseMiniRendersForFrame(g_GameClock.timeMs);
  EXPECT_EQ(g_nChosenMiniRenders, 12u);
  EXPECT_FLOAT_EQ(views[12]->m_fPriority, 1000.0f);
  ChooseMiniRendersForFrame(g_GameClock.timeMs);
  ASSERT_EQ(g_nChosenMiniRenders, 1u);
  EXPECT_EQ(g_aiChosenMiniRenders[0], i32(views[12] - g_aMiniRenders));
  // Fill pass: five distinct, the highest first, none twice.
  for (int i = 0; i < 13; ++i) views[i]->m_fPriority = f32(i + 1);
  ChooseMiniRendersForFrame(g_GameClock.timeMs);
  ASSERT_EQ(g_nChosenMiniRenders, 5u);
  for (u32 k = 0; k < 5; ++k) EXPECT_EQ(g_aiChosenMiniRenders[k], i32(views[12 - k] - g_aMiniRenders));
  ChooseMiniRendersForFrame(g_GameClock.timeMs);
  EXPECT_EQ(g_nChosenMiniRenders, 5u);
  for (int i = 0; i < 13; ++i) views[i]->m_fPriority = 0;
  ChooseMiniRendersForFrame(g_GameClock.timeMs);
  EXPECT_EQ(g_nChosenMiniRenders, 0u);
}

TEST_F(CloseupTest, CellsBlendAndTheAtlasLayout) {
  cMiniRender& last = g_aMiniRenders[449];
  EXPECT_EQ(last.m_iSheet, 8);
  EXPECT_FLOAT_EQ(last.m_afCellU[0], 0.8f);
  EXPECT_FLOAT_EQ(last.m_afCellU[1], 0.9f);
  EXPECT_FLOAT_EQ(last.m_afCellV[0], 0.9f);
  cMiniRender m;
  m.Clear();
  cGpuShaderResourceView* atlas;
  i32 index;
  f32 u, v, w, fade;
  EXPECT_FALSE(m.GetSheetCells(&atlas, &index, &u, &v, &w, &fade));
  m.m_anCellTime[0] = 1000;
  EXPECT_FLOAT_EQ(m.GetCellBlend(1500), 0.0f);
  // Cell 1 newer: it fades in over the interval between the two renderings before it.
  m.m_anCellTime[1] = 2000;
  m.m_nPrevCellTime = 0;
  EXPECT_NEAR(m.GetCellBlend(2500), 0.5f, 1e-6);
  // A clock set back by a hint counts as no time passed.
  EXPECT_FLOAT_EQ(m.GetCellBlend(1500), 0.0f);
  // Two renderings in the same millisecond: the newer cell at once.
  m.m_nPrevCellTime = 1000;
  EXPECT_FLOAT_EQ(m.GetCellBlend(2000), 1.0f);
}

// The one release: camera, particles and slot go back, the owner's pointer is cleared; a level start
// releases what is still in use.
TEST_F(CloseupTest, ReleaseFreesCameraAndSlot) {
  const u32 cameras = g_CameraPool.m_nLiveCount;
  cUnit* a = m_World.Army(UNIT_INFANTRY, 1, 0, 0);
  cMiniRender* m = UnitView(a);
  ASSERT_NE(m->m_pCamera, nullptr);
  EXPECT_EQ(g_CameraPool.m_nLiveCount, cameras + 1);
  const u32 inUse = g_nMiniRenderCount;
  ReleaseMiniRender(&m);
  EXPECT_EQ(m, nullptr);
  EXPECT_EQ(g_nMiniRenderCount, inUse - 1);
  EXPECT_EQ(g_CameraPool.m_nLiveCount, cameras);
  UnitView(a);
  UnitView(a);
  ResetMiniRenderPool();
  EXPECT_EQ(g_nMiniRenderCount, 0u);
  EXPECT_EQ(g_CameraPool.m_nLiveCount, cameras);
}

// An army or a facility that goes away gives back its close-ups (tile and panel view) whole: camera,
// particles and slot, as the release does; whether it is deleted alone or with its whole pool.
TEST_F(CloseupTest, DestroyedOwnersReleaseTheirCloseups) {
  enum { kArmy, kFacility, kFacilityPool };
  for (int way : {kArmy, kFacility, kFacilityPool}) {
    SCOPED_TRACE(way);
    ResetMiniRenderPool();
    ResetDamageParticles();
    const u32 cameras = g_CameraPool.m_nLiveCount;
    cMiniRender* m = AllocMiniRender();
    ASSERT_NE(m, nullptr);
    m->Clear();
    cUnit* army = nullptr;
    cFacility* facility = nullptr;
    if (way == kArmy) {
      army = m_World.Army(UNIT_CAVALRY, 1, 0, 0);
      const PoolHandle h = GetUnitHandle(army);
      m->SetupUnitView(g_GameClock.timeMs, &h, 1);
      army->m_pMiniRender = m;
      cMiniRender* panel = UnitView(army);
      panel->m_nFlags |= cMiniRender::FLAG_PANEL_VIEW;
      army->m_pPanelMiniRender = panel;
      SpawnDamageParticles(army, 0.5f, THREAD_SLOT_MAIN);  // into both views
    } else {
      facility = m_World.Facility(FACILITY_AIRBASE, 3, 1, 0, 0);
      m->SetupFacilityView(g_GameClock.timeMs, facility);
      facility->m_pMiniRender = m;
      for (int k = 0; k < 3; ++k) {  // a facility's view holds a chain like any other
        const i32 i = AllocDamageParticle();
        ASSERT_GE(i, 0);
        g_aDamageParticles[i].kind = PARTICLE_SMOKE;
        g_aDamageParticles[i].next = m->m_iParticleHead;
        m->m_iParticleHead = i16(i);
      }
    }
    ASSERT_NE(m->m_pCamera, nullptr);
    EXPECT_GT(g_CameraPool.m_nLiveCount, cameras);
    EXPECT_GT(CountChain(m->m_iParticleHead), 0u);
    if (way == kArmy) delete army;
    else if (way == kFacility) delete facility;
    else ClearFacilityPool();
    EXPECT_EQ(g_nMiniRenderCount, 0u);
    EXPECT_EQ(g_CameraPool.m_nLiveCount, cameras);
    u32 used = 0;
    for (const cDamageParticle& p : g_aDamageParticles) used += p.kind != PARTICLE_FREE;
    EXPECT_EQ(used, 0u);
    for (const cMiniRender& r : g_aMiniRenders) EXPECT_FALSE(r.m_bInUse);
  }
}

// Each camera kind through its UpdateCamera: eye, look-at and up for a fixed army.
TEST_F(CloseupTest, CameraKinds) {
  cUnit* a = m_World.Army(UNIT_CAVALRY, 1, 0, 0);
  cMiniRender* m = UnitView(a);
  const f32* target = m->m_vTarget;
  const f32 k = MODEL_UNIT;
  struct sCase {
    u8 kind;
    f32 distance;
  } cases[] = {{MINI_CAM_FOLLOW, 100}, {MINI_CAM_FOLLOW_VEHICLE, 100}, {MINI_CAM_FOLLOW_BEHIND, 100},
               {MINI_CAM_FOLLOW_ISOMETRIC, 100}, {MINI_CAM_CIRCLE, 100}, {MINI_CAM_FIXED, 100}};
  for (const sCase& c : cases) {
    SCOPED_TRACE(int(c.kind));
    cMiniRenderCam* cam = CreateMiniRenderCam(c.kind);
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->kind, c.kind);
    cam->InitFollow(c.distance, 0);
    const bool ends = cam->UpdateCamera(0, m);
    const f32 dist = Dist3(cam->eye, cam->lookAt);
    EXPECT_GT(dist, 0.0f);
    EXPECT_NEAR(Length3(cam->forward), 1.0f, 1e-5);
    switch (c.kind) {
      case MINI_CAM_FOLLOW:
      case MINI_CAM_FIXED:
        // Straight above the target, looking at the origin.
        EXPECT_NEAR(cam->eye[0], target[0] * c.distance * k, 1e-8);
        EXPECT_NEAR(Length3(cam->lookAt), 0.0f, 1e-9);
        EXPECT_FALSE(ends);
        break;
      case MINI_CAM_FOLLOW_ISOMETRIC: {
        // South of the target, 26.6 degrees above the horizon.
        const f32 up = Dot3(cam->eye, target) - Dot3(cam->lookAt, target);
        EXPECT_NEAR(up / dist, std::sin(std::atan(0.5f)), 2e-3);
        EXPECT_LT(cam->eye[2], 0.0f);
        break;
      }
      case MINI_CAM_CIRCLE: {
        // About 11.3 degrees above the horizon; a moving army ends the shot, an idle one keeps it.
        f32 rel[3];
        Sub3(cam->eye, cam->lookAt, rel);
        EXPECT_NEAR(Dot3(rel, target) / Length3(rel), 0.2f / std::sqrt(1.04f), 2e-3);
        EXPECT_EQ(ends, !a->IsIdle(THREAD_SLOT_MAIN));
        break;
      }
      default:
        EXPECT_NEAR(dist, c.distance * k, c.distance * k * 0.5f);
    }
    delete cam;
  }
  EXPECT_EQ(CreateMiniRenderCam(7), nullptr);
}

TEST_F(CloseupTest, FormationsThinOutWithStrength) {
  InitFormationTables();
  EXPECT_EQ(g_aFormationOrder81[0], 0);
  cUnit* tank = m_World.Army(UNIT_CAVALRY, 1, 0, 0);
  cUnit* fighter = m_World.Army(UNIT_FIGHTER, 1, 0, 0);
  cUnit* squad = m_World.Army(UNIT_INFANTRY, 1, 0, 0);
  const f32 zero[3] = {0, 0, 0}, forward[3] = {0, 1, 0}, up[3] = {1, 0, 0};
  static f32 m[100][16];
  tank->m_fStrength = 0.5f;
  EXPECT_EQ(ComputeFormationInstances(nullptr, 0, tank, zero, forward, up, m, 100, false), 41);
  tank->m_fStrength = 1.0f;
  EXPECT_EQ(ComputeFormationInstances(nullptr, 0, tank, zero, forward, up, m, 100, false), 81);
  tank->m_fStrength = 0.01f;
  EXPECT_EQ(ComputeFormationInstances(nullptr, 0, tank, zero, forward, up, m, 100, false), 1);
  EXPECT_NEAR(m[0][12], 0.0f, 1e-9);  // the centre
  fighter->m_fStrength = 1.0f;
  EXPECT_EQ(ComputeFormationInstances(nullptr, 0, fighter, zero, forward, up, m, 100, false), 25);
  squad->m_fStrength = 0.1f;  // strength thins squads by triangles, not by count
  EXPECT_EQ(ComputeFormationInstances(nullptr, 0, squad, zero, forward, up, m, 100, false), 9);
  // Row 0 of an instance is forward x up: the model's +x.
  EXPECT_NEAR(m[0][0], (forward[1] * up[2] - forward[2] * up[1]) * MODEL_UNIT, 1e-9);
}

}  // namespace

namespace {

TEST_F(CloseupTest, DamageParticlesSpawnIntoCloseupsAndGoWithThem) {
  ResetDamageParticles();
  cUnit* tank = m_World.Army(UNIT_CAVALRY, 1, 0, 0);
  SpawnDamageParticles(tank, 1.0f, 0);  // no close-up: nothing
  u32 used = 0;
  for (const cDamageParticle& p : g_aDamageParticles) used += p.kind != PARTICLE_FREE;
  EXPECT_EQ(used, 0u);
  cMiniRender* m = UnitView(tank);
  tank->m_pMiniRender = m;
  SpawnDamageParticles(tank, 0.01f, 0);  // 0.01 x 100 is never below the draw
  EXPECT_EQ(CountChain(m->m_iParticleHead), 9u);  // a flash, five sparks, three puffs
  EXPECT_FLOAT_EQ(m->m_fShake, 1.0f);
  // The flash lives for one rendering.
  m->DrawDamageParticles(0.016f, 0);
  EXPECT_EQ(CountChain(m->m_iParticleHead), 8u);
  // Releasing the close-up frees its chain.
  cMiniRender* owner = m;
  ReleaseMiniRender(&owner);
  tank->m_pMiniRender = nullptr;
  used = 0;
  for (const cDamageParticle& p : g_aDamageParticles) used += p.kind != PARTICLE_FREE;
  EXPECT_EQ(used, 0u);
}

}  // namespace

namespace {

TEST(FlightTracks, MeasuredAndSampled) {
  InitTrackPaths();
  for (u32 t = 0; t < TRACK_COUNT; ++t) EXPECT_GT(g_aTrackPaths[t].length, 1.0f) << t;
  EXPECT_EQ(g_aTrackPaths[TRACK_BATTLE_A].count, 45u);
  EXPECT_EQ(g_aTrackPaths[TRACK_BATTLE_B].count, 12u);
  EXPECT_EQ(g_aTrackPaths[TRACK_PATROL].count, 21u);
  f32 p[2], d[2], turn;
  g_aTrackPaths[TRACK_BATTLE_A].GetPointAtDistance(0.0f, p, d, &turn);
  EXPECT_NEAR(p[0], 0.7668f, 2e-3);
  EXPECT_NEAR(p[1], -0.6803f, 2e-3);
  EXPECT_NEAR(d[0], 0.7737f, 2e-3);
  EXPECT_NEAR(d[1], 0.6335f, 2e-3);
  // Near the end of the circuit the look-ahead wraps to its start.
  const f32 L = g_aTrackPaths[TRACK_BATTLE_A].length;
  g_aTrackPaths[TRACK_BATTLE_A].GetPointAtDistance(L - 0.05f, p, d, &turn);
  EXPECT_TRUE(std::isfinite(turn));
}

}  // namespace
