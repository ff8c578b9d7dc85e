#pragma once
// The textures of the tiles, markers and icons: tile outlines and glows, the shadow, the selection
// cursor, the progress ring, the battle outline, the black flag and the two 4 x 4 icon sheets.
#include <cstdint>
#include <string>
#include <vector>

namespace tiletextures {

// Receives one RGBA8 texture (rows top first).
using tEmit = void (*)(const std::string& name, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);
void MakeTileTextures(tEmit emit);

}  // namespace tiletextures
