#pragma once
// The text table: every message, prompt, briefing, hint and Guide page of the game in a gamepad and
// a mouse-and-keyboard wording, and the one way to fill a text's placeholders.
#include <array>

#include "core/text_args.h"
#include "core/types.h"

using TextId = i32;
constexpr i32 TEXT_COUNT = 545;
constexpr TextId TEXT_LAST_STRING = 544;

struct cTextEntry {
  const char* m_pszGamepad;  // never null
  const char* m_pszMouse;    // null in the static data where it equals the gamepad wording
};

// Read on the main thread only; the mouse wordings are filled in once at start-up.
extern std::array<cTextEntry, TEXT_COUNT> g_aTexts;

// The wording of the input device in use (g_bMouseMode); an id outside the table gives "" (peers
// send ids).
const char* GetText(TextId id);
// One-time initialisation: every entry without a mouse wording takes its gamepad wording.
void FillMissingMouseWordings();

// Fills the placeholders of a text with the arguments, writing at most capacity - 1 bytes and a NUL
// into out (a longer result is cut). When the arguments do not match the text's conversions, out is
// "" and the result false.
bool FormatTextWith(char* out, size_t capacity, const char* text, const cTextArg* args, i32 count);
// For an id known only at run time (sent by a peer, chosen by a script): checked against the table
// first; an unknown id or a mismatch gives "" and false.
bool FormatTextById(char* out, size_t capacity, TextId id, const cTextArg* args, i32 count);
