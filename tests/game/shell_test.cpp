/*
 * Runs the shell's main loop, window procedure, mode changes and error reporting without a real
 * window, by filling the shell's hook table with fakes. A test scripts the window messages and
 * idle passes, the fakes append what the shell asked of them to one shared event log, and the test
 * compares that log with the exact expected order. The present and resize fakes can be told
 * beforehand to answer with a failure or a delay. The shell keeps its state in globals, so the
 * fixture puts them back to a known full-screen 1024x768 start before each test and detaches the
 * fakes afterwards.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "campaign/settings.h"
#include "game/shell.h"
#include "multiplayer/matchmaker.h"
#include "render/display_modes.h"

namespace {

// What the fakes saw, in order.
std::vector<std::string> g_aEvents;
std::deque<sShellMessage> g_aScript;  // a message, or SHELL_MSG_NONE for an idle pass
std::vector<sGpuModeDesc> g_aResizeCalls;
// How many of the coming resize calls still answer "in progress". FakeResizeTarget counts it down,
// so 1 means one refusal followed by success.
i32 g_nInProgressReplies = 0;
bool g_bFakeFullScreen = false;

// Hands out one script entry per call. False means an idle pass, and that marker is consumed too,
// so a script of three idles gives three passes. The close sent for an empty script is what ends
// the loop in tests that script no close themselves.
bool ScriptedPoll(sShellMessage* out) {
  if (g_aScript.empty()) {
    *out = sShellMessage{};
    out->m_eKind = SHELL_MSG_CLOSE;  // an exhausted script closes the window
    g_aEvents.push_back("message");
    return true;
  }
  // A copy, because pop_front destroys the element that front refers to.
  const sShellMessage m = g_aScript.front();
  g_aScript.pop_front();
  // Idle entries are not logged, so "message" in the event log stands for a delivered message.
  if (m.m_eKind == SHELL_MSG_NONE) return false;
  *out = m;
  g_aEvents.push_back("message");
  return true;
}
void FakeSleep(u32 ms) { g_aEvents.push_back("sleep " + std::to_string(ms)); }
void FakeTick() { g_aEvents.push_back("tick"); }
void FakeRender(cGpuDevice*, f64, f32) { g_aEvents.push_back("render"); }
void FakeDiscard() { g_aEvents.push_back("discard"); }
std::deque<eShellPresentResult> g_aPresentReplies;  // then OK
// The sync value is logged for a real present, while a test present is logged without it. Replies
// are consumed by both kinds, so a scripted list has to count the test presents as well.
eShellPresentResult FakePresent(i32 sync, bool testOnly) {
  g_aEvents.push_back(testOnly ? "test present" : "present " + std::to_string(sync));
  if (g_aPresentReplies.empty()) return SHELL_PRESENT_OK;
  const eShellPresentResult r = g_aPresentReplies.front();
  g_aPresentReplies.pop_front();
  return r;
}
sGpuModeDesc g_FakeChain;
void FakeSwapChainMode(sGpuModeDesc* out) { *out = g_FakeChain; }
void FakeEndLevel() { g_aEvents.push_back("EndLevel"); }
void FakeShutdown() { g_aEvents.push_back("ShutdownGame"); }
// The mode is recorded before the reply is chosen, so refused attempts show up in g_aResizeCalls
// too.
ShellResult FakeResizeTarget(const sGpuModeDesc& mode) {
  g_aResizeCalls.push_back(mode);
  if (g_nInProgressReplies > 0) {
    --g_nInProgressReplies;
    return SHELL_STATUS_MODE_CHANGE_IN_PROGRESS;
  }
  return SHELL_OK;
}
bool FakeIsFullScreen() { return g_bFakeFullScreen; }
// Stores the new state so that FakeIsFullScreen reports it on the next question, as a real swap
// chain would.
ShellResult FakeSetFullScreen(bool on) {
  g_bFakeFullScreen = on;
  g_aEvents.push_back(on ? "fullscreen" : "windowed");
  return SHELL_OK;
}
void FakeProjection() { g_aEvents.push_back("projection"); }
void FakeRebuild() { g_aEvents.push_back("rebuild"); }

sShellMessage Msg(eShellMessageKind kind) {
  sShellMessage m;
  m.m_eKind = kind;
  return m;
}
sShellMessage Idle() { return Msg(SHELL_MSG_NONE); }

// The listed modes of a fake monitor.
u32 FakeOutputs() { return 1; }
// The room check comes before the write, as the caller's array may hold nothing. The 75/1 refresh
// rate is there to be recognised: a test that finds 75 in a resize call knows it came from this
// list.
u32 FakeModes(u32, sGpuModeDesc* out, u32 maxModes) {
  if (maxModes < 1) return 0;
  out[0] = sGpuModeDesc{};
  out[0].m_nWidth = 1280;
  out[0].m_nHeight = 720;
  out[0].m_nRefreshNumerator = 75;
  out[0].m_nRefreshDenominator = 1;
  return 1;
}
bool FakeDesktop(i32* w, i32* h) {
  *w = 1280;
  *h = 720;
  return true;
}
u32 FakeMonitor() { return 0; }
const sDisplayModeSource kFakeModes = {FakeOutputs, FakeModes, FakeDesktop, FakeMonitor};

class Shell : public ::testing::Test {
 protected:
  // The globals outlive a test, so whatever an earlier test left behind has to be overwritten
  // here. The fake chain and the back buffer start at the same 1024x768, so no size difference
  // exists until a test makes one.
  void SetUp() override {
    g_aEvents.clear();
    g_aScript.clear();
    g_aResizeCalls.clear();
    g_aPresentReplies.clear();
    g_FakeChain = sGpuModeDesc{};
    g_FakeChain.m_nWidth = 1024;
    g_FakeChain.m_nHeight = 768;
    g_nInProgressReplies = 0;
    g_bFakeFullScreen = false;
    g_ShellState = sShellState{};
    g_bFullScreen = 1;
    g_bSlowOption = 0;
    g_bQuitRequested = 0;
    g_bResolutionChangeRequested = 0;
    g_bResolutionRetry = 0;
    g_bIgnoreResize = 0;
    g_bAppClosing = 0;
    g_nBackBufferWidth = 1024;
    g_nBackBufferHeight = 768;
    SetSettingsDefaults();
    // The hooks are given by position, so their order has to follow the fields of sShellHooks.
    g_ShellHooks = sShellHooks{ScriptedPoll,     FakeSleep,        FakeTick,          FakeRender,
                               FakeDiscard,      FakePresent,      FakeEndLevel,      FakeShutdown,
                               FakeResizeTarget, FakeIsFullScreen, FakeSetFullScreen, FakeSwapChainMode,
                               FakeProjection,   FakeRebuild};
    // The fixture and the shell state hold the same device pointer, so a test in which the shell
    // releases the device must also clear m_pDevice.
    m_pDevice = GpuCreateDevice(GPU_BACKEND_RECORDING);
    g_ShellState.m_pDevice = m_pDevice;
    g_ShellState.m_bHasSwapChain = true;
  }
  // The shell state is cleared before the device goes, so it is not left pointing at a destroyed
  // one. The null check serves the test in which the shell's own shutdown has already released the
  // device.
  void TearDown() override {
    g_ShellState = sShellState{};
    if (m_pDevice != nullptr) GpuDestroyDevice(m_pDevice);
    ResetShellHooks();
    SetDisplayModeSource(nullptr);
    SetMatchmakerAddress("");
    g_bQuitRequested = 0;
  }
  cGpuDevice* m_pDevice = nullptr;
};

TEST_F(Shell, CommandLineTable) {
  // One parse per row, with the full-screen and slow flags and the matchmaker host it must leave.
  // A switch needs a leading slash or dash, its case does not matter, and a colon ends its name:
  // "/Window:abc" counts as a window switch, "/winx" does not. A host with a slash in it is
  // rejected and leaves the address empty.
  struct Case {
    std::vector<const char*> args;
    u8 fullScreen, slow;
    const char* matchmaker;
  } cases[] = {
      {{}, 1, 0, ""},
      {{"/windowed"}, 0, 0, ""},
      {{"-WIN"}, 0, 0, ""},
      {{"/Window:abc"}, 0, 0, ""},
      {{"/winx"}, 1, 0, ""},
      {{"windowed"}, 1, 0, ""},
      {{"-slow", "/socketoffset:12"}, 1, 1, ""},
      {{"/socketoffset"}, 1, 0, ""},
      {{"/matchmaker:mm.example.org:8080"}, 1, 0, "mm.example.org"},
      {{"-matchmaker:127.0.0.1"}, 1, 0, "127.0.0.1"},
      {{"/matchmaker:bad/host"}, 1, 0, ""},
  };
  // The results of one row are wiped before the next, otherwise "/windowed" would still show in
  // the rows after it.
  for (const Case& c : cases) {
    g_bFullScreen = 1;
    g_bSlowOption = 0;
    SetMatchmakerAddress("");
    g_ShellState = sShellState{};
    DXUTParseCommandLine(i32(c.args.size()), c.args.data());
    // The row without arguments has no first element to read, so it gets a label of its own.
    const std::string label = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(g_bFullScreen, c.fullScreen) << label;
    EXPECT_EQ(g_bSlowOption, c.slow) << label;
    EXPECT_EQ(GetMatchmakerHost(), c.matchmaker) << label;
    EXPECT_TRUE(g_ShellState.m_bOverrideForceVsync) << label;
    // The two override flags mirror the final mode, so exactly one of them is set, also when no
    // window switch was given.
    EXPECT_EQ(g_ShellState.m_bOverrideFullScreen, c.fullScreen == 1) << label;
    EXPECT_EQ(g_ShellState.m_bOverrideWindowed, c.fullScreen == 0) << label;
  }
  // The table compares hosts alone, so the port after the second colon is checked here.
  const char* withPort[] = {"/matchmaker:mm.example.org:8080"};
  DXUTParseCommandLine(1, withPort);
  EXPECT_EQ(GetMatchmakerPort(), 8080);
}

TEST_F(Shell, OneMessagePerPassAndRenderOnlyWhenIdle) {
  // A pass that gets a message does nothing else: the key press adds one "message", and the idle
  // after it adds tick, render and present. The key release and the focus loss are two passes
  // without a frame between them.
  g_aScript = {Msg(SHELL_MSG_KEY_DOWN), Idle(), Msg(SHELL_MSG_KEY_UP), Msg(SHELL_MSG_FOCUS_LOST), Idle(),
               Msg(SHELL_MSG_CLOSE), Idle()};
  EXPECT_EQ(DXUTMainLoop(), 0);
  const std::vector<std::string> expect = {"message", "tick",   "render",  "present 1", "message",     "message",
                                           "tick",    "render", "present 1", "message",  "EndLevel", "ShutdownGame"};
  EXPECT_EQ(g_aEvents, expect);
  EXPECT_EQ(g_aScript.size(), 1u);  // the close ended the loop after its own pass
  EXPECT_EQ(g_bQuitRequested, 1);
}

TEST_F(Shell, SlowOptionSleepsAfterEveryIdlePass) {
  g_bSlowOption = 1;
  // The key press between the two idle passes shows that a pass with a message does not sleep. The
  // third "message" pass comes from the exhausted script.
  g_aScript = {Idle(), Msg(SHELL_MSG_KEY_DOWN), Idle()};
  DXUTMainLoop();
  const std::vector<std::string> expect = {"tick", "render", "present 1", "sleep 100", "message", "tick", "render",
                                           "present 1", "sleep 100", "message", "EndLevel", "ShutdownGame"};
  EXPECT_EQ(g_aEvents, expect);
}

TEST_F(Shell, QuitMessageEndsTheLoopAtOnce) {
  g_aScript = {Msg(SHELL_MSG_QUIT), Idle()};
  DXUTMainLoop();
  const std::vector<std::string> expect = {"message", "EndLevel", "ShutdownGame"};
  EXPECT_EQ(g_aEvents, expect);
  // Unlike a close, a quit message ends the loop without raising the flag.
  EXPECT_EQ(g_bQuitRequested, 0);
}

TEST_F(Shell, PausedRenderingStillTicksAndDiscards) {
  sShellMessage minimised = Msg(SHELL_MSG_SIZE);
  minimised.m_nSizeKind = SHELL_SIZE_MINIMIZED;
  sShellMessage restored = Msg(SHELL_MSG_SIZE);
  restored.m_nSizeKind = SHELL_SIZE_RESTORED;
  // The size equals the back buffer's, so restoring resumes rendering without a rebuild in the
  // log.
  restored.m_nWidth = 1024;
  restored.m_nHeight = 768;
  g_aScript = {minimised, Idle(), restored, Idle()};
  DXUTMainLoop();
  const std::vector<std::string> expect = {"message", "tick",   "discard",   "present 1", "message", "tick",
                                           "render",  "present 1", "message",  "EndLevel",  "ShutdownGame"};
  EXPECT_EQ(g_aEvents, expect);
}

TEST_F(Shell, PresentFindsTheWindowOccludedThenTheDeviceResetThenRemoved) {
  // One reply per idle pass. Pass 1 presents and learns of the occlusion, passes 2 and 3 only
  // test, and the OK in pass 3 lets pass 4 draw again. Pass 4 gets the reset, pass 5 succeeds and
  // pass 6 meets the removal, which leaves the seventh idle in the script.
  g_aPresentReplies = {SHELL_PRESENT_OCCLUDED, SHELL_PRESENT_OCCLUDED, SHELL_PRESENT_OK, SHELL_PRESENT_DEVICE_RESET,
                       SHELL_PRESENT_OK, SHELL_PRESENT_DEVICE_REMOVED};
  g_aScript = {Idle(), Idle(), Idle(), Idle(), Idle(), Idle(), Idle()};
  // Starts false, so finding it true later proves that the reset path ran.
  g_ShellState.m_bDeviceObjectsReset = false;
  g_ShellState.m_Mode.m_nWidth = 1024;  // the swap chain's size and format
  g_ShellState.m_Mode.m_nHeight = 768;
  testing::internal::CaptureStderr();
  DXUTMainLoop();
  const std::string err = testing::internal::GetCapturedStderr();
  // While occluded the tick goes on, nothing is drawn and the present only tests the window; a reset
  // applies the device state again and goes on; a removed device ends the game with exit code 11.
  const std::vector<std::string> expect = {
      "tick", "render", "present 1", "tick", "test present", "tick", "test present", "tick", "render", "present 1",
      "tick", "render", "present 1", "tick", "render", "present 1", "EndLevel", "ShutdownGame"};
  EXPECT_EQ(g_aEvents, expect);
  EXPECT_TRUE(g_ShellState.m_bDeviceObjectsReset);  // the reset found nothing to change
  EXPECT_TRUE(g_aResizeCalls.empty());
  EXPECT_EQ(DXUTGetExitCode(), 11);
  EXPECT_NE(err.find(FindShellErrorText(SHELL_ERR_DEVICE_REMOVED)->m_pszText), std::string::npos);
  EXPECT_EQ(g_ShellState.m_pDevice, nullptr);
  EXPECT_EQ(g_aScript.size(), 1u);  // the removal ended the loop at once
  m_pDevice = nullptr;             // the shutdown released it
}

TEST_F(Shell, ResetOfTheSameStateChangesOnlyWhatDiffers) {
  // A row sets what the settings want against what the swap chain has, then lists the calls the
  // reset may make. The device objects are applied directly when nothing differs. A chain that is
  // full screen against windowed settings just leaves full screen: in the last row the width
  // differs too, 800 against 1024, yet no target resize is made.
  struct Case {
    bool settingsWindowed, chainFullScreen;
    u32 chainWidth;
    eGpuFormat chainFormat;
    size_t resizeTargetCalls;
    std::vector<std::string> events;
    bool objectsReset;
  } cases[] = {
      {true, false, 1024, GPU_FORMAT_R8G8B8A8_UNORM, 0, {}, true},                         // nothing differs
      {false, true, 1024, GPU_FORMAT_R8G8B8A8_UNORM, 0, {}, true},                         // also in full screen
      {true, false, 1024, GPU_FORMAT_R8G8B8A8_SNORM, 0, {"projection", "rebuild"}, false},  // another format
      {false, true, 800, GPU_FORMAT_R8G8B8A8_UNORM, 1, {}, false},                         // another size
      {true, true, 800, GPU_FORMAT_R8G8B8A8_UNORM, 0, {"windowed"}, false},                // only leaves full screen
  };
  for (const Case& c : cases) {
    g_aEvents.clear();
    g_aResizeCalls.clear();
    g_ShellState.m_bWindowed = c.settingsWindowed;
    // The format stays at its default, which has to match the chain format of the first row for
    // "nothing differs" to hold.
    g_ShellState.m_Mode = sGpuModeDesc{};
    g_ShellState.m_Mode.m_nWidth = 1024;
    g_ShellState.m_Mode.m_nHeight = 768;
    g_ShellState.m_bDeviceObjectsReset = false;
    g_bFakeFullScreen = c.chainFullScreen;
    g_FakeChain.m_nWidth = c.chainWidth;
    g_FakeChain.m_eFormat = c.chainFormat;
    EXPECT_EQ(DXUTReset3DEnvironment10(), SHELL_OK);
    EXPECT_EQ(g_aResizeCalls.size(), c.resizeTargetCalls) << c.chainWidth << " " << c.chainFormat;
    EXPECT_EQ(g_aEvents, c.events) << c.chainWidth << " " << c.chainFormat;
    EXPECT_EQ(g_ShellState.m_bDeviceObjectsReset, c.objectsReset);
    // Whatever path the reset took, its pauses must be balanced, or rendering would stay stopped.
    EXPECT_EQ(g_ShellState.m_nPauseRenderingCount, 0);
  }
}

TEST_F(Shell, ResolutionChangeRetriesWhileTheModeChangeIsInProgress) {
  // The source has to be in place before the enumeration, which reads the modes through it.
  SetDisplayModeSource(&kFakeModes);
  EnumerateDisplayModes();
  g_nFullScreenWidth = 1280;
  g_nFullScreenHeight = 720;
  g_bResolutionChangeRequested = 1;
  // One refusal: the first pass gets "in progress" and keeps the request for a retry, the second
  // pass succeeds, which makes two resize calls.
  g_nInProgressReplies = 1;
  g_aScript = {Idle(), Idle(), Idle()};
  DXUTMainLoop();
  ASSERT_EQ(g_aResizeCalls.size(), 2u);
  for (const sGpuModeDesc& m : g_aResizeCalls) {
    EXPECT_EQ(m.m_nWidth, 1280u);
    EXPECT_EQ(m.m_nHeight, 720u);
    EXPECT_EQ(m.m_nRefreshNumerator, 75u);  // taken from the listed mode
  }
  EXPECT_EQ(g_nBackBufferWidth, 1280);
  EXPECT_EQ(g_nBackBufferHeight, 720);
  EXPECT_EQ(g_bResolutionRetry, 0);
  EXPECT_EQ(g_ShellState.m_nPauseRenderingCount, 0);
  // The first pass undid the change and rendered at the old size; the second applied it.
  const std::vector<std::string> expect = {"tick", "render", "present 1", "projection", "rebuild", "tick", "render",
                                           "present 1", "tick", "render", "present 1", "message", "EndLevel",
                                           "ShutdownGame"};
  EXPECT_EQ(g_aEvents, expect);
}

TEST_F(Shell, ResolutionRequestWithoutAListedModeOrAtTheSameSize) {
  SetDisplayModeSource(&kFakeModes);
  EnumerateDisplayModes();
  // The request equals the present back buffer, so it must not reach the swap chain.
  g_nFullScreenWidth = 1024;
  g_nFullScreenHeight = 768;
  ApplyResolutionChange();
  EXPECT_TRUE(g_aResizeCalls.empty());
  g_nFullScreenWidth = 1111;  // not listed: the size is applied without a refresh rate
  g_nFullScreenHeight = 555;
  ApplyResolutionChange();
  ASSERT_EQ(g_aResizeCalls.size(), 1u);
  EXPECT_EQ(g_aResizeCalls[0].m_nRefreshNumerator, 0u);
  EXPECT_EQ(g_nBackBufferWidth, 1111);
}

TEST_F(Shell, AltEnterTogglesBetweenTheWindowAndTheSettingsSize) {
  // Starts in the window at 1024x768. The first toggle takes the size from the settings, and the
  // second must bring back the window size, which the shell therefore has to remember across full
  // screen.
  g_ShellState.m_bWindowed = true;
  g_nFullScreenWidth = 1600;
  g_nFullScreenHeight = 900;
  sShellMessage altEnter = Msg(SHELL_MSG_SYS_KEY_DOWN);
  altEnter.m_nVirtualKey = SHELL_VK_RETURN;
  altEnter.m_bAlt = 1;
  DXUTStaticWndProc(altEnter);
  EXPECT_FALSE(g_ShellState.m_bWindowed);
  EXPECT_TRUE(g_bFakeFullScreen);
  EXPECT_EQ(g_nBackBufferWidth, 1600);
  EXPECT_EQ(g_nBackBufferHeight, 900);
  DXUTStaticWndProc(altEnter);
  EXPECT_TRUE(g_ShellState.m_bWindowed);
  EXPECT_FALSE(g_bFakeFullScreen);
  EXPECT_EQ(g_nBackBufferWidth, 1024);
  EXPECT_EQ(g_nBackBufferHeight, 768);
  EXPECT_EQ(g_ShellState.m_nPauseRenderingCount, 0);
}

TEST_F(Shell, WindowMessages) {
  g_bIgnoreResize = 1;
  sShellMessage size = Msg(SHELL_MSG_SIZE);
  size.m_nWidth = 800;
  size.m_nHeight = 600;
  DXUTStaticWndProc(size);
  EXPECT_EQ(g_nBackBufferWidth, 1024);  // ignored while the back buffer is created
  g_bIgnoreResize = 0;
  DXUTStaticWndProc(size);
  EXPECT_EQ(g_nBackBufferWidth, 800);
  EXPECT_EQ(g_nBackBufferHeight, 600);
  sShellMessage escape = Msg(SHELL_MSG_KEY_DOWN);
  escape.m_nVirtualKey = 0x1B;
  DXUTStaticWndProc(escape);
  EXPECT_EQ(g_bQuitRequested, 0);  // Escape does not close the window
  DXUTStaticWndProc(Msg(SHELL_MSG_CLOSE));
  EXPECT_EQ(g_bQuitRequested, 1);
}

TEST_F(Shell, ExitCodeTable) {
  // Codes without a text of their own, like the last two, end in exit code 1.
  const std::pair<ShellResult, i32> cases[] = {
      {SHELL_ERR_NO_DIRECT3D, 2},      {SHELL_ERR_NO_COMPATIBLE_DEVICES, 3}, {SHELL_ERR_MEDIA_NOT_FOUND, 4},
      {SHELL_ERR_NONZERO_REFCOUNT, 5}, {SHELL_ERR_CREATING_DEVICE, 6},       {SHELL_ERR_RESETTING_DEVICE, 7},
      {SHELL_ERR_CREATE_CALLBACK, 8},  {SHELL_ERR_RESET_CALLBACK, 9},        {SHELL_ERR_DEVICE_REMOVED, 11},
      {(ShellResult)0x80004005u, 1},   {(ShellResult)0x80040909u, 1},
  };
  EXPECT_FALSE(ShellIsErrorBoxEnabled());  // never blocks a headless run
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    DXUTDisplayErrorMessage(c.first);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(DXUTGetExitCode(), c.second);
    // Exit code 1 goes with silence, while the codes with a text must print something.
    EXPECT_EQ(err.empty(), c.second == 1);
  }
  testing::internal::CaptureStderr();
  DXUTDisplayErrorMessage(SHELL_ERR_CREATE_CALLBACK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Telvaro: An error occurred in the device create callback function. (exit code 8)\n");
  // A failed start names what this platform lacks, in one line with the window layer's reason; no
  // other platform is named.
  for (const sShellErrorText* e = g_aShellErrorTexts; e != g_aShellErrorTexts + g_nShellErrorTextCount; ++e) {
    EXPECT_EQ(std::string(e->m_pszText).find("Direct"), std::string::npos) << e->m_pszText;
  }
  EXPECT_NE(std::string(FindShellErrorText(SHELL_ERR_NO_DIRECT3D)->m_pszText).find("OpenGL 3.3 with clip control"),
            std::string::npos);
  EXPECT_NE(std::string(FindShellErrorText(SHELL_ERR_CREATING_DEVICE)->m_pszText).find("GL device"), std::string::npos);
}

}  // namespace
