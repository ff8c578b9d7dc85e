// The sound-file readers: the chunk walker, the bounded loader and the scrambled twin files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "audio/audio_engine.h"
#include "tests/audio/sound_fixtures.h"

using namespace sound_fixtures;

namespace {

// The first character lands in the lowest byte, so "RIFF" gives 0x46464952, the value a
// little-endian read of those four file bytes yields. The u8 casts keep a negative char from
// spreading its sign into the higher bytes.
constexpr u32 Code(const char* c) { return u32(u8(c[0])) | u32(u8(c[1])) << 8 | u32(u8(c[2])) << 16 | u32(u8(c[3])) << 24; }

// The stream reads straight from the vector's storage, so the vector must outlive the stream and
// must not be resized while it is open.
FILE* OpenBytes(std::vector<u8>& bytes) { return fmemopen(bytes.data(), bytes.size(), "rb"); }

// Size and offset are compared only for cases that expect a hit; the zeros in the other rows are
// fillers. The offset counts from the start of the file to the chunk's body, past its code and
// size field.
struct cWalkCase {
  const char* m_pszName;
  std::vector<u8> m_aFile;
  const char* m_pszCode;
  bool m_bFound;
  u32 m_nSize;
  u32 m_nOffset;
};

TEST(SoundChunkWalker, FindsChunksAsTheSizesStand) {
  // Offsets follow from the layout: 8 bytes of RIFF header and 4 of form type put the first chunk
  // header at 12 and its body at 20. A 16-byte fmt body ends at 36, so the next body starts at 44.
  // In the XWMA file that body is the 16-byte packet table, which moves the data body to 68. In
  // the odd-size case the 3-byte LIST body ends at 23, and 23 + 8 = 31.
  const std::vector<cWalkCase> cases = {
      {"riff steps over the form", ShortWave(), "RIFF", true, 4, 8},
      {"wave fmt", ShortWave(), "fmt ", true, 16, 20},
      {"wave data", ShortWave(), "data", true, 160, 44},
      {"xwma packet table", ShortXwma(), "dpds", true, 16, 44},
      {"xwma data after the table", ShortXwma(), "data", true, 160, 68},
      // An odd-sized chunk is not padded: the next chunk starts right after its last byte.
      {"odd size", Riff("WAVE", {{"LIST", {1, 2, 3}}, {"fmt ", PcmFormat(1, 8000, 16)}}), "fmt ", true, 16, 31},
      {"missing fmt", Riff("WAVE", {{"data", PcmSamples(4)}}), "fmt ", false, 0, 0},
      {"chunk size beyond the end", Riff("WAVE", {{"JUNK", {1, 2}, 0x7FFFFFF0u}, {"fmt ", PcmFormat(1, 8000, 16)}}),
       "fmt ", false, 0, 0},
      {"truncated size field", {'R', 'I', 'F', 'F', 4, 0}, "fmt ", false, 0, 0},
      {"empty file", {}, "RIFF", false, 0, 0},
  };
  for (cWalkCase c : cases) {
    SCOPED_TRACE(c.m_pszName);
    std::vector<u8> bytes = c.m_aFile;
    if (bytes.empty()) bytes.push_back(0);  // fmemopen needs a buffer; a single byte reads as short
    FILE* f = OpenBytes(bytes);
    ASSERT_NE(f, nullptr);
    u32 size = 0, offset = 0;
    EXPECT_EQ(FindRiffChunk(f, Code(c.m_pszCode), &size, &offset), c.m_bFound);
    if (c.m_bFound) {
      EXPECT_EQ(size, c.m_nSize);
      EXPECT_EQ(offset, c.m_nOffset);
    }
    std::fclose(f);
  }
}

// A packet count of 0 also says that the loaded sound must have no packet table object at all.
struct cLoadCase {
  const char* m_pszName;
  std::vector<u8> m_aFile;
  bool m_bLoads;
  u32 m_nDataBytes;
  u32 m_nPackets;
};

TEST(SoundLoader, AcceptsWholeFilesAndRefusesDamagedOnes) {
  std::vector<u8> truncated = ShortWave();
  // ShortWave is 204 bytes: 44 of headers and format, then 160 of samples. Cutting 10 leaves 150
  // sample bytes behind a header that still declares 160.
  truncated.resize(truncated.size() - 10);
  const std::vector<cLoadCase> cases = {
      {"wave", ShortWave(), true, 160, 0},
      {"xwma", ShortXwma(), true, 160, 4},
      {"fmt of exactly 40 bytes", Riff("WAVE", {{"fmt ", PcmFormat(1, 8000, 16, 40)}, {"data", PcmSamples(8)}}), true, 16, 0},
      {"fmt over 40 bytes", Riff("WAVE", {{"fmt ", PcmFormat(1, 8000, 16, 44)}, {"data", PcmSamples(8)}}), false, 0, 0},
      {"fmt too short for the PCM fields", Riff("WAVE", {{"fmt ", {1, 0, 1, 0}}, {"data", PcmSamples(8)}}), false, 0, 0},
      {"missing fmt", Riff("WAVE", {{"data", PcmSamples(8)}}), false, 0, 0},
      {"other form", Riff("AVI ", {{"fmt ", PcmFormat(1, 8000, 16)}, {"data", PcmSamples(8)}}), false, 0, 0},
      {"data larger than the file", truncated, false, 0, 0},
      {"empty data", Riff("WAVE", {{"fmt ", PcmFormat(1, 8000, 16)}, {"data", {}}}), false, 0, 0},
      {"xwma without a packet table", Riff("XWMA", {{"fmt ", PcmFormat(1, 8000, 16)}, {"data", PcmSamples(8)}}), false, 0, 0},
      // A ragged table keeps its whole entries only.
      {"ragged packet table",
       Riff("XWMA", {{"fmt ", PcmFormat(1, 8000, 16)}, {"dpds", {16, 0, 0, 0, 32, 0, 0, 0, 9, 9}}, {"data", PcmSamples(16)}}),
       true, 32, 2},
  };
  // The case is taken by value because OpenBytes needs a modifiable vector, and the table is
  // const.
  for (cLoadCase c : cases) {
    SCOPED_TRACE(c.m_pszName);
    FILE* f = OpenBytes(c.m_aFile);
    ASSERT_NE(f, nullptr);
    cSound sound;
    EXPECT_EQ(sound.LoadFromFile(f, false), c.m_bLoads);
    // The stream is closed before the sound is examined, so the checks below depend only on what
    // the sound itself holds.
    std::fclose(f);
    EXPECT_EQ(sound.IsLoaded(), c.m_bLoads);
    if (c.m_bLoads) {
      EXPECT_EQ(sound.m_Buffer.m_nAudioBytes, c.m_nDataBytes);
      EXPECT_EQ(sound.m_Buffer.m_nFlags, u32(AUDIO_END_OF_STREAM));
      // The table object exists exactly when packets are expected. ShortXwma has 16 table bytes,
      // hence 4 entries; the ragged table has 10, hence 2 entries with 2 bytes left over.
      EXPECT_EQ(sound.m_pWma != nullptr, c.m_nPackets != 0);
      if (sound.m_pWma) {
        EXPECT_EQ(sound.m_pWma->m_nPacketCount, c.m_nPackets);
      }
    }
  }
}

// The twin's extension is the old one spelled backwards, and a name without an extension gets
// ".amwx" appended. The "game.d" rows check that a dot in a folder name is not taken for the start
// of an extension.
TEST(SoundTwinFiles, TwinNameReplacesTheLastExtensionOnly) {
  const struct {
    const char* m_pszPath;
    const char* m_pszTwin;
  } cases[] = {
      {"Sfx//beep_click.wav", "Sfx//beep_click.vaw"},
      {"Music//a.xwma", "Music//a.amwx"},
      {"/opt/game.d/Sfx//beep.wav", "/opt/game.d/Sfx//beep.vaw"},
      {"/opt/game.d/Music/theme", "/opt/game.d/Music/theme.amwx"},
      {"take.two.wav", "take.two.vaw"},
  };
  for (const auto& c : cases) {
    char twin[256];
    ASSERT_TRUE(MakeTwinSoundPath(c.m_pszPath, twin, sizeof(twin)));
    EXPECT_STREQ(twin, c.m_pszTwin);
  }
  // The twin name has 19 characters and needs 20 bytes with its terminator, so 8 bytes must give a
  // refusal.
  char tiny[8];
  EXPECT_FALSE(MakeTwinSoundPath("Sfx//beep_click.wav", tiny, sizeof(tiny)));
}

// Each test starts in an emptied folder that holds only the plain file. The twin is absent until
// Load makes it or the test puts something in its place.
class SoundTwinFilesOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    m_sDir = MakeTempFolder("twins");
    m_sPlain = m_sDir + "/beep.wav";
    m_sTwin = m_sDir + "/beep.vaw";
    m_aPlain = ShortWave();
    WriteFile(m_sPlain, m_aPlain);
  }

  std::string m_sDir, m_sPlain, m_sTwin;
  std::vector<u8> m_aPlain;
};

TEST_F(SoundTwinFilesOnDisk, LoadWritesTheTwinAndRestoresThePlainSamples) {
  cSound sound;
  ASSERT_TRUE(sound.Load(m_sPlain.c_str()));
  const std::vector<u8> twin = ReadFile(m_sTwin);
  ASSERT_EQ(twin.size(), m_aPlain.size());
  // The twin keeps the plain file's size and its first 44 bytes, so its chunks can still be
  // walked; only the sample bytes are changed. XOR with the same byte undoes itself, so one
  // operation serves for writing and for reading back.
  for (size_t i = 0; i < twin.size(); ++i) {
    const bool bInData = i >= 44;
    EXPECT_EQ(twin[i], bInData ? u8(m_aPlain[i] ^ SOUND_SCRAMBLE_BYTE) : m_aPlain[i]) << "byte " << i;
  }
  // The samples in memory must be the plain ones, although those in the twin are scrambled.
  EXPECT_EQ(std::memcmp(sound.m_pData, m_aPlain.data() + 44, 160), 0);
  EXPECT_FALSE(std::filesystem::exists(m_sTwin + ".tmp"));

  // Only the twin is read once it exists, and a deleted twin is made again, identical.
  std::filesystem::remove(m_sTwin);
  // A separate object does the second load, so nothing held by the first can stand in for reading
  // the files.
  cSound again;
  ASSERT_TRUE(again.Load(m_sPlain.c_str()));
  EXPECT_EQ(ReadFile(m_sTwin), twin);
}

// Both chunk bodies are scrambled while the headers between them stay readable: the table fills
// bytes 44 to 59, the data header 60 to 67, and the samples start at 68.
TEST_F(SoundTwinFilesOnDisk, XwmaTwinScramblesDataAndPacketTable) {
  const std::string plain = m_sDir + "/loop.xwma";
  const std::vector<u8> bytes = ShortXwma();
  WriteFile(plain, bytes);
  cSound sound;
  ASSERT_TRUE(sound.Load(plain.c_str()));
  const std::vector<u8> twin = ReadFile(m_sDir + "/loop.amwx");
  ASSERT_EQ(twin.size(), bytes.size());
  EXPECT_EQ(twin[44], u8(bytes[44] ^ SOUND_SCRAMBLE_BYTE));  // first packet-table byte
  EXPECT_EQ(twin[60], bytes[60]);                            // the data chunk's header
  EXPECT_EQ(twin[68], u8(bytes[68] ^ SOUND_SCRAMBLE_BYTE));  // first data byte
  ASSERT_NE(sound.m_pWma, nullptr);
  // The table holds running totals of 40 bytes per packet, so its fourth entry is 4 * 40 = 160. A
  // table left scrambled in memory would not give this value.
  EXPECT_EQ(sound.m_pWma->m_pDecodedPacketCumulativeBytes[3], 160u);
}

TEST_F(SoundTwinFilesOnDisk, DamagedTwinIsMadeAgain) {
  std::vector<u8> damaged = m_aPlain;
  // After the 44 leading bytes only 6 of the declared 160 sample bytes remain, so the twin must be
  // refused and then rebuilt from the plain file.
  damaged.resize(50);  // its data chunk runs past the end
  WriteFile(m_sTwin, damaged);
  cSound sound;
  ASSERT_TRUE(sound.Load(m_sPlain.c_str()));
  EXPECT_EQ(ReadFile(m_sTwin).size(), m_aPlain.size());
  EXPECT_EQ(std::memcmp(sound.m_pData, m_aPlain.data() + 44, 160), 0);
}

TEST_F(SoundTwinFilesOnDisk, UnwritableTwinFallsBackToThePlainFile) {
  // A folder in the twin's place can be neither read as a sound nor replaced by one.
  std::filesystem::create_directories(m_sTwin + "/occupied");
  cSound sound;
  ASSERT_TRUE(sound.Load(m_sPlain.c_str()));
  // Load still succeeds with the right samples here, so failing to make a twin does not count as
  // failing to load.
  EXPECT_EQ(std::memcmp(sound.m_pData, m_aPlain.data() + 44, 160), 0);
  EXPECT_FALSE(std::filesystem::exists(m_sTwin + ".tmp"));
}

TEST_F(SoundTwinFilesOnDisk, MissingFilesLeaveTheSoundEmpty) {
  cSound sound;
  EXPECT_FALSE(sound.Load((m_sDir + "/absent.wav").c_str()));
  EXPECT_FALSE(sound.IsLoaded());
  // A failed load must not leave a twin behind, since a later load would find it in place of a
  // sound.
  EXPECT_FALSE(std::filesystem::exists(m_sDir + "/absent.vaw"));
}

}  // namespace
