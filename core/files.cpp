#include "core/files.h"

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
  if (next != EOF && next != 0 && next != '\n' && next != '\r') std::ungetc(next, file);
  return length + 1;
}
