#pragma once
// The synthetic worlds of the world builder, built once per process into the test's home and
// loaded through the game's readers, for the world's tests that move armies over real coasts.
#include <cstdlib>
#include <map>
#include <string>

#include "tests/world/world_fixture.h"
#include "tools/worldbuilder/world_builder.h"

inline std::string WorldTestFolder(const std::string& name) {
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "/tmp") + "/worldworlds/" + name;
}

inline bool UseNavWorld(const std::string& name, cWorldSpec (*make)()) {
  static std::map<std::string, bool> built;
  auto it = built.find(name);
  if (it == built.end()) it = built.emplace(name, BuildWorld(make(), WorldTestFolder(name)).ok).first;
  return it->second && LoadWorldFiles(WorldTestFolder(name));
}

// Two islands apart by open sea (the strait world without its bridge).
inline cWorldSpec MakeTwoIslandWorld() {
  cWorldSpec s = MakeStraitWorld();
  s.bridges.clear();
  return s;
}

inline void LatLon(f64 lat, f64 lon, f32 out[3]) { LatLonToGlobe({lat, lon}, out); }

class NavWorldTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ASSERT_TRUE(UseNavWorld("islands", MakeTwoIslandWorld));
    ClearRouteCache();
  }
  cUnit* ArmyAt(i32 type, u8 owner, f64 lat, f64 lon) {
    f32 p[3], h[3] = {0, 1, 0};
    LatLon(lat, lon, p);
    if (owner < 64 && g_aPlayers[owner].m_nKind == PLAYER_NONE) g_aPlayers[owner].m_nKind = PLAYER_COMPUTER;
    return SpawnUnit(THREAD_SLOT_MAIN, type, owner, p, h);
  }
  // Ticks until the condition holds or the tick budget runs out; true when it held.
  template <class F> bool TickUntil(F done, i32 ticks, u32 ms = 200) {
    for (i32 i = 0; i < ticks; ++i) {
      if (done()) return true;
      Tick(ms);
    }
    return done();
  }
};
