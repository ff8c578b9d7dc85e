#pragma once
// Small RIFF sound files built in memory for the audio tests, and a fake millisecond clock for the
// silent audio device.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/byte_order.h"
#include "core/types.h"

namespace sound_fixtures {

inline void PutCode(std::vector<u8>& out, const char* code) {
  for (int i = 0; i < 4; ++i) out.push_back(u8(code[i]));
}

struct cChunk {
  std::string m_sCode;
  std::vector<u8> m_aBody;
  u32 m_nDeclaredSize = 0xFFFFFFFFu;  // the size field; all ones = the body's size
};

// A PCM "fmt " body: 16 bytes, or more with a cbSize field and padding.
inline std::vector<u8> PcmFormat(u16 channels, u32 rate, u16 bits, u32 totalBytes = 16) {
  std::vector<u8> f;
  const u16 align = u16(channels * bits / 8);
  AppendU16(f, 1);
  AppendU16(f, channels);
  AppendU32(f, rate);
  AppendU32(f, rate * align);
  AppendU16(f, align);
  AppendU16(f, bits);
  while (f.size() < totalBytes) f.push_back(0);
  return f;
}

// Mono 16-bit samples of a ramp, so that every byte differs from its neighbours.
inline std::vector<u8> PcmSamples(u32 count) {
  std::vector<u8> d;
  for (u32 i = 0; i < count; ++i) AppendU16(d, u16(i * 977 + 13));
  return d;
}

// A packet table of cumulative decoded byte counts.
inline std::vector<u8> PacketTable(u32 entries, u32 bytesPerPacket) {
  std::vector<u8> t;
  for (u32 i = 1; i <= entries; ++i) AppendU32(t, i * bytesPerPacket);
  return t;
}

inline std::vector<u8> Riff(const char* form, const std::vector<cChunk>& chunks) {
  std::vector<u8> body;
  PutCode(body, form);
  for (const cChunk& c : chunks) {
    PutCode(body, c.m_sCode.c_str());
    AppendU32(body, c.m_nDeclaredSize == 0xFFFFFFFFu ? u32(c.m_aBody.size()) : c.m_nDeclaredSize);
    body.insert(body.end(), c.m_aBody.begin(), c.m_aBody.end());
  }
  std::vector<u8> out;
  PutCode(out, "RIFF");
  AppendU32(out, u32(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// 10 ms of mono 16-bit sound at 8 kHz.
inline std::vector<u8> ShortWave() {
  return Riff("WAVE", {{"fmt ", PcmFormat(1, 8000, 16)}, {"data", PcmSamples(80)}});
}

inline std::vector<u8> ShortXwma() {
  return Riff("XWMA", {{"fmt ", PcmFormat(1, 8000, 16)}, {"dpds", PacketTable(4, 40)}, {"data", PcmSamples(80)}});
}

inline void WriteFile(const std::string& path, const std::vector<u8>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<u8> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A fresh folder under the test process's temporary home.
inline std::string MakeTempFolder(const char* name) {
  const std::filesystem::path dir = std::filesystem::path(std::getenv("HOME")) / name;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  return dir.string();
}

inline u64 g_nFakeAudioMs = 1000;
inline u64 FakeAudioClock() { return g_nFakeAudioMs; }

}  // namespace sound_fixtures
