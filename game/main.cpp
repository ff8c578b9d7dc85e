// Program entry: what the Windows entry point did, with the command line taken from argv[1..].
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
  // The framework's state goes at exit: the device objects are released then.
  const i32 exitCode = DXUTGetExitCode();
  DXUTShutdown(0);
  return exitCode;
}
