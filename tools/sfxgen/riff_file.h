#pragma once
// Writing the game's sound files: mono 16-bit PCM in a RIFF "WAVE" or a RIFF "XWMA" container.
//
// An ".xwma" file holds, in order, "fmt " (plain PCM), "dpds" and "data". Its "dpds" packet table
// splits the "data" body into packets of XWMA_PACKET_BYTES (the last packet may be shorter); entry k
// is the little-endian u32 count of bytes in packets 0..k, so the entries rise by XWMA_PACKET_BYTES,
// there are ceil(data size / XWMA_PACKET_BYTES) of them and the last one equals the data size.
#include <string>
#include <vector>

#include "audio/sound_table.h"
#include "tools/sfxgen/dsp.h"

namespace sfxgen {

constexpr u32 XWMA_PACKET_BYTES = 4096;
constexpr u32 SOUND_FMT_BYTES = 16;  // a plain PCM format record

// Samples are clipped to -1..1 and rounded to 16 bits.
std::vector<u8> EncodeSoundFile(const cBuffer& samples, u32 rate, eSoundContainer container);

// Re-reads an encoded file through the game's own sound loader and checks that its RIFF size,
// "fmt ", "data" and (for XWMA) "dpds" agree with each other, with the file's length and with what
// was meant to be written.
bool CheckSoundFile(const std::vector<u8>& bytes, eSoundContainer container, u32 rate, size_t sampleCount,
                    std::string* error);

// Writes to a temporary name beside the target and renames it into place.
bool WriteFileAtomically(const std::string& path, const std::vector<u8>& bytes, std::string* error);

}  // namespace sfxgen
