// Every shader file of the shader table exists and, with its family's prelude, compiles with the
// reference GLSL compiler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "render/shader_library.h"
#include "render/render_states.h"

namespace {

// Two files per stem, and a third where the stem names an extra pixel file. Variants add none, as
// they compile a file already listed under other defines.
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
  // A variant takes a pixel shader number but no file, hence the sum. Together with the checks for
  // repeated numbers below, matching totals mean that no number is left out.
  EXPECT_EQ(files.size() + size_t(SHADER_VARIANT_COUNT), (size_t)VS_COUNT + (size_t)PS_COUNT);
  std::vector<bool> vsSeen(VS_COUNT), psSeen(PS_COUNT);
  for (const sShaderStem& s : g_aShaderStems) {
    EXPECT_FALSE(vsSeen[s.m_nVertexShader]) << s.m_pszStem;
    vsSeen[s.m_nVertexShader] = true;
    for (i32 ps : {s.m_nPixelShader, s.m_nExtraPixelShader}) {
      // A negative number stands for no shader in that slot.
      if (ps < 0) continue;
      EXPECT_FALSE(psSeen[ps]) << s.m_pszStem;
      psSeen[ps] = true;
    }
  }
  for (const sShaderVariant& v : g_aShaderVariants) {
    EXPECT_FALSE(psSeen[v.m_nPixelShader]) << v.m_pszFile;
    psSeen[v.m_nPixelShader] = true;
    EXPECT_NE(std::find(files.begin(), files.end(), std::string(v.m_pszFile) + "_PS.glsl"), files.end()) << v.m_pszFile;
    // The defines (one a name of the list) follow the #version line, the file's own lines keep their
    // numbers, and the file (or its prelude) asks for each.
    SetDeviceDataFolder(TELVARO_SOURCE_DIR);
    std::string source;
    ASSERT_TRUE(LoadShaderSource((std::string("shaders//") + v.m_pszFile + "_PS.glsl").c_str(), &source, v.m_pszDefine));
    SetDeviceDataFolder(nullptr);
    std::vector<std::string> names;
    std::string lines = "#version 330 core\n";
    for (std::string rest = v.m_pszDefine; !rest.empty();) {
      // Splits the defines at single spaces. For "A B" the first round takes A and leaves "B"; the
      // second finds no space, so the length is used, B is taken and the rest is empty.
      const size_t space = std::min(rest.find(' '), rest.size());
      names.push_back(rest.substr(0, space));
      lines += "#define " + names.back() + "\n";
      rest = space < rest.size() ? rest.substr(space + 1) : std::string();
    }
    EXPECT_EQ(source.rfind(lines + "#line 2\n", 0), 0u) << v.m_pszFile << " " << v.m_pszDefine;
    for (const std::string& name : names)
      EXPECT_TRUE(source.find("#ifndef " + name) != std::string::npos || source.find("#ifdef " + name) != std::string::npos)
          << v.m_pszFile << " " << name;
  }
  for (const std::string& f : files) {
    EXPECT_TRUE(std::filesystem::exists(std::string(TELVARO_SOURCE_DIR) + "/shaders/" + f)) << f;
  }
}

TEST(ShaderFiles, EveryShaderCompilesWithGlslangValidator) {
  if (std::system("glslangValidator --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "glslangValidator is not installed";
  SetDeviceDataFolder(TELVARO_SOURCE_DIR);
  std::vector<std::pair<std::string, const char*>> shaders;
  for (const std::string& f : ShaderFiles()) shaders.push_back({f, nullptr});
  for (const sShaderVariant& v : g_aShaderVariants) shaders.push_back({std::string(v.m_pszFile) + "_PS.glsl", v.m_pszDefine});
  for (const auto& [f, define] : shaders) {
    std::string source;
    ASSERT_TRUE(LoadShaderSource(("shaders//" + f).c_str(), &source, define)) << f;
    // Source read from standard input has no file name to tell the stage by, so it is taken from
    // the suffix and passed with -S.
    const bool vertex = f.find("_VS.glsl") != std::string::npos;
    const std::string cmd = std::string("glslangValidator --stdin -S ") + (vertex ? "vert" : "frag") + " > /dev/null 2>&1";
    FILE* compiler = popen(cmd.c_str(), "w");
    ASSERT_NE(compiler, nullptr);
    std::fwrite(source.data(), 1, source.size(), compiler);
    // Closing the pipe gives the compiler its end of input, then waits for it and returns its wait
    // status. A compiler killed by a signal fails the check below as well.
    const int status = pclose(compiler);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << f << " does not compile:\n" << source;
  }
  SetDeviceDataFolder(nullptr);
}

// Every prelude serves a family of stems and stands in place of their first line; a first line that
// names anything but a plain file of the shader folder is refused and the stem named.
TEST(ShaderFiles, PreludesServeTheirFamiliesInPlaceOfTheFirstLine) {
  std::map<std::string, int> users;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(TELVARO_SOURCE_DIR) + "/shaders")) {
    const std::string name = entry.path().filename().string();
    // Adding zero creates the entry, so a prelude that no shader includes still reaches the count
    // check at the end.
    if (name.rfind("Prelude_", 0) == 0) users[name] += 0;
  }
  SetDeviceDataFolder(TELVARO_SOURCE_DIR);
  for (const std::string& f : ShaderFiles()) {
    std::ifstream in(std::string(TELVARO_SOURCE_DIR) + "/shaders/" + f);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    if (first.rfind("#include", 0) != 0) continue;
    // The directive with its opening quote is 10 characters and the closing quote one more. For
    // #include "Prelude_X.glsl", 25 characters long, this takes 14 from position 10.
    const std::string prelude = first.substr(10, first.size() - 11);
    ++users[prelude];
    std::string source;
    ASSERT_TRUE(LoadShaderSource(("shaders//" + f).c_str(), &source)) << f;
    EXPECT_EQ(source.rfind("#version 330 core\n", 0), 0u) << f;
    // The file's second line has to come straight after the directive, so compiler messages about
    // the file's own code carry its real line numbers.
    EXPECT_NE(source.find("\n#line 2\n" + second + "\n"), std::string::npos) << f;
    EXPECT_EQ(source.find("\n#include"), std::string::npos) << f;
    // A define goes after the prelude's #version line.
    ASSERT_TRUE(LoadShaderSource(("shaders//" + f).c_str(), &source, "A_VARIANT"));
    EXPECT_EQ(source.rfind("#version 330 core\n#define A_VARIANT\n#line 2\n", 0), 0u) << f;
  }
  EXPECT_GE(users.size(), 3u);
  // A prelude with a single user fails too, not just an unused one.
  for (const auto& [prelude, count] : users) EXPECT_GE(count, 2) << prelude << " serves no family";

  const std::string folder = std::filesystem::temp_directory_path() / ("telvaro-prelude-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder + "/shaders");
  // In turn: a path that leaves the folder, a wrong extension, angle brackets, and a well-formed
  // name whose file does not exist.
  for (const char* line : {"#include \"../shaders/Prelude_X.glsl\"", "#include \"Prelude_X.txt\"", "#include <Prelude_X.glsl>",
                           "#include \"Prelude_Missing.glsl\""}) {
    SCOPED_TRACE(line);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // load.
    std::ofstream(folder + "/shaders/Bad_VS.glsl") << line << "\nvoid main() {}\n";
    SetDeviceDataFolder(folder.c_str());
    testing::internal::CaptureStderr();
    std::string source;
    EXPECT_FALSE(LoadShaderSource("shaders//Bad_VS.glsl", &source));
    const std::string said = testing::internal::GetCapturedStderr();
    const bool missing = std::string(line).find("Missing") != std::string::npos;
    // A refused line is reported against the stem, a missing prelude against the prelude's own
    // path. The doubled slash of the request shows up as one in the message.
    EXPECT_EQ(said.rfind("Telvaro: data file " + folder + "/shaders/" + (missing ? "Prelude_Missing.glsl" : "Bad_VS.glsl") + ": ", 0), 0u) << said;
  }
  // Reset before the folder is deleted, so later tests do not load from a path that is gone.
  SetDeviceDataFolder(nullptr);
  std::filesystem::remove_all(folder);
}
