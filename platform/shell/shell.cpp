/*
 * Runs one SDL window with its OpenGL context and turns SDL's events into window messages.
 * Creating the window starts SDL if needed, tests what the context can do and then picks the back
 * buffer; the globals below hold that state for every later call. A frame goes from the back
 * buffer to the window in ShellPresent, which may also exchange the back buffer for the next
 * frame. Input goes from the SDL queue through TranslateEvent to ShellPollMessage, behind signals
 * and posted messages. Functions that can fail leave their reason in one shared text buffer.
 */
#include "platform/shell/shell.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <atomic>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/input/input.h"

namespace {

SDL_Window* g_pWindow = nullptr;
// Set only while g_pWindow is set. ShellDestroyWindow deletes it before the window it was made
// for.
SDL_GLContext g_pContext = nullptr;
// The back buffer is the window's own framebuffer (0) when the window's drawable has its size and the
// window was made with its formats: the frame is drawn straight into the window and a present only
// swaps. Otherwise it is a framebuffer of our own that a present blits into the window, scaled.
bool g_bHaveBackBuffer = false;
// Means something only together with g_bHaveBackBuffer. While it is true the three GL names below
// are 0, so binding g_nBackBufferFbo binds the window itself.
bool g_bWindowIsBackBuffer = false;
bool g_bWindowFramebufferFits = false;  // 8-bit colour, 24-bit depth and 8-bit stencil
// A caller's choice rather than a property of the window: ShellDestroyWindow leaves it alone, so
// it carries over to the next window.
bool g_bWindowBackBufferAllowed = true;
// The buffer the window framebuffer draws into, noted once per context so that ShellReadBackBuffer
// can read the same one.
GLenum g_eWindowDrawBuffer = GL_BACK;
i32 g_nSurfaceWidth = 0, g_nSurfaceHeight = 0;  // the headless drivers' surface keeps its first size
GLuint g_nBackBufferFbo = 0;
GLuint g_nBackBufferColour = 0;
GLuint g_nBackBufferDepth = 0;
// The size of the back buffer, not of the window. The two differ between a window resize and the
// next ShellResizeBackBuffer, and ShellPresent scales for that time.
i32 g_nBufferWidth = 0;
i32 g_nBufferHeight = 0;
// The interval last asked for in ShellPresent. -1 stands for none yet, so that the first present
// in a new context sets it.
i32 g_nSwapInterval = -1;
bool g_bSdlInitialised = false;
// How the context reports a GPU reset, decided when it is created.
enum eResetQuery { RESET_QUERY_NONE, RESET_QUERY_CORE, RESET_QUERY_ARB };
eResetQuery g_nResetQuery = RESET_QUERY_NONE;
// Messages posted by the program itself. ShellPollMessage hands them out in the order posted,
// before it looks at SDL's queue.
std::deque<sShellMessage> g_aPostedMessages;
// Atomic because the signal handler writes it at any moment while ShellPollMessage reads and
// clears it.
std::atomic<bool> g_bSignalledClose{false};
int g_nErrorBoxState = -1;  // -1: not decided yet
char g_acLastError[512] = "";

#if defined(__GNUC__)
// Lets the compiler check the arguments of each call against its format string.
void SetLastError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
#endif
// Overwrites the previous reason; a text longer than the buffer is cut at 511 characters and still
// ends in a zero.
void SetLastError(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(g_acLastError, sizeof(g_acLastError), fmt, args);
  va_end(args);
}

// Sets a flag and nothing more, since very little may be done inside a signal handler. Several
// signals before the next poll become a single close message.
extern "C" void OnTerminationSignal(int) { g_bSignalledClose.store(true); }

bool IsHeadlessDriver() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// Also cleans up after a creation that stopped halfway, as each name is tested on its own. The
// names go back to 0, so a second call does nothing. The deletes need the context, which is why
// this runs before the context is deleted. The width and height stay, and ShellPresent relies on
// that.
void DestroyBackBuffer() {
  g_bHaveBackBuffer = g_bWindowIsBackBuffer = false;
  if (g_pContext == nullptr) return;
  if (g_nBackBufferFbo) glDeleteFramebuffers(1, &g_nBackBufferFbo);
  if (g_nBackBufferColour) glDeleteTextures(1, &g_nBackBufferColour);
  if (g_nBackBufferDepth) glDeleteRenderbuffers(1, &g_nBackBufferDepth);
  g_nBackBufferFbo = g_nBackBufferColour = g_nBackBufferDepth = 0;
}

// The size of the window's framebuffer in pixels. The offscreen and dummy drivers draw into a surface
// made with the window that never follows its later sizes.
void WindowSurfaceSize(i32* width, i32* height) {
  if (IsHeadlessDriver()) {
    *width = g_nSurfaceWidth;
    *height = g_nSurfaceHeight;
    return;
  }
  SDL_GL_GetDrawableSize(g_pWindow, width, height);
}

// Asks for the window's size afresh on each call, so the answer can change between two calls
// without the program doing anything. An 800x600 back buffer fits an 800x600 drawable; one pixel
// more or less and it does not.
bool WindowCanBeBackBuffer(i32 width, i32 height) {
  if (!g_bWindowFramebufferFits || !g_bWindowBackBufferAllowed) return false;
  i32 w = 0, h = 0;
  WindowSurfaceSize(&w, &h);
  return w == width && h == height;
}

// Whether the window's framebuffer can hold the back buffer: the colour of our own RGBA8 (alpha may be
// missing: the last pass writes it opaque), depth 24 and stencil 8. Also notes the buffer it draws into.
bool WindowFramebufferFits() {
  GLint drawn = GL_BACK, r = 0, g = 0, b = 0, depth = 0, stencil = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGetIntegerv(GL_DRAW_BUFFER, &drawn);
  g_eWindowDrawBuffer = GLenum(drawn);
  // The query of the window framebuffer's attachments takes the names of single buffers, so
  // GL_BACK and GL_FRONT are turned into their left buffers first.
  const GLenum colour = drawn == GL_FRONT ? GL_FRONT_LEFT : drawn == GL_BACK ? GL_BACK_LEFT : GLenum(drawn);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, colour, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, &r);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, colour, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE, &g);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, colour, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE, &b);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depth);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &stencil);
  // The first error decides the result; the loop after it empties the queue so that later checks
  // do not find errors from these queries.
  const bool ok = glGetError() == GL_NO_ERROR;
  while (glGetError() != GL_NO_ERROR) {
  }
  // The sizes must match exactly. A 32-bit depth buffer is refused too, because drawing would then
  // differ between the window and our own D24S8 buffer.
  return ok && r == 8 && g == 8 && b == 8 && depth == 24 && stencil == 8;
}

// Binds the framebuffers the shell works with and puts the bindings found back afterwards, so that
// the device's record of what is bound stays true.
class cFramebufferBindings {
 public:
  cFramebufferBindings() {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_nDraw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_nRead);
  }
  // Puts the two bindings back separately, because they may differ and GL_FRAMEBUFFER would set
  // both at once.
  ~cFramebufferBindings() {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(m_nDraw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(m_nRead));
  }

 private:
  GLint m_nDraw = 0, m_nRead = 0;
};

// Expects no back buffer to exist: callers run DestroyBackBuffer first, or the old GL names would
// be overwritten and lost. When it builds our own buffer it leaves the texture, renderbuffer and
// framebuffer bindings at 0, not at what was bound before.
bool CreateBackBuffer(i32 width, i32 height) {
  if (WindowCanBeBackBuffer(width, height)) {
    g_nBufferWidth = width;
    g_nBufferHeight = height;
    // No GL object is made in this case, so ShellGetBackBufferFramebuffer returns 0.
    g_bHaveBackBuffer = g_bWindowIsBackBuffer = true;
    return true;
  }
  glGenTextures(1, &g_nBackBufferColour);
  glBindTexture(GL_TEXTURE_2D, g_nBackBufferColour);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // ShellPresent only blits this texture; the linear filters matter to code that samples it.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenRenderbuffers(1, &g_nBackBufferDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, g_nBackBufferDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glGenFramebuffers(1, &g_nBackBufferFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, g_nBackBufferFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g_nBackBufferColour, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g_nBackBufferDepth);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    SetLastError("the back buffer of %dx%d could not be created (framebuffer status 0x%x)", width, height,
                 unsigned(status));
    DestroyBackBuffer();
    return false;
  }
  // The size is recorded only on success. After a failure the old size still stands, which
  // ShellPresent uses when it falls back to the window.
  g_nBufferWidth = width;
  g_nBufferHeight = height;
  g_bHaveBackBuffer = true;
  return true;
}

// A context created with reset notification reports a GPU reset (ours or another program's) here;
// after one the context is gone for good. Without robustness a reset cannot be seen.
bool WasContextLost() {
  // Starts as no error, so a context without a reset query is reported as alive.
  GLenum status = GL_NO_ERROR;
  if (g_nResetQuery == RESET_QUERY_CORE)
    status = glGetGraphicsResetStatus();
  else if (g_nResetQuery == RESET_QUERY_ARB)
    status = glGetGraphicsResetStatusARB();
  return status != GL_NO_ERROR;
}

// Returns true when the event became a message. The message is emptied first, so fields a kind
// does not use are 0. False means the event was handled here or is of no interest, and the caller
// goes on to the next one.
bool TranslateEvent(const SDL_Event& e, sShellMessage* out) {
  *out = sShellMessage{};
  // SDL numbers its joystick and game-controller events in one block that ends before the touch
  // events. They go to the pad state and never become messages.
  if ((e.type >= SDL_JOYAXISMOTION && e.type < SDL_FINGERDOWN)) {
    PlatformInputOnSdlEvent(e);
    return false;
  }
  switch (e.type) {
    case SDL_QUIT:
      out->m_eKind = SHELL_MSG_CLOSE;
      return true;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          out->m_eKind = SHELL_MSG_CLOSE;
          return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          out->m_eKind = SHELL_MSG_SIZE;
          out->m_nSizeKind = SHELL_SIZE_RESTORED;
          ShellGetClientSize(&out->m_nWidth, &out->m_nHeight);
          return true;
        case SDL_WINDOWEVENT_MINIMIZED:
          out->m_eKind = SHELL_MSG_SIZE;
          // The width and height stay 0 for a minimised window, so a handler must look at the size
          // kind before it uses them.
          out->m_nSizeKind = SHELL_SIZE_MINIMIZED;
          return true;
        case SDL_WINDOWEVENT_MAXIMIZED:
          out->m_eKind = SHELL_MSG_SIZE;
          out->m_nSizeKind = SHELL_SIZE_MAXIMIZED;
          ShellGetClientSize(&out->m_nWidth, &out->m_nHeight);
          return true;
        case SDL_WINDOWEVENT_RESTORED:
          out->m_eKind = SHELL_MSG_SIZE;
          out->m_nSizeKind = SHELL_SIZE_RESTORED;
          ShellGetClientSize(&out->m_nWidth, &out->m_nHeight);
          return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // The pad state hears of the loss at once, before the game's window procedure gets the
          // message.
          PlatformInputOnFocusLost();
          out->m_eKind = SHELL_MSG_FOCUS_LOST;
          return true;
        default:
          return false;
      }
    case SDL_MOUSEMOTION:
      out->m_eKind = SHELL_MSG_RAW_MOUSE;
      // Relative motion, not a position. A motion message carries no button flags, and a button
      // message carries no motion.
      out->m_nMouseDx = e.motion.xrel;
      out->m_nMouseDy = e.motion.yrel;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      u32 flags = 0;
      switch (e.button.button) {
        case SDL_BUTTON_LEFT: flags = down ? SHELL_MOUSE_LEFT_DOWN : SHELL_MOUSE_LEFT_UP; break;
        case SDL_BUTTON_RIGHT: flags = down ? SHELL_MOUSE_RIGHT_DOWN : SHELL_MOUSE_RIGHT_UP; break;
        case SDL_BUTTON_MIDDLE: flags = down ? SHELL_MOUSE_MIDDLE_DOWN : SHELL_MOUSE_MIDDLE_UP; break;
        case SDL_BUTTON_X1: flags = down ? SHELL_MOUSE_X1_DOWN : SHELL_MOUSE_X1_UP; break;
        case SDL_BUTTON_X2: flags = down ? SHELL_MOUSE_X2_DOWN : SHELL_MOUSE_X2_UP; break;
        default: return false;
      }
      out->m_eKind = SHELL_MSG_RAW_MOUSE;
      out->m_nMouseButtonFlags = flags;
      return true;
    }
    case SDL_MOUSEWHEEL: {
      // A purely sideways scroll has y 0 and is dropped.
      if (e.wheel.y == 0) return false;
      // One step per event, whatever the device reports.
      out->m_eKind = SHELL_MSG_RAW_MOUSE;
      out->m_nMouseButtonFlags = SHELL_MOUSE_WHEEL;
      const i32 sign = (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) ? -1 : 1;
      // With y = -2 and the normal direction the result is -120; with the flipped direction it is
      // -120 * -1 = 120. The size of y is not used.
      out->m_nMouseWheel = (e.wheel.y > 0 ? SHELL_WHEEL_STEP : -SHELL_WHEEL_STEP) * sign;
      return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const u8 vk = PlatformVirtualKeyFromSdl(e.key.keysym.scancode, e.key.keysym.sym);
      // 0 marks a key the game does not know, so such a key sends neither a down nor an up
      // message.
      if (vk == 0) return false;
      out->m_nVirtualKey = vk;
      const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
      // Only the press of Alt+Enter becomes a system key. Other keys held with Alt, and the
      // release of Enter, stay ordinary key messages with m_bAlt set. Repeated presses of a held
      // key are passed on like the first.
      if (e.type == SDL_KEYDOWN && alt && vk == SHELL_VK_RETURN) {
        out->m_eKind = SHELL_MSG_SYS_KEY_DOWN;
        out->m_bAlt = 1;
      } else {
        out->m_eKind = (e.type == SDL_KEYDOWN) ? SHELL_MSG_KEY_DOWN : SHELL_MSG_KEY_UP;
        out->m_bAlt = alt ? 1 : 0;
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

void ShellInstallSignalHandlers() {
  // The zeroed flags leave out SA_RESTART, so a blocking system call may return early when a
  // signal comes.
  struct sigaction sa{};
  sa.sa_handler = OnTerminationSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

bool ShellInit() {
  // SDL counts the starts of a subsystem. This guard keeps it to one start, matched by the one
  // stop in ShellQuit.
  if (g_bSdlInitialised) return true;
  // Our own handlers turn SIGINT and SIGTERM into a close message.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    SetLastError("the video system could not be started: %s", SDL_GetError());
    return false;
  }
  g_bSdlInitialised = true;
  return true;
}

void ShellQuit() {
  // The window and context must go while the video system still runs.
  ShellDestroyWindow();
  if (g_bSdlInitialised) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  g_bSdlInitialised = false;
  g_aPostedMessages.clear();
}

bool ShellCreateWindow(const char* title, i32 width, i32 height, bool fullScreen) {
  // A window that already exists is kept as it is; the title, size and mode passed in are ignored.
  if (g_pWindow != nullptr) return true;
  g_acLastError[0] = 0;
  if (!ShellInit()) return false;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
  if (fullScreen) flags |= SDL_WINDOW_FULLSCREEN;
  // The window's framebuffer gets the back buffer's depth and stencil, so that the frame can be drawn
  // into it; a driver without such a framebuffer gets a plain window and our own back buffer.
  for (int withDepth = 1; withDepth >= 0 && g_pContext == nullptr; --withDepth) {
    // SDL treats these sizes as minimums, so even the second round may get 8 bits per colour.
    // WindowFramebufferFits therefore measures what really came.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, withDepth ? 8 : 3);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, withDepth ? 8 : 3);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, withDepth ? 8 : 2);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, withDepth ? 24 : 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, withDepth ? 8 : 0);
    g_pWindow = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
    // Without a window the second round tries again with the smaller demands.
    if (g_pWindow == nullptr) continue;
    // The headless drivers' surface is made here, at this size, before the minimum size below.
    SDL_GL_GetDrawableSize(g_pWindow, &g_nSurfaceWidth, &g_nSurfaceHeight);
    // Ask for a context that reports GPU resets; a driver that refuses gets a plain one.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_CONTEXT_RESET_LOSE_CONTEXT);
    g_pContext = SDL_GL_CreateContext(g_pWindow);
    // SDL keeps attributes between calls, so the request is taken back for the plain context below
    // and for windows made later.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_CONTEXT_RESET_NO_NOTIFICATION);
    if (g_pContext == nullptr) g_pContext = SDL_GL_CreateContext(g_pWindow);
    // A window's pixel format is fixed when it is made, so the second round needs a new window.
    // After the last round the window is kept, which lets the checks below tell a missing context
    // from a missing window.
    if (g_pContext == nullptr && withDepth) {
      SDL_DestroyWindow(g_pWindow);
      g_pWindow = nullptr;
    }
  }
  if (g_pWindow == nullptr) {
    SetLastError("the window could not be created: %s", SDL_GetError());
    return false;
  }
  SDL_SetWindowMinimumSize(g_pWindow, 200, 200);
  g_nResetQuery = RESET_QUERY_NONE;
  if (g_pContext == nullptr) {
    // The message is written before the clean-up, whose SDL calls could replace SDL's error text.
    SetLastError("no OpenGL 3.3 core context (%s); install a driver with OpenGL 3.3 (Mesa's llvmpipe will do)",
                 SDL_GetError());
    ShellDestroyWindow();
    return false;
  }
  // Epoxy answers for the current context, so this comes before the version and extension checks.
  SDL_GL_MakeCurrent(g_pWindow, g_pContext);
  // Epoxy gives the version as ten times major plus minor: 21 is OpenGL 2.1, printed as 21 / 10
  // and 21 % 10.
  if (epoxy_gl_version() < 33) {
    SetLastError("the driver offers OpenGL %d.%d only", epoxy_gl_version() / 10, epoxy_gl_version() % 10);
    ShellDestroyWindow();
    return false;
  }
  // Clip control is part of core OpenGL from 4.5; older contexts need the extension.
  if (epoxy_gl_version() < 45 && !epoxy_has_gl_extension("GL_ARB_clip_control")) {
    SetLastError("the OpenGL driver lacks GL_ARB_clip_control; update the graphics driver (Mesa 17 or later has it)");
    ShellDestroyWindow();
    return false;
  }
  GLint strategy = 0;
  glGetIntegerv(GL_RESET_NOTIFICATION_STRATEGY, &strategy);
  // Without this the refused query's error would still be queued, and WindowFramebufferFits would
  // take it for a failure of its own.
  glGetError();  // drivers without robustness refuse the query
  if (strategy == GL_LOSE_CONTEXT_ON_RESET) {
    if (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_KHR_robustness")) g_nResetQuery = RESET_QUERY_CORE;
    else if (epoxy_has_gl_extension("GL_ARB_robustness")) g_nResetQuery = RESET_QUERY_ARB;
  }
  // Depth 0..1 and row 0 of every target at the top, as the game's drawing expects.
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  // Must come before CreateBackBuffer, which chooses between the window and our own buffer by this
  // result.
  g_bWindowFramebufferFits = WindowFramebufferFits();
  if (!CreateBackBuffer(width, height)) {
    ShellDestroyWindow();
    return false;
  }
  g_nSwapInterval = -1;
  return true;
}

// Works from any half-built state, so ShellCreateWindow uses it for its failures. The error text
// is kept for the caller to read.
void ShellDestroyWindow() {
  DestroyBackBuffer();
  g_nResetQuery = RESET_QUERY_NONE;
  if (g_pContext != nullptr) SDL_GL_DeleteContext(g_pContext);
  g_pContext = nullptr;
  if (g_pWindow != nullptr) SDL_DestroyWindow(g_pWindow);
  g_pWindow = nullptr;
  g_nBufferWidth = g_nBufferHeight = 0;
  g_bWindowFramebufferFits = false;
}

bool ShellHasWindow() { return g_pWindow != nullptr; }

// Also 0 when there is no back buffer at all; ShellIsWindowBackBuffer tells the two cases apart.
GLuint ShellGetBackBufferFramebuffer() { return g_nBackBufferFbo; }

bool ShellIsWindowBackBuffer() { return g_bHaveBackBuffer && g_bWindowIsBackBuffer; }

void ShellAllowWindowBackBuffer(bool allowed) { g_bWindowBackBufferAllowed = allowed; }

bool ShellResizeBackBuffer(i32 width, i32 height) {
  if (g_pContext == nullptr || width <= 0 || height <= 0) return false;
  // The same size is not enough to keep the buffer: if the window has since taken or left that
  // size, or the permission changed, the kind of buffer is wrong and it is made anew.
  if (width == g_nBufferWidth && height == g_nBufferHeight && g_bHaveBackBuffer &&
      g_bWindowIsBackBuffer == WindowCanBeBackBuffer(width, height))
    return true;
  DestroyBackBuffer();
  return CreateBackBuffer(width, height);
}

i32 ShellBackBufferWidth() { return g_nBufferWidth; }
i32 ShellBackBufferHeight() { return g_nBufferHeight; }

eShellPresentResult ShellPresent(i32 syncInterval, bool testOnly) {
  if (g_pWindow == nullptr || g_pContext == nullptr || !g_bHaveBackBuffer) return SHELL_PRESENT_DEVICE_REMOVED;
  if (WasContextLost()) return SHELL_PRESENT_DEVICE_REMOVED;
  // SDL still has the window here, but nothing would be seen, so the frame is not swapped.
  if ((SDL_GetWindowFlags(g_pWindow) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0) return SHELL_PRESENT_OCCLUDED;
  if (testOnly) return SHELL_PRESENT_OK;
  if (syncInterval != g_nSwapInterval) {
    // Any positive interval waits for one refresh. The asked value is what gets stored, so an
    // interval of 2 sets 1 once and is not set again on each frame.
    SDL_GL_SetSwapInterval(syncInterval > 0 ? 1 : 0);
    g_nSwapInterval = syncInterval;
  }
  if (!g_bWindowIsBackBuffer) {
    i32 w = 0, h = 0;
    WindowSurfaceSize(&w, &h);
    // Lives to the end of this block, so the bindings are back before the swap.
    const cFramebufferBindings keep;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g_nBackBufferFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // A blit is cut by the scissor rectangle. Only the framebuffer bindings are put back: the
    // scissor test stays off and the colour mask open after a present.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Row 0 of the back buffer is the top row; the window's row 0 is its bottom. Pixel for pixel the
    // nearest texel is the filtered one, and a software driver copies it for less.
    const GLenum filter = (w == g_nBufferWidth && h == g_nBufferHeight) ? GL_NEAREST : GL_LINEAR;
    // The target's y runs from h down to 0, which turns the picture over. In a 600-row window, row
    // 0 of the back buffer lands in row 599, the top one.
    glBlitFramebuffer(0, 0, g_nBufferWidth, g_nBufferHeight, 0, h, w, 0, GL_COLOR_BUFFER_BIT, filter);
  }
  SDL_GL_SwapWindow(g_pWindow);
  bool failed = false;
  // Empties the whole error queue, so an error left by GL calls before the present counts here
  // too.
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
    if (e == GL_CONTEXT_LOST) return SHELL_PRESENT_DEVICE_REMOVED;
    failed = true;
  }
  // Asked again because the context may have been lost during the blit or the swap.
  if (WasContextLost()) return SHELL_PRESENT_DEVICE_REMOVED;
  // The window took another size than the back buffer (or came back to it) before the back buffer
  // was resized: the next frame is drawn where it shows unstretched, our own back buffer scaled into
  // the window or the window itself. Should our own not be made, the frame stays in the window.
  if (g_bWindowIsBackBuffer != WindowCanBeBackBuffer(g_nBufferWidth, g_nBufferHeight) &&
      !ShellResizeBackBuffer(g_nBufferWidth, g_nBufferHeight)) {
    // Only the change from the window to our own buffer can fail, as taking the window creates
    // nothing. DestroyBackBuffer has cleared the names but not the size, so setting the two flags
    // is enough to go on in the window. The present itself succeeded, so the error text is
    // dropped.
    g_bHaveBackBuffer = g_bWindowIsBackBuffer = true;
    ShellClearLastError();
  }
  return failed ? SHELL_PRESENT_DEVICE_RESET : SHELL_PRESENT_OK;
}

bool ShellReadBackBuffer(i32 x, i32 y, i32 width, i32 height, u8* outRgba) {
  // The rectangle must lie wholly inside the back buffer; nothing is clipped. outRgba needs room
  // for width * height * 4 bytes.
  if (!g_bHaveBackBuffer || outRgba == nullptr || x < 0 || y < 0 || width <= 0 || height <= 0 ||
      x + width > g_nBufferWidth || y + height > g_nBufferHeight)
    return false;
  const cFramebufferBindings keep;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (!g_bWindowIsBackBuffer) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g_nBackBufferFbo);
    // Row 0 of our own buffer is the top row, so the pixels already come in the promised order.
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, outRgba);
    return glGetError() == GL_NO_ERROR;
  }
  // The window's rows count from the bottom: read the same rectangle there and turn it top first.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(g_eWindowDrawBuffer);
  // In a 600-row buffer, y = 10 and height = 100 start the read at 600 - 10 - 100 = 490, counted
  // from the bottom.
  glReadPixels(x, g_nBufferHeight - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, outRgba);
  const size_t row = size_t(width) * 4;
  std::vector<u8> swap(row);
  // Swaps rows from both ends towards the middle. A single row, or the middle one of an odd
  // number, stays in place. The height is at least 1 here, so bottom cannot wrap below 0.
  for (size_t top = 0, bottom = size_t(height) - 1; top < bottom; ++top, --bottom) {
    std::memcpy(swap.data(), outRgba + top * row, row);
    std::memcpy(outRgba + top * row, outRgba + bottom * row, row);
    std::memcpy(outRgba + bottom * row, swap.data(), row);
  }
  return glGetError() == GL_NO_ERROR;
}

bool ShellPollMessage(sShellMessage* out) {
  // Reading and clearing in one step means a signal that arrives in between is not lost.
  if (g_bSignalledClose.exchange(false)) {
    *out = sShellMessage{};
    out->m_eKind = SHELL_MSG_CLOSE;
    return true;
  }
  if (!g_aPostedMessages.empty()) {
    *out = g_aPostedMessages.front();
    g_aPostedMessages.pop_front();
    return true;
  }
  // Signals and posted messages are served even when SDL has not started. In that case a false
  // result leaves out untouched.
  if (!g_bSdlInitialised) return false;
  SDL_Event e;
  // Goes past events that give no message, such as pad events, so false means the queue is empty
  // and not that one event was ignored.
  while (SDL_PollEvent(&e)) {
    if (TranslateEvent(e, out)) return true;
  }
  return false;
}

void ShellPostQuit() {
  sShellMessage m;
  m.m_eKind = SHELL_MSG_QUIT;
  g_aPostedMessages.push_back(m);
}

void ShellPostMessage(const sShellMessage& message) { g_aPostedMessages.push_back(message); }

void ShellGetClientSize(i32* width, i32* height) {
  *width = 0;
  *height = 0;
  // SDL's window coordinates, where WindowSurfaceSize gives pixels. Both results are 0 without a
  // window.
  if (g_pWindow != nullptr) SDL_GetWindowSize(g_pWindow, width, height);
}

bool ShellIsFullScreen() {
  return g_pWindow != nullptr && (SDL_GetWindowFlags(g_pWindow) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool ShellSetFullScreen(bool on, i32 width, i32 height) {
  if (g_pWindow == nullptr) return false;
  if (on) {
    SDL_DisplayMode want{}, got{};
    want.w = width;
    want.h = height;
    const int display = SDL_GetWindowDisplayIndex(g_pWindow);
    // The refresh rate and format are left at 0 so that SDL picks them. If no mode is close
    // enough, the window keeps its earlier display mode and the switch is still tried.
    if (SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &want, &got) != nullptr)
      SDL_SetWindowDisplayMode(g_pWindow, &got);
    return SDL_SetWindowFullscreen(g_pWindow, SDL_WINDOW_FULLSCREEN) == 0;
  }
  // Full screen is left first, so that the new size applies to the window. A width or height of 0
  // keeps the size SDL restores.
  if (SDL_SetWindowFullscreen(g_pWindow, 0) != 0) return false;
  if (width > 0 && height > 0) SDL_SetWindowSize(g_pWindow, width, height);
  return true;
}

bool ShellResizeTarget(i32 width, i32 height, i32 refreshHz) {
  if (g_pWindow == nullptr || width <= 0 || height <= 0) return false;
  // In full screen the size comes from the display mode. The given values are passed on as they
  // are, without the search for the closest mode that ShellSetFullScreen makes.
  if (ShellIsFullScreen()) {
    SDL_DisplayMode mode{};
    mode.w = width;
    mode.h = height;
    mode.refresh_rate = refreshHz;
    return SDL_SetWindowDisplayMode(g_pWindow, &mode) == 0;
  }
  SDL_SetWindowSize(g_pWindow, width, height);
  return true;
}

void ShellSetWindowTitle(const char* title) {
  if (g_pWindow != nullptr) SDL_SetWindowTitle(g_pWindow, title);
}

i32 ShellDisplayCount() {
  if (!ShellInit()) return 0;
  const int n = SDL_GetNumVideoDisplays();
  return n < 0 ? 0 : n;
}

i32 ShellListDisplayModes(i32 display, sShellDisplayMode* out, i32 maxModes) {
  if (!ShellInit() || out == nullptr || maxModes <= 0) return 0;
  const int n = SDL_GetNumDisplayModes(display);
  i32 count = 0;
  // SDL reports an error as a negative number, which skips the loop and gives 0. A mode that
  // cannot be read is passed over without a gap, because count moves on only after a mode is
  // stored.
  for (int i = 0; i < n && count < maxModes; ++i) {
    SDL_DisplayMode m{};
    if (SDL_GetDisplayMode(display, i, &m) != 0) continue;
    out[count].m_nWidth = m.w;
    out[count].m_nHeight = m.h;
    out[count].m_nRefreshHz = m.refresh_rate;
    ++count;
  }
  return count;
}

i32 ShellWindowDisplayIndex() {
  if (g_pWindow == nullptr) return 0;
  const int index = SDL_GetWindowDisplayIndex(g_pWindow);
  return index < 0 ? 0 : index;
}

bool ShellDesktopSize(i32 display, i32* width, i32* height) {
  SDL_DisplayMode m{};
  // On failure width and height are not written.
  if (!ShellInit() || SDL_GetDesktopDisplayMode(display, &m) != 0) return false;
  *width = m.w;
  *height = m.h;
  return true;
}

void ShellSetErrorBoxEnabled(bool on) { g_nErrorBoxState = on ? 1 : 0; }

bool ShellIsErrorBoxEnabled() {
  // Decided at the first question and then kept, so later changes to the environment have no
  // effect. The variable only has to exist; its value is not looked at. An earlier
  // ShellSetErrorBoxEnabled wins over both tests.
  if (g_nErrorBoxState < 0) g_nErrorBoxState = (std::getenv("TELVARO_NO_MESSAGE_BOX") != nullptr || IsHeadlessDriver()) ? 0 : 1;
  return g_nErrorBoxState == 1;
}

const char* ShellLastError() { return g_acLastError; }

void ShellClearLastError() { g_acLastError[0] = 0; }

void ShellShowErrorBox(const char* title, const char* text) {
  if (!ShellIsErrorBoxEnabled()) return;
  // Without a window the parent is null, which SDL accepts, so failures to create the window can
  // be shown too.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, g_pWindow);
}

// Goes through SDL's own queue, so the event takes the same path through TranslateEvent as real
// motion and waits behind posted messages.
void ShellPushMouseMotion(i32 dx, i32 dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  SDL_PushEvent(&e);
}

void ShellPushMouseButton(u8 button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  // A number outside 1 to 5 is queued but gives no message.
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&e);
}

void ShellPushKey(i32 scancode, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = SDL_Scancode(scancode);
  // The key code follows the current keyboard layout. The modifiers stay 0, so Enter pushed after
  // Alt still arrives as a plain key press; ShellPostMessage can send the system key.
  e.key.keysym.sym = SDL_GetKeyFromScancode(SDL_Scancode(scancode));
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&e);
}

void ShellPushMouseWheel(i32 steps) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  // The direction stays 0, SDL's normal one. Three steps in one call still give one message of
  // 120, as TranslateEvent uses only the sign, and 0 steps give none.
  e.wheel.y = steps;
  SDL_PushEvent(&e);
}
