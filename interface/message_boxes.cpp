/*
 * Keeps an array of text boxes alive for as long as their owners go on asking for them.
 * ShowMessageBox finds or adds a box and stamps it with its clock's frame number.
 * UpdateMessageBoxes starts hiding boxes whose stamp is out of date, works out alpha and typed
 * length, and drops those that have finished hiding. DrawMessageBoxes then emits the rest, one
 * font and pass per call, and reports typing pauses back for the next update's clicks. Requests
 * must therefore come before the update of the same frame.
 */
#include "interface/message_boxes.h"

#include <cmath>
#include <cstring>

#include "audio/audio_engine.h"
#include "core/clocks.h"
#include "core/math_random.h"
#include "core/shell_state.h"
#include "interface/fonts.h"
#include "interface/interface_local.h"
#include "interface/frontend.h"
#include "interface/interface_links.h"
#include "interface/intro.h"
#include "interface/text_layout.h"
#include "render/screen_passes.h"

cMessageBox g_aMessageBoxes[MESSAGE_BOX_CAPACITY];
u32 g_nMessageBoxCount = 0;
u32 g_nMessageBoxesRefused = 0;
u32 g_nTypewriterClicks = 0;

namespace {
constexpr i32 kTypewriterClickSound = 18;
constexpr u32 kTypewriterUnitsPerSecond = 30;

struct cSlot {
  f32 x, y, right;
};
// Slot 6 has 0 as its height because GetMessageBoxSlot works that one out itself.
const cSlot kSlots[MESSAGE_BOX_SLOT_COUNT] = {
    {0.15f, 0.25f, 0.45f}, {0.55f, 0.25f, 0.9f}, {0.15f, 0.6f, 0.45f}, {0.55f, 0.6f, 0.9f},  {0.15f, 0.8f, 0.45f},
    {0.55f, 0.8f, 0.9f},   {0.58f, 0.0f, 0.97f}, {0.58f, 0.45f, 0.97f}, {0.58f, 0.83f, 0.97f},
};

i32 BackBufferWidth() { return g_nBackBufferWidth > 0 ? g_nBackBufferWidth : 1024; }
// At a width of 1024, 0.15 becomes 153/1024, about 0.1494.
f32 SnapToPixel(f32 x) {
  const f32 w = f32(BackBufferWidth());
  return std::trunc(x * w) / w;
}
// Kinds outside 0-2 are never meant; they act as "at once".
u8 Kind(i32 kind) { return kind >= 0 && kind <= 2 ? u8(kind) : 0; }
const cClock& ClockOf(const cMessageBox& b) { return b.m_nClock ? g_RealClock : g_GameClock; }
// A box's own text wins over its text id; an empty one falls back to the id.
const char* TextOf(const cMessageBox& b) { return b.m_acText[0] ? b.m_acText : GetText(b.m_nTextId); }
void CopyText(char* out, const char* text) {
  std::strncpy(out, text, MESSAGE_BOX_TEXT_BYTES - 1);
  out[MESSAGE_BOX_TEXT_BYTES - 1] = 0;
}
}  // namespace

// Positions are compared exactly, so x must already be snapped as ShowMessageBox does. The first
// match in array order wins.
i32 FindMessageBox(u32 key, f32 x, f32 y, f32 rightEdge, bool keyOnly) {
  for (u32 i = 0; i < g_nMessageBoxCount; ++i) {
    const cMessageBox& b = g_aMessageBoxes[i];
    if (b.m_nKey != key) continue;
    if (keyOnly || (b.m_fX == x && b.m_fY == y && b.m_fRightEdge == rightEdge)) return i32(i);
  }
  return -1;
}

// Does not look for an existing box with the same key; ShowMessageBox does that first. When the
// array is full the request is counted and refused.
bool AddMessageBox(TextId id, const char* ownText, u32 key, i32 font, f32 x, f32 y, f32 rightEdge, i32 showKind,
                   i32 hideKind, u32 flags, bool realClock, f32 alpha, const f32 colour[4]) {
  AssertInterfaceMainThread();
  if (g_nMessageBoxCount >= MESSAGE_BOX_CAPACITY) {
    ++g_nMessageBoxesRefused;
    return false;
  }
  cMessageBox& b = g_aMessageBoxes[g_nMessageBoxCount++];
  // Zeroing also sets the current alpha to 0, so the box stays undrawn until its first update.
  std::memset(&b, 0, sizeof(b));
  for (int i = 0; i < 4; ++i) b.m_afColour[i] = colour[i];
  b.m_fX = x;
  b.m_fY = y;
  b.m_fRightEdge = rightEdge;
  b.m_fAlphaTarget = alpha;
  b.m_nTextId = u16(id >= 0 && id < TEXT_COUNT ? id : 1);
  b.m_nKey = key;
  b.m_nShowKind = Kind(showKind);
  b.m_nHideKind = Kind(hideKind);
  b.m_nShowState = 1;
  b.m_nFlags = u8(flags);
  // A box added while the game is paused needs the real clock, whose frame count tells whether its
  // owner still asks for it.
  b.m_nClock = realClock || IsFrontendPausingGame() || g_bIntroActive ? 1 : 0;
  b.m_nFont = u8(IsFontIndex(font) ? font : 0);
  if (ownText != nullptr) CopyText(b.m_acText, ownText);
  b.m_nReveal = 32767;
  b.m_bNotAtPause = 1;  // a new text starts on a glyph, not in a pause
  b.m_nCreatedMs = g_RealClock.timeMs;
  b.m_nRefreshFrame = ClockOf(b).frameCount;
  b.m_nGlyphCount = u16(CountTextGlyphs(TextOf(b)) > 65535 ? 65535 : CountTextGlyphs(TextOf(b)));
  return true;
}

// Returns true once the box is fully shown. A new box returns false even when shown at once,
// unless revealAll is set, because the update makes that change.
bool ShowMessageBox(TextId id, const char* ownText, u32 key, i32 font, f32 x, f32 y, f32 rightEdge, i32 showKind,
                    i32 hideKind, u32 flags, bool keyOnly, bool revealAll, f32 alpha, const f32 colour[4], bool realClock) {
  AssertInterfaceMainThread();
  x = SnapToPixel(x);
  i32 i = FindMessageBox(key, x, y, rightEdge, keyOnly);
  if (i < 0) {
    if (!AddMessageBox(id, ownText, key, font, x, y, rightEdge, showKind, hideKind, flags, realClock, alpha, colour))
      return false;
    i = i32(g_nMessageBoxCount - 1);
  } else {
    // A box that was found keeps the font, kinds, flags and clock it was added with; a null
    // ownText also leaves its earlier own text in place.
    cMessageBox& b = g_aMessageBoxes[i];
    b.m_fRightEdge = rightEdge;
    b.m_fX = x;
    b.m_fY = y;
    for (int c = 0; c < 4; ++c) b.m_afColour[c] = colour[c];
    b.m_nTextId = u16(id >= 0 && id < TEXT_COUNT ? id : 1);
    if (ownText != nullptr) {
      CopyText(b.m_acText, ownText);
      const i32 n = CountTextGlyphs(b.m_acText);
      b.m_nGlyphCount = u16(n > 65535 ? 65535 : n);
    }
    // The owner's alpha moves at most 1 a second of game time, and not while the game clock stands.
    const f32 step = g_GameClock.dtSeconds;
    if (alpha > b.m_fAlphaTarget) b.m_fAlphaTarget = std::fmin(alpha, b.m_fAlphaTarget + step);
    else b.m_fAlphaTarget = std::fmax(alpha, b.m_fAlphaTarget - step);
  }
  cMessageBox& b = g_aMessageBoxes[i];
  if (revealAll) {
    b.m_nShowState = 2;
    b.m_nReveal = 32767;
  }
  b.m_nRefreshFrame = ClockOf(b).frameCount;
  return b.m_nShowState == 2;
}

void GetMessageBoxSlot(i32 slot, f32* x, f32* y, f32* rightEdge) {
  const cSlot& s = kSlots[slot >= 0 && slot < MESSAGE_BOX_SLOT_COUNT ? slot : 0];
  *x = s.x;
  // Slot 6 stands below the HUD: it follows the box height of every resize.
  *y = slot == 6 ? 6.0f * g_fHudBoxHeight + 0.007f : s.y;
  *rightEdge = s.right;
}

bool ShowMessageBoxInSlot(TextId id, const char* ownText, u32 key, i32 font, i32 slot, i32 showKind, i32 hideKind,
                          u32 flags, bool keyOnly, bool revealAll, f32 alpha, const f32 colour[4], bool realClock) {
  f32 x, y, right;
  GetMessageBoxSlot(slot, &x, &y, &right);
  return ShowMessageBox(id, ownText, key, font, x, y, right, showKind, hideKind, flags, keyOnly, revealAll, alpha, colour,
                        realClock);
}

void MoveMessageBox(u32 key, f32 x, f32 y, f32 rightEdge) {
  const i32 i = FindMessageBox(key, 0, 0, 0, true);
  if (i < 0) return;
  g_aMessageBoxes[i].m_fX = SnapToPixel(x);
  g_aMessageBoxes[i].m_fY = y;
  g_aMessageBoxes[i].m_fRightEdge = rightEdge;
}

// Takes the box out at once, without its hide effect, and closes the gap, so indices after it
// shift down by one.
void RemoveMessageBox(u32 key) {
  const i32 i = FindMessageBox(key, 0, 0, 0, true);
  if (i < 0) return;
  std::memmove(&g_aMessageBoxes[i], &g_aMessageBoxes[i + 1], (g_nMessageBoxCount - u32(i) - 1) * sizeof(cMessageBox));
  --g_nMessageBoxCount;
}

void ClearMessageBoxes() { g_nMessageBoxCount = 0; }

void UpdateMessageBoxes() {
  AssertInterfaceMainThread();
  const u32 now = g_RealClock.timeMs;
  f32 loudest = 0.0f;
  bool typing = false;
  for (u32 i = 0; i < g_nMessageBoxCount; ++i) {
    cMessageBox& b = g_aMessageBoxes[i];
    // While the box's clock stands still its frame number does not change, so the box stays
    // without new requests. Once begun, hiding runs to its end.
    if (b.m_nHideState == 0 && b.m_nRefreshFrame != ClockOf(b).frameCount) {
      b.m_nHideState = 1;
      b.m_nHideStartMs = now;
    }
    f32 show = 1.0f;
    if (b.m_nShowState == 1) {
      const u32 elapsed = now - b.m_nCreatedMs;
      if (b.m_nShowKind == BOX_SHOW_AT_ONCE) {
        b.m_nShowState = 2;
      } else if (b.m_nShowKind == BOX_SHOW_FADE) {
        // Full strength comes after 500 ms; at 250 ms this is 0.5.
        show = f32(elapsed) * 0.002f;
        if (show >= 1.0f) {
          show = 1.0f;
          b.m_nShowState = 2;
        }
      } else {
        // The 64-bit product cannot overflow. A text of 10 glyphs is complete at 367 ms, when the
        // count first reaches 11.
        const u64 reveal = u64(elapsed) * kTypewriterUnitsPerSecond / 1000;
        if (reveal > b.m_nGlyphCount) {
          b.m_nReveal = 32767;
          b.m_nShowState = 2;
        } else {
          b.m_nReveal = i16(reveal);
        }
      }
    }
    f32 hide = b.m_nHideState == 2 ? 0.0f : 1.0f;
    if (b.m_nHideState == 1) {
      const f32 elapsed = f32(now - b.m_nHideStartMs);
      // A plain fade takes one second and the remaining kind six: 1500 ms into the slow one, hide
      // is 0.75.
      const f32 part = b.m_nHideKind == BOX_HIDE_AT_ONCE ? 1.0f : elapsed / (b.m_nHideKind == BOX_HIDE_FADE ? 1000.0f : 6000.0f);
      hide = 1.0f - part;
      if (part >= 1.0f) {
        hide = 0.0f;
        b.m_nHideState = 2;
      }
    }
    // The pause mark comes from the last draw, so a box resting at a pause makes no click.
    if (b.m_nShowState == 1 && b.m_nShowKind == BOX_SHOW_TYPEWRITER && b.m_bNotAtPause) {
      typing = true;
      loudest = std::fmax(loudest, RandomFloat(0.2f, 0.8f) * hide);
    }
    // The smaller factor counts, not the product: show 0.5 and hide 0.8 give 0.5.
    b.m_fAlpha = b.m_fAlphaTarget * std::fmin(show, hide);
  }
  // However many boxes are typing, an update plays at most one click, at the loudest box's volume.
  if (typing && RandomFloat(0.0f, 1.0f) < 0.35f) {
    ++g_nTypewriterClicks;
    cAudioEngine::PlaySound(kTypewriterClickSound, 1.0f, interface_links::EffectsVolume() * loudest);
  }
  // Closes the gaps in place and keeps the boxes in order.
  u32 kept = 0;
  for (u32 i = 0; i < g_nMessageBoxCount; ++i)
    if (g_aMessageBoxes[i].m_nHideState != 2) {
      if (kept != i) g_aMessageBoxes[kept] = g_aMessageBoxes[i];
      ++kept;
    }
  g_nMessageBoxCount = kept;
}

void DrawMessageBoxes(i32 pass, i32 font, cGlyphBatch* batch) {
  if (pass == 1) return;
  for (u32 i = 0; i < g_nMessageBoxCount; ++i) {
    cMessageBox& b = g_aMessageBoxes[i];
    if (i32(b.m_nFlags & 3) != pass || b.m_nFont != font) continue;
    f32 colour[4] = {b.m_afColour[0], b.m_afColour[1], b.m_afColour[2], b.m_afColour[3]};
    f32 k = 1.0f;
    if (b.m_nFlags & BOX_FLAG_QUARTER) k *= 0.25f;
    if (b.m_nFlags & BOX_FLAG_HALF) k *= 0.5f;
    if ((b.m_nFlags & BOX_FLAG_FLASHING) && !IsBlinkPhaseOn()) k *= 0.5f;
    // Alpha is scaled along with the colour, and the factors multiply: quarter and half together
    // give 0.125.
    for (f32& c : colour) c *= k;
    // Frontend boxes and game boxes fade in opposite directions with the dim value.
    const f32 a = b.m_fAlpha * ((b.m_nFlags & BOX_FLAG_FRONTEND) ? g_fScreenDim : 1.0f - g_fScreenDim);
    if (a < 0.0001f) continue;
    colour[3] *= a;
    f32 x = b.m_fX, y = b.m_fY;
    bool notAtPause = true;
    EmitTextQuads(TextOf(b), batch, font, &x, &y, b.m_fRightEdge, 0.1f, 1.0f, colour, b.m_nReveal, b.m_nFlags, &notAtPause);
    b.m_bNotAtPause = notAtPause ? 1 : 0;
    if (b.m_nShowKind == BOX_SHOW_TYPEWRITER && b.m_nShowState == 2) {
      // A pulsing continue glyph where the text ended.
      const f32 phase = f32(g_GameClock.timeMs % 1024u) * 6.2831853f / 1024.0f;
      // The pulse peaks at 256 ms of each 1024 ms of game time and vanishes at 768.
      colour[3] *= (std::sin(phase) + 1.0f) * 0.5f;
      // Continues from the x and y the text left behind; the centring flag is removed so that the
      // glyph stays there.
      EmitTextQuads("^0", batch, font, &x, &y, b.m_fRightEdge, 0.1f, 1.0f, colour, 32767, b.m_nFlags & ~BOX_FLAG_CENTRED, nullptr);
    }
  }
}
