// telvaro-textshot: pictures of the game's texts as the game draws them.
//   xvfb-run -a -s "-screen 0 1600x900x24" build/run/telvaro-textshot <out folder> [width height]
// Runs the game's one-time init, a level start, then ticks and renders frames while a fixed script
// shows a briefing slide typing in, a tutorial hint with its task line, two HUD lines, notices with
// inline flags (one flashing) and the funds and date; then a page of every font: its glyph strip and
// a sample at scales 0.5, 1 and 2. Writes texts_<w>x<h>.png and fonts_<w>x<h>.png.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sys/sys.h"
#include "campaign/operations.h"
#include "campaign/settings.h"
#include "core/clocks.h"
#include "core/png_writer.h"
#include "game/game.h"
#include "game/shell.h"
#include "platform/shell/shell.h"
#include "interface/fonts.h"
#include "interface/hud_lines.h"
#include "interface/intro.h"
#include "interface/message_boxes.h"
#include "interface/message_line.h"
#include "interface/text_format.h"
#include "interface/texts.h"
#include "world/players.h"
#include "world/world_links.h"

namespace {

enum eScene { SCENE_TEXTS, SCENE_FONTS };
eScene g_eScene = SCENE_TEXTS;
u32 g_nSceneFrame = 0;

// The script's own part of a tick: it runs right before the message boxes are updated, so the boxes
// it shows count as shown in this tick, and after the text queues were emptied for it.
void RunTextsScript() {
  const f32* green = g_colUiText;
  const u32 frame = g_nSceneFrame++;
  if (frame == 2) {
    // The head is the flashing missile notice; the captures wait behind it.
    char text[128];
    FormatText<119>(text, sizeof(text), 3);
    PostMessageLine(text, 60000, 0, MESSAGE_LINE_APPEND, 119, -1, -1);
    PostWorldNotice(199, 5000, 0, "Paris", 2, g_aPlayers[3].m_acName, 3);
  }
  // A briefing slide in slot 0 typing in, the previous one faded in slot 3.
  ShowMessageBoxInSlot(335, nullptr, 335, g_nHudFont, 3, BOX_SHOW_TYPEWRITER, BOX_HIDE_FADE, 0, false, true, 0.55f, green, false);
  ShowMessageBoxInSlot(336, nullptr, 336, g_nHudFont, 0, BOX_SHOW_TYPEWRITER, BOX_HIDE_FADE, 0, false, false, 1.0f, green, false);
  // A hint with its task line.
  ShowMessageBoxInSlot(417, nullptr, 417, g_nHudFont, 6, BOX_SHOW_TYPEWRITER, BOX_HIDE_FADE, 0, false, true, 1.0f, green, false);
  ShowMessageBoxInSlot(418, nullptr, 418, g_nHudFont, 8, BOX_SHOW_AT_ONCE, BOX_HIDE_FADE, 0, false, true, 1.0f,
                       g_colUiHighlight, false);
  // An own-text box with an inline flag.
  char command[128];
  FormatText<302>(command, sizeof(command), 2, g_aPlayers[2].m_acName);
  ShowMessageBox(302, command, 302, g_nHudFont, 0.15f, 0.85f, 0.9f, BOX_SHOW_AT_ONCE, BOX_HIDE_FADE, 0, true, true, 1.0f, green,
                 false);
  // Two HUD lines.
  AddHudLine(GetText(183), false, green, false);
  AddHudLine(GetText(182), false, green, false);
}

void RunFontsScript() {
  static char strip[4][200];
  for (i32 f = 0; f < FONT_COUNT; ++f) {
    i32 n = 0;
    for (i32 c = 33; c <= g_aFonts[f].m_nLastGlyph && n < 190; ++c) {
      if (c == '^' || c == '~' || c == 126) continue;
      strip[f][n++] = char(c);
    }
    strip[f][n] = 0;
  }
  const char* sample = "Press ^3 to buy ~3 Spain for $1.2B. ^fFlashing^f ^_2coloured^_c text.";
  f32 y = 0.02f;
  for (i32 f = 0; f < FONT_COUNT; ++f) {
    const f32 lh = f32(g_aFonts[f].m_nLineHeight) / f32(g_nBackBufferHeight);
    QueueScreenText(strip[f], f, 0.01f, y, 10.0f, g_colWhite, 0x100, 1.0f);
    y += lh * 1.1f;
    for (f32 scale : {0.5f, 1.0f, 2.0f}) {
      QueueScreenText(sample, f, 0.01f, y, 10.0f, g_colUiText, 0x100, scale);
      y += lh * scale * 1.1f;
    }
    y += 0.01f;
  }
}

bool StepHook(const char* call) {
  if (std::strcmp(call, "UpdateMessageBoxes()") == 0) {
    if (g_eScene == SCENE_TEXTS) RunTextsScript();
    else RunFontsScript();
  }
  return true;
}

bool Capture(const std::string& path) {
  i32 width = 0, height = 0;
  const std::vector<u8>& frame = GetKeptFrame(&width, &height);
  if (frame.empty() || !WriteRgbaPng(path, width, height, frame)) {
    std::fprintf(stderr, "textshot: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("textshot: %s\n", path.c_str());
  return true;
}

void PumpMessages() {
  sShellMessage m;
  while (ShellPollMessage(&m)) DXUTStaticWndProc(m);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: telvaro-textshot <out folder> [width height]\n");
    return 2;
  }
  const std::string out = argv[1];
  const i32 width = argc == 4 ? std::atoi(argv[2]) : 1024, height = argc == 4 ? std::atoi(argv[3]) : 768;
  if (width < 320 || height < 240 || width > 4096 || height > 4096) {
    std::fprintf(stderr, "textshot: a size from 320x240 to 4096x4096, please\n");
    return 2;
  }
  InitSettings();
  const char* args[] = {"/windowed"};
  DXUTParseCommandLine(1, args);
  InitGameOnce();
  StartLevel(OPERATION_EMPTY_BACKDROP);
  g_bIntroActive = 0;
  if (DXUTCreateWindow("Telvaro.") != SHELL_OK || DXUTCreateDevice(true, width, height) != SHELL_OK) {
    std::fprintf(stderr, "textshot: no window or device (run it under xvfb-run)\n");
    return 1;
  }
  KeepEachFrameBeforePresent();
  g_aPlayers[2].SetNation(9);   // France: name, colour and flag
  g_aPlayers[3].SetNation(10);  // Germany
  g_aPlayers[g_iLocalPlayer].m_fFunds = 12345.0f;
  SetGameStepHook(StepHook);
  const std::string size = std::to_string(g_nBackBufferWidth) + "x" + std::to_string(g_nBackBufferHeight);
  // About three seconds of frames: the slide is half typed in, the message line's head is up.
  g_eScene = SCENE_TEXTS;
  for (int i = 0; i < 90; ++i) {
    PumpMessages();
    DXUTRender3DEnvironment10();
    SysSleepMs(33);
  }
  std::printf("textshot: HUD font %d, box %.4f, message line fade %.2f\n", g_nHudFont, g_fHudBoxHeight, g_fMessageLineFade);
  bool ok = Capture(out + "/texts_" + size + ".png");
  g_eScene = SCENE_FONTS;
  ClearMessageLine();
  for (int i = 0; i < 70; ++i) {
    PumpMessages();
    DXUTRender3DEnvironment10();
    SysSleepMs(16);
  }
  ok = Capture(out + "/fonts_" + size + ".png") && ok;
  SetGameStepHook(nullptr);
  EndLevel();
  ShutdownGame();
  DXUTShutdown(0);
  return ok ? 0 : 1;
}
