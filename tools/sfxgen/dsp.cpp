/*
 * Runs the sample-by-sample reverb and echo, and the whole-buffer mixing, level measuring,
 * limiting and fading. The reverb and the delay keep their history in ring buffers between calls,
 * so samples must be passed in time order, and a new sound needs a new object or the old tail
 * leaks into it. The buffer functions keep no state and, apart from the measuring ones, change
 * their first argument in place.
 */
#include "tools/sfxgen/dsp.h"

#include <algorithm>

namespace sfxgen {

cReverb::cReverb(f64 rate, f64 roomSize, f64 damping) {
  static const i32 kCombTunings[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  static const i32 kAllpassTunings[4] = {556, 441, 341, 225};
  // The delay lengths are in samples at 44100 Hz, so scaling keeps their times: at 22050 Hz the
  // 1116 comb gets 558 samples.
  const f64 scale = rate / 44100.0;
  for (i32 i = 0; i < 8; ++i) m_aCombs[i].m_aBuf.assign((size_t)(kCombTunings[i] * scale), 0.0f);
  for (i32 i = 0; i < 4; ++i) m_aAllpasses[i].m_aBuf.assign((size_t)(kAllpassTunings[i] * scale), 0.0f);
  // Feedback stays within 0.7 to 0.98 (a room size of 0.5 gives 0.84); below 1 the comb tails die
  // out.
  m_fFeedback = 0.7 + 0.28 * Clamp(roomSize, 0.0, 1.0);
  m_fDamp = Clamp(damping, 0.0, 1.0) * 0.4;
}

f64 cReverb::Process(f64 x) {
  const f64 in = x * 0.015;
  f64 out = 0.0;
  for (cComb& c : m_aCombs) {
    const f64 y = c.m_aBuf[c.m_nPos];
    // The low-pass sits inside the feedback loop, so highs fade faster with each round trip.
    c.m_fStore = y * (1.0 - m_fDamp) + c.m_fStore * m_fDamp;
    c.m_aBuf[c.m_nPos] = (f32)(in + c.m_fStore * m_fFeedback);
    if (++c.m_nPos == c.m_aBuf.size()) c.m_nPos = 0;
    out += y;
  }
  for (cAllpass& a : m_aAllpasses) {
    const f64 b = a.m_aBuf[a.m_nPos];
    a.m_aBuf[a.m_nPos] = (f32)(out + b * 0.5);
    if (++a.m_nPos == a.m_aBuf.size()) a.m_nPos = 0;
    out = b - out;
  }
  return out;
}

cDelay::cDelay(f64 rate, f64 seconds, f64 feedback, f64 toneHz)
    : m_aBuf((size_t)std::max(1.0, seconds * rate), 0.0f), m_fFeedback(feedback) {
  m_cTone.Set(toneHz, rate);
}

f64 cDelay::Process(f64 x) {
  // Reading before writing makes the delay exactly the buffer's length, which is at least one
  // sample.
  const f64 y = m_aBuf[m_nPos];
  m_aBuf[m_nPos] = (f32)(x + m_cTone.Low(y) * m_fFeedback);
  if (++m_nPos == m_aBuf.size()) m_nPos = 0;
  return y;
}

void AddScaled(cBuffer& dst, const cBuffer& src, f64 gain) {
  const size_t n = std::min(dst.size(), src.size());
  for (size_t i = 0; i < n; ++i) dst[i] += (f32)(src[i] * gain);
}

void AddWrapped(cBuffer& dst, i64 offset, const cBuffer& src, f64 gain) {
  const i64 n = (i64)dst.size();
  if (n == 0) return;
  // The second modulo brings negative offsets into range: with n = 100, -3 becomes 97.
  i64 pos = ((offset % n) + n) % n;
  for (size_t i = 0; i < src.size(); ++i) {
    dst[(size_t)pos] += (f32)(src[i] * gain);
    if (++pos == n) pos = 0;
  }
}

f64 Rms(const cBuffer& buf) {
  if (buf.empty()) return 0.0;
  f64 sum = 0.0;
  for (f32 v : buf) sum += (f64)v * v;
  return std::sqrt(sum / (f64)buf.size());
}

f64 Peak(const cBuffer& buf) {
  f64 p = 0.0;
  for (f32 v : buf) p = std::max(p, (f64)std::fabs(v));
  return p;
}

f64 WindowedRmsMax(const cBuffer& buf, size_t window) {
  if (buf.size() <= window) return Rms(buf);
  const size_t hop = std::max<size_t>(1, window / 4);
  f64 best = 0.0;
  for (size_t start = 0; start + window <= buf.size(); start += hop) {
    f64 sum = 0.0;
    for (size_t i = start; i < start + window; ++i) sum += (f64)buf[i] * buf[i];
    best = std::max(best, sum);
  }
  return std::sqrt(best / (f64)window);
}

void Scale(cBuffer& buf, f64 gain) {
  for (f32& v : buf) v = (f32)(v * gain);
}

void Limit(cBuffer& buf, f64 ceiling, f64 rate, f64 releaseS, bool periodic) {
  const f64 rel = std::exp(-1.0 / (releaseS * rate));
  // Look ahead by a few milliseconds so the gain is already down when a peak arrives.
  const size_t look = (size_t)(0.003 * rate);
  const size_t n = buf.size();
  if (n == 0) return;
  std::vector<f32> need(n);
  for (size_t i = 0; i < n; ++i) {
    const f64 a = std::fabs(buf[i]);
    need[i] = (f32)(a > ceiling ? ceiling / a : 1.0);
  }
  // Minimum of the needed gain over the look-ahead window.
  std::vector<f32> target(n, 1.0f);
  for (size_t i = 0; i < n; ++i) {
    if (need[i] >= 1.0f) continue;
    // Spreads each peak's gain backwards over the samples before it; in a loop, a peak near the
    // start also lowers the end.
    for (size_t k = 0; k <= look; ++k) {
      size_t j;
      if (i >= k) {
        j = i - k;
      } else if (periodic) {
        j = n + i - k;
      } else {
        break;
      }
      target[j] = std::min(target[j], need[i]);
    }
  }
  f64 g = 1.0;
  // For a loop, the first pass only settles g, so the writing pass starts with the gain left at
  // the loop's end.
  const i32 passes = periodic ? 2 : 1;
  for (i32 p = 0; p < passes; ++p) {
    for (size_t i = 0; i < n; ++i) {
      const f64 t = target[i];
      if (t < g) {
        g = t;
      } else {
        // g approaches the target from below and never exceeds it, so the clamp further down only
        // catches rounding.
        g = t + (g - t) * rel;
      }
      if (p == passes - 1) {
        buf[i] = (f32)(buf[i] * g);
        if (std::fabs(buf[i]) > ceiling) buf[i] = (f32)(buf[i] > 0 ? ceiling : -ceiling);
      }
    }
  }
}

void FadeEdges(cBuffer& buf, size_t fadeIn, size_t fadeOut) {
  const size_t n = buf.size();
  // The outermost sample becomes zero: a fade of 4 gives gains 0, 0.25, 0.5, 0.75.
  for (size_t i = 0; i < fadeIn && i < n; ++i) buf[i] = (f32)(buf[i] * ((f64)i / (f64)fadeIn));
  for (size_t i = 0; i < fadeOut && i < n; ++i) buf[n - 1 - i] = (f32)(buf[n - 1 - i] * ((f64)i / (f64)fadeOut));
}

}  // namespace sfxgen
