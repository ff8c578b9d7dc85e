/*
 * Checks how text lines are split, how blocks of bytes are written and read back, and how paths
 * are cleaned up and resolved. The line tests go through a helper that puts the bytes into a
 * temporary file and calls ReadFileLine until it returns 0, so a single comparison covers the
 * texts, the results and where reading stops. The block test works on a real file in the save
 * folder, and the path tests need no files.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/files.h"
#include "platform/sys/sys.h"

namespace {

// Writes the bytes to a temporary file and reads every line back (result, text).
std::vector<std::pair<u32, std::string>> ReadAllLines(const std::string& bytes) {
  FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  std::vector<std::pair<u32, std::string>> out;
  // The bound ends the loop even if the reader never returns 0, so such a fault shows up as a
  // failed comparison and not as a hang.
  for (int guard = 0; guard < 100; ++guard) {
    char* line = nullptr;
    const u32 r = ReadFileLine(f, &line);
    if (r == 0) break;
    // The text is copied into a string before the next call, so the results do not depend on how
    // long the reader's pointer stays valid.
    out.emplace_back(r, line);
  }
  std::fclose(f);
  return out;
}

// The number in each pair is the count of characters kept plus one: "abc" gives 4 and an empty
// line gives 1. Dropped tabs are not counted.
struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::pair<u32, std::string>> lines;
};

TEST(FileLines, LineEndsTabsAndEndOfFile) {
  // Two line-end characters in a row are taken together, so "\n\n" ends one line, while "\r\n\r\n"
  // is two pairs and yields an empty second line. The nul case passes its length of 6 because the
  // string would otherwise stop at the nul.
  const LineCase cases[] = {
      {"crlf", "abc\r\n", {{4, "abc"}}},
      {"no line end drops the line", "abc", {}},
      {"single lf at the end", "one\ntwo\n", {{4, "one"}, {4, "two"}}},
      {"two lfs end one line", "abc\n\nxyz\n", {{4, "abc"}, {4, "xyz"}}},
      {"crlf crlf gives an empty line", "abc\r\n\r\n", {{4, "abc"}, {1, ""}}},
      {"lf cr is one line end", "a\n\rb\n", {{2, "a"}, {2, "b"}}},
      {"tabs are dropped", "a\tb\n", {{3, "ab"}}},
      {"nul ends a line", std::string("ab\0cd\n", 6), {{3, "ab"}, {3, "cd"}}},
      {"eof inside the second line", "first\nsecond", {{6, "first"}}},
      {"empty file", "", {}},
  };
  for (const LineCase& c : cases) EXPECT_EQ(ReadAllLines(c.bytes), c.lines) << c.name;
}

TEST(FileLines, LongLineKeepsItsStartAndTheNextLineIsIntact) {
  const std::string longText(5000, 'x');
  const auto lines = ReadAllLines(longText + "\nnext\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].second, std::string(FILE_LINE_CAPACITY - 1, 'x'));
  // The result is capped along with the text. The rest of the 5000 characters must be skipped, or
  // they would turn up as further lines before "next".
  EXPECT_EQ(lines[0].first, FILE_LINE_CAPACITY);
  EXPECT_EQ(lines[1].second, "next");
}

TEST(FileAccess, BlocksRoundTripAndShortReadsReportTheCount) {
  const std::string path = SysSaveFolder() + "/blocks.bin";
  ASSERT_TRUE(SysEnsureFolder(SysSaveFolder()));
  FILE* w = OpenFileWrite(path.c_str());
  ASSERT_NE(w, nullptr);
  const u8 data[5] = {1, 2, 3, 4, 5};
  WriteFileBytes(w, data, 5);
  std::fclose(w);
  FILE* r = OpenFileRead(path.c_str());
  ASSERT_NE(r, nullptr);
  u8 back[8] = {};
  // Asking for 8 bytes of a 5-byte file is not an error; the count tells the caller how much of
  // the buffer was filled.
  EXPECT_EQ(ReadFileBytes(r, back, 8), 5u);
  EXPECT_EQ(back[4], 5);
  std::fclose(r);
  EXPECT_EQ(OpenFileRead("data//no_such_file"), nullptr);
}

TEST(FilePaths, NormalisedAndTakenFromTheProgramFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"data\\map", "data/map"},
      {"data//map", "data/map"},
      {"textures\\\\Earth.DDS", "textures/Earth.DDS"},
      {"/tmp//x", "/tmp/x"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SysNormalisePath(c.first), c.second) << c.first;
  // A relative path is placed under the program folder, while an absolute one is only normalised.
  EXPECT_EQ(SysResolveDataPath("data//map"), SysProgramFolder() + "/data/map");
  EXPECT_EQ(SysResolveDataPath("/abs//file"), "/abs/file");
}

}  // namespace
