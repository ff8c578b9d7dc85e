// Every shader file of the shader table exists and compiles with the reference GLSL compiler.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "render/shader_library.h"
#include "render/render_states.h"

namespace {

std::vector<std::string> ShaderFiles() {
  std::vector<std::string> files;
  for (const sShaderStem& s : g_aShaderStems) {
    files.push_back(std::string(s.m_pszStem) + "_VS.glsl");
    files.push_back(std::string(s.m_pszStem) + "_PS.glsl");
    if (s.m_pszExtraPixelFile) files.push_back(std::string(s.m_pszExtraPixelFile) + "_PS.glsl");
  }
  return files;
}

}  // namespace

TEST(ShaderFiles, TableNamesEveryShaderOnceAndEveryFileExists) {
  const std::vector<std::string> files = ShaderFiles();
  EXPECT_EQ(files.size(), (size_t)VS_COUNT + (size_t)PS_COUNT);
  std::vector<bool> vsSeen(VS_COUNT), psSeen(PS_COUNT);
  for (const sShaderStem& s : g_aShaderStems) {
    EXPECT_FALSE(vsSeen[s.m_nVertexShader]) << s.m_pszStem;
    vsSeen[s.m_nVertexShader] = true;
    for (i32 ps : {s.m_nPixelShader, s.m_nExtraPixelShader}) {
      if (ps < 0) continue;
      EXPECT_FALSE(psSeen[ps]) << s.m_pszStem;
      psSeen[ps] = true;
    }
  }
  for (const std::string& f : files) {
    EXPECT_TRUE(std::filesystem::exists(std::string(TELVARO_SOURCE_DIR) + "/shaders/" + f)) << f;
  }
}

TEST(ShaderFiles, EveryShaderCompilesWithGlslangValidator) {
  if (std::system("glslangValidator --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "glslangValidator is not installed";
  for (const std::string& f : ShaderFiles()) {
    const bool vertex = f.find("_VS.glsl") != std::string::npos;
    const std::string cmd = std::string("glslangValidator -S ") + (vertex ? "vert " : "frag ") + TELVARO_SOURCE_DIR +
                            "/shaders/" + f + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << f << " does not compile: " << cmd;
  }
}
