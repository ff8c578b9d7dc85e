#pragma once
// The one PNG writer of the game's pictures (screenshots of the tools, the benchmarks' views, the
// generators' previews): 8-bit RGB, rows top first, zlib-compressed, no filters. Any thread.
#include <string>
#include <vector>

#include "core/types.h"

// Encodes width x height pixels of `channels` bytes each (3: RGB, 4: RGBA, whose alpha is dropped)
// into out. False for an empty or oversized picture, too few pixels or a channel count other than 3/4.
bool EncodeRgbPng(i32 width, i32 height, i32 channels, const std::vector<u8>& pixels, std::vector<u8>* out);
// Encodes and writes the file; false when the picture is refused or the file cannot be written.
bool WriteRgbPng(const std::string& path, i32 width, i32 height, const std::vector<u8>& rgb);
bool WriteRgbaPng(const std::string& path, i32 width, i32 height, const std::vector<u8>& rgba);
