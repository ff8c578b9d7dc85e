/*
 * Turns sound files on disk into playing voices. ReadSoundLayout walks the chunks and bounds every
 * part, cSound::LoadFromFile copies the bodies into memory the sound owns, and Play submits that
 * memory to a voice. Voices hold buffers that point at a cSound's data, so the data must outlive
 * them; teardown therefore goes voices, samples, device. Each sound's busy bytes are the state
 * shared between Play and the stream-end callback. Init has to run before anything can sound, and
 * delayed sounds start only from UpdateScheduledSounds.
 */
#include "audio/audio_engine.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/clocks.h"
#include "core/debug.h"
#include "core/field_codec.h"
#include "core/files.h"
#include "audio/sound_table.h"
#include "platform/sys/sys.h"

// Null before Init and again after Shutdown; Play and StartLoopVoice test it and return null then.
cAudioDevice* g_pAudioDevice = nullptr;
cSound g_aSounds[SOUND_COUNT];
cAudioVoice* g_apLoopVoices[LOOP_VOICE_COUNT] = {};
// A free slot needs -1 spelled out because 0 is a valid sound id: a zeroed slot would read as
// sound 0, due at time 0.
cScheduledSound g_aScheduledSounds[SCHEDULED_SOUND_COUNT] = {
    {-1, 1.0f, 0.0f, 0}, {-1, 1.0f, 0.0f, 0}, {-1, 1.0f, 0.0f, 0}, {-1, 1.0f, 0.0f, 0},
    {-1, 1.0f, 0.0f, 0}, {-1, 1.0f, 0.0f, 0}, {-1, 1.0f, 0.0f, 0}, {-1, 1.0f, 0.0f, 0},
};

namespace {

// The first character lands in the lowest byte, matching how ReadU32At yields a code from the
// file: "RIFF" becomes 0x46464952. The u8 casts keep a negative char from spreading its sign into
// the higher bytes.
constexpr u32 FourCC(char a, char b, char c, char d) {
  return u32(u8(a)) | u32(u8(b)) << 8 | u32(u8(c)) << 16 | u32(u8(d)) << 24;
}
constexpr u32 FOURCC_RIFF = FourCC('R', 'I', 'F', 'F');
constexpr u32 FOURCC_WAVE = FourCC('W', 'A', 'V', 'E');
constexpr u32 FOURCC_XWMA = FourCC('X', 'W', 'M', 'A');
constexpr u32 FOURCC_FMT = FourCC('f', 'm', 't', ' ');
constexpr u32 FOURCC_DATA = FourCC('d', 'a', 't', 'a');
constexpr u32 FOURCC_DPDS = FourCC('d', 'p', 'd', 's');
constexpr u32 WAVE_FORMAT_MIN_BYTES = 16;  // the plain PCM fields

// The plain PCM fields at the head of a "fmt " body.
template <class V> constexpr void VisitWaveFormat(V& v, cWaveFormat& f) {
  v.Field(0, f.m_nFormatTag);
  v.Field(2, f.m_nChannels);
  v.Field(4, f.m_nSamplesPerSec);
  v.Field(8, f.m_nAvgBytesPerSec);
  v.Field(12, f.m_nBlockAlign);
  v.Field(14, f.m_nBitsPerSample);
}
static_assert(MeasureFields(VisitWaveFormat<cFieldSizer>) == WAVE_FORMAT_MIN_BYTES, "the PCM fields fill 16 bytes");

bool ReadU32At(FILE* pFile, u32* pOut) {
  u8 b[4];
  // A short read is how the chunk walk notices the end of the file; the output is left untouched
  // then.
  if (ReadFileBytes(pFile, b, 4) != 4) return false;
  *pOut = GetU32(b);
  return true;
}

// Gives -1 when the end can't be reached or told. The old position is put back, so a caller may
// ask in the middle of reading.
i64 FileSize(FILE* pFile) {
  const i64 at = ftello(pFile);
  if (fseeko(pFile, 0, SEEK_END) != 0) return -1;
  const i64 size = ftello(pFile);
  if (at >= 0) fseeko(pFile, at, SEEK_SET);
  return size;
}

// XOR undoes itself, so the same call scrambles and unscrambles: 0x00 becomes 0x5A, and 0x5A
// becomes 0x00 again.
void Unscramble(u8* p, u32 n) {
  for (u32 i = 0; i < n; ++i) p[i] ^= SOUND_SCRAMBLE_BYTE;
}

// Where a sound file keeps its parts; every body lies wholly inside the file.
struct cSoundLayout {
  u32 m_nForm = 0;
  u32 m_nFormatOffset = 0, m_nFormatBytes = 0;
  u32 m_nDataOffset = 0, m_nDataBytes = 0;
  u32 m_nPacketOffset = 0, m_nPacketBytes = 0;  // xWMA only
};

// Reads the layout of a RIFF "WAVE" or "XWMA" file; false for anything the loader must refuse.
bool ReadSoundLayout(FILE* pFile, cSoundLayout* pOut) {
  const i64 fileSize = FileSize(pFile);
  // Twelve bytes are the least a RIFF file can have: the code, the size and the form type, four
  // each. The -1 of a failed FileSize is turned away here too.
  if (fileSize < 12) return false;
  // The sum is taken in 64 bits because it could wrap in 32: offset 0xFFFFFFF0 plus 0x20 bytes
  // would come out as 0x10 and seem to fit.
  const auto inside = [fileSize](u32 offset, u32 bytes) { return i64(offset) + i64(bytes) <= fileSize; };
  u32 size = 0, offset = 0;
  if (!FindRiffChunk(pFile, FOURCC_RIFF, &size, &offset)) return false;
  if (fseeko(pFile, offset, SEEK_SET) != 0 || !ReadU32At(pFile, &pOut->m_nForm)) return false;
  if (pOut->m_nForm != FOURCC_WAVE && pOut->m_nForm != FOURCC_XWMA) return false;
  if (!FindRiffChunk(pFile, FOURCC_FMT, &pOut->m_nFormatBytes, &pOut->m_nFormatOffset)) return false;
  // The upper bound protects the fixed 40-byte format arrays that LoadFromFile fills; the lower
  // one guarantees that GetWaveFormat has all the PCM fields to decode.
  if (pOut->m_nFormatBytes > WAVE_FORMAT_BYTES || pOut->m_nFormatBytes < WAVE_FORMAT_MIN_BYTES) return false;
  if (!inside(pOut->m_nFormatOffset, pOut->m_nFormatBytes)) return false;
  if (!FindRiffChunk(pFile, FOURCC_DATA, &pOut->m_nDataBytes, &pOut->m_nDataOffset)) return false;
  if (pOut->m_nDataBytes == 0 || !inside(pOut->m_nDataOffset, pOut->m_nDataBytes)) return false;
  // For a WAVE file the packet fields stay 0, from which LoadFromFile gets a count of 0 and no
  // table.
  if (pOut->m_nForm == FOURCC_XWMA) {
    if (!FindRiffChunk(pFile, FOURCC_DPDS, &pOut->m_nPacketBytes, &pOut->m_nPacketOffset)) return false;
    if (!inside(pOut->m_nPacketOffset, pOut->m_nPacketBytes)) return false;
    if (pOut->m_nPacketBytes < 4) return false;
  }
  return true;
}

bool ReadBlock(FILE* pFile, u32 offset, void* pOut, u32 bytes) {
  return fseeko(pFile, offset, SEEK_SET) == 0 && ReadFileBytes(pFile, pOut, bytes) == bytes;
}

bool FileExists(const char* pPath) {
  FILE* f = OpenFileRead(pPath);
  if (!f) return false;
  std::fclose(f);
  return true;
}

// A twin is usable when its layout reads back whole.
bool IsTwinValid(const char* pTwinPath) {
  FILE* f = OpenFileRead(pTwinPath);
  if (!f) return false;
  cSoundLayout layout;
  // Only the chunk structure is judged. That works on a scrambled twin because chunk headers and
  // the "fmt " body are stored plain; changed sample bytes would go unnoticed.
  const bool bValid = ReadSoundLayout(f, &layout);
  std::fclose(f);
  return bValid;
}

}  // namespace

void cVoiceCallback::OnStreamEnd(void* pContext) {
  // The release store pairs with the acquire load in Play, which may then use the voice again.
  static_cast<cVoiceCallback*>(pContext)->m_pBusy->store(0, std::memory_order_release);
}

// Walks the chunks from the start of the file on every call and gives the first match, so callers
// may ask in any order. With a RIFF header at 0, its body is at 8 and the next header at 12; a
// 16-byte "fmt " there has its body at 20 and is followed by a header at 36. Asked for RIFF
// itself, it reports size 4, not the size stored in the file.
bool FindRiffChunk(FILE* pFile, u32 fourcc, u32* pSize, u32* pDataOffset) {
  if (!pFile || fseeko(pFile, 0, SEEK_SET) != 0) return false;
  u32 code = 0;
  if (!ReadU32At(pFile, &code)) return false;
  for (;;) {
    u32 size = 0;
    if (!ReadU32At(pFile, &size)) return false;
    // The RIFF chunk's body starts with the form type; the sub-chunks follow it.
    if (code == FOURCC_RIFF) size = 4;
    const i64 at = ftello(pFile);
    // Offsets are handed out as u32, so a body starting beyond that range can't be reported.
    if (at < 0 || at > i64(0xFFFFFFFFu)) return false;
    if (code == fourcc) {
      *pSize = size;
      *pDataOffset = u32(at);
      return true;
    }
    // Sizes as they stand: our files never pad odd chunks.
    if (fseeko(pFile, at + i64(size), SEEK_SET) != 0) return false;
    // Seeking past the end succeeds, so a walk that runs off the file ends here or at the size
    // read. Each round moves at least the eight header bytes forward, so a zero-sized chunk can't
    // hold it in place.
    if (!ReadU32At(pFile, &code)) return false;
  }
}

bool MakeTwinSoundPath(const char* pPath, char* pOut, u32 outBytes) {
  if (!pPath || !pOut || outBytes == 0) return false;
  const std::string path(pPath);
  const size_t slash = path.find_last_of("/\\");
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.find_last_of('.');
  std::string twin;
  // A dot in a folder name is no extension: "snd.d/beep" has its dot at 3 but its name at 6, and
  // becomes "snd.d/beep.amwx". The test for "wav" below is case-sensitive.
  if (dot == std::string::npos || dot < nameStart) {
    twin = path + ".amwx";
  } else {
    const std::string ext = path.substr(dot + 1);
    twin = path.substr(0, dot + 1) + (ext == "wav" ? "vaw" : "amwx");
  }
  // The terminator needs room as well: a 512-byte buffer takes at most 511 characters. A name that
  // is too long fails and is never cut.
  if (twin.size() + 1 > outBytes) return false;
  std::memcpy(pOut, twin.c_str(), twin.size() + 1);
  return true;
}

bool ScrambleSoundFile(const char* pPlainPath, const char* pTwinPath) {
  FILE* pPlain = OpenFileRead(pPlainPath);
  if (!pPlain) return false;
  cSoundLayout layout;
  const i64 size = FileSize(pPlain);
  std::vector<u8> bytes;
  // The layout is checked before anything is written, so a damaged plain file makes no twin. The
  // size limit keeps the u32 casts below exact.
  bool bOk = size > 0 && size <= i64(0xFFFFFFFFu) && ReadSoundLayout(pPlain, &layout);
  if (bOk) {
    bytes.resize(size_t(size));
    bOk = ReadBlock(pPlain, 0, bytes.data(), u32(size));
  }
  std::fclose(pPlain);
  if (!bOk) return false;
  // Headers and format stay as they are; only these bodies change, at unchanged offsets, so
  // ReadSoundLayout reads the twin just as it reads the plain file.
  Unscramble(bytes.data() + layout.m_nDataOffset, layout.m_nDataBytes);
  if (layout.m_nForm == FOURCC_XWMA) Unscramble(bytes.data() + layout.m_nPacketOffset, layout.m_nPacketBytes);

  // Written under a temporary name and renamed, so that no half-written twin is ever read.
  const std::string twin = SysResolveDataPath(pTwinPath);
  const std::string temp = twin + ".tmp";
  FILE* pOut = std::fopen(temp.c_str(), "wb");
  if (!pOut) return false;
  WriteFileBytes(pOut, bytes.data(), u32(bytes.size()));
  const bool bWritten = std::ferror(pOut) == 0;
  // Buffered bytes may reach the disk only at fclose, so its result counts as much as the earlier
  // error flag. On any failure the temporary file is removed.
  if (std::fclose(pOut) != 0 || !bWritten || std::rename(temp.c_str(), twin.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

bool cSound::LoadFromFile(FILE* pFile, bool bScrambled) {
  // The old contents go first, so a failed load leaves the sound empty and not with its former
  // data.
  Release();
  cSoundLayout layout;
  if (!ReadSoundLayout(pFile, &layout)) return false;
  u8 format[WAVE_FORMAT_BYTES] = {};
  if (!ReadBlock(pFile, layout.m_nFormatOffset, format, layout.m_nFormatBytes)) return false;
  // The new memory stays in locals until the last step that can fail, so the early returns free it
  // themselves and the members never hold half a sound.
  u8* pData = new u8[layout.m_nDataBytes];
  if (!ReadBlock(pFile, layout.m_nDataOffset, pData, layout.m_nDataBytes)) {
    delete[] pData;
    return false;
  }
  if (bScrambled) Unscramble(pData, layout.m_nDataBytes);
  u32* pPackets = nullptr;
  // A 10-byte table gives 2 entries, and its last two bytes are ignored.
  const u32 packetCount = layout.m_nPacketBytes / 4;  // whole entries only
  if (layout.m_nForm == FOURCC_XWMA) {
    std::vector<u8> raw(size_t(packetCount) * 4);
    if (!ReadBlock(pFile, layout.m_nPacketOffset, raw.data(), u32(raw.size()))) {
      delete[] pData;
      return false;
    }
    if (bScrambled) Unscramble(raw.data(), u32(raw.size()));
    pPackets = new u32[packetCount];
    for (u32 i = 0; i < packetCount; ++i) pPackets[i] = GetU32(&raw[size_t(i) * 4]);
  }
  std::memcpy(m_abWaveFormat, format, sizeof(format));
  m_nWaveFormatBytes = layout.m_nFormatBytes;
  m_pData = pData;
  m_pPacketTable = pPackets;
  m_Buffer = {};
  m_Buffer.m_nFlags = AUDIO_END_OF_STREAM;
  m_Buffer.m_nAudioBytes = layout.m_nDataBytes;
  m_Buffer.m_pAudioData = pData;
  m_Wma = {pPackets, pPackets ? packetCount : 0};
  // Points at this object's own member, which holds because a cSound can't be copied. Null tells
  // Play and StartLoopVoice that there is no packet table to submit.
  m_pWma = pPackets ? &m_Wma : nullptr;
  return true;
}

bool cSound::Load(const char* pPath) {
  Release();
  char twin[512];
  if (!MakeTwinSoundPath(pPath, twin, sizeof(twin))) return false;
  // Only the twins are read; a missing or damaged twin is made again from the plain file.
  if (!IsTwinValid(twin) && FileExists(pPath)) ScrambleSoundFile(pPath, twin);
  // The result of making the twin isn't looked at; whether this open and load succeed decides it.
  FILE* pFile = OpenFileRead(twin);
  bool bLoaded = false;
  if (pFile) {
    bLoaded = LoadFromFile(pFile, true);
    std::fclose(pFile);
  }
  if (!bLoaded) {
    // A folder we may not write to (a read-only install): read the plain file itself.
    pFile = OpenFileRead(pPath);
    if (pFile) {
      bLoaded = LoadFromFile(pFile, false);
      std::fclose(pFile);
    }
  }
  if (!bLoaded) {
    // "Missing" is reported only when neither file exists. Otherwise the plain file is named if it
    // is there, else the twin.
    const bool bPlain = FileExists(pPath);
    if (!bPlain && !FileExists(twin)) {
      ReportDataFileProblem(pPath, "missing; the game plays without this sound");
    } else {
      ReportDataFileProblem(bPlain ? pPath : twin,
                            "refused: cut short, damaged or not a sound file this game reads; the game plays without it");
    }
  }
  return bLoaded;
}

bool cSound::GetWaveFormat(cWaveFormat* pOut) const {
  // False for a sound that isn't loaded, with the output untouched. Format bytes past the first 16
  // are kept but not decoded here.
  if (m_nWaveFormatBytes < WAVE_FORMAT_MIN_BYTES) return false;
  cFieldReader r{m_abWaveFormat};
  VisitWaveFormat(r, *pOut);
  return true;
}

// Takes the first slot that has no voice yet or whose voice isn't busy. Voices are made on demand
// and kept: with slots 0 and 1 busy and slot 2 empty, the third play creates voice 2. With all ten
// busy the request is dropped and null returned; no sounding voice is cut off.
cAudioVoice* cSound::Play(f32 frequencyRatio, f32 volume) {
  if (!g_pAudioDevice || !IsLoaded()) return nullptr;
  AudioPollStreamEnds(g_pAudioDevice);
  for (i32 i = 0; i < SOUND_VOICE_COUNT; ++i) {
    if (!m_apVoices[i]) {
      cWaveFormat format;
      if (!GetWaveFormat(&format)) return nullptr;
      // The callback gets the address of this array element as its context, so the element must
      // stay in place as long as the voice lives.
      m_aCallbacks[i].m_pBusy = &m_abBusy[i];
      m_apVoices[i] = AudioCreateSourceVoice(g_pAudioDevice, format, AUDIO_MAX_FREQUENCY_RATIO,
                                             cVoiceCallback::OnStreamEnd, &m_aCallbacks[i]);
      if (!m_apVoices[i]) return nullptr;
    } else if (m_abBusy[i].load(std::memory_order_acquire)) {
      continue;
    }
    cAudioVoice* pVoice = m_apVoices[i];
    // Busy before the voice starts, so that its end can never be lost to a late mark.
    m_abBusy[i].store(1, std::memory_order_release);
    if (!AudioSubmitBuffer(pVoice, m_Buffer, m_pWma)) {
      // Nothing was queued, so no stream end will come to clear the mark; left set, it would block
      // the slot until Release.
      m_abBusy[i].store(0, std::memory_order_release);
      return nullptr;
    }
    // A reused voice still carries the settings of its last play, so both are set before it
    // starts.
    AudioSetVoiceVolume(pVoice, volume);
    AudioSetVoiceFrequencyRatio(pVoice, frequencyRatio);
    AudioStartVoice(pVoice);
    return pVoice;
  }
  return nullptr;
}

// Only clears the busy mark; the voice is neither stopped nor destroyed, and the next Play may
// pick it. A voice that isn't this sound's own, such as a loop voice, changes nothing.
void cSound::FreeVoice(cAudioVoice* pVoice) {
  if (!pVoice) return;
  for (i32 i = 0; i < SOUND_VOICE_COUNT; ++i) {
    if (m_apVoices[i] == pVoice) m_abBusy[i].store(0, std::memory_order_release);
  }
}

// Voices go before the arrays because their submitted buffers point into m_pData and the packet
// table. Calling it again on an empty sound does no harm to the arrays, as the pointers are null
// by then.
void cSound::Release() {
  for (i32 i = 0; i < SOUND_VOICE_COUNT; ++i) {
    AudioDestroyVoice(m_apVoices[i]);
    m_apVoices[i] = nullptr;
    m_abBusy[i].store(0, std::memory_order_relaxed);
  }
  delete[] m_pData;
  delete[] m_pPacketTable;
  m_pData = nullptr;
  m_pPacketTable = nullptr;
  std::memset(m_abWaveFormat, 0, sizeof(m_abWaveFormat));
  m_nWaveFormatBytes = 0;
  m_Buffer = {};
  m_Wma = {};
  m_pWma = nullptr;
}

void cAudioEngine::Init() {
  g_pAudioDevice = AudioCreateDevice();
  if (AudioDeviceIsSilent(g_pAudioDevice)) DebugPrint("no audio device: the game runs silent\n");
  for (cScheduledSound& s : g_aScheduledSounds) s = {-1, 1.0f, 0.0f, 0};
  // A sound that fails to load doesn't stop the rest; it stays empty and its Play returns null.
  for (i32 id = 0; id < SOUND_COUNT; ++id) g_aSounds[id].Load(g_aSoundTable[id].m_pszFile);
}

void cAudioEngine::StopEngine() {
  if (!g_pAudioDevice) return;
  for (cSound& sound : g_aSounds) {
    for (cAudioVoice* pVoice : sound.m_apVoices) AudioStopVoice(pVoice);
  }
  for (cAudioVoice* pVoice : g_apLoopVoices) AudioStopVoice(pVoice);
}

void cAudioEngine::Shutdown() {
  StopEngine();
  // Loop voices play from the data of g_aSounds, so they must be gone before the sounds are
  // released, and all voices before the device.
  for (cAudioVoice*& pVoice : g_apLoopVoices) {
    AudioDestroyVoice(pVoice);
    pVoice = nullptr;
  }
  for (cSound& sound : g_aSounds) sound.Release();
  AudioDestroyDevice(g_pAudioDevice);
  g_pAudioDevice = nullptr;
}

cAudioVoice* cAudioEngine::StartLoopVoice(i32 slot, i32 soundId) {
  if (slot < 0 || slot >= LOOP_VOICE_COUNT) return nullptr;
  // The slot is emptied before the sound id is checked, so a call with an id such as -1 just ends
  // the slot's loop.
  AudioDestroyVoice(g_apLoopVoices[slot]);
  g_apLoopVoices[slot] = nullptr;
  if (!g_pAudioDevice || soundId < 0 || soundId >= SOUND_COUNT) return nullptr;
  const cSound& sound = g_aSounds[soundId];
  cWaveFormat format;
  if (!sound.IsLoaded() || !sound.GetWaveFormat(&format)) return nullptr;
  // No callback and no busy byte: a loop voice lies outside the sound's ten and takes none of them
  // from Play.
  cAudioVoice* pVoice = AudioCreateSourceVoice(g_pAudioDevice, format, AUDIO_MAX_FREQUENCY_RATIO, nullptr, nullptr);
  if (!pVoice) return nullptr;
  // Changed on a copy, since the sound's own m_Buffer serves its one-shot plays and must not loop.
  cAudioBuffer buffer = sound.m_Buffer;
  buffer.m_nLoopCount = AUDIO_LOOP_INFINITE;
  buffer.m_nLoopBegin = 0;
  buffer.m_nLoopLength = 0;
  AudioSubmitBuffer(pVoice, buffer, sound.m_pWma);
  AudioSetVoiceVolume(pVoice, 0.0f);
  AudioSetVoiceFrequencyRatio(pVoice, 1.0f);
  AudioStartVoice(pVoice);
  g_apLoopVoices[slot] = pVoice;
  return pVoice;
}

cRequestedSound g_aRequestedSounds[REQUESTED_SOUND_RECORD];
u32 g_nRequestedSounds = 0;

void ClearRequestedSounds() { g_nRequestedSounds = 0; }

u32 CountRequestedSound(i32 soundId) {
  // The counter runs on past the record's size: after 40 requests it is 40, while the record holds
  // 32, with the newest eight in entries 0 to 7.
  const u32 n = g_nRequestedSounds < REQUESTED_SOUND_RECORD ? g_nRequestedSounds : REQUESTED_SOUND_RECORD;
  u32 count = 0;
  for (u32 i = 0; i < n; ++i) count += g_aRequestedSounds[i].m_nSoundId == soundId;
  return count;
}

cAudioVoice* cAudioEngine::PlaySound(i32 soundId, f32 frequencyRatio, f32 volume) {
  if (soundId < 0 || soundId >= SOUND_COUNT) return nullptr;
  // Recorded before playing, so a request counts even if no voice was had. Ids out of range are
  // not recorded, and a delayed sound is recorded when it falls due.
  g_aRequestedSounds[g_nRequestedSounds % REQUESTED_SOUND_RECORD] = {soundId, frequencyRatio, volume};
  ++g_nRequestedSounds;
  return g_aSounds[soundId].Play(frequencyRatio, volume);
}

// Returns the slot taken, or SCHEDULED_SOUND_COUNT when the id is out of range or all slots are
// taken. The index names this sound only until it plays; after that the slot may go to another.
i32 cAudioEngine::ScheduleSound(i32 soundId, u32 delayMs, f32 frequencyRatio, f32 volume) {
  if (soundId < 0 || soundId >= SOUND_COUNT) return SCHEDULED_SOUND_COUNT;
  for (i32 i = 0; i < SCHEDULED_SOUND_COUNT; ++i) {
    cScheduledSound& s = g_aScheduledSounds[i];
    if (s.m_nSoundId >= 0) continue;
    s = {soundId, frequencyRatio, volume, g_GameClock.timeMs + delayMs};
    return i;
  }
  return SCHEDULED_SOUND_COUNT;
}

void cAudioEngine::UpdateScheduledSounds() {
  for (cScheduledSound& s : g_aScheduledSounds) {
    // Scheduled at 5000 with a delay of 250, a sound is due at 5250 and plays in the first update
    // that finds the clock there or later, so its timing is as coarse as the calls.
    if (s.m_nSoundId < 0 || s.m_nDueTime > g_GameClock.timeMs) continue;
    PlaySound(s.m_nSoundId, s.m_fFrequencyRatio, s.m_fVolume);
    s.m_nSoundId = -1;
  }
}
