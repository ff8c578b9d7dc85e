// Runs the game itself headless for a few seconds and ends it with a signal: it must shut down in
// order and exit with code 0.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int RunAndSignal(int signalNumber, unsigned seconds) {
  const std::string exe = std::string(TELVARO_RUN_DIR) + "/telvaro";
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("TELVARO_NO_MESSAGE_BOX", "1", 1);
    // Under AddressSanitizer the system GL driver leaves a few allocations behind once SDL has
    // unloaded it, where they cannot be told apart from ours: leak checking stays with the unit
    // tests; every other check stays on.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    execl(exe.c_str(), exe.c_str(), "/windowed", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return -1;
  sleep(seconds);
  kill(pid, signalNumber);
  int status = 0;
  // A shutdown that hangs would hang the test: give it ten seconds, then kill it.
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    usleep(100000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -2;
}

TEST(HeadlessRun, SigtermAndSigintEndTheGameWithExitCodeZero) {
  struct stat st{};
  const std::string exe = std::string(TELVARO_RUN_DIR) + "/telvaro";
  if (stat(exe.c_str(), &st) != 0) GTEST_SKIP() << "the game is not built";
  EXPECT_EQ(RunAndSignal(SIGTERM, 3), 0);
  EXPECT_EQ(RunAndSignal(SIGINT, 2), 0);
}

}  // namespace
