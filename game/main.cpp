// Program entry: the settings, the command line (argv[1..]), the game's one-time set-up and the empty
// backdrop, then the window, the display modes, the device and the main loop.
#include "campaign/operations.h"
#include "campaign/settings.h"
#include "game/game.h"
#include "input/keyboard_mouse.h"
#include "game/shell.h"
#include "render/display_modes.h"

int main(int argc, char** argv) {
  ShellInstallSignalHandlers();
  InitSettings();
  DXUTParseCommandLine(argc - 1, argv + 1);
  InitGameOnce();
  StartLevel(OPERATION_EMPTY_BACKDROP);
  g_nHighlightedOperation = 13;
  if (DXUTCreateWindow("Telvaro.") != SHELL_OK) {
    DXUTDisplayErrorMessage(SHELL_ERR_NO_DIRECT3D);
    EndLevel();
    ShutdownGame();
    return DXUTGetExitCode();
  }
  EnumerateDisplayModes();
  ChooseStartupResolution();
  RegisterRawInputMouse();
  if (DXUTCreateDevice(true, g_nBackBufferWidth, g_nBackBufferHeight) == SHELL_OK) DXUTMainLoop();
  else {
    EndLevel();
    ShutdownGame();
  }
  // The shell's state goes last: the device objects are released with it.
  const i32 exitCode = DXUTGetExitCode();
  DXUTShutdown(0);
  return exitCode;
}
