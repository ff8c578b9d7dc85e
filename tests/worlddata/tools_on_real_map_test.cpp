// The simulator's scenarios and the route tool on the generated world, run as a player runs them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {

const std::string kRun = TELVARO_RUN_DIR;

// Both tests skip unless this holds. It checks existence only, so an empty data folder still lets
// them run.
bool DataPresent() {
  for (const char* f : {"data/map", "data/bsp", "data/staticdistancedata", "data/placement/world.fac"})
    if (!std::filesystem::exists(kRun + "/" + f)) return false;
  return std::filesystem::exists(kRun + "/telvaro-sim") && std::filesystem::exists(kRun + "/telvaro-route");
}

// Runs a command, returning its exit code and its output.
int RunCommand(const std::string& command, std::string* out) {
  // Emptied before popen, so a failed start returns -1 with no text left from an earlier run.
  out->clear();
  // The command goes through a shell, which groups quoted arguments such as "New York"; 2>&1 puts
  // error messages into the searched text too.
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[512];
  while (std::fgets(buf, sizeof(buf), p)) *out += buf;
  // The loop has read to end of output by now; closing the pipe earlier could stop a command that
  // is still writing.
  const int status = pclose(p);
  // WEXITSTATUS is only meaningful after a normal exit; otherwise -1 fails the tests' check for 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RealMapTools, SimulatorScenarios) {
  if (!DataPresent()) GTEST_SKIP() << "no generated data in " << kRun;
  // Each row is a run of its own, so "shipping" runs twice to check two texts.
  struct {
    const char* scenario;
    const char* shows;
  } cases[] = {
      {"shipping", "arrived 0.0 km from Havana"}, {"shipping", "inland Florida (27.2,-81.4): walk"},
      {"transport", "unloaded at"},               {"repair", "repaired to 1.00"},
      {"flight", "passed over the carrier"},      {"nuke", "1 strike notice(s)"},
      {"battles --count 6", "winner ok"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(RunCommand(kRun + "/telvaro-sim --scenario " + c.scenario, &out), 0) << c.scenario << "\n" << out;
    EXPECT_NE(out.find(c.shows), std::string::npos) << c.scenario << "\n" << out;
  }
}

TEST(RealMapTools, RouteToolChecksEachEnd) {
  if (!DataPresent()) GTEST_SKIP() << "no generated data in " << kRun;
  // Refused routes must also exit with 0: the verdict is in the text, not the exit code.
  struct {
    const char* args;
    const char* shows;
  } cases[] = {
      {"\"Miami\" \"Havana\"", "sea route: refused, the start lies on land"},
      {"40.0,-40.0 \"New York\"", "land route: refused, the start lies at sea"},
      {"25.7,-80.1 23.2,-82.3", "start \"25.7,-80.1\": at sea"},
      {"48.85,2.35 52.52,13.40", "land route: 877 km"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(RunCommand(kRun + "/telvaro-route " + c.args, &out), 0) << c.args << "\n" << out;
    EXPECT_NE(out.find(c.shows), std::string::npos) << c.args << "\n" << out;
  }
}

}  // namespace
