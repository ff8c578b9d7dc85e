/*
 * Checks the sound table against itself, without opening a sound file. One test walks every id and
 * requires that the extension, the container, the folder and the kind agree and that no path is
 * listed twice. The other pins chosen ids to exact paths, which catches entries that are
 * consistent in themselves but stand in the wrong place.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "audio/sound_table.h"

namespace {

bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  // The length test must come first, or the unsigned subtraction would wrap for a short name.
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

TEST(SoundTable, ContainersFolderAndKindsAgreeWithTheFileNames) {
  std::set<std::string> names;
  for (i32 id = 0; id < SOUND_COUNT; ++id) {
    const cSoundTableEntry& e = g_aSoundTable[id];
    const std::string file = e.m_pszFile;
    SCOPED_TRACE(file);
    EXPECT_TRUE(names.insert(file).second) << "listed twice";
    if (EndsWith(file, ".wav")) {
      EXPECT_EQ(e.m_eContainer, SOUND_CONTAINER_WAVE);
    } else {
      EXPECT_TRUE(EndsWith(file, ".xwma"));
      EXPECT_EQ(e.m_eContainer, SOUND_CONTAINER_XWMA);
    }
    // The expected kind comes from the id alone, so the ids must stay grouped by kind. The first
    // match wins, and whatever lies past the last ambient counts as music.
    const eSoundKind expected = id <= SOUND_BEEP_WARNING   ? SOUND_KIND_EFFECT
                                : id == SOUND_MAKER_LOGO   ? SOUND_KIND_LOGO
                                : id <= SOUND_AMBIENT_INFANTRY ? SOUND_KIND_AMBIENT
                                                               : SOUND_KIND_MUSIC;
    EXPECT_EQ(e.m_eKind, expected);
    // Searching backwards from position 0 can match only at the very start, so 0 means the path
    // has this prefix.
    EXPECT_EQ(file.rfind(expected == SOUND_KIND_MUSIC ? "Music//" : "Sfx//", 0), 0u);
  }
}

TEST(SoundTable, NamedIdsPointAtTheirFiles) {
  struct cCase {
    i32 m_nId;
    const char* m_pszFile;
  };
  const cCase cases[] = {
      {SOUND_BEEP_CLICK, "Sfx//beep_click.wav"},         {SOUND_BEEP_CLICK_LOW, "Sfx//beep_click_low.wav"},
      {SOUND_BEEP_NEG, "Sfx//beep_neg.wav"},             {SOUND_BEEP_SHORT, "Sfx//beep_short.wav"},
      {SOUND_BEEP_PLEASANT, "Sfx//beep_pleasant.wav"},   {SOUND_MAKER_LOGO, "Sfx//quorvane.wav"},
      {SOUND_AMBIENT_BATTLE, "Sfx//battle.xwma"},        {SOUND_AMBIENT_ARMOR, "Sfx//tanks_moving.xwma"},
      {SOUND_AMBIENT_INFANTRY, "Sfx//infantry_moving.xwma"}, {SOUND_MUSIC_ROTATION_FIRST, "Music//a.xwma"},
      {SOUND_MUSIC_ROTATION_LAST, "Music//m.xwma"},      {SOUND_MUSIC_VICTORY, "Music//gp.xwma"},
      {SOUND_MUSIC_LEVEL_START, "Music//amblevstart.xwma"}, {SOUND_MUSIC_FRONTEND, "Music//g.xwma"},
  };
  for (const cCase& c : cases) EXPECT_STREQ(g_aSoundTable[c.m_nId].m_pszFile, c.m_pszFile);
}
