// The display-mode table, the start-up choice and stepping, on injected mode lists.
#include <gtest/gtest.h>

#include <vector>

#include "campaign/settings.h"
#include "game/shell.h"
#include "render/display_modes.h"

namespace {

// Checks the mode table, stepping, the nearest-size search and the start-up choice without a real
// display. The fake source answers from s_Fake, so a test describes its outputs, desktop size and
// window monitor there, lets Use() enumerate, and then looks at the global table or at sizes
// written through pointers. Desktop values that enumeration should see must be in s_Fake before
// Use(). The fixture puts s_Fake back to its defaults before a test, because the object outlives
// it.
struct sFakeDisplays {
  std::vector<std::vector<sGpuModeDesc>> outputs;
  i32 desktopWidth = 1920, desktopHeight = 1080;
  u32 windowMonitor = 0;
};
sFakeDisplays s_Fake;

// The refresh rate is a fraction in hertz: 5994 over 100 is 59.94, just below the default 60 over
// 1.
sGpuModeDesc Mode(u32 w, u32 h, u32 num = 60, u32 den = 1) {
  sGpuModeDesc m;
  m.m_nWidth = w;
  m.m_nHeight = h;
  m.m_nRefreshNumerator = num;
  m.m_nRefreshDenominator = den;
  return m;
}

const sDisplayModeSource kFakeSource = {
    [] { return (u32)s_Fake.outputs.size(); },
    [](u32 output, sGpuModeDesc* out, u32 maxModes) {
      u32 n = 0;
      for (const sGpuModeDesc& m : s_Fake.outputs[output]) {
        // Nothing is written past maxModes: further modes are dropped, and the return value counts
        // only those written.
        if (n < maxModes) out[n++] = m;
      }
      return n;
    },
    [](i32* w, i32* h) {
      *w = s_Fake.desktopWidth;
      *h = s_Fake.desktopHeight;
      return true;
    },
    [] { return s_Fake.windowMonitor; },
};

class DisplayModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_Fake = sFakeDisplays{};
    SetDisplayModeSource(&kFakeSource);
  }
  void TearDown() override { SetDisplayModeSource(nullptr); }
  // The outer index is the output number. Enumerating at once keeps the global table in step with
  // the new lists.
  void Use(std::vector<std::vector<sGpuModeDesc>> outputs) {
    s_Fake.outputs = std::move(outputs);
    EnumerateDisplayModes();
  }
};

}  // namespace

TEST_F(DisplayModeTest, TableKeepsBestRefreshDropsSmallModesAndSortsByArea) {
  // Seven modes give four entries: 640 x 400 is dropped and the three 1920 x 1080 rates merge into
  // 60/1. Comparing numerators alone would pick 5994/100 instead.
  Use({{Mode(640, 400), Mode(1280, 720), Mode(1920, 1080, 5994, 100), Mode(640, 480), Mode(1920, 1080, 60),
        Mode(1920, 1080, 50), Mode(1080, 1920)}});
  ASSERT_EQ(g_nDisplayModeCount, 4);
  // 1920 x 1080 and 1080 x 1920 share an area and keep their order.
  EXPECT_EQ(g_aDisplayModes[0].m_Mode.m_nWidth, 1920u);
  EXPECT_EQ(g_aDisplayModes[0].m_Mode.m_nRefreshNumerator, 60u);
  EXPECT_EQ(g_aDisplayModes[0].m_Mode.m_nRefreshDenominator, 1u);
  EXPECT_EQ(g_aDisplayModes[1].m_Mode.m_nWidth, 1080u);
  EXPECT_EQ(g_aDisplayModes[2].m_Mode.m_nWidth, 1280u);
  EXPECT_EQ(g_aDisplayModes[3].m_Mode.m_nWidth, 640u);
  EXPECT_EQ(g_aDisplayModes[3].m_Mode.m_nHeight, 480u);
  EXPECT_EQ(FindDisplayMode(640, 400, 0), nullptr);
}

TEST_F(DisplayModeTest, TableHoldsAtMost64AndATinyDesktopTakesTheLargestMode) {
  std::vector<sGpuModeDesc> many;
  // The widths 800 to 879 are all distinct, so nothing merges; the first 64 end at 800 + 63 = 863.
  for (u32 i = 0; i < 80; ++i) many.push_back(Mode(800 + i, 600));
  s_Fake.desktopWidth = 600;
  s_Fake.desktopHeight = 1000;
  Use({many});
  EXPECT_EQ(g_nDisplayModeCount, DISPLAY_MODE_CAPACITY);
  EXPECT_EQ(g_nDesktopWidth, 863);  // the largest of the 64 listed
  EXPECT_EQ(g_nDesktopHeight, 600);
}

TEST_F(DisplayModeTest, StepsStayOnTheirOutputAndStopAtTheEnds) {
  Use({{Mode(1920, 1080), Mode(1280, 720)}, {Mode(1920, 1080), Mode(1600, 900), Mode(1280, 720)}});
  struct sCase {
    const char* name;
    bool toLarger;
    i32 w, h;
    u32 output;
    bool changed;
    i32 ew, eh;
  } cases[] = {
      {"smaller on output 1", false, 1920, 1080, 1, true, 1600, 900},
      {"smaller again skips output 0", false, 1600, 900, 1, true, 1280, 720},
      {"larger from the largest keeps the size", true, 1920, 1080, 1, false, 1920, 1080},
      {"smaller from the smallest keeps the size", false, 1280, 720, 0, false, 1280, 720},
      {"larger on output 0 skips output 1's sizes", true, 1280, 720, 0, true, 1920, 1080},
      {"an unlisted size jumps to the largest", false, 1000, 700, 1, true, 1920, 1080},
      {"an output without modes keeps the size", true, 1000, 700, 2, false, 1000, 700},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The step overwrites the size it is given, so it works on copies and the case stays intact.
    i32 w = c.w, h = c.h;
    EXPECT_EQ(StepDisplayMode(c.toLarger, &w, &h, c.output), c.changed);
    EXPECT_EQ(w, c.ew);
    EXPECT_EQ(h, c.eh);
  }
}

TEST_F(DisplayModeTest, NearestModeAndSnapping) {
  Use({{Mode(1680, 1050), Mode(1440, 900)}, {Mode(800, 600)}});
  // The distance adds the width and height differences: 1680 x 1050 is 80 + 150 = 230 away, 1440 x
  // 900 is 160 + 0.
  const sDisplayMode* m = FindNearestDisplayMode(1600, 900, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->m_Mode.m_nWidth, 1440u);  // 160 against 230
  EXPECT_EQ(FindNearestDisplayMode(1600, 900, 3), nullptr);
  i32 w = 1700, h = 1000;
  // On output 0, 1680 x 1050 would be only 20 + 50 away, but snapping uses the window's output,
  // which lists 800 x 600 alone.
  s_Fake.windowMonitor = 1;
  SnapToNearestDisplayMode(&w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  Use({});
  SnapToNearestDisplayMode(&w, &h);  // nothing listed: unchanged
  EXPECT_EQ(w, 800);
}

TEST_F(DisplayModeTest, StartupResolutionChoice) {
  struct sCase {
    const char* name;
    bool fullScreen, settingsLoaded;
    i32 settingsW, settingsH;
    std::vector<std::vector<sGpuModeDesc>> outputs;
    i32 desktopW, desktopH;
    i32 ew, eh;        // back buffer
    i32 esw, esh;      // settings size afterwards
  } cases[] = {
      {"windowed", false, true, 1280, 720, {{Mode(1920, 1080)}}, 1920, 1080, 1024, 768, 1280, 720},
      {"no settings file: the desktop", true, false, 1600, 900, {{Mode(1920, 1080), Mode(1600, 900)}}, 1920, 1080, 1920, 1080, 1920, 1080},
      {"saved size listed", true, true, 1600, 900, {{Mode(1920, 1080), Mode(1600, 900)}}, 1920, 1080, 1600, 900, 1600, 900},
      {"saved size no longer listed: the desktop", true, true, 1366, 768, {{Mode(1920, 1080), Mode(1600, 900)}}, 1920, 1080, 1920, 1080, 1920, 1080},
      {"desktop not listed: nearest to 1600 x 900", true, false, 1600, 900, {{Mode(1680, 1050), Mode(1440, 900)}}, 2560, 1440, 1440, 900, 1440, 900},
      {"nothing listed: 800 x 600", true, false, 1600, 900, {}, 1920, 1080, 800, 600, 800, 600},
  };
  for (const sCase& c : cases) {
    SCOPED_TRACE(c.name);
    s_Fake.desktopWidth = c.desktopW;
    s_Fake.desktopHeight = c.desktopH;
    Use(c.outputs);
    g_bFullScreen = c.fullScreen;
    g_bSettingsLoaded = c.settingsLoaded;
    // The settings size is both input and result: a full-screen choice is written back to it,
    // while the windowed case leaves 1280 x 720 alone.
    g_nFullScreenWidth = c.settingsW;
    g_nFullScreenHeight = c.settingsH;
    ChooseStartupResolution();
    EXPECT_EQ(g_nBackBufferWidth, c.ew);
    EXPECT_EQ(g_nBackBufferHeight, c.eh);
    EXPECT_EQ(g_nFullScreenWidth, c.esw);
    EXPECT_EQ(g_nFullScreenHeight, c.esh);
  }
}

TEST_F(DisplayModeTest, WindowOnAMonitorWithoutModesFallsBackTo640By480) {
  Use({{Mode(1920, 1080)}});
  s_Fake.windowMonitor = 1;
  i32 w = 0, h = 0;
  // Output 0 lists the desktop size, but the window's output 1 lists nothing, so the fallback
  // replaces the zeros.
  PickDefaultDisplayMode(&w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}
