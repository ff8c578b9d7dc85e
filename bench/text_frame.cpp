// What the texts of a frame cost on the recording backend (the layout and its uploads without a
// driver): the worst frame the queues allow (400 screen texts of 127 characters, 48 boxes of 359)
// and a typical HUD frame (funds, date, two HUD lines, the message line and a hint). Reports the
// heap allocations made inside the measured frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "core/clocks.h"
#include "core/shell_state.h"
#include "interface/fonts.h"
#include "interface/hud_lines.h"
#include "interface/message_boxes.h"
#include "interface/texts.h"
#include "render/buffer_rings.h"
#include "render/glow_sprites.h"
#include "render/render_states.h"
#include "render/shader_library.h"

namespace {
// Measures text frames for time and for heap use. The replaced operator new raises this counter,
// and each benchmark adds up its growth around the measured work, then reports the average per
// iteration. Both share the device that Setup makes on first use, and both finish a frame through
// RenderTextPasses. The counter is atomic because an allocation can come from any thread.
std::atomic<u64> g_nAllocations{0};
}  // namespace

// Counting replacements of the global allocation functions (malloc and free underneath).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
  // The standard array form of new calls this one, so array allocations are counted as well.
  ++g_nAllocations;
  // malloc(0) may return null, which would look like exhausted memory, so a request for 0 bytes
  // asks for 1.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

// Runs its body once for both benchmarks and all their repetitions. A failure is kept in s_bOk, so
// later calls report it without trying again. The device is not destroyed here and stays for the
// rest of the process.
bool Setup() {
  static bool s_bDone = false, s_bOk = false;
  if (s_bDone) return s_bOk;
  s_bDone = true;
  cGpuDevice* device = GpuCreateDevice(GPU_BACKEND_RECORDING);
  if (device == nullptr) return false;
  device->SetRecording(false);  // the backend's own call log is not the text system's cost
  g_nBackBufferWidth = 1600;
  g_nBackBufferHeight = 900;
  cRenderStates::m_pDevice = device;
  SetDeviceDataFolder(TELVARO_RUN_DIR);
  s_bOk = !GpuFailed(ConstantBufferPools_OnD3D10CreateDevice(device)) && !GpuFailed(VertexBufferPools_OnD3D10CreateDevice(device)) &&
          !GpuFailed(CreateShadersAndLayouts(device)) && !GpuFailed(cRenderStates::OnD3D10CreateDevice(device, false));
  SetDeviceDataFolder(nullptr);
  ChooseHudFont();
  FillMissingMouseWordings();
  return s_bOk;
}

// Repeats the eight words, 62 characters a round, and cuts the result to exactly length. 127 is
// two rounds plus "Com"; 359 is five rounds plus 49 characters, which ends at "ready.".
std::string Words(size_t length) {
  std::string s;
  const char* words[] = {"Commander, ", "the ", "armies ", "of ~3 ", "^fFrance^f ", "are ", "ready. ", "^_2Press ^3 "};
  for (size_t i = 0; s.size() < length; ++i) s += words[i % 8];
  s.resize(length);
  return s;
}

// The rings are rewound and leftover glow sprites dropped first, so that repeated frames do not
// pile up. The three screen text passes then run in the order 1, 0, 2.
void RenderTextPasses() {
  ResetVertexBufferRings();
  DiscardGlowSprites();
  RenderScreenTexts(1, 0);
  RenderScreenTexts(0, 0);
  RenderScreenTexts(2, 0);
}

void BM_WorstTextFrame(benchmark::State& state) {
  if (!Setup()) {
    state.SkipWithError("no recording device");
    return;
  }
  // Built before the loop, so these strings do not enter the allocation count.
  const std::string text = Words(127), box = Words(359);
  u64 allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration empties the text system and fills it to capacity again, with the timer
    // paused. Only RenderTextPasses is timed.
    ResetTextSystem();
    for (u32 i = 0; i < MESSAGE_BOX_CAPACITY; ++i)
      AddMessageBox(1, box.c_str(), i, i32(i % 4), 0.05f, 0.02f * f32(i), 0.95f, BOX_SHOW_AT_ONCE, BOX_HIDE_FADE, (i % 2) * 2, true,
                    1.0f, g_colUiText);
    UpdateMessageBoxes();
    // The step of 0.0025 spreads 400 texts from 0 to 0.9975 down the screen, while i % 4 and i % 3
    // vary the font and the flags.
    for (u32 i = 0; i < SCREEN_TEXT_CAPACITY; ++i)
      QueueScreenText(text.c_str(), i32(i % 4), 0.01f, 0.0025f * f32(i), 0.99f, g_colUiText, i % 3, 1.0f);
    const u64 before = g_nAllocations.load();
    state.ResumeTiming();
    RenderTextPasses();
    allocations += g_nAllocations.load() - before;
  }
  // kAvgIterations divides the sum by the iteration count, which gives allocations per frame.
  state.counters["allocations"] = benchmark::Counter(f64(allocations), benchmark::Counter::kAvgIterations);
}

void BM_TypicalHudFrame(benchmark::State& state) {
  if (!Setup()) {
    state.SkipWithError("no recording device");
    return;
  }
  u64 allocations = 0;
  // Reset once, outside the loop: the message boxes live on from frame to frame, and only the
  // screen text queues and the HUD line stack are emptied in each.
  ResetTextSystem();
  for (auto _ : state) {
    // Read before the queueing, so unlike in the worst frame the count and the time also cover
    // queueing the texts and updating the boxes.
    const u64 before = g_nAllocations.load();
    // Both clocks move 16 ms a frame, so effects that depend on time, such as the typewriter, can
    // progress.
    g_GameClock.Advance(16);
    g_RealClock.Advance(16);
    ResetScreenTextQueues();
    ResetHudLineStack();
    QueueScreenText("$12.3B", g_nHudFont, 0, 0.007f, 1, g_colUiText, TEXT_FLAG_CENTRED, 1.0f);
    QueueScreenText("Jan 2, 2014", g_nHudFont, 0, 0.04f, 1, g_colUiText, TEXT_FLAG_CENTRED, 1.0f);
    AddHudLine(GetText(183), false, g_colUiText, false);
    AddHudLine(GetText(182), false, g_colUiText, false);
    ShowMessageBox(1, "~3 France has captured Paris (~2).", 412001, g_nHudFont, 0.4f, 0.07f, 1.0f, BOX_SHOW_TYPEWRITER, BOX_HIDE_FADE,
                   0, true, false, 1.0f, g_colWhite, false);
    ShowMessageBoxInSlot(417, nullptr, 417, g_nHudFont, 6, BOX_SHOW_TYPEWRITER, BOX_HIDE_FADE, 0, false, false, 1.0f, g_colUiText,
                         false);
    UpdateMessageBoxes();
    RenderTextPasses();
    allocations += g_nAllocations.load() - before;
  }
  state.counters["allocations"] = benchmark::Counter(f64(allocations), benchmark::Counter::kAvgIterations);
}

}  // namespace

// v holds one value per repetition, not per frame. With 20 repetitions the index is 0.95 * 19 =
// 18.05, cut to 18, so p95 is the second slowest repetition.
BENCHMARK(BM_WorstTextFrame)->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(true)->ComputeStatistics("p95", [](const std::vector<double>& v) {
  std::vector<double> s = v;
  std::sort(s.begin(), s.end());
  return s[size_t(0.95 * f64(s.size() - 1))];
});
BENCHMARK(BM_TypicalHudFrame)->Unit(benchmark::kMicrosecond)->Repetitions(20)->ReportAggregatesOnly(true)->ComputeStatistics("p95", [](const std::vector<double>& v) {
  // v is const, so a copy is sorted.
  std::vector<double> s = v;
  std::sort(s.begin(), s.end());
  return s[size_t(0.95 * f64(s.size() - 1))];
});
BENCHMARK_MAIN();
