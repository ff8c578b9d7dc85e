// The window layer on the offscreen video driver: the GL context with clip control, the back
// buffer that follows its size, reading it back, and what a present reports.
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <vector>

#include "platform/shell/shell.h"

namespace {

TEST(WindowShell, BackBufferFollowsItsSizeAndReadsBack) {
  if (!ShellCreateWindow("Telvaro.", 64, 48, false)) GTEST_SKIP() << "no OpenGL 3.3 with clip control here";
  ASSERT_NE(ShellGetBackBufferFramebuffer(), 0u);
  EXPECT_EQ(ShellBackBufferWidth(), 64);
  EXPECT_EQ(ShellBackBufferHeight(), 48);
  GLint origin = 0, depth = 0;
  glGetIntegerv(GL_CLIP_ORIGIN, &origin);
  glGetIntegerv(GL_CLIP_DEPTH_MODE, &depth);
  EXPECT_EQ(origin, GL_UPPER_LEFT);
  EXPECT_EQ(depth, GL_ZERO_TO_ONE);

  ASSERT_TRUE(ShellResizeBackBuffer(32, 16));
  EXPECT_EQ(ShellBackBufferWidth(), 32);
  glBindFramebuffer(GL_FRAMEBUFFER, ShellGetBackBufferFramebuffer());
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
  glViewport(0, 0, 32, 16);
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  std::vector<u8> pixels(32 * 16 * 4);
  ASSERT_TRUE(ShellReadBackBuffer(0, 0, 32, 16, pixels.data()));
  EXPECT_EQ(pixels[0], 255);
  EXPECT_EQ(pixels[1], 0);
  EXPECT_EQ(pixels[pixels.size() - 1], 255);
  EXPECT_FALSE(ShellReadBackBuffer(0, 0, 33, 16, pixels.data()));  // past the buffer
  EXPECT_FALSE(ShellResizeBackBuffer(0, 16));
  EXPECT_EQ(ShellPresent(0, false), SHELL_PRESENT_OK);
  EXPECT_EQ(ShellPresent(0, true), SHELL_PRESENT_OK);
  // A hidden window is occluded until it shows again.
  SDL_HideWindow(SDL_GL_GetCurrentWindow());
  EXPECT_EQ(ShellPresent(0, false), SHELL_PRESENT_OCCLUDED);
  EXPECT_EQ(ShellPresent(0, true), SHELL_PRESENT_OCCLUDED);
  SDL_ShowWindow(SDL_GL_GetCurrentWindow());
  EXPECT_EQ(ShellPresent(0, true), SHELL_PRESENT_OK);

  // Posted messages come out one per call, before anything else.
  sShellMessage quit;
  quit.m_eKind = SHELL_MSG_QUIT;
  ShellPostMessage(quit);
  sShellMessage out;
  ASSERT_TRUE(ShellPollMessage(&out));
  EXPECT_EQ(out.m_eKind, SHELL_MSG_QUIT);
  // The window stays for the rest of the process: unloading the GL driver early would leave its
  // own allocations unreachable.
  EXPECT_TRUE(ShellHasWindow());
}

}  // namespace
