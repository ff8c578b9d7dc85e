#pragma once
// Image files written by the texture and globe generators: DDS with a DX10 header (RGBA8 UNORM or SNORM,
// R8 SNORM), 24-bit BMP, and the JPEG sources read through libjpeg.
#include <cstdint>
#include <string>
#include <vector>

namespace imagefiles {

enum eDdsFormat : uint32_t {
  DDS_RGBA8_UNORM = 28,
  DDS_RGBA8_SNORM = 31,
  DDS_R8_SNORM = 63,
};

// texels: width × height × (4 or 1) bytes, rows top first.
bool WriteDds(const std::string& path, uint32_t width, uint32_t height, eDdsFormat format,
              const std::vector<uint8_t>& texels, std::string* error);
// rgb: width × height × 3 bytes, rows top first.
bool WriteBmp24(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb,
                std::string* error);
// Decodes a JPEG into RGB rows, top first.
bool ReadJpeg(const std::string& path, uint32_t* width, uint32_t* height, std::vector<uint8_t>* rgb,
              std::string* error);
bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes);

}  // namespace imagefiles
