// The vertex formats and the shader set: every shader is compiled from its source file at device
// creation, and the three input layouts are checked against their vertex shaders.
#include "render/shader_library.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/debug.h"
#include "core/files.h"
#include "platform/sys/sys.h"
#include "render/render_states.h"

const sGpuInputElement g_aMeshVertexElements[5] = {
    {"POSITION", 0, GPU_FORMAT_R32G32B32_FLOAT, 0, 0},
    {"NORMAL", 0, GPU_FORMAT_R32G32B32_FLOAT, 0, 12},
    {"TANGENT", 0, GPU_FORMAT_R32G32B32_FLOAT, 0, 24},
    {"TEXCOORD", 0, GPU_FORMAT_R32G32_FLOAT, 0, 36},
    {"MOUNTAINMULT", 0, GPU_FORMAT_R32_FLOAT, 0, 44},
};
const sGpuInputElement g_aColourVertexElements[3] = {
    {"POSITION", 0, GPU_FORMAT_R32G32B32_FLOAT, 0, 0},
    {"COLOR", 0, GPU_FORMAT_R32G32B32A32_FLOAT, 0, 12},
    {"TEXCOORD", 0, GPU_FORMAT_R32G32_FLOAT, 0, 28},
};
const sGpuInputElement g_aSpriteVertexElements[4] = {
    {"POSITION", 0, GPU_FORMAT_R32G32B32_FLOAT, 0, 0},
    {"COLOR", 0, GPU_FORMAT_R32G32B32A32_FLOAT, 0, 12},
    {"TEXCOORD", 0, GPU_FORMAT_R32G32_FLOAT, 0, 28},
    {"MOUNTAINMULT", 0, GPU_FORMAT_R32_FLOAT, 0, 36},
};

const sShaderStem g_aShaderStems[SHADER_STEM_COUNT] = {
    {"Lines2d", VS_LINES2D, PS_LINES2D, -1, nullptr},
    {"Lines3d", VS_LINES3D, PS_LINES3D, -1, nullptr},
    {"Water", VS_WATER, PS_WATER, -1, nullptr},
    {"Land", VS_LAND, PS_LAND, PS_LAND_GEO, "Land_Geo"},
    {"Clouds", VS_CLOUDS, PS_CLOUDS, PS_CLOUDS_ZOOMEDOUT, "Clouds_ZoomedOut"},
    {"CloudsHigh", VS_CLOUDSHIGH, PS_CLOUDSHIGH, PS_CLOUDSHIGH_ZOOMEDOUT, "CloudsHigh_ZoomedOut"},
    {"Atmosphere", VS_ATMOSPHERE, PS_ATMOSPHERE, -1, nullptr},
    {"Units", VS_UNITS, PS_UNITS, -1, nullptr},
    {"TilesBatch", VS_TILESBATCH, PS_TILESBATCH, -1, nullptr},
    {"TilesFacilityBatch", VS_TILESFACILITYBATCH, PS_TILESFACILITYBATCH, -1, nullptr},
    {"TilesFlagOnlyBatch", VS_TILESFLAGONLYBATCH, PS_TILESFLAGONLYBATCH, -1, nullptr},
    {"TilesShadowBatch", VS_TILESSHADOWBATCH, PS_TILESSHADOWBATCH, -1, nullptr},
    {"TileGlow", VS_TILEGLOW, PS_TILEGLOW, -1, nullptr},
    {"ShadingDiffuse", VS_SHADINGDIFFUSE, PS_SHADINGDIFFUSE, -1, nullptr},
    {"SpritesBW", VS_SPRITESBW, PS_SPRITESBW, -1, nullptr},
    {"Sprites", VS_SPRITES, PS_SPRITES, -1, nullptr},
    {"SpritesHUD", VS_SPRITESHUD, PS_SPRITESHUD, -1, nullptr},
    {"Sprites3d", VS_SPRITES3D, PS_SPRITES3D, PS_SPRITES3D_GLOW, "Sprites3d_Glow"},
    {"Guide", VS_GUIDE, PS_GUIDE, -1, nullptr},
    {"GammaCorrection", VS_GAMMACORRECTION, PS_GAMMACORRECTION, -1, nullptr},
    {"BlendToColour", VS_BLENDTOCOLOUR, PS_BLENDTOCOLOUR, -1, nullptr},
    {"Copy", VS_COPY, PS_COPY, -1, nullptr},
    {"Clear", VS_CLEAR, PS_CLEAR, -1, nullptr},
    {"Set", VS_SET, PS_SET, -1, nullptr},
    {"PassFullWhite", VS_PASSFULLWHITE, PS_PASSFULLWHITE, -1, nullptr},
    {"Moon", VS_MOON, PS_MOON, -1, nullptr},
    {"Land_Cheap", VS_LAND_CHEAP, PS_LAND_CHEAP, -1, nullptr},
    {"Water_Cheap", VS_WATER_CHEAP, PS_WATER_CHEAP, -1, nullptr},
    {"Clouds_Cheap", VS_CLOUDS_CHEAP, PS_CLOUDS_CHEAP, -1, nullptr},
    {"FlagGlobesBatch", VS_FLAGGLOBESBATCH, PS_FLAGGLOBESBATCH, -1, nullptr},
};

// The cloud layers' draws that lie wholly below the polar caps' cross-fade, the gamma pass at a
// gamma of exactly 1, the globe surface's patches by the sun, the army tiles that show one cell, the
// atmosphere's draws by the limb and the glow sprites.
const sShaderVariant g_aShaderVariants[SHADER_VARIANT_COUNT] = {
    {"Clouds", "BELOW_POLAR_BAND", PS_CLOUDS_NOPOLAR, PS_CLOUDS},
    {"Clouds_ZoomedOut", "BELOW_POLAR_BAND", PS_CLOUDS_ZOOMEDOUT_NOPOLAR, PS_CLOUDS_ZOOMEDOUT},
    {"CloudsHigh", "BELOW_POLAR_BAND", PS_CLOUDSHIGH_NOPOLAR, PS_CLOUDSHIGH},
    {"CloudsHigh_ZoomedOut", "BELOW_POLAR_BAND", PS_CLOUDSHIGH_ZOOMEDOUT_NOPOLAR, PS_CLOUDSHIGH_ZOOMEDOUT},
    {"GammaCorrection", "GAMMA_ONE", PS_GAMMACORRECTION_ONE, PS_GAMMACORRECTION},
    // The globe surface's draws wholly by day (no night lights) and wholly by night (no sunlit terms).
    {"Land", "SURFACE_WHOLLY_DAY", PS_LAND_DAY, PS_LAND},
    {"Land", "SURFACE_WHOLLY_NIGHT", PS_LAND_NIGHT, PS_LAND},
    {"Water", "SURFACE_WHOLLY_NIGHT", PS_WATER_NIGHT, PS_WATER},
    {"Water", "SURFACE_WHOLLY_DAY", PS_WATER_DAY, PS_WATER},
    // And those whose patch holds no city light's glow, or that show none.
    {"Land", "NO_CITY_GLOW", PS_LAND_NOGLOW, PS_LAND},
    {"Land", "SURFACE_WHOLLY_NIGHT NO_CITY_GLOW", PS_LAND_NIGHT_NOGLOW, PS_LAND},
    {"Water", "NO_CITY_GLOW", PS_WATER_NOGLOW, PS_WATER},
    {"Water", "SURFACE_WHOLLY_NIGHT NO_CITY_GLOW", PS_WATER_NIGHT_NOGLOW, PS_WATER},
    // The army tiles' batches whose close-ups are not cross-fading: one atlas lookup.
    {"TilesBatch", "ONE_CELL", PS_TILESBATCH_ONECELL, PS_TILESBATCH},
    // The atmosphere's draws whose every line of sight passes inside the limb, or outside it.
    {"Atmosphere", "INSIDE_LIMB", PS_ATMOSPHERE_INSIDE_LIMB, PS_ATMOSPHERE},
    {"Atmosphere", "OUTSIDE_LIMB", PS_ATMOSPHERE_OUTSIDE_LIMB, PS_ATMOSPHERE},
    // The glow sprites' two passes with their glow textures' formula in place of the lookup (the
    // whole shader draws them alike from the texture bound).
    {"Sprites", "GLOW_SHARPNESS_4", PS_SPRITES_GLOW_CURSOR, PS_SPRITES},
    {"Sprites", "GLOW_SHARPNESS_3", PS_SPRITES_GLOW_FONT, PS_SPRITES},
};

namespace {
std::string s_DataFolder;  // empty: the program's folder
}

void SetDeviceDataFolder(const char* folder) { s_DataFolder = folder ? folder : ""; }

void MakeDeviceDataPath(const char* gamePath, char* out, size_t outSize) {
  std::string full;
  if (s_DataFolder.empty()) {
    full = SysResolveDataPath(gamePath);
  } else {
    full = SysNormalisePath((s_DataFolder + "/" + gamePath).c_str());
  }
  std::snprintf(out, outSize, "%s", full.c_str());
}

namespace {
constexpr u32 kMaxShaderFileBytes = 64u << 20;
constexpr char kPreludeLine[] = "#include \"";

// The file name a stem's first line names as its prelude: a plain name ending in ".glsl", in quotes.
bool ParsePreludeLine(const std::string& line, std::string* name) {
  const size_t at = sizeof(kPreludeLine) - 1;
  if (line.compare(0, at, kPreludeLine) != 0 || line.size() < at + 7 || line.back() != '"') return false;
  *name = line.substr(at, line.size() - at - 1);
  for (char c : *name) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.')) return false;
  }
  return name->size() > 5 && name->compare(name->size() - 5, 5, ".glsl") == 0 && name->find("..") == std::string::npos;
}

bool ReadShaderFile(const std::string& full, std::string* out) {
  std::vector<u8> bytes;
  const eSysFileRead read = SysReadWholeFile(full.c_str(), kMaxShaderFileBytes, &bytes);
  if (read != SYS_FILE_READ_OK) {
    ReportDataFileProblem(full.c_str(), "%s", DescribeFileRead(read));
    return false;
  }
  out->assign(bytes.begin(), bytes.end());
  return true;
}
}  // namespace

namespace {
// The defines' lines (one a name of the space-separated list) after the source's first line; the
// lines after it keep their numbers.
void InsertDefine(std::string* source, const char* define) {
  if (define == nullptr || define[0] == 0) return;
  const size_t end = source->find('\n');
  std::string line;
  const std::string names = define;
  for (size_t at = 0; at < names.size();) {
    const size_t space = std::min(names.find(' ', at), names.size());
    if (space > at) line += "#define " + names.substr(at, space - at) + "\n";
    at = space + 1;
  }
  line += "#line 2\n";
  if (end == std::string::npos) {
    source->append("\n" + line);
  } else {
    source->insert(end + 1, line);
  }
}
}  // namespace

bool LoadShaderSource(const char* path, std::string* source, const char* define) {
  char full[1024];
  MakeDeviceDataPath(path, full, sizeof(full));
  std::string stem;
  if (!ReadShaderFile(full, &stem)) return false;
  if (stem.compare(0, 8, "#include") != 0) {
    *source = std::move(stem);
    InsertDefine(source, define);
    return true;
  }
  const size_t end = stem.find('\n');
  std::string line = stem.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::string name;
  if (!ParsePreludeLine(line, &name)) {
    ReportDataFileProblem(full, "refused: its first line names no prelude file of its folder");
    return false;
  }
  const std::string fullPath(full);
  const size_t slash = fullPath.rfind('/');
  std::string prelude;
  if (!ReadShaderFile((slash == std::string::npos ? std::string() : fullPath.substr(0, slash + 1)) + name, &prelude)) return false;
  if (!prelude.empty() && prelude.back() != '\n') prelude.push_back('\n');
  // The stem's own lines keep their numbers in the compiler's messages.
  *source = prelude + "#line 2\n" + (end == std::string::npos ? std::string() : stem.substr(end + 1));
  InsertDefine(source, define);
  return true;
}

GpuResult CompileShaderFromFile(cGpuDevice* device, const char* path, eGpuShaderStage stage, cGpuShaderCode** outCode,
                                const char* define) {
  *outCode = nullptr;
  char full[1024];
  MakeDeviceDataPath(path, full, sizeof(full));
  std::string source;
  if (!LoadShaderSource(path, &source, define)) return GPU_E_FAIL;
  std::vector<char> errors;
  const char* slash = std::strrchr(path, '/');
  const GpuResult r = device->CompileShader(stage, source.data(), source.size(), slash ? slash + 1 : path, outCode, &errors);
  if (GpuFailed(r)) {
    // The player's line carries the compiler's first message; the whole log goes to the debug output.
    std::string first(errors.begin(), errors.end());
    first = first.substr(0, first.find_first_of("\r\n"));
    first = first.c_str();  // the log may end in its terminating zero
    if (first.empty()) first = "no message from the compiler";
    ReportDataFileProblem(full, "does not compile: %s", first.c_str());
    if (!errors.empty()) DebugPrint("%s: %s\n", path, errors.data());
  }
  return r;
}

GpuResult CreateVertexShaderFromFile(cGpuDevice* device, const char* path, cGpuVertexShader** outShader,
                                     cGpuShaderCode** outCode) {
  *outShader = nullptr;
  if (outCode) *outCode = nullptr;
  cGpuShaderCode* code = nullptr;
  GpuResult r = CompileShaderFromFile(device, path, GPU_STAGE_VERTEX, &code);
  if (GpuFailed(r)) return r;
  r = device->CreateVertexShader(code, outShader);
  if (outCode != nullptr && !GpuFailed(r)) {
    *outCode = code;
  } else {
    code->Release();
  }
  return r;
}

GpuResult CreatePixelShaderFromFile(cGpuDevice* device, const char* path, cGpuPixelShader** outShader,
                                    const char* define) {
  *outShader = nullptr;
  cGpuShaderCode* code = nullptr;
  GpuResult r = CompileShaderFromFile(device, path, GPU_STAGE_PIXEL, &code, define);
  if (GpuFailed(r)) return r;
  r = device->CreatePixelShader(code, outShader);
  code->Release();
  return r;
}

namespace {

void ReleaseShaders() {
  for (cGpuVertexShader*& s : cRenderStates::m_apVertexShaders) {
    if (s) s->Release();
    s = nullptr;
  }
  for (cGpuPixelShader*& s : cRenderStates::m_apPixelShaders) {
    if (s) s->Release();
    s = nullptr;
  }
}

void ReleaseLayouts() {
  cGpuInputLayout** layouts[3] = {&cRenderStates::m_pInputLayoutColour, &cRenderStates::m_pInputLayoutMesh,
                                  &cRenderStates::m_pInputLayoutSprite};
  for (cGpuInputLayout** l : layouts) {
    if (*l) (*l)->Release();
    *l = nullptr;
  }
}

}  // namespace

void ReleaseShadersAndLayouts() {
  ReleaseShaders();
  ReleaseLayouts();
}

GpuResult CreateShadersAndLayouts(cGpuDevice* device) {
  GpuResult r = GPU_OK;
  // Every shader of the table; a missing or broken one stays null and costs only its draws.
  cGpuShaderCode* landCode = nullptr;
  cGpuShaderCode* spritesHudCode = nullptr;
  cGpuShaderCode* blendToColourCode = nullptr;
  char path[256];
  for (const sShaderStem& stem : g_aShaderStems) {
    cGpuShaderCode** keep = stem.m_nVertexShader == VS_LAND            ? &landCode
                            : stem.m_nVertexShader == VS_SPRITESHUD    ? &spritesHudCode
                            : stem.m_nVertexShader == VS_BLENDTOCOLOUR ? &blendToColourCode
                                                                       : nullptr;
    std::snprintf(path, sizeof(path), "shaders//%s_VS.glsl", stem.m_pszStem);
    CreateVertexShaderFromFile(device, path, &cRenderStates::m_apVertexShaders[stem.m_nVertexShader], keep);
    std::snprintf(path, sizeof(path), "shaders//%s_PS.glsl", stem.m_pszStem);
    CreatePixelShaderFromFile(device, path, &cRenderStates::m_apPixelShaders[stem.m_nPixelShader]);
    if (stem.m_nExtraPixelShader >= 0) {
      std::snprintf(path, sizeof(path), "shaders//%s_PS.glsl", stem.m_pszExtraPixelFile);
      CreatePixelShaderFromFile(device, path, &cRenderStates::m_apPixelShaders[stem.m_nExtraPixelShader]);
    }
  }
  for (const sShaderVariant& v : g_aShaderVariants) {
    std::snprintf(path, sizeof(path), "shaders//%s_PS.glsl", v.m_pszFile);
    CreatePixelShaderFromFile(device, path, &cRenderStates::m_apPixelShaders[v.m_nPixelShader], v.m_pszDefine);
  }

  // The three input layouts: mesh, colour, sprite.
  struct sLayoutStep {
    const sGpuInputElement* elements;
    u32 count;
    cGpuShaderCode* code;
    cGpuInputLayout** out;
    const char* name;
  };
  const sLayoutStep steps[3] = {
      {g_aMeshVertexElements, 5, landCode, &cRenderStates::m_pInputLayoutMesh, "m_pInputLayoutMesh"},
      {g_aColourVertexElements, 3, blendToColourCode, &cRenderStates::m_pInputLayoutColour, "m_pInputLayoutColour"},
      {g_aSpriteVertexElements, 4, spritesHudCode, &cRenderStates::m_pInputLayoutSprite, "m_pInputLayoutSprite"},
  };
  r = GPU_OK;
  for (const sLayoutStep& s : steps) {
    if (s.code == nullptr) {
      DebugPrint("%s: its vertex shader did not compile\n", s.name);
      r = GPU_E_FAIL;
      break;
    }
    r = device->CreateInputLayout(s.elements, s.count, s.code, s.out);
    if (GpuFailed(r)) break;
    (*s.out)->SetDebugName(s.name);
  }
  if (landCode) landCode->Release();
  if (spritesHudCode) spritesHudCode->Release();
  if (blendToColourCode) blendToColourCode->Release();
  return r;
}
