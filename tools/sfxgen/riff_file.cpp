/*
 * Turns rendered samples into the bytes of a mono 16-bit RIFF file, checks those bytes by loading
 * them back, and writes them to disk. All three steps pass the whole file as one byte vector, so a
 * caller can encode, check and only then write. The encoder and the checker work out the packet
 * count with the same formula and must change together. Checking and writing report failure by
 * returning false and setting the error string, which stays untouched on success.
 */
#include "tools/sfxgen/riff_file.h"

#include "audio/audio_engine.h"
#include "core/byte_order.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace sfxgen {

namespace {

void PutTag(std::vector<u8>& out, const char* tag) {
  for (i32 i = 0; i < 4; ++i) out.push_back((u8)tag[i]);
}

}  // namespace

std::vector<u8> EncodeSoundFile(const cBuffer& samples, u32 rate, eSoundContainer container) {
  const u32 dataBytes = (u32)samples.size() * 2;
  const u32 packets = (dataBytes + XWMA_PACKET_BYTES - 1) / XWMA_PACKET_BYTES;
  const bool xwma = container == SOUND_CONTAINER_XWMA;
  // The RIFF size leaves out its own 8-byte tag and size field, so the file is riffBody + 8 long.
  // For 3000 samples in XWMA, dataBytes is 6000 and packets is 2, which gives 4 + 24 + 16 + 8 +
  // 6000 = 6052. The data is an even number of bytes, so no chunk needs padding.
  const u32 riffBody = 4 + (8 + SOUND_FMT_BYTES) + (xwma ? 8 + packets * 4 : 0) + 8 + dataBytes;

  std::vector<u8> out;
  out.reserve(8 + riffBody);
  PutTag(out, "RIFF");
  AppendU32(out, riffBody);
  PutTag(out, xwma ? "XWMA" : "WAVE");

  PutTag(out, "fmt ");
  AppendU32(out, SOUND_FMT_BYTES);
  AppendU16(out, 1);         // PCM
  AppendU16(out, 1);         // mono
  AppendU32(out, rate);
  AppendU32(out, rate * 2);  // bytes per second
  AppendU16(out, 2);         // block align
  AppendU16(out, 16);        // bits per sample

  if (xwma) {
    PutTag(out, "dpds");
    AppendU32(out, packets * 4);
    for (u32 k = 0; k < packets; ++k) {
      const u32 cumulative = (k + 1) * XWMA_PACKET_BYTES;
      // The last entry stops at the data size: 6000 bytes give 4096 and 6000, not 8192.
      AppendU32(out, cumulative < dataBytes ? cumulative : dataBytes);
    }
  }

  PutTag(out, "data");
  AppendU32(out, dataBytes);
  for (f32 s : samples) {
    f64 v = std::round((f64)s * 32767.0);
    // The limits are applied before the cast, because converting an out-of-range float to i16 is
    // undefined. An input of 1.0 gives 32767 and -1.0 gives -32767; -32768 comes only from input
    // below -1.
    if (v > 32767.0) v = 32767.0;
    if (v < -32768.0) v = -32768.0;
    AppendU16(out, (u16)(i16)v);
  }
  return out;
}

bool CheckSoundFile(const std::vector<u8>& bytes, eSoundContainer container, u32 rate, size_t sampleCount,
                    std::string* error) {
  auto fail = [&](const char* what) {
    *error = what;
    return false;
  };
  const bool xwma = container == SOUND_CONTAINER_XWMA;
  // The length is tested first, so the reads at offsets 4 and 8 stay inside the vector.
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return fail("no RIFF header");
  if ((size_t)GetU32(bytes.data() + 4) + 8 != bytes.size()) return fail("RIFF size does not match the file length");
  if (std::memcmp(&bytes[8], xwma ? "XWMA" : "WAVE", 4) != 0) return fail("wrong RIFF form type");

  // Everything else is read back the way the game reads it.
  FILE* f = fmemopen(const_cast<u8*>(bytes.data()), bytes.size(), "rb");
  if (f == nullptr) return fail("cannot open the encoded file in memory");
  cSound* sound = new cSound;
  const bool loaded = sound->LoadFromFile(f, false);
  std::fclose(f);
  bool ok = false;
  cWaveFormat format = {};
  if (!loaded) {
    fail("the game's loader refuses the file");
  } else if (sound->m_nWaveFormatBytes != SOUND_FMT_BYTES || !sound->GetWaveFormat(&format)) {
    fail("fmt chunk is not a plain PCM record");
  } else if (format.m_nFormatTag != 1 || format.m_nChannels != 1 || format.m_nSamplesPerSec != rate ||
             format.m_nAvgBytesPerSec != rate * 2 || format.m_nBlockAlign != 2 || format.m_nBitsPerSample != 16) {
    fail("fmt chunk is not mono 16-bit PCM at the sound's rate");
  } else if (sound->m_Buffer.m_nAudioBytes != sampleCount * 2 || sound->m_Buffer.m_pAudioData == nullptr) {
    fail("data chunk of the wrong size");
  } else if (xwma != (sound->m_pWma != nullptr)) {
    fail(xwma ? "dpds chunk missing" : "a WAVE file carries a packet table");
  } else {
    ok = true;
    if (xwma) {
      const u32 dataBytes = sound->m_Buffer.m_nAudioBytes;
      const u32 packets = (dataBytes + XWMA_PACKET_BYTES - 1) / XWMA_PACKET_BYTES;
      if (sound->m_Wma.m_nPacketCount != packets) ok = fail("dpds holds the wrong number of packets");
      u32 previous = 0;
      for (u32 k = 0; ok && k < packets; ++k) {
        const u32 v = sound->m_Wma.m_pDecodedPacketCumulativeBytes[k];
        // The order of the tests matters: v - previous is unsigned and would wrap if v were
        // smaller.
        if (v <= previous || v - previous > XWMA_PACKET_BYTES) ok = fail("dpds entries do not rise by packets");
        previous = v;
      }
      if (ok && previous != dataBytes) ok = fail("last dpds entry is not the data size");
    }
  }
  sound->Release();
  delete sound;
  return ok;
}

bool WriteFileAtomically(const std::string& path, const std::vector<u8>& bytes, std::string* error) {
  const std::string temp = path + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) {
    *error = "cannot create " + temp;
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered bytes may be written out only at fclose, so its result counts as much as fwrite's.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    std::remove(temp.c_str());
    *error = "cannot write " + temp;
    return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    *error = "cannot rename " + temp + " to " + path;
    return false;
  }
  return true;
}

}  // namespace sfxgen
