// Texture files: DDS and BMP decoding, format conversion and mip generation.
#include "platform/gpu/texture_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/sys/byte_order.h"
#include "platform/sys/sys.h"
#include "platform/gpu/gpu_local.h"

namespace {

// Limit for either side of a DDS or BMP image. Halving 16384 down to 1 takes 15 levels, which
// matches the cap of 15 on the DDS mip count.
constexpr u32 kMaxSide = 16384;
constexpr size_t kMaxFileBytes = 512u << 20;

// A decoded image before conversion: four float channels per texel in [-1, 1] or [0, 1].
struct sDecoded {
  u32 w = 0, h = 0;
  bool signedData = false;
  bool singleChannel = false;
  std::vector<std::vector<f32>> mips;  // 4 floats a texel
};

// Channel value under a bit mask, as unsigned [0, 1] or signed [-1, 1].
f32 MaskValue(u32 pixel, u32 mask, bool signedData) {
  // -2 lies outside both value ranges, so a caller can tell a missing channel from a real value.
  // The decoders test against -1.5 and put in 1 for alpha and 0 for colour.
  if (mask == 0) return -2.0f;  // absent
  u32 shift = 0;
  while (((mask >> shift) & 1u) == 0) ++shift;
  // The run of set bits from shift upwards is the channel's width. Mask 0xFF00 gives shift 8 and
  // bits 8, so pixel 0x8000 yields v = 128 and, unsigned, 128/255 or about 0.502.
  u32 bits = 0;
  while (shift + bits < 32 && ((mask >> (shift + bits)) & 1u)) ++bits;
  const u32 v = (pixel & mask) >> shift;
  const u32 maxv = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
  if (!signedData) return (f32)v / (f32)maxv;
  // Two's complement of that width.
  const i64 half = (i64)1 << (bits - 1);
  i64 s = (i64)v;
  if (s >= half) s -= (i64)1 << bits;
  // With 8 bits, v = 255 has become -1 and gives -1/127, while v = 128 has become -128. As
  // -128/127 falls just below -1, the clamp is needed to hold the range.
  return std::max(-1.0f, (f32)s / (f32)(half - 1));
}

// Reads mip levels stored back to back without row padding, largest first, and expands each texel
// to four floats through the masks. It appends to out->mips, so out should arrive without levels.
bool DecodeMasked(const u8* data, size_t size, size_t offset, u32 w, u32 h, u32 mipsInFile, u32 bytesPerPixel,
                  const u32 masks[4], bool signedData, sDecoded* out) {
  out->w = w;
  out->h = h;
  out->signedData = signedData;
  u32 mw = w, mh = h;
  for (u32 m = 0; m < mipsInFile; ++m) {
    const size_t bytes = (size_t)mw * mh * bytesPerPixel;
    // Testing offset first keeps size - offset from wrapping. A file cut inside level 0 fails; one
    // cut later succeeds with fewer levels, and GpuDecodeTextureFile builds the others it wants
    // with BoxDown.
    if (offset > size || bytes > size - offset) return m > 0;  // keep the complete levels
    std::vector<f32> level((size_t)mw * mh * 4);
    for (size_t i = 0; i < (size_t)mw * mh; ++i) {
      const u8* px = data + offset + i * bytesPerPixel;
      u32 v = 0;
      // Joining the bytes lowest first gives the little-endian pixel value the masks expect,
      // whatever the host's byte order.
      for (u32 b = 0; b < bytesPerPixel; ++b) v |= (u32)px[b] << (8 * b);
      for (int c = 0; c < 4; ++c) {
        f32 f = MaskValue(v, masks[c], signedData);
        if (f < -1.5f) f = (c == 3) ? 1.0f : 0.0f;
        level[i * 4 + c] = f;
      }
    }
    out->mips.push_back(std::move(level));
    offset += bytes;
    // A header may claim more levels than the size allows. Nothing follows 1x1, so the loop ends
    // there instead of reading later bytes as further 1x1 levels.
    if (mw == 1 && mh == 1) break;
    mw = std::max(1u, mw / 2);
    mh = std::max(1u, mh / 2);
  }
  return true;
}

// Checks the header, then reduces each accepted layout to a byte count per pixel and four channel
// masks, leaving the pixels to DecodeMasked. The 128 bytes are the 4-byte magic plus the 124-byte
// header, so the fixed header reads below stay in bounds.
bool DecodeDds(const u8* d, size_t size, sDecoded* out) {
  if (size < 128 || std::memcmp(d, "DDS ", 4) != 0 || GetU32(d + 4) != 124) return false;
  const u32 flags = GetU32(d + 8);
  const u32 h = GetU32(d + 12), w = GetU32(d + 16);
  // The count field is used only when its flag is set, and a stored 0 is taken as one level.
  u32 mips = (flags & 0x20000u) ? std::max(1u, GetU32(d + 28)) : 1u;
  const u8* pf = d + 76;
  if (GetU32(pf) != 32) return false;
  const u32 pfFlags = GetU32(pf + 4);
  const u32 caps2 = GetU32(d + 112);
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || (caps2 & 0x200u) /* cube map */) return false;
  mips = std::min(mips, 15u);
  size_t offset = 128;
  // This code announces 20 more header bytes, so the pixels start at 148 instead of 128, and the
  // format number there selects the masks in place of the legacy fields.
  if ((pfFlags & 0x4u) && std::memcmp(pf + 8, "DX10", 4) == 0) {
    if (size < 148) return false;
    const u32 format = GetU32(d + 128), dimension = GetU32(d + 132), arraySize = GetU32(d + 140);
    // Dimension 3 is a 2D texture; volumes, 1D textures and arrays are refused.
    if (dimension != 3 || arraySize != 1) return false;
    offset = 148;
    static const u32 rgba[4] = {0xFFu, 0xFF00u, 0xFF0000u, 0xFF000000u};
    static const u32 bgra[4] = {0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u};
    static const u32 red[4] = {0xFFu, 0, 0, 0};
    switch (format) {
      case 28: case 29: return DecodeMasked(d, size, offset, w, h, mips, 4, rgba, false, out);  // R8G8B8A8_UNORM(_SRGB)
      case 31: return DecodeMasked(d, size, offset, w, h, mips, 4, rgba, true, out);            // R8G8B8A8_SNORM
      case 87: case 91: return DecodeMasked(d, size, offset, w, h, mips, 4, bgra, false, out);  // B8G8R8A8_UNORM(_SRGB)
      case 61:                                                                                 // R8_UNORM
      case 63: {                                                                               // R8_SNORM
        out->singleChannel = true;
        return DecodeMasked(d, size, offset, w, h, mips, 1, red, format == 63, out);
      }
      default: return false;
    }
  }
  if (pfFlags & 0x4u) return false;  // compressed legacy formats are not read
  const u32 bitCount = GetU32(pf + 12);
  u32 masks[4] = {GetU32(pf + 16), GetU32(pf + 20), GetU32(pf + 24), GetU32(pf + 28)};
  const bool rgb = (pfFlags & 0x40u) != 0;
  const bool bump = (pfFlags & 0x80000u) != 0;  // signed U, V, W, Q
  const bool lum = (pfFlags & 0x20000u) != 0;
  // A zero mask makes MaskValue report alpha as absent, so the image decodes as opaque. Bump data
  // keeps its fourth mask because that is a data channel.
  if (!(pfFlags & 0x1u) && !bump) masks[3] = 0;  // no alpha pixels
  if (bitCount == 32 && (rgb || bump)) return DecodeMasked(d, size, offset, w, h, mips, 4, masks, bump, out);
  if (bitCount == 8 && lum) {
    out->singleChannel = true;
    // A luminance header without a red mask falls back to the whole byte; the zero masks leave
    // green and blue at 0 and alpha at 1.
    const u32 red[4] = {masks[0] ? masks[0] : 0xFFu, 0, 0, 0};
    return DecodeMasked(d, size, offset, w, h, mips, 1, red, false, out);
  }
  return false;
}

// Produces a single level with the image's top row first, whichever way the file stores its rows;
// smaller levels are left to GpuDecodeTextureFile.
bool DecodeBmp(const u8* d, size_t size, sDecoded* out) {
  if (size < 54 || d[0] != 'B' || d[1] != 'M') return false;
  const u32 pixelOffset = GetU32(d + 10);
  const u32 headerSize = GetU32(d + 14);
  if (headerSize < 40 || 14 + (size_t)headerSize > size) return false;
  const i32 width = (i32)GetU32(d + 18);
  const i32 heightRaw = (i32)GetU32(d + 22);
  const u16 planes = GetU16(d + 26), bits = GetU16(d + 28);
  const u32 compression = GetU32(d + 30);
  // INT32_MIN has no positive counterpart in 32 bits, so it must be refused before the height is
  // negated.
  if (planes != 1 || width <= 0 || heightRaw == 0 || heightRaw == INT32_MIN) return false;
  const bool topDown = heightRaw < 0;
  const u32 w = (u32)width, h = (u32)(topDown ? -heightRaw : heightRaw);
  if (w > kMaxSide || h > kMaxSide) return false;
  u32 masks[4] = {0xFF0000u, 0xFF00u, 0xFFu, 0};
  if (bits == 32 && compression == 3) {  // bit fields after the 40-byte header, or in a V4/V5 header
    // With a 40-byte header the masks at 54 to 65 lie beyond what the header check covered. The
    // alpha mask at 66 needs no test of its own: a header of 56 bytes or more reaches at least
    // offset 70.
    if (14 + 40 + 12 > size) return false;
    masks[0] = GetU32(d + 54);
    masks[1] = GetU32(d + 58);
    masks[2] = GetU32(d + 62);
    masks[3] = headerSize >= 56 ? GetU32(d + 66) : 0;
  } else if (!((bits == 24 || bits == 32) && compression == 0)) {
    return false;
  }
  const u32 bpp = bits / 8;
  // BMP rows are padded to a multiple of four bytes: three 24-bit pixels take 9 bytes and occupy
  // 12.
  const size_t rowBytes = (((size_t)w * bpp) + 3) & ~(size_t)3;
  if (pixelOffset > size || rowBytes * h > size - pixelOffset) return false;
  out->w = w;
  out->h = h;
  std::vector<f32> level((size_t)w * h * 4);
  for (u32 y = 0; y < h; ++y) {
    // Bottom-up files keep the image's top row last.
    const u32 fileRow = topDown ? y : h - 1 - y;
    const u8* row = d + pixelOffset + fileRow * rowBytes;
    for (u32 x = 0; x < w; ++x) {
      const u8* px = row + (size_t)x * bpp;
      u32 v = 0;
      for (u32 b = 0; b < bpp; ++b) v |= (u32)px[b] << (8 * b);
      f32* t = &level[((size_t)y * w + x) * 4];
      for (int c = 0; c < 4; ++c) {
        const f32 f = MaskValue(v, masks[c], false);
        t[c] = f < -1.5f ? (c == 3 ? 1.0f : 0.0f) : f;
      }
    }
  }
  out->mips.push_back(std::move(level));
  return true;
}

// Halves each side, rounding down but never below 1, and averages 2x2 source texels per channel.
// From a width of 5 it makes 2 texels out of columns 0 to 3.
std::vector<f32> BoxDown(const std::vector<f32>& src, u32 w, u32 h) {
  const u32 nw = std::max(1u, w / 2), nh = std::max(1u, h / 2);
  std::vector<f32> dst((size_t)nw * nh * 4);
  for (u32 y = 0; y < nh; ++y) {
    for (u32 x = 0; x < nw; ++x) {
      for (int c = 0; c < 4; ++c) {
        f32 sum = 0;
        int n = 0;
        for (u32 dy = 0; dy < 2; ++dy) {
          for (u32 dx = 0; dx < 2; ++dx) {
            // The clamp matters once a side is 1: both samples then hit the same row or column,
            // and the average still comes out right because n counts them twice.
            const u32 sx = std::min(w - 1, x * 2 + dx), sy = std::min(h - 1, y * 2 + dy);
            sum += src[((size_t)sy * w + sx) * 4 + c];
            ++n;
          }
        }
        dst[((size_t)y * nw + x) * 4 + c] = sum / (f32)n;
      }
    }
  }
  return dst;
}

u8 ToUnorm(f32 f) { return (u8)std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f); }
// Scaling by 127 maps -1 to -127, so the byte for -128 is never produced.
u8 ToSnorm(f32 f) { return (u8)(i8)std::lround(std::clamp(f, -1.0f, 1.0f) * 127.0f); }

}  // namespace

// Decodes to floats first, settles the number of levels, and only then converts to the requested
// format, so generated levels are filtered at float precision. After the argument check *out is
// reset, and it stays empty on every failure.
GpuResult GpuDecodeTextureFile(const u8* data, size_t size, const sGpuTextureLoadInfo& info, sGpuImage* out) {
  if (out == nullptr || (data == nullptr && size != 0)) return GPU_E_INVALIDARG;
  *out = sGpuImage{};
  if (size == 0) return GPU_E_FAIL;
  const eGpuFormat format = info.m_eFormat;
  if (format != GPU_FORMAT_R8G8B8A8_UNORM && format != GPU_FORMAT_R8G8B8A8_SNORM && format != GPU_FORMAT_R8_SNORM) {
    return GPU_E_INVALIDARG;
  }
  sDecoded dec;
  // Anything without the DDS magic goes to the BMP decoder, which checks its own signature.
  const bool ok = (size >= 4 && std::memcmp(data, "DDS ", 4) == 0) ? DecodeDds(data, size, &dec) : DecodeBmp(data, size, &dec);
  if (!ok || dec.mips.empty()) return GPU_E_FAIL;
  u32 fullChain = 1;
  // Counts the halvings of the longer side: 256x64 gives 9 levels, 256 down to 1. A larger request
  // is cut to this length.
  for (u32 m = std::max(dec.w, dec.h); m > 1; m >>= 1) ++fullChain;
  const u32 wanted = info.m_nMipLevels == 0 ? fullChain : std::min(info.m_nMipLevels, fullChain);
  if (dec.mips.size() > wanted) dec.mips.resize(wanted);
  while (dec.mips.size() < wanted) {
    // m is the index of the last level present, so the shifts below give that level's size, which
    // BoxDown needs as its source size.
    const u32 m = (u32)dec.mips.size() - 1;
    dec.mips.push_back(BoxDown(dec.mips.back(), std::max(1u, dec.w >> m), std::max(1u, dec.h >> m)));
  }
  out->m_nWidth = dec.w;
  out->m_nHeight = dec.h;
  out->m_eFormat = format;
  const u32 texel = GpuFormatBytes(format);
  for (u32 m = 0; m < wanted; ++m) {
    const size_t n = (size_t)std::max(1u, dec.w >> m) * std::max(1u, dec.h >> m);
    const std::vector<f32>& src = dec.mips[m];
    std::vector<u8> dst(n * texel);
    for (size_t i = 0; i < n; ++i) {
      if (format == GPU_FORMAT_R8_SNORM) {
        // A one-channel target keeps only red, the first of the four floats.
        dst[i] = ToSnorm(src[i * 4]);
      } else {
        for (int c = 0; c < 4; ++c) dst[i * 4 + c] = format == GPU_FORMAT_R8G8B8A8_SNORM ? ToSnorm(src[i * 4 + c]) : ToUnorm(src[i * 4 + c]);
      }
    }
    out->m_aMips.push_back(std::move(dst));
  }
  return GPU_OK;
}

GpuResult GpuLoadTextureFile(cGpuDevice* device, const char* path, const sGpuTextureLoadInfo& info, cGpuTexture2D** out,
                             const char** problem) {
  const char* unused;
  // Binding to a local when problem is null lets every path below assign why without a test.
  const char*& why = problem != nullptr ? *problem : unused;
  why = "cannot be used";
  if (out) *out = nullptr;
  if (device == nullptr || path == nullptr || out == nullptr) return GPU_E_INVALIDARG;
  std::vector<u8> bytes;
  const eSysFileRead read = SysReadWholeFile(path, kMaxFileBytes, &bytes);
  // A missing file returns without a log line, unlike the other read failures, and the caller can
  // recognise it by its reason.
  if (read == SYS_FILE_READ_MISSING) {
    why = "missing";
    return GPU_E_FAIL;
  }
  if (read != SYS_FILE_READ_OK || bytes.empty()) {
    GpuLog("gpu: cannot read %s\n", path);
    why = read == SYS_FILE_READ_TOO_LARGE ? "too large" : bytes.empty() ? "empty" : "cannot be read";
    return GPU_E_FAIL;
  }
  sGpuImage image;
  GpuResult r = GpuDecodeTextureFile(bytes.data(), bytes.size(), info, &image);
  if (GpuFailed(r)) {
    GpuLog("gpu: %s is not a texture file this game reads\n", path);
    why = "refused: cut short, damaged or not a texture file this game reads";
    return r;
  }
  sGpuTexture2DDesc desc;
  desc.m_nWidth = image.m_nWidth;
  desc.m_nHeight = image.m_nHeight;
  desc.m_nMipLevels = (u32)image.m_aMips.size();
  desc.m_eFormat = image.m_eFormat;
  desc.m_nBindFlags = info.m_nBindFlags;
  // These entries point into image's buffers, so image has to stay alive and unchanged until
  // CreateTexture2D returns.
  std::vector<sGpuSubresourceData> initial(image.m_aMips.size());
  for (size_t m = 0; m < image.m_aMips.size(); ++m) {
    initial[m].m_pData = image.m_aMips[m].data();
    initial[m].m_nRowPitch = std::max(1u, image.m_nWidth >> m) * GpuFormatBytes(image.m_eFormat);
  }
  r = device->CreateTexture2D(desc, initial.data(), out);
  if (!GpuFailed(r)) {
    const char* slash = std::strrchr(path, '/');
    (*out)->SetDebugName(slash ? slash + 1 : path);
    // Success clears the reason, so a non-null problem string means the load failed.
    why = nullptr;
  } else {
    why = "the device could not make a texture of it";
  }
  return r;
}
