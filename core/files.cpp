/*
 * Opens, reads and writes files by game path, passing each path through SysResolveDataPath before
 * it is opened. The byte helpers do nothing on a null file, so the result of a failed open can be
 * handed straight to them. Text lines are gathered in one static buffer, so a line lasts only
 * until the next ReadFileLine call.
 */
#include "core/files.h"

#include <cstdarg>
#include <string>

#include "platform/sys/sys.h"

namespace {
char g_acLineBuffer[FILE_LINE_CAPACITY];
}

FILE* OpenFileRead(const char* path) {
  if (path == nullptr) return nullptr;
  return std::fopen(SysResolveDataPath(path).c_str(), "rb");
}

FILE* OpenFileWrite(const char* path) {
  if (path == nullptr) return nullptr;
  return std::fopen(SysResolveDataPath(path).c_str(), "wb");
}

u32 ReadFileBytes(FILE* file, void* buffer, u32 count) {
  if (file == nullptr || buffer == nullptr || count == 0) return 0;
  return u32(std::fread(buffer, 1, count, file));
}

void WriteFileBytes(FILE* file, const void* buffer, u32 count) {
  if (file == nullptr || buffer == nullptr || count == 0) return;
  std::fwrite(buffer, count, 1, file);
}

eSysFileRead ReadWholeFile(const char* path, u32 maxBytes, std::vector<u8>* out) {
  if (path == nullptr) {
    out->clear();
    return SYS_FILE_READ_MISSING;
  }
  return SysReadWholeFile(SysResolveDataPath(path).c_str(), maxBytes, out);
}

u32 ReadFileLine(FILE* file, char** line) {
  *line = g_acLineBuffer;
  g_acLineBuffer[0] = 0;
  if (file == nullptr) return 0;
  int c = std::fgetc(file);
  if (c == EOF) return 0;
  u32 length = 0;
  // With a capacity of 1024, at most 1023 characters are kept, which leaves a byte for the
  // terminator; tabs take no room.
  while (c != 0 && c != '\n' && c != '\r') {
    // A line longer than the buffer keeps its first part; the rest is read and dropped.
    if (c != '\t' && length + 1 < FILE_LINE_CAPACITY) g_acLineBuffer[length++] = char(c);
    c = std::fgetc(file);
    if (c == EOF) {
      g_acLineBuffer[0] = 0;
      return 0;
    }
  }
  g_acLineBuffer[length] = 0;
  const int next = std::fgetc(file);
  // Swallows the second byte of a pair such as CR LF, so the pair ends one line; any other byte
  // goes back to start the next line.
  if (next != EOF && next != 0 && next != '\n' && next != '\r') std::ungetc(next, file);
  // An empty line returns 1, which keeps it apart from the 0 of a finished file.
  return length + 1;
}

void ReportDataFileProblem(const char* path, const char* reason, ...) {
  char why[256];
  va_list args;
  va_start(args, reason);
  std::vsnprintf(why, sizeof(why), reason, args);
  va_end(args);
  const std::string shown = path != nullptr && path[0] != 0 ? SysResolveDataPath(path) : std::string("(no name)");
  // One write per line, so that lines of two threads never interleave.
  std::fprintf(stderr, "Telvaro: data file %s: %s\n", shown.c_str(), why);
}

const char* DescribeFileRead(eSysFileRead read) {
  switch (read) {
    case SYS_FILE_READ_OK: return "read";
    case SYS_FILE_READ_MISSING: return "missing";
    case SYS_FILE_READ_TOO_LARGE: return "too large";
    case SYS_FILE_READ_FAILED: return "cannot be read";
  }
  return "cannot be read";
}
