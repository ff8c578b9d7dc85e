// Runs the game itself headless over a copy of its run folder in which data files are missing, cut
// short or filled with garbage: the game must name every such file in a line on standard error
// (without TELVARO_DEBUG), keep running, and end with exit code 0 when asked to.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

enum eDamage { DAMAGE_MISSING, DAMAGE_SHORT, DAMAGE_GARBAGE };
const char* const kDamageNames[] = {"missing", "short", "garbage"};

// The data files the game reads from the start to the first frames, one of each kind. A sound goes
// with its twin, which the game would otherwise read instead.
struct sDataFile {
  const char* path;
  const char* twin;
};
const sDataFile kDataFiles[] = {
    {"data/map", nullptr},
    {"data/bsp", nullptr},
    {"data/regions", nullptr},
    {"data/bridges", nullptr},
    {"data/aimesh", nullptr},
    {"data/globemodels", nullptr},
    {"data/globemodels_lores", nullptr},
    {"data/cloudfield", nullptr},
    {"data/cloudplacement", nullptr},
    {"data/placement/world.fac", nullptr},
    {"data/staticdistancedata", nullptr},  // read at every level start
    {"textures/stars.dds", nullptr},
    {"Sfx/beep_click.wav", "Sfx/beep_click.vaw"},
    {"Music/a.xwma", "Music/a.amwx"},
    {"shaders/Guide_PS.glsl", nullptr},  // a missing shader costs only its draws
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Folders become folders of links to the run folder's files; the program is linked hard (or copied),
// so that the game takes the new folder for its own.
void MirrorFolder(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const fs::directory_entry& e : fs::directory_iterator(from)) {
    const fs::path target = to / e.path().filename();
    if (e.is_directory()) {
      MirrorFolder(e.path(), target);
    } else if (e.path().filename() == "telvaro") {
      std::error_code ec;
      fs::create_hard_link(e.path(), target, ec);
      if (ec) fs::copy_file(e.path(), target);
    } else {
      fs::create_symlink(e.path(), target);
    }
  }
}

// Replaces the link with a damaged file of its own; the run folder's file is never written.
void Damage(const fs::path& run, const fs::path& folder, const sDataFile& file, eDamage damage) {
  const std::string original = ReadAll(run / file.path);
  fs::remove(folder / file.path);
  if (file.twin != nullptr) fs::remove(folder / file.twin);
  if (damage == DAMAGE_MISSING) return;
  std::string bytes = damage == DAMAGE_SHORT ? original.substr(0, original.size() / 2) : std::string(original.size(), '\xFF');
  std::ofstream out(folder / file.path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

struct sRun {
  pid_t pid = -1;
  fs::path folder;
  fs::path errors;
  bool runningWhenAsked = false;
  int exitCode = -1;
};

void Start(sRun* run) {
  run->errors = run->folder.string() + ".stderr";
  const std::string exe = (run->folder / "telvaro").string();
  const std::string errors = run->errors.string();
  run->pid = fork();
  if (run->pid == 0) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("TELVARO_NO_MESSAGE_BOX", "1", 1);
    unsetenv("TELVARO_DEBUG");  // the player is told without the diagnostics
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) dup2(fd, 2);
    execl(exe.c_str(), exe.c_str(), "/windowed", static_cast<char*>(nullptr));
    _exit(127);
  }
}

// The lines of the game's standard error that name a data file.
std::vector<std::string> DataFileLines(const std::string& errors) {
  std::vector<std::string> lines;
  std::istringstream in(errors);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Telvaro: data file ", 0) == 0) lines.push_back(line);
  return lines;
}

bool NamesFile(const std::vector<std::string>& lines, const fs::path& file) {
  const std::string prefix = "Telvaro: data file " + file.string() + ": ";
  for (const std::string& line : lines)
    if (line.rfind(prefix, 0) == 0 && line.size() > prefix.size()) return true;
  return false;
}

TEST(DamagedData, EveryDamagedFileIsNamedAndTheGameKeepsRunning) {
  const fs::path run = TELVARO_RUN_DIR;
  if (!fs::exists(run / "telvaro") || !fs::exists(run / "data/map")) GTEST_SKIP() << "the game or its data is not built";
  // Beside the run folder, so that the program can be linked hard.
  const fs::path base = run.parent_path() / ("damaged-data-" + std::to_string(getpid()));
  fs::remove_all(base);
  sRun runs[3];
  for (int d = 0; d < 3; ++d) {
    runs[d].folder = base / kDamageNames[d];
    MirrorFolder(run, runs[d].folder);
    for (const sDataFile& f : kDataFiles) Damage(run, runs[d].folder, f, eDamage(d));
    Start(&runs[d]);
    ASSERT_GT(runs[d].pid, 0);
  }
  // Every damaged file is read by the time the first frames are drawn: wait until all are named
  // (or 30 seconds have passed), then ask the game to end.
  for (sRun& r : runs) {
    bool ended = false;
    for (int tenth = 0; tenth < 300; ++tenth) {
      int status = 0;
      if (waitpid(r.pid, &status, WNOHANG) == r.pid) {
        ended = true;
        break;
      }
      size_t named = 0;
      const std::vector<std::string> lines = DataFileLines(ReadAll(r.errors));
      for (const sDataFile& f : kDataFiles) named += NamesFile(lines, r.folder / f.path) ? 1 : 0;
      if (named == std::size(kDataFiles)) break;
      usleep(100000);
    }
    if (ended) continue;
    r.runningWhenAsked = true;
    kill(r.pid, SIGTERM);
  }
  for (sRun& r : runs) {
    if (!r.runningWhenAsked) continue;
    int status = 0;
    for (int tenth = 0; tenth < 600 && r.exitCode < 0; ++tenth) {  // a minute, on a busy machine
      if (waitpid(r.pid, &status, WNOHANG) == r.pid) r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      else usleep(100000);
    }
    if (r.exitCode < 0) {
      kill(r.pid, SIGKILL);
      waitpid(r.pid, &status, 0);
    }
  }
  for (int d = 0; d < 3; ++d) {
    const sRun& r = runs[d];
    SCOPED_TRACE(kDamageNames[d]);
    const std::string errors = ReadAll(r.errors);
    const std::vector<std::string> lines = DataFileLines(errors);
    EXPECT_TRUE(r.runningWhenAsked) << "the game ended by itself:\n" << errors;
    EXPECT_EQ(r.exitCode, 0) << errors;
    for (const sDataFile& f : kDataFiles) EXPECT_TRUE(NamesFile(lines, r.folder / f.path)) << f.path << " is not named:\n" << errors;
    // The files left whole are not named (the textures the project does not make yet are missing
    // from every run folder).
    for (const std::string& line : lines) {
      bool damaged = line.find("/textures/") != std::string::npos && line.find(": missing") != std::string::npos;
      for (const sDataFile& f : kDataFiles) damaged = damaged || NamesFile({line}, r.folder / f.path);
      EXPECT_TRUE(damaged) << line;
    }
  }
  fs::remove_all(base);
}

}  // namespace
