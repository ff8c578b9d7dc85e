#pragma once
// Message boxes: keyed text panels that their owner shows by calling ShowMessageBox with the same key
// every frame. A box fades or types itself in and fades out by itself once its owner stops calling.
// Main thread only: owners call during the tick, UpdateMessageBoxes runs late in it, the text passes
// draw them.
#include "core/types.h"
#include "interface/text_table.h"

struct cGlyphBatch;

constexpr u32 MESSAGE_BOX_CAPACITY = 48;
constexpr u32 MESSAGE_BOX_TEXT_BYTES = 360;  // 359 characters kept
constexpr i32 MESSAGE_BOX_SLOT_COUNT = 9;

enum : u8 { BOX_SHOW_AT_ONCE = 0, BOX_SHOW_FADE = 1, BOX_SHOW_TYPEWRITER = 2 };
enum : u8 { BOX_HIDE_AT_ONCE = 0, BOX_HIDE_FADE = 1, BOX_HIDE_SLOW_FADE = 2 };
// Box flags: bits 0-1 the draw pass (0 or 2), then these.
enum : u8 {
  BOX_FLAG_CENTRED = 0x4,
  BOX_FLAG_FRONTEND = 0x8,  // the alpha follows the menu dimming instead of its inverse
  BOX_FLAG_HALF = 0x10,
  BOX_FLAG_QUARTER = 0x20,
  BOX_FLAG_FLASHING = 0x80,
};

struct cMessageBox {
  f32 m_afColour[4];
  f32 m_fX, m_fY, m_fRightEdge;
  f32 m_fAlphaTarget;
  u32 m_nCreatedMs;    // real clock
  u32 m_nHideStartMs;  // real clock
  u32 m_nRefreshFrame;
  u16 m_nTextId;
  u16 m_nGlyphCount;
  u32 m_nKey;
  u8 m_bNotAtPause;
  u8 m_nShowKind, m_nHideKind;
  u8 m_nShowState;  // 1 showing, 2 fully shown
  u8 m_nHideState;  // 0 kept, 1 hiding, 2 hidden
  u8 m_nFlags;
  u8 m_nClock;  // 0 game, 1 real
  u8 m_nFont;
  char m_acText[MESSAGE_BOX_TEXT_BYTES];
  f32 m_fAlpha;
  i16 m_nReveal;
};

extern cMessageBox g_aMessageBoxes[MESSAGE_BOX_CAPACITY];
extern u32 g_nMessageBoxCount;
extern u32 g_nMessageBoxesRefused;  // boxes that found the list full
extern u32 g_nTypewriterClicks;      // typing clicks played

// Returns true when the box is fully shown. ownText may be null (the box shows its text id).
bool ShowMessageBox(TextId id, const char* ownText, u32 key, i32 font, f32 x, f32 y, f32 rightEdge, i32 showKind,
                    i32 hideKind, u32 flags, bool keyOnly, bool revealAll, f32 alpha, const f32 colour[4], bool realClock);
bool ShowMessageBoxInSlot(TextId id, const char* ownText, u32 key, i32 font, i32 slot, i32 showKind, i32 hideKind,
                          u32 flags, bool keyOnly, bool revealAll, f32 alpha, const f32 colour[4], bool realClock);
bool AddMessageBox(TextId id, const char* ownText, u32 key, i32 font, f32 x, f32 y, f32 rightEdge, i32 showKind,
                   i32 hideKind, u32 flags, bool realClock, f32 alpha, const f32 colour[4]);
void MoveMessageBox(u32 key, f32 x, f32 y, f32 rightEdge);
void RemoveMessageBox(u32 key);
i32 FindMessageBox(u32 key, f32 x, f32 y, f32 rightEdge, bool keyOnly);
// The (x, y, right edge) of a fixed slot; slot 6 stands below the HUD box of the moment.
void GetMessageBoxSlot(i32 slot, f32* x, f32* y, f32* rightEdge);
void ClearMessageBoxes();
void UpdateMessageBoxes();
// Draws the boxes of one pass and font into the batch (the text pass's part).
void DrawMessageBoxes(i32 pass, i32 font, cGlyphBatch* batch);
