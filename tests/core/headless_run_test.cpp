// Runs the game itself headless for a few seconds and ends it with a signal: it must shut down in
// order and exit with code 0. Without a video system it must end at once with exit code 2 and one line
// on standard error that names what is missing.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <fcntl.h>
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
  // A shutdown that hangs would hang the test: give it a minute, then kill it. A signal that comes
  // during the start-up is answered once the start-up is done, which on a busy machine takes a while.
  for (int i = 0; i < 600; ++i) {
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

TEST(HeadlessRun, AFailedStartNamesWhatIsMissingInOneLine) {
  struct stat st{};
  const std::string exe = std::string(TELVARO_RUN_DIR) + "/telvaro";
  if (stat(exe.c_str(), &st) != 0) GTEST_SKIP() << "the game is not built";
  const std::string errors = std::string(std::getenv("HOME")) + "/failed-start.stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    setenv("TELVARO_NO_MESSAGE_BOX", "1", 1);
    unsetenv("TELVARO_DEBUG");
    const std::string options = std::string(std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "") + ":detect_leaks=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) dup2(fd, 2);
    execl(exe.c_str(), exe.c_str(), "/windowed", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  for (int i = 0; i < 300 && waitpid(pid, &status, WNOHANG) != pid; ++i) usleep(100000);
  ASSERT_TRUE(WIFEXITED(status)) << "the game did not end by itself";
  EXPECT_EQ(WEXITSTATUS(status), 2);
  // The data files are read before the window is made: a run folder without them names them too.
  std::ifstream in(errors);
  std::string said;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Telvaro: data file ", 0) != 0) said += line + "\n";
  EXPECT_EQ(said.rfind("Telvaro: Could not start OpenGL 3.3 with clip control, which Telvaro requires: the video system "
                       "could not be started: ",
                       0),
            0u)
      << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  EXPECT_NE(said.find("(exit code 2)"), std::string::npos) << said;
}

}  // namespace
