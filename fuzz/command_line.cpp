// The command line: any arguments (split at NUL bytes) are parsed without harm.
#include <string>
#include <vector>

#include "game/shell.h"
#include "multiplayer/matchmaker.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  std::vector<std::string> args(1);
  // Bytes before the first NUL become argv[0]: "a", NUL, "b" gives two arguments. The loop ends as
  // soon as a 64th argument is opened, so that one stays empty.
  for (size_t i = 0; i < size && args.size() < 64; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back().push_back(char(data[i]));
    }
  }
  // Pointers are taken only once args is complete, since growing it could move the strings.
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  DXUTParseCommandLine(i32(argv.size()), argv.data());
  const std::string& host = GetMatchmakerHost();
  if (IsMatchmakerOn() && (host.empty() || GetMatchmakerPort() == 0)) __builtin_trap();
  return 0;
}
