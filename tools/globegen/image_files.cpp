// DDS, BMP and JPEG files of the generators.
#include "tools/globegen/image_files.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "core/byte_order.h"

namespace imagefiles {

namespace {
// Creates or truncates the file and writes the whole buffer. A failure after opening leaves a
// short file behind, so callers must go by the result and not by the file's existence.
bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    *error = "cannot write " + path;
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered bytes may reach the disk only at the close, so its result counts too. It is tested
  // first so that the file is closed even after a short write.
  if (std::fclose(f) != 0 || !ok) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}
}  // namespace

// Replaces the buffer's contents. If the file can't be opened the buffer keeps its old bytes, and
// an empty file is a success with no bytes, which ReadJpeg tests for itself.
bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  bytes->clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) bytes->insert(bytes->end(), buf, buf + n);
  std::fclose(f);
  return true;
}

bool WriteDds(const std::string& path, uint32_t width, uint32_t height, eDdsFormat format,
              const std::vector<uint8_t>& texels, std::string* error) {
  const uint32_t bpp = format == DDS_R8_SNORM ? 1 : 4;
  // Widened to size_t before multiplying, so that large sizes don't wrap at 32 bits.
  if (texels.size() != size_t(width) * height * bpp) {
    *error = path + ": texel count does not match the size";
    return false;
  }
  std::vector<uint8_t> b;
  b.insert(b.end(), {'D', 'D', 'S', ' '});
  AppendU32(b, 124);
  AppendU32(b, 0x1 | 0x2 | 0x4 | 0x1000 | 0x8);  // caps, height, width, pixel format, pitch
  AppendU32(b, height);
  AppendU32(b, width);
  AppendU32(b, width * bpp);
  AppendU32(b, 0);  // depth
  AppendU32(b, 1);  // mip levels
  for (int i = 0; i < 11; ++i) AppendU32(b, 0);
  AppendU32(b, 32);   // pixel format size
  AppendU32(b, 0x4);  // four-cc
  // This four-cc announces the five-word extension header below, which carries the format as a
  // number. The texels therefore start at byte 4 + 124 + 20 = 148.
  b.insert(b.end(), {'D', 'X', '1', '0'});
  for (int i = 0; i < 5; ++i) AppendU32(b, 0);
  AppendU32(b, 0x1000);  // caps: texture
  for (int i = 0; i < 4; ++i) AppendU32(b, 0);
  AppendU32(b, format);
  AppendU32(b, 3);  // 2D texture
  AppendU32(b, 0);
  AppendU32(b, 1);  // array size
  AppendU32(b, 0);
  b.insert(b.end(), texels.begin(), texels.end());
  return WriteAll(path, b, error);
}

bool WriteBmp24(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb,
                std::string* error) {
  if (rgb.size() != size_t(width) * height * 3) {
    *error = path + ": pixel count does not match the size";
    return false;
  }
  // BMP rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes, rounded up to
  // 16, so one zero follows each row.
  const uint32_t rowBytes = (width * 3 + 3) & ~3u;
  std::vector<uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  AppendU32(b, 54 + rowBytes * height);
  AppendU32(b, 0);
  AppendU32(b, 54);
  AppendU32(b, 40);
  AppendU32(b, width);
  AppendU32(b, height);  // bottom-up rows
  AppendU16(b, 1);
  AppendU16(b, 24);
  AppendU32(b, 0);
  AppendU32(b, rowBytes * height);
  AppendU32(b, 2835);
  AppendU32(b, 2835);
  AppendU32(b, 0);
  AppendU32(b, 0);
  for (uint32_t y = 0; y < height; ++y) {
    // The input's top row comes first but the file's bottom row does, so rows are taken from the
    // end.
    const uint8_t* row = &rgb[size_t(height - 1 - y) * width * 3];
    for (uint32_t x = 0; x < width; ++x) {
      // BMP stores blue, green, red.
      b.push_back(row[3 * x + 2]);
      b.push_back(row[3 * x + 1]);
      b.push_back(row[3 * x + 0]);
    }
    for (uint32_t p = width * 3; p < rowBytes; ++p) b.push_back(0);
  }
  return WriteAll(path, b, error);
}

namespace {
// mgr must stay the first member: OnJpegError casts the library's pointer to it back to the whole
// struct.
struct cJpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};
// libjpeg requires that error_exit doesn't return, and its default ends the process. The jump
// lands in ReadJpeg's setjmp instead.
void OnJpegError(j_common_ptr info) { longjmp(reinterpret_cast<cJpegError*>(info->err)->jump, 1); }
}  // namespace

bool ReadJpeg(const std::string& path, uint32_t* width, uint32_t* height, std::vector<uint8_t>* rgb,
              std::string* error) {
  std::vector<uint8_t> bytes;
  if (!ReadFile(path, &bytes) || bytes.empty()) {
    *error = "cannot read " + path;
    return false;
  }
  jpeg_decompress_struct info;
  cJpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnJpegError;
  // Set before the first decoder call that can fail. Objects with destructors belong above it, as
  // bytes is, since the jump would skip theirs.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    *error = "cannot decode " + path;
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // Must come after the header is read, which sets the default, and before decompression starts.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  *width = info.output_width;
  *height = info.output_height;
  // The output size is settled only once decompression has started. A later decoding error leaves
  // the outputs partly filled.
  rgb->assign(size_t(*width) * *height * 3, 0);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &(*rgb)[size_t(info.output_scanline) * *width * 3];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace imagefiles
