// The generator's file writer, checked through the game's own sound loader.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "audio/audio_engine.h"
#include "core/byte_order.h"
#include "tools/sfxgen/dsp.h"
#include "tools/sfxgen/riff_file.h"
#include "tools/sfxgen/sfxgen.h"

namespace {

// A sawtooth that climbs from -1.0 to 0.99 in steps of 0.01 and starts again every 200 samples, so
// it stays within full scale at any length.
sfxgen::cBuffer Ramp(size_t n) {
  sfxgen::cBuffer b(n);
  for (size_t i = 0; i < n; ++i) b[i] = (f32)((f64)(i % 200) / 100.0 - 1.0);
  return b;
}

// Searches byte by byte from offset 12, past the RIFF tag, size and form, and returns the position
// of the tag itself. Since no match can lie below 12, 0 means not found.
size_t FindTag(const std::vector<u8>& bytes, const char* tag) {
  for (size_t i = 12; i + 4 <= bytes.size(); ++i)
    if (std::equal(tag, tag + 4, bytes.begin() + (long)i)) return i;
  return 0;
}

}  // namespace

// The packet table must cover the data exactly at every length, including the packet boundaries.
TEST(SoundFile, PacketTableCoversTheDataAtEveryLength) {
  const size_t perPacket = sfxgen::XWMA_PACKET_BYTES / 2;
  // One sample, both sides of a packet boundary, an exact multiple, and a length that ends
  // wherever it falls.
  const size_t lengths[] = {1, perPacket - 1, perPacket, perPacket + 1, 5 * perPacket, 12345};
  for (size_t n : lengths) {
    SCOPED_TRACE(n);
    const std::vector<u8> bytes = sfxgen::EncodeSoundFile(Ramp(n), 32000, SOUND_CONTAINER_XWMA);
    std::string error;
    EXPECT_TRUE(sfxgen::CheckSoundFile(bytes, SOUND_CONTAINER_XWMA, 32000, n, &error)) << error;

    // The stream reads straight from the vector, so bytes must stay alive and unchanged until
    // fclose. The cast only fits the signature, as the stream is opened for reading.
    FILE* f = fmemopen(const_cast<u8*>(bytes.data()), bytes.size(), "rb");
    ASSERT_NE(f, nullptr);
    cSound sound;
    ASSERT_TRUE(sound.LoadFromFile(f, false));
    std::fclose(f);
    // Rounds up, so a single sample past a full packet takes a second one.
    const u32 packets = (u32)((2 * n + sfxgen::XWMA_PACKET_BYTES - 1) / sfxgen::XWMA_PACKET_BYTES);
    // Must stop the test on a mismatch, because the count is used below to index the table.
    ASSERT_EQ(sound.m_Wma.m_nPacketCount, packets);
    // Entries are running totals of decoded bytes, full packets up to the last, which ends at the
    // true length. For perPacket + 1 samples they are XWMA_PACKET_BYTES and XWMA_PACKET_BYTES + 2.
    for (u32 k = 0; k + 1 < packets; ++k)
      EXPECT_EQ(sound.m_Wma.m_pDecodedPacketCumulativeBytes[k], (k + 1) * sfxgen::XWMA_PACKET_BYTES);
    EXPECT_EQ(sound.m_Wma.m_pDecodedPacketCumulativeBytes[packets - 1], 2 * n);
    sound.Release();
  }
}

TEST(SoundFile, WaveKeepsItsSamplesAndCarriesNoPacketTable) {
  sfxgen::cBuffer samples = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f, -2.0f};
  const std::vector<u8> bytes = sfxgen::EncodeSoundFile(samples, 44100, SOUND_CONTAINER_WAVE);
  std::string error;
  ASSERT_TRUE(sfxgen::CheckSoundFile(bytes, SOUND_CONTAINER_WAVE, 44100, samples.size(), &error)) << error;
  FILE* f = fmemopen(const_cast<u8*>(bytes.data()), bytes.size(), "rb");
  ASSERT_NE(f, nullptr);
  cSound sound;
  ASSERT_TRUE(sound.LoadFromFile(f, false));
  std::fclose(f);
  EXPECT_EQ(sound.m_pWma, nullptr);
  // Out-of-range samples clip instead of wrapping around.
  const i16 expected[] = {0, 16384, -16384, 32767, -32767, 32767, -32768};
  // The expected values fit a scale of 32767 with rounding: 0.5 gives 16383.5 and so 16384, and
  // -1.0 gives -32767. Only the clipped -2.0 reaches -32768.
  for (size_t i = 0; i < samples.size(); ++i) {
    const i16 v = (i16)(sound.m_pData[2 * i] | (sound.m_pData[2 * i + 1] << 8));
    EXPECT_EQ(v, expected[i]) << i;
  }
  sound.Release();
}

TEST(SoundFile, CheckRefusesDamagedFiles) {
  const size_t n = 3000;
  const std::vector<u8> good = sfxgen::EncodeSoundFile(Ramp(n), 32000, SOUND_CONTAINER_XWMA);
  struct cCase {
    const char* m_pszName;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*m_fnDamage)(std::vector<u8>&);
  };
  // Offsets follow the RIFF layout: the size at 4 should be the file length less 8, so less 6 is
  // two too many, and the form is at 8. A chunk's contents start 8 bytes after its tag, and in
  // "fmt " the channel count is 2 bytes further on.
  const cCase cases[] = {
      {"RIFF size off by two", [](std::vector<u8>& b) { PutU32(b.data() + 4, (u32)b.size() - 6); }},
      {"truncated data", [](std::vector<u8>& b) { b.resize(b.size() - 2); }},
      {"wrong form", [](std::vector<u8>& b) { b[8] = 'W'; b[9] = 'A'; b[10] = 'V'; b[11] = 'E'; }},
      {"stereo format", [](std::vector<u8>& b) { b[FindTag(b, "fmt ") + 10] = 2; }},
      {"packet table falls short", [](std::vector<u8>& b) {
         // Overwrites the table's second entry with 4000, below the 6000 bytes that 3000 samples
         // take.
         const size_t at = FindTag(b, "dpds") + 8;
         PutU32(b.data() + at + 4, 4000);
       }},
  };
  for (const cCase& c : cases) {
    // A fresh copy for each case, so that a refusal comes from that one damage alone.
    std::vector<u8> bytes = good;
    c.m_fnDamage(bytes);
    std::string error;
    EXPECT_FALSE(sfxgen::CheckSoundFile(bytes, SOUND_CONTAINER_XWMA, 32000, n, &error)) << c.m_pszName;
  }
}

// Loops stay seamless because whatever rings over the end is heard again at the start.
TEST(SoundSynthesis, WrappedEventsAndPeriodicFiltersJoinAtTheLoopPoint) {
  sfxgen::cBuffer loop(100, 0.0f);
  // Ten samples from 95 on fill 95 to 99 and then 0 to 4. These values are exact in binary, so
  // they can be compared for equality.
  sfxgen::AddWrapped(loop, 95, sfxgen::cBuffer(10, 1.0f), 0.5);
  for (size_t i = 0; i < 100; ++i) EXPECT_EQ(loop[i], (i >= 95 || i < 5) ? 0.5f : 0.0f) << i;
  // A negative start counts back from the end: -1 is sample 99, which already holds 0.5 and
  // becomes 1.5.
  sfxgen::AddWrapped(loop, -1, sfxgen::cBuffer(1, 1.0f), 1.0);
  EXPECT_EQ(loop[99], 1.5f);

  // A low-pass over a periodic square: the filtered loop played twice equals one long filtering.
  sfxgen::cBuffer square(400);
  for (size_t i = 0; i < square.size(); ++i) square[i] = (i % 100) < 50 ? 1.0f : -1.0f;
  // Half of the square wave, two whole periods, so playing it twice gives exactly the full 400
  // samples.
  sfxgen::cBuffer looped(square.begin(), square.begin() + 200);
  sfxgen::cOnePole a;
  a.Set(200.0, 8000.0);
  sfxgen::ProcessPeriodic(looped, [&](f64 x) { return a.Low(x); });
  // A second filter with the same settings, so that no state carries over from the first run.
  sfxgen::cOnePole b;
  b.Set(200.0, 8000.0);
  std::vector<f64> straight;
  for (f32 v : square) straight.push_back(b.Low(v));
  // The first 200 straight samples let the filter settle. The loop must match the second pass,
  // when the filter already carries the end of the previous round.
  for (size_t i = 0; i < 200; ++i) EXPECT_NEAR(looped[i], straight[200 + i], 1e-6) << i;
}

TEST(SoundSynthesis, RenderingIsDeterministic) {
  const i32 ids[] = {SOUND_BEEP_CHIRP_DOUBLE, SOUND_BEEP_TECHYMULTITONE, SOUND_MAKER_LOGO};
  for (i32 id : ids) {
    sfxgen::cRenderedSound first, second;
    sfxgen::RenderSound(id, &first);
    // Rendered again in the same process, so state left behind by the first call, such as a random
    // sequence that runs on, would change the bytes.
    sfxgen::RenderSound(id, &second);
    EXPECT_EQ(sfxgen::EncodeSoundFile(first.m_aSamples, first.m_nRate, SOUND_CONTAINER_WAVE),
              sfxgen::EncodeSoundFile(second.m_aSamples, second.m_nRate, SOUND_CONTAINER_WAVE))
        << id;
  }
}
