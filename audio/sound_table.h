#pragma once
// The game's 41 sounds: effects, the maker's logo sound, the three ambient loops and the music.
// A sound's id is its index in the table; its format comes from the file's own "fmt " chunk.
#include "core/types.h"

enum : i32 {
  SOUND_BEEP_CHIRP_DOUBLE = 0,
  SOUND_BEEP_CLICK = 1,      // camera zoom in
  SOUND_BEEP_CLICK_LOW = 2,  // camera zoom out
  SOUND_BEEP_LOUDCLICK = 3,
  SOUND_BEEP_MUFFLED = 4,
  SOUND_BEEP_MULTITONE = 5,
  SOUND_BEEP_MULTITONE2 = 6,
  SOUND_BEEP_MULTITONE3 = 7,
  SOUND_BEEP_NEG = 8,    // refusal, failure, zoom limit
  SOUND_BEEP_SHORT = 9,  // confirmation
  SOUND_BEEP_SHORT_2 = 10,
  SOUND_BEEP_SHORT_DOUBLE = 11,
  SOUND_BEEP_TECHY = 12,
  SOUND_BEEP_TECHY2 = 13,
  SOUND_BEEP_TECHYMULTITONE = 14,
  SOUND_BEEP_TECHYMULTITONE2 = 15,
  SOUND_BEEP_TECHYMULTITONEHIGH = 16,
  SOUND_BEEP_TYPEWRITERCLICK = 17,
  SOUND_BEEP_TYPEWRITERCLICK_QUIET = 18,
  SOUND_BEEP_POSITIVE = 19,
  SOUND_BEEP_DOUBLE_PLEASANT = 20,
  SOUND_BEEP_ELECTRIC = 21,
  SOUND_BEEP_TRITONE = 22,
  SOUND_BEEP_PLEASANT = 23,  // continue
  SOUND_BEEP_ESOTERIC = 24,
  SOUND_BEEP_GLOW = 25,
  SOUND_BEEP_WARNING = 26,
  SOUND_MAKER_LOGO = 27,  // the intro's logo sound
  SOUND_AMBIENT_BATTLE = 28,
  SOUND_AMBIENT_ARMOR = 29,
  SOUND_AMBIENT_INFANTRY = 30,
  SOUND_MUSIC_ROTATION_FIRST = 31,  // a, e, i, u, s, sh, m
  SOUND_MUSIC_ROTATION_LAST = 37,
  SOUND_MUSIC_VICTORY = 38,
  SOUND_MUSIC_LEVEL_START = 39,
  SOUND_MUSIC_FRONTEND = 40,
  SOUND_COUNT = 41,
};

enum eSoundKind : u8 {
  SOUND_KIND_EFFECT = 0,
  SOUND_KIND_LOGO = 1,
  SOUND_KIND_AMBIENT = 2,
  SOUND_KIND_MUSIC = 3,
};

enum eSoundContainer : u8 {
  SOUND_CONTAINER_WAVE = 0,  // RIFF "WAVE"
  SOUND_CONTAINER_XWMA = 1,  // RIFF "XWMA" with a "dpds" packet table
};

struct cSoundTableEntry {
  const char* m_pszFile;  // relative to the program's folder, in the game's own path spelling
  eSoundContainer m_eContainer;
  eSoundKind m_eKind;
};

extern const cSoundTableEntry g_aSoundTable[SOUND_COUNT];
