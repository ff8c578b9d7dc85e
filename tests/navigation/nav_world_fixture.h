#pragma once
// Builds the synthetic worlds once per process into the test's temporary home and loads them
// through the game's readers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "tools/worldbuilder/world_builder.h"

inline std::string NavTestFolder(const std::string& name) {
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "/tmp") + "/navworlds/" + name;
}

// Builds (once) and loads the named world; returns its build result.
inline const cWorldBuildResult& UseWorld(const std::string& name, cWorldSpec (*make)()) {
  static std::map<std::string, cWorldBuildResult> built;
  auto it = built.find(name);
  if (it == built.end()) it = built.emplace(name, BuildWorld(make(), NavTestFolder(name))).first;
  EXPECT_TRUE(it->second.ok) << it->second.error;
  EXPECT_TRUE(LoadWorldFiles(NavTestFolder(name)));
  return it->second;
}

inline cWorldSpec MakeStraitWorldWithoutBridge() {
  cWorldSpec s = MakeStraitWorld();
  s.bridges.clear();
  return s;
}
