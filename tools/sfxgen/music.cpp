// The music: an arranger that turns a track's chord progressions, sections and styles into notes
// (voice-led pads, bass, ostinatos, arpeggios, a generated melody, counter lines and drums), and the
// ten tracks themselves as data at the end of this file.
#include <algorithm>
#include <array>

#include "audio/sound_table.h"
#include "tools/sfxgen/instruments.h"
#include "tools/sfxgen/sfxgen.h"
#include "tools/sfxgen/voices.h"

namespace sfxgen {

namespace {

// The factor between seconds and samples for the whole mix; notes, drums and buses have to be
// rendered at this one rate to line up.
constexpr f64 R = MUSIC_RATE;

// ---- harmony -------------------------------------------------------------------------------------

enum eQuality : i32 { Q_MAJ, Q_MIN, Q_SUS2, Q_SUS4, Q_MAJ7, Q_MIN7, Q_DOM7, Q_ADD9, Q_MADD9, Q_DIM, Q_COUNT };

// Semitones above the chord root, one row per eQuality in the same order. A -1 ends a three-note
// chord, and 14 is the ninth, an octave and a whole tone up. The root must stay first, because
// VoiceChord reads the first pitch class as the root.
const i32 kQualityTones[Q_COUNT][4] = {
    {0, 4, 7, -1}, {0, 3, 7, -1}, {0, 2, 7, -1}, {0, 5, 7, -1},  {0, 4, 7, 11},
    {0, 3, 7, 10}, {0, 4, 7, 10}, {0, 4, 7, 14}, {0, 3, 7, 14}, {0, 3, 6, -1},
};

// Semitones of the seven scale steps above the tonic. ScaleMidi divides by seven, so a scale of
// another size would not fit. Dorian differs from minor only in its sixth, 9 instead of 8.
const i32 kMinor[7] = {0, 2, 3, 5, 7, 8, 10};
const i32 kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
const i32 kDorian[7] = {0, 2, 3, 5, 7, 9, 10};

// The root is relative to the track's key, so a progression can be moved to another key by
// changing the track's key alone. Four beats make one bar, the default length.
struct cChord {
  i32 m_nRoot;  // semitones above the key
  eQuality m_eQuality;
  f64 m_fBeats = 4.0;
};

// Writes the chord's notes as pitch classes from 0 to 11, root first, and returns how many there
// are, three or four. Key 38 with root 8 and Q_MAJ gives 46, 50 and 53, which become 10, 2 and 5.
// The second modulo keeps a negative sum in range.
i32 ChordPitchClasses(const cChord& c, i32 key, i32 out[4]) {
  i32 n = 0;
  for (i32 k = 0; k < 4; ++k) {
    if (kQualityTones[c.m_eQuality][k] < 0) break;
    out[n++] = ((key + c.m_nRoot + kQualityTones[c.m_eQuality][k]) % 12 + 12) % 12;
  }
  return n;
}

// Compares pitch classes only, so a note counts in whichever octave it lies.
bool InChord(i32 midi, const i32* pcs, i32 count) {
  for (i32 k = 0; k < count; ++k)
    if (((midi % 12) + 12) % 12 == pcs[k]) return true;
  return false;
}

// Picks four pad notes for a chord near the previous voicing: the least total movement wins, every
// chord tone sounds, and the voices stay inside the pad's range.
std::array<i32, 4> VoiceChord(const cChord& c, i32 key, const std::array<i32, 4>& prev, i32 low, i32 high) {
  i32 pcs[4];
  const i32 count = ChordPitchClasses(c, key, pcs);
  std::vector<i32> cands;
  for (i32 m = low; m <= high; ++m)
    if (InChord(m, pcs, count)) cands.push_back(m);
  // The earlier voicing is also the fallback: if no set of four candidates covers the chord, the
  // pad stays where it was.
  std::array<i32, 4> best = prev;
  f64 bestCost = 1e18;
  const i32 n = (i32)cands.size();
  // Tries each rising set of four different candidates. The range used by ArrangeChord spans two
  // octaves and a semitone, which gives at most nine candidates and 126 sets, so a full search
  // stays cheap; a much wider range would make it grow fast.
  for (i32 a = 0; a < n; ++a)
    for (i32 b = a + 1; b < n; ++b)
      for (i32 d = b + 1; d < n; ++d)
        for (i32 e = d + 1; e < n; ++e) {
          const std::array<i32, 4> v = {cands[a], cands[b], cands[d], cands[e]};
          bool covered = true;
          for (i32 k = 0; k < count && covered; ++k) {
            bool found = false;
            // Takes a plain remainder without the wrap used in InChord, so the range passed in
            // must not go below MIDI note 0.
            for (i32 x : v) found = found || ((x % 12) == pcs[k]);
            covered = found;
          }
          if (!covered) continue;
          f64 cost = 0.0;
          // Movement is counted in semitones over the four voices. With key 38 the first reference
          // is 50 57 62 66; for the minor tonic, 50 57 62 65 wins at a cost of 1, since only the
          // top voice moves and the spacing draws no penalty.
          for (i32 k = 0; k < 4; ++k) cost += std::abs(v[k] - prev[k]);
          for (i32 k = 0; k < 3; ++k) {
            if (v[k + 1] - v[k] < 3) cost += 3.0;  // no muddy seconds inside the pad
            if (v[k + 1] - v[k] > 9) cost += 2.0;
          }
          // Applies to triads only; four-note chords may put another tone at the bottom if that
          // moves the voices less.
          if (v[0] % 12 != pcs[0] && count == 3) cost += 1.0;  // prefer the root in the lowest pad voice
          // The strict comparison keeps the first of equally good voicings, so the result depends
          // only on the search order.
          if (cost < bestCost) {
            bestCost = cost;
            best = v;
          }
        }
  return best;
}

// Scans upwards and replaces only on a strictly smaller distance, so of two equally near notes the
// lower one wins. If the range does not contain the pitch class, the result is `low`, which is
// then not the wanted pitch; callers pass ranges of at least twelve semitones to avoid that, apart
// from what the melody range itself allows.
i32 NearestInRange(i32 pc, i32 target, i32 low, i32 high) {
  i32 best = low, bestDist = 1000;
  for (i32 m = low; m <= high; ++m) {
    if (((m % 12) + 12) % 12 != pc) continue;
    if (std::abs(m - target) < bestDist) {
      bestDist = std::abs(m - target);
      best = m;
    }
  }
  return best;
}

// ---- track description ----------------------------------------------------------------------------

enum eLayer : u32 {
  // One bit per layer, so a section can combine them in m_nLayers. ArrangeChord tests the harmonic
  // layers, and Arrange handles melody and drums, which run across chord borders.
  L_PAD = 1u << 0,
  L_HIGHPAD = 1u << 1,
  L_BASS = 1u << 2,
  L_PULSE = 1u << 3,
  L_ARP = 1u << 4,
  L_MELODY = 1u << 5,
  L_COUNTER = 1u << 6,
  L_DRUMS = 1u << 7,
  L_TIMPANI = 1u << 8,
  L_DRONE = 1u << 9,
};

enum eBassStyle : i32 { BASS_HELD, BASS_EIGHTHS, BASS_ROOT_FIFTH, BASS_SYNCOPATED };
enum ePulseStyle : i32 { PULSE_OCTAVES, PULSE_TOP, PULSE_SIXTEENTHS, PULSE_TICK };
enum eArpStyle : i32 { ARP_UP, ARP_UPDOWN, ARP_BROKEN, ARP_EIGHTHS };
enum eDrumStyle : i32 { DRUMS_DRIVE, DRUMS_MARCH, DRUMS_HALFTIME, DRUMS_TOMS, DRUMS_LIGHT };

// The intensity is more than a volume: it raises velocities, switches drum patterns to busier
// ones, allows a crash from 0.7 and doubles the melody from 0.9. The chords are one pass of the
// section, and the melody slot indexes a list of eight in Arrange.
struct cSection {
  std::vector<cChord> m_aChords;
  i32 m_nRepeats;
  u32 m_nLayers;
  f64 m_fIntensity;
  i32 m_nMelody;  // melody slot; sections with the same slot and chords sing the same tune
  bool m_bFill;   // a drum fill leads into the next section
};

// Filled by position in MakeTracks, so inserting or swapping fields here changes the meaning of
// the values there. Between Arrange and RenderTrack this is the whole input; nothing else
// distinguishes one track from another.
struct cTrack {
  const char* m_pszTitle;
  u64 m_nSeed;
  f64 m_fBpm;
  i32 m_nKey;  // MIDI note of the tonic in the bass octave
  const i32* m_pScale;
  eInstrument m_ePad, m_eHighPad, m_eMelody, m_eCounter, m_ePulse, m_eArp;
  eBassStyle m_eBass;
  ePulseStyle m_ePulseStyle;
  eArpStyle m_eArpStyle;
  eDrumStyle m_eDrums;
  std::vector<const char*> m_aRhythms;  // melody bar rhythms, 16 steps: x onset, - held, . rest
  i32 m_nMelodyLow, m_nMelodyHigh;
  f64 m_fBrightness, m_fReverbSize, m_fReverbWet;
  std::vector<cSection> m_aSections;
  bool m_bLoop;
  // Read only when m_bLoop is false, like m_fFinalBeats; a looping track still has to fill both
  // places in its row.
  cChord m_cFinal;  // the closing chord of a track that ends
  f64 m_fFinalBeats;
};

// ---- notes and drums --------------------------------------------------------------------------------

enum eBus : i32 { B_PAD, B_HIGHPAD, B_BASS, B_PULSE, B_ARP, B_MELODY, B_COUNTER, B_DRUMS, B_TIMPANI, B_DRONE, B_COUNT };

//                                pad   high  bass  pulse arp   mel   count drums timp  drone
const f64 kBusGain[B_COUNT] = {0.45, 0.35, 0.7, 0.58, 0.6, 1.1, 0.85, 0.8, 1.0, 0.5};
// The share of each bus sent to the reverb, applied on top of its gain: the pad sends 0.45 * 0.5 =
// 0.225 of its signal. The bass sends almost nothing, which keeps the low end clear.
const f64 kBusReverb[B_COUNT] = {0.5, 0.6, 0.05, 0.25, 0.35, 0.4, 0.55, 0.18, 0.35, 0.3};

// Times are already absolute, so the notes need no order and the renderer does not have to know
// about beats, chords or sections.
struct cNote {
  f64 m_fTime, m_fLength;  // seconds
  f64 m_fMidi, m_fVelocity;
  eInstrument m_eInstrument;
  eBus m_eBus;
};

enum eDrum : i32 { D_KICK, D_SNARE, D_HAT, D_TOM_LOW, D_TOM_HIGH, D_CRASH, D_SHAKER, D_RIM, D_COUNT };

struct cHit {
  f64 m_fTime;
  eDrum m_eDrum;
  f64 m_fVelocity;
};

// Kept apart from cHit because each stroke has its own pitch and cannot share a prepared sample.
struct cTimpani {
  f64 m_fTime, m_fMidi, m_fVelocity;
};

// Positions are beats from the start of the section, not seconds, so one tune can be placed again
// wherever its slot returns.
struct cMelodyNote {
  f64 m_fBeat, m_fBeats;
  i32 m_nMidi;
  f64 m_fVelocity;
};

// Degree 0 is the tonic and seven degrees make an octave. The negative branch rounds down so that
// idx stays between 0 and 6: with key 38 in minor, degree -1 gives octave -1 and index 6, which is
// 38 - 12 + 10 = 36.
i32 ScaleMidi(const cTrack& tr, i32 degree) {
  const i32 oct = (degree >= 0 ? degree / 7 : (degree - 6) / 7);
  const i32 idx = degree - oct * 7;
  return tr.m_nKey + 12 * oct + tr.m_pScale[idx];
}

// Searches from two octaves below the tonic to almost six above it. A note outside the scale lands
// on the nearest degree, and on the lower one if two are equally near.
i32 NearestDegree(const cTrack& tr, i32 midi) {
  i32 best = 0, bestDist = 1000;
  for (i32 d = -14; d < 42; ++d) {
    const i32 dist = std::abs(ScaleMidi(tr, d) - midi);
    if (dist < bestDist) {
      bestDist = dist;
      best = d;
    }
  }
  return best;
}

// A beat exactly on a border belongs to the chord that starts there: with four-beat chords, beat
// 4.0 gives the second. Beats past the end get the last chord, so the list must not be empty.
const cChord& ChordAtBeat(const cSection& s, f64 beat) {
  f64 at = 0.0;
  for (const cChord& c : s.m_aChords) {
    if (beat < at + c.m_fBeats) return c;
    at += c.m_fBeats;
  }
  return s.m_aChords.back();
}

// Counts a single pass; callers multiply by the repeats where they need the full section.
f64 SectionBeats(const cSection& s) {
  f64 b = 0.0;
  for (const cChord& c : s.m_aChords) b += c.m_fBeats;
  return b;
}

// Chord tones of the melody's range, nearest to `here` first.
std::vector<i32> ChordTonesNear(const cTrack& tr, const i32* pcs, i32 count, i32 here) {
  std::vector<i32> tones;
  for (i32 m = tr.m_nMelodyLow; m <= tr.m_nMelodyHigh; ++m)
    if (InChord(m, pcs, count)) tones.push_back(m);
  // The stable sort leaves tones at equal distance in rising order, so the choice between them
  // does not depend on the library's sort.
  std::stable_sort(tones.begin(), tones.end(), [&](i32 a, i32 b) { return std::abs(a - here) < std::abs(b - here); });
  return tones;
}

// A tune over a section: phrases of four bars built from two rhythm cells. Strong beats sit on
// chord tones and steps fill between them; the third bar of a phrase repeats the first bar's
// contour as a sequence; every second phrase opens like the one before it and then finds its own
// ending; each phrase comes to rest on a long chord root.
std::vector<cMelodyNote> ComposeMelody(const cTrack& tr, const cSection& s, cRng& rng) {
  std::vector<cMelodyNote> out;
  // Rounds to whole bars of four beats, so a section's chords should add up to a multiple of four.
  const i32 bars = (i32)(SectionBeats(s) / 4.0 + 0.5);
  const i32 nr = (i32)tr.m_aRhythms.size();
  const i32 cellA = rng.Int(nr);
  i32 cellB = rng.Int(nr);
  // A different second cell is forced when the list has more than one, so bars one and two of a
  // phrase do not share a rhythm. The draw for cellB happens either way.
  if (cellB == cellA && nr > 1) cellB = (cellA + 1) % nr;
  const i32 center = (tr.m_nMelodyLow + tr.m_nMelodyHigh) / 2;
  // Starts up to two semitones either side of the middle of the range, to leave room to move both
  // ways.
  i32 cur = NearestDegree(tr, center + rng.Int(5) - 2);
  i32 dir = rng.Chance(0.5) ? 1 : -1;
  std::vector<cMelodyNote> opening;  // the first two bars of the last phrase that was not an answer
  std::vector<i32> contour;          // degree steps of a phrase's first bar
  i32 last = -1, repeats = 0;        // a note is struck at most twice in a row
  for (i32 bar = 0; bar < bars; ++bar) {
    const i32 pos = bar % 4;
    const bool answer = (bar / 4) % 2 == 1;
    if (answer && pos < 2 && !opening.empty()) {
      for (const cMelodyNote& m : opening) {
        // Truncating the beat gives the bar within the phrase, so this bar takes over only its own
        // half of the opening.
        if ((i32)(m.m_fBeat / 4.0) != pos) continue;
        // Moves the stored note from the start of a phrase to this one: in bar 5, pos is 1 and the
        // shift is 16 beats, so beat 4.5 becomes 20.5. The lines after it bring the position and
        // the repeat count up to date, so the newly written bars carry on from the last copied
        // note.
        out.push_back({m.m_fBeat + (bar - pos) * 4.0, m.m_fBeats, m.m_nMidi, m.m_fVelocity});
        cur = NearestDegree(tr, m.m_nMidi);
        repeats = m.m_nMidi == last ? repeats + 1 : 0;
        last = m.m_nMidi;
      }
      continue;
    }
    if (!answer && pos == 0) opening.clear();
    // An answering phrase has already left through the continue above when it reaches this point,
    // so its third bar uses the contour of the phrase before it.
    if (pos == 0) contour.clear();
    // The rhythm of a phrase runs A, B, A and then a fixed closing bar; the shared cell is what
    // makes the third bar sound like the first.
    const char* cell = tr.m_aRhythms[(pos == 1) ? cellB : cellA];
    const bool closing = pos == 3;
    // In the usual closing bar the second note starts at step 4 with length 8, reaches step 12 and
    // is followed by a beat of rest. In the last bar it starts at step 6 and holds to the end.
    // Both pass the test of step + len >= 12 below, while the first note of the bar does not.
    if (closing) cell = (bar == bars - 1) ? "x-----x---------" : "x---x-------....";
    i32 onset = 0;
    for (i32 step = 0; step < 16; ++step) {
      if (cell[step] != 'x') continue;
      // An onset plus the dashes after it: "x---" is four steps, or one beat. A dot or the next
      // onset ends the note.
      i32 len = 1;
      while (step + len < 16 && cell[step + len] == '-') ++len;
      const f64 beat = bar * 4.0 + step / 4.0;
      const cChord& chord = ChordAtBeat(s, beat);
      i32 pcs[4];
      const i32 count = ChordPitchClasses(chord, tr.m_nKey, pcs);
      // Steps 0 and 8 are the first and third beat. Long notes count as strong too, since a tone
      // outside the chord would be heard clearly for a beat and a half or more.
      const bool strong = (step % 8) == 0 || len >= 6;
      const i32 before = cur;
      const i32 here = ScaleMidi(tr, cur);
      i32 midi;
      if (closing && step + len >= 12) {
        // Phrase ends rest on the chord's root.
        const i32 root = ((tr.m_nKey + chord.m_nRoot) % 12 + 12) % 12;
        midi = NearestInRange(root, here, tr.m_nMelodyLow, tr.m_nMelodyHigh);
      } else if (pos == 2 && onset < (i32)contour.size()) {
        // A sequence that would leave the range turns the other way.
        i32 stepBy = contour[(size_t)onset];
        // The contour is stored in scale degrees, so the sequence follows the scale and its
        // semitone distances may differ from those of the first bar.
        const i32 next = ScaleMidi(tr, cur + stepBy);
        if (next < tr.m_nMelodyLow || next > tr.m_nMelodyHigh) stepBy = -stepBy;
        cur += stepBy;
        midi = ScaleMidi(tr, cur);
        // Only strong notes are pulled onto the chord; the short ones between keep the contour
        // even where they pass outside it.
        if (strong && !InChord(midi, pcs, count)) {
          const std::vector<i32> tones = ChordTonesNear(tr, pcs, count, midi);
          if (!tones.empty()) midi = tones[0];
        }
      } else if (strong) {
        // Nearest chord tone, sometimes the next one over, for a less predictable line.
        std::vector<i32> tones = ChordTonesNear(tr, pcs, count, here);
        if (closing && count > 1) {
          // The note before a phrase's resting root leans on the third or fifth.
          const i32 root = ((tr.m_nKey + chord.m_nRoot) % 12 + 12) % 12;
          tones.erase(std::remove_if(tones.begin(), tones.end(), [&](i32 m) { return ((m % 12) + 12) % 12 == root; }),
                      tones.end());
        }
        // About one time in three the second-nearest tone is chosen. With a single tone left, the
        // short-circuit skips the random draw altogether.
        size_t pick = (tones.size() > 1 && rng.Chance(0.35)) ? 1 : 0;
        // A repeat count above zero means the last pitch has already sounded twice, so the other
        // of the two nearest tones is taken.
        if (tones.size() > 1 && tones[pick] == last && repeats > 0) pick = 1 - pick;
        // Removing the root can leave nothing in a narrow range; the melody then stays on its
        // present note.
        midi = tones.empty() ? here : tones[pick];
      } else {
        const f64 r = rng.Uniform();
        // Mostly steps: 60 percent move one degree, 25 percent two, 7 percent stay and 8 percent
        // jump three.
        i32 move = r < 0.6 ? 1 : (r < 0.85 ? 2 : (r < 0.92 ? 0 : 3));
        if (move == 0 && repeats > 0) move = 1;
        if (rng.Chance(0.25)) dir = -dir;
        // The two range checks come after the random turn and override it, so a line within three
        // semitones of a limit heads back inside.
        if (here > tr.m_nMelodyHigh - 3) dir = -1;
        if (here < tr.m_nMelodyLow + 3) dir = 1;
        cur += dir * move;
        midi = ScaleMidi(tr, cur);
        // A scale note a semitone off a borrowed chord tone takes the chord tone instead.
        const i32 mpc = ((midi % 12) + 12) % 12;
        // Only chord tones outside the scale matter here. In D minor the chord A major brings C
        // sharp, pitch class 1: a melody C goes up a semitone to it and a D comes down a semitone,
        // so neither rubs against the chord.
        for (i32 k = 0; k < count; ++k) {
          bool inScale = false;
          for (i32 d = 0; d < 7; ++d) inScale = inScale || ((tr.m_nKey + tr.m_pScale[d]) % 12 == pcs[k]);
          if (inScale) continue;
          if ((mpc + 1) % 12 == pcs[k]) midi += 1;
          else if ((mpc + 11) % 12 == pcs[k]) midi -= 1;
        }
      }
      midi = std::clamp(midi, tr.m_nMelodyLow, tr.m_nMelodyHigh);
      // Worked out again from the final pitch, because the chord, semitone and range corrections
      // may have moved the note away from the degree planned. The next step then starts from what
      // is really heard.
      cur = NearestDegree(tr, midi);
      repeats = midi == last ? repeats + 1 : 0;
      last = midi;
      // Measured from the position before the note, so the first entry holds the step into the bar
      // as well as the moves inside it.
      if (pos == 0) contour.push_back(cur - before);
      const cMelodyNote note = {beat, len / 4.0, midi, (strong ? 0.9 : 0.75) + 0.08 * rng.Bipolar()};
      out.push_back(note);
      // The beat is stored relative to the phrase's start, which lets the answering phrase add its
      // own offset.
      if (!answer && pos < 2) opening.push_back({note.m_fBeat - (bar - pos) * 4.0, note.m_fBeats, note.m_nMidi, note.m_fVelocity});
      ++onset;
    }
  }
  return out;
}

// Returns a bar of sixteen steps, or null when the style does not use the drum or the intensity is
// too low for it. Each non-null string must have sixteen characters, as AddDrumBar reads them all.
const char* DrumPattern(eDrumStyle style, eDrum d, f64 intensity) {
  switch (style) {
    case DRUMS_DRIVE:
      if (d == D_KICK) return "x.......x.x.....";
      if (d == D_SNARE) return intensity > 0.45 ? "....x.......x..." : nullptr;
      if (d == D_HAT) return intensity > 0.75 ? "x.xxx.x.x.xxx.x." : "x.x.x.x.x.x.x.x.";
      return nullptr;
    case DRUMS_MARCH:
      if (d == D_KICK) return "x.......x.......";
      if (d == D_SNARE) return intensity > 0.5 ? "x..xx.x.x.xxx.x." : "x.....x.x.....x.";
      if (d == D_CRASH) return nullptr;
      return nullptr;
    case DRUMS_HALFTIME:
      if (d == D_KICK) return "x.........x.....";
      if (d == D_SNARE) return "........x.......";
      if (d == D_HAT) return intensity > 0.6 ? "x.x.x.x.x.x.x.xx" : "x...x...x...x...";
      return nullptr;
    case DRUMS_TOMS:
      if (d == D_KICK) return "x.......x.......";
      if (d == D_TOM_LOW) return "x..x..x.x..x..x.";
      if (d == D_TOM_HIGH) return intensity > 0.6 ? "......x.......xx" : nullptr;
      if (d == D_SNARE) return intensity > 0.8 ? "....x.......x..." : nullptr;
      return nullptr;
    case DRUMS_LIGHT:
      if (d == D_SHAKER) return "xxxxxxxxxxxxxxxx";
      if (d == D_KICK) return "x.........x.....";
      if (d == D_RIM) return intensity > 0.5 ? "....x.......x..." : nullptr;
      return nullptr;
  }
  return nullptr;
}

// What Arrange hands to RenderTrack: everything that sounds, with times in seconds. The lists need
// no sorting because each sound is added into its bus at its own position.
struct cScore {
  std::vector<cNote> m_aNotes;
  std::vector<cHit> m_aHits;
  std::vector<cTimpani> m_aTimpani;
  f64 m_fLength = 0.0;      // seconds of music before the tail
  f64 m_fFinalStart = 0.0;  // where the closing chord of a track that ends begins
};

// Turns one chord into notes for the layers that are switched on. The voicing and the bass note
// are passed by reference and updated, so each chord is led from the one before, across section
// borders too. Chords must therefore be arranged in playing order, with one shared generator.
void ArrangeChord(const cTrack& tr, const cSection& s, const cChord& c, f64 t0, f64 beatS, std::array<i32, 4>& voicing,
                  i32& bassNote, cRng& rng, cScore& score) {
  const f64 dur = c.m_fBeats * beatS;
  const u32 L = s.m_nLayers;
  const f64 in = s.m_fIntensity;
  voicing = VoiceChord(c, tr.m_nKey, voicing, tr.m_nKey + 10, tr.m_nKey + 34);
  const i32 rootPc = ((tr.m_nKey + c.m_nRoot) % 12 + 12) % 12;
  // The range covers thirteen semitones around the tonic, so each root is present, and the one
  // nearest the previous bass note is used. With key 38 and the bass on 38, a root of pitch class
  // 10 is found at 34.
  bassNote = NearestInRange(rootPc, bassNote, tr.m_nKey - 5, tr.m_nKey + 7);
  // Ends the held part 20 ms before the next chord; the release tail then bridges the change.
  const f64 legato = dur - 0.02;
  if (L & L_PAD)
    for (i32 v : voicing) score.m_aNotes.push_back({t0, legato, (f64)v, 0.55 + 0.3 * in, tr.m_ePad, B_PAD});
  // The three upper voices an octave higher. The lowest is left out, which keeps this layer light.
  if (L & L_HIGHPAD)
    for (i32 k = 1; k < 4; ++k)
      score.m_aNotes.push_back({t0, legato, (f64)voicing[k] + 12, 0.5 + 0.3 * in, tr.m_eHighPad, B_HIGHPAD});
  // Holds the tonic whatever the chord's root is, so the harmony moves against a fixed note.
  if (L & L_DRONE) score.m_aNotes.push_back({t0, legato, (f64)tr.m_nKey - 12 + 12, 0.6, INSTR_DRONE, B_DRONE});
  if (L & L_BASS) {
    const f64 v = 0.75 + 0.2 * in;
    switch (tr.m_eBass) {
      case BASS_HELD:
        score.m_aNotes.push_back({t0, legato, (f64)bassNote, v, INSTR_BASS, B_BASS});
        break;
      case BASS_EIGHTHS:
        // The small margin keeps rounding from adding a note at the chord's end. Notes on whole
        // beats play at full velocity and the ones between at 0.8 of it.
        for (f64 b = 0.0; b < c.m_fBeats - 0.01; b += 0.5)
          score.m_aNotes.push_back({t0 + b * beatS, 0.42 * beatS, (f64)bassNote, v * (std::fmod(b, 1.0) < 0.01 ? 1.0 : 0.8),
                                    INSTR_BASS, B_BASS});
        break;
      case BASS_ROOT_FIFTH: {
        static const i32 kSteps[4] = {0, 7, 12, 7};
        // Sounds root, fifth, root, fifth, one note per beat: a bass note of 43 gives 43, 50, 43,
        // 50. A two-beat chord gets only the first two.
        for (i32 q = 0; q < (i32)c.m_fBeats; ++q)
          score.m_aNotes.push_back({t0 + q * beatS, 0.8 * beatS, (f64)(bassNote + kSteps[q % 4]) - (q % 4 == 2 ? 12 : 0), v,
                                    INSTR_BASS, B_BASS});
        break;
      }
      case BASS_SYNCOPATED: {
        static const char* kCell = "x..x..x.x..x..x.";
        // Only step 14 jumps an octave, which gives the last onset of the bar a lift into the next
        // one.
        for (i32 st = 0; st < (i32)(c.m_fBeats * 4); ++st)
          if (kCell[st % 16] == 'x')
            score.m_aNotes.push_back({t0 + st * 0.25 * beatS, 0.6 * beatS, (f64)bassNote + ((st % 16) == 14 ? 12 : 0), v,
                                      INSTR_BASS, B_BASS});
        break;
      }
    }
  }
  if (L & L_PULSE) {
    const f64 v = 0.55 + 0.35 * in;
    // These twelve semitones hold each pitch class exactly once, so the pulse's register is fixed
    // by the root alone and does not wander with the voicing.
    const i32 mid = NearestInRange(rootPc, tr.m_nKey + 12, tr.m_nKey + 7, tr.m_nKey + 18);
    switch (tr.m_ePulseStyle) {
      case PULSE_OCTAVES:
        for (i32 e = 0; e < (i32)(c.m_fBeats * 2); ++e)
          score.m_aNotes.push_back({t0 + e * 0.5 * beatS, 0.3 * beatS, (f64)(mid + ((e & 1) ? 12 : 0)),
                                    v * ((e % 4 == 0) ? 1.0 : 0.8), tr.m_ePulse, B_PULSE});
        break;
      case PULSE_TOP:
        // Repeats the top two pad voices, so the pulse follows the voice leading. Two notes sound
        // at once, and the extra factor of 0.7 makes up for that.
        for (i32 e = 0; e < (i32)(c.m_fBeats * 2); ++e)
          for (i32 k = 2; k < 4; ++k)
            score.m_aNotes.push_back({t0 + e * 0.5 * beatS, 0.3 * beatS, (f64)voicing[k], v * ((e & 1) ? 0.7 : 0.9) * 0.7,
                                      tr.m_ePulse, B_PULSE});
        break;
      case PULSE_SIXTEENTHS:
        for (i32 e = 0; e < (i32)(c.m_fBeats * 4); ++e)
          score.m_aNotes.push_back({t0 + e * 0.25 * beatS, 0.15 * beatS, (f64)mid, v * ((e % 4 == 0) ? 1.0 : 0.65),
                                    tr.m_ePulse, B_PULSE});
        break;
      case PULSE_TICK:
        // Always the same pitch, two octaves and a fifth above the tonic, whatever the chord, as a
        // clock would sound.
        for (i32 e = 0; e < (i32)(c.m_fBeats * 2); ++e)
          score.m_aNotes.push_back({t0 + e * 0.5 * beatS, 0.12 * beatS, (f64)(tr.m_nKey + 24 + 7), v * ((e & 1) ? 0.55 : 0.8),
                                    tr.m_ePulse, B_PULSE});
        break;
    }
  }
  if (L & L_ARP) {
    i32 notes[8];
    for (i32 k = 0; k < 8; ++k) {
      // Two octaves of the pad voicing, folded down above key + 46. With key 38 and voicing 50 57
      // 62 65 the upper four would be 74 81 86 89; 86 and 89 exceed 84 and drop to 74 and 77. The
      // arpeggio can therefore repeat a pitch instead of climbing too high.
      notes[k] = voicing[(size_t)(k % 4)] + 12 * (1 + k / 4);
      while (notes[k] > tr.m_nKey + 46) notes[k] -= 12;
    }
    static const i32 kUp[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    static const i32 kUpDown[8] = {0, 1, 2, 3, 4, 3, 2, 1};
    static const i32 kBroken[8] = {0, 2, 1, 3, 2, 4, 3, 5};
    const i32* order = tr.m_eArpStyle == ARP_UP ? kUp : (tr.m_eArpStyle == ARP_UPDOWN ? kUpDown : kBroken);
    // Steps are in beats: 0.5 is an eighth and 0.25 a sixteenth. A four-beat chord gets 8 or 16
    // notes, so the eight-entry patterns run once or twice.
    const f64 step = tr.m_eArpStyle == ARP_EIGHTHS ? 0.5 : 0.25;
    const i32 count = (i32)(c.m_fBeats / step + 0.5);
    for (i32 e = 0; e < count; ++e) {
      const i32 idx = tr.m_eArpStyle == ARP_EIGHTHS ? kUpDown[e % 8] : order[e % 8];
      score.m_aNotes.push_back({t0 + e * step * beatS, step * beatS * 0.9, (f64)notes[idx],
                                (0.55 + 0.3 * in) * ((e % 4 == 0) ? 1.0 : 0.75), tr.m_eArp, B_ARP});
    }
  }
  if (L & L_COUNTER) {
    // Half-note line high above the pad, moving to the nearest tone of each new chord.
    i32 pcs[4];
    const i32 count = ChordPitchClasses(c, tr.m_nKey, pcs);
    i32 note = voicing[3] + 12;
    for (f64 b = 0.0; b < c.m_fBeats - 0.01; b += 2.0) {
      // Adds the beat to a random index, then wraps it by the number of chord tones, so the result
      // is always a valid entry.
      const i32 pc = pcs[(rng.Int(count) + (i32)b) % count];
      // Aims two semitones above or below the last note, so the line tends to move while staying
      // close. The range spans fifteen semitones, so the wanted pitch class is always found in it.
      note = NearestInRange(pc, note + (rng.Chance(0.5) ? 2 : -2), tr.m_nMelodyHigh - 5, tr.m_nMelodyHigh + 9);
      score.m_aNotes.push_back({t0 + b * beatS, 1.9 * beatS, (f64)note, 0.55 + 0.2 * in, tr.m_eCounter, B_COUNTER});
    }
  }
  // One stroke at the start of the chord on the bass pitch. Notes under the tonic go up an octave,
  // which keeps the drum between the key and eleven semitones above it.
  if (L & L_TIMPANI) score.m_aTimpani.push_back({t0, (f64)(bassNote < tr.m_nKey ? bassNote + 12 : bassNote), 0.5 + 0.4 * in});
}

// Writes one bar of the style's patterns as hits. In a fill bar the second half belongs to the
// fill: from step 8 on the regular drums stop and only the kick carries on under the rising
// strokes.
void AddDrumBar(const cTrack& tr, const cSection& s, f64 t0, f64 beatS, bool fill, cRng& rng, cScore& score) {
  const f64 in = s.m_fIntensity;
  // The crash is not among the bar patterns; Arrange places it at section starts and on the
  // closing chord.
  static const eDrum kDrums[] = {D_KICK, D_SNARE, D_HAT, D_TOM_LOW, D_TOM_HIGH, D_SHAKER, D_RIM};
  for (eDrum d : kDrums) {
    const char* p = DrumPattern(tr.m_eDrums, d, in);
    if (p == nullptr) continue;
    for (i32 st = 0; st < 16; ++st) {
      if (p[st] != 'x') continue;
      if (fill && st >= 8 && d != D_KICK) continue;
      f64 v = 0.55 + 0.4 * in;
      // Accents the beat, then the eighths, then the sixteenths between them, so an even pattern
      // still has a pulse.
      if (d == D_HAT || d == D_SHAKER) v *= (st % 4 == 0) ? 0.8 : ((st % 2 == 0) ? 0.6 : 0.42);
      if (d == D_SNARE && tr.m_eDrums == DRUMS_MARCH) v *= (st % 8 == 0) ? 1.0 : 0.62;
      if (d == D_RIM) v *= 0.6;
      // Shifts each hit by up to 2 ms and its strength by up to 8 percent, so repeated bars do not
      // sound mechanical.
      score.m_aHits.push_back({t0 + st * 0.25 * beatS + 0.002 * rng.Bipolar(), d, v * (1.0 + 0.08 * rng.Bipolar())});
    }
  }
  if (fill) {
    const bool toms = tr.m_eDrums == DRUMS_TOMS;
    for (i32 st = 8; st < 16; ++st) {
      const eDrum d = toms ? (st < 12 ? D_TOM_HIGH : D_TOM_LOW) : (tr.m_eDrums == DRUMS_LIGHT ? D_RIM : D_SNARE);
      // The fill grows over eight sixteenths from 0.45 to 0.80, before scaling by intensity.
      score.m_aHits.push_back({t0 + st * 0.25 * beatS, d, (0.45 + 0.05 * (st - 8)) * (0.7 + 0.4 * in)});
    }
  }
}

// Walks through the sections in order and writes the complete score. One generator, seeded by the
// track, serves melody, counter line, drums and timing, so a track comes out the same on each run;
// an added or removed draw changes all that follows it.
cScore Arrange(const cTrack& tr) {
  cScore score;
  cRng rng(tr.m_nSeed);
  const f64 beatS = 60.0 / tr.m_fBpm;
  // Not heard: it is only the reference from which the first chord's voicing measures its
  // movement.
  std::array<i32, 4> voicing = {tr.m_nKey + 12, tr.m_nKey + 19, tr.m_nKey + 24, tr.m_nKey + 28};
  i32 bassNote = tr.m_nKey;
  std::vector<std::vector<cMelodyNote>> tunes(8);
  f64 t = 0.0;
  for (size_t si = 0; si < tr.m_aSections.size(); ++si) {
    const cSection& s = tr.m_aSections[si];
    const f64 beats = SectionBeats(s);
    // A tune spans all passes of its section, so a repeat is answered rather than copied.
    std::vector<cMelodyNote>& tune = tunes[(size_t)s.m_nMelody];
    // Composed at the first section that sings the slot and reused by the later ones. The check
    // for an empty tune is what makes a returning section bring its melody back.
    if ((s.m_nLayers & L_MELODY) && tune.empty()) {
      cSection whole = s;
      whole.m_aChords.clear();
      for (i32 rep = 0; rep < s.m_nRepeats; ++rep) whole.m_aChords.insert(whole.m_aChords.end(), s.m_aChords.begin(), s.m_aChords.end());
      tune = ComposeMelody(tr, whole, rng);
    }
    if (s.m_nLayers & L_MELODY)
      for (const cMelodyNote& m : tune) {
        // A section with fewer passes than the one the tune was written for plays only its
        // beginning. In "Briefing" the tune covers 32 beats, and the last section, with a single
        // pass of 16, drops the second half.
        if (m.m_fBeat >= beats * s.m_nRepeats) continue;
        // Up to 6 ms of looseness. The octave doubling below uses the same value, so the two stay
        // together.
        const f64 at = t + m.m_fBeat * beatS + 0.006 * rng.Bipolar();
        const f64 vel = m.m_fVelocity * (0.85 + 0.15 * s.m_fIntensity);
        score.m_aNotes.push_back({at, m.m_fBeats * beatS * 0.92, (f64)m.m_nMidi, vel, tr.m_eMelody, B_MELODY});
        // At the climax the tune is doubled an octave down.
        if (s.m_fIntensity >= 0.9)
          score.m_aNotes.push_back({at, m.m_fBeats * beatS * 0.92, (f64)m.m_nMidi - 12, vel * 0.5, tr.m_eHighPad, B_MELODY});
      }
    // The melody above is placed while t still marks the section's start; this loop moves t on, so
    // the two blocks must stay in this order.
    for (i32 rep = 0; rep < s.m_nRepeats; ++rep) {
      const f64 secStart = t;
      for (const cChord& c : s.m_aChords) {
        ArrangeChord(tr, s, c, t, beatS, voicing, bassNote, rng, score);
        t += c.m_fBeats * beatS;
      }
      // By now t is at the end of the pass, so the bars count from secStart.
      if (s.m_nLayers & L_DRUMS) {
        const i32 bars = (i32)(beats / 4.0 + 0.5);
        for (i32 bar = 0; bar < bars; ++bar) {
          // Only the last bar of the last pass gets the fill, so repeats inside a section run on
          // without a break.
          const bool fill = s.m_bFill && rep == s.m_nRepeats - 1 && bar == bars - 1;
          AddDrumBar(tr, s, secStart + bar * 4.0 * beatS, beatS, fill, rng, score);
        }
        // A crash opens loud sections, once and not on each pass; the light drum style never gets
        // one here.
        if (rep == 0 && s.m_fIntensity >= 0.7 && tr.m_eDrums != DRUMS_LIGHT)
          score.m_aHits.push_back({secStart, D_CRASH, 0.6 * s.m_fIntensity});
      }
      if ((s.m_nLayers & L_TIMPANI) && s.m_bFill && rep == s.m_nRepeats - 1) {
        // A timpani roll swells into the next section.
        const f64 rollStart = t - 2.0 * beatS;
        // Sixteen strokes, eight to a beat, cover the last two beats on the fifth above the tonic
        // and rise from 0.15 to 0.60.
        for (i32 k = 0; k < 16; ++k)
          score.m_aTimpani.push_back({rollStart + k * beatS / 8.0, (f64)tr.m_nKey + 7, 0.15 + 0.03 * k});
      }
    }
  }
  if (!tr.m_bLoop) {
    // The closing chord: pad, high pad, bass and a timpani stroke, held and left to ring.
    score.m_fFinalStart = t;
    cSection fin{{tr.m_cFinal}, 1, L_PAD | L_HIGHPAD | L_BASS | L_TIMPANI, 0.8, 0, false};
    fin.m_aChords[0].m_fBeats = tr.m_fFinalBeats;
    // A copy of the track with a held bass, so the closing chord does not pulse even when the
    // track's own bass style does.
    cTrack held = tr;
    held.m_eBass = BASS_HELD;
    ArrangeChord(held, fin, fin.m_aChords[0], t, beatS, voicing, bassNote, rng, score);
    if (tr.m_eDrums != DRUMS_LIGHT) score.m_aHits.push_back({t, D_CRASH, 0.55});
    t += tr.m_fFinalBeats * beatS;
  }
  // Includes the closing chord. For a loop it is exactly the sum of the sections, which sets the
  // loop point.
  score.m_fLength = t;
  return score;
}

// ---- rendering ----------------------------------------------------------------------------------------

void Place(cBuffer& bus, f64 time, const cBuffer& src, f64 gain, bool loop) {
  const i64 at = (i64)std::llround(time * R);
  if (loop) {
    // In a loop, what runs past the end goes on at the beginning, so notes ring over the seam as
    // they would if the music kept playing.
    AddWrapped(bus, at, src, gain);
    return;
  }
  if (at < 0) return;
  const size_t end = (size_t)at + src.size();
  // The bus may grow here beyond the track's length; RenderTrack cuts all buses back to one size
  // afterwards.
  if (bus.size() < end) bus.resize(end, 0.0f);
  for (size_t i = 0; i < src.size(); ++i) bus[(size_t)at + i] += (f32)(src[i] * gain);
}

// Plays the score into one bus per part, then mixes in a fixed order: closing fade, melody echo,
// dry sum and reverb send, reverb, high-pass. Fading ahead of the echo and reverb lets both ring
// on after the notes are gone.
void RenderTrack(const cTrack& tr, cBuffer& out) {
  const cScore score = Arrange(tr);
  // A loop is rounded to its exact musical length, since extra samples would be heard as a hiccup:
  // 128 beats at 84 per minute are about 91.43 s. Other tracks get four more seconds for tails.
  const size_t length = tr.m_bLoop ? (size_t)std::llround(score.m_fLength * R) : (size_t)((score.m_fLength + 4.0) * R);
  std::vector<cBuffer> buses(B_COUNT, cBuffer(length, 0.0f));

  // Counts up for each note, so two equal notes start with different oscillator phases while the
  // track as a whole stays repeatable.
  u64 noteSeed = tr.m_nSeed * 1000;
  for (const cNote& n : score.m_aNotes) {
    const cBuffer nb = RenderInstrumentNote(n.m_eInstrument, R, n.m_fMidi, n.m_fLength, n.m_fVelocity, tr.m_fBrightness, ++noteSeed);
    Place(buses[n.m_eBus], n.m_fTime, nb, 1.0, tr.m_bLoop);
  }

  // Drums are rendered once per kind (four takes of the noisy ones) and placed by velocity.
  std::vector<cBuffer> kit[D_COUNT];
  for (u64 k = 0; k < 4; ++k) {
    kit[D_SNARE].push_back(MakeSnare(R, 1.0, tr.m_eDrums == DRUMS_MARCH ? 0.9 : 0.5, 100 + k));
    kit[D_HAT].push_back(MakeHat(R, 0.7, false, 200 + k));
    kit[D_SHAKER].push_back(MakeShaker(R, 0.6, 300 + k));
    kit[D_RIM].push_back(MakeSnare(R, 0.6, 1.0, 400 + k));
  }
  kit[D_KICK].push_back(MakeKick(R, 1.0, 52.0, 0.45));
  kit[D_TOM_LOW].push_back(MakeTom(R, 0.6, 82.0, 500));
  kit[D_TOM_HIGH].push_back(MakeTom(R, 0.55, 123.0, 501));
  kit[D_CRASH].push_back(MakeCrash(R, 0.7, 600));
  // A separate generator, so choosing between takes does not disturb the score or the notes'
  // seeds.
  cRng take(tr.m_nSeed + 7);
  for (const cHit& h : score.m_aHits) {
    const std::vector<cBuffer>& takes = kit[h.m_eDrum];
    // The takes were rendered at a fixed strength, so the velocity acts purely as a gain.
    Place(buses[B_DRUMS], h.m_fTime, takes[(size_t)take.Int((i32)takes.size())], h.m_fVelocity, tr.m_bLoop);
  }
  u64 timpSeed = tr.m_nSeed * 31;
  for (const cTimpani& tp : score.m_aTimpani)
    Place(buses[B_TIMPANI], tp.m_fTime, MakeTimpani(R, 1.0, MidiToHz(tp.m_fMidi), ++timpSeed), tp.m_fVelocity, tr.m_bLoop);

  // The fade and the mix below index each bus up to `length`, so buses that grew in Place must be
  // brought back first.
  for (cBuffer& b : buses) b.resize(length, 0.0f);

  if (!tr.m_bLoop) {
    // The closing chord dies away before its notes let go; the room keeps ringing after it.
    const f64 from = score.m_fFinalStart + 0.2 * (score.m_fLength - score.m_fFinalStart);
    // The fade begins one fifth into the closing chord and ends half a second after it. At 96
    // beats per minute eight beats last 5 s, so it runs from 1 s to 5.5 s into the chord.
    const f64 to = score.m_fLength + 0.5;
    for (cBuffer& b : buses)
      for (size_t i = (size_t)(from * R); i < length; ++i) {
        // The limit of 1 keeps the base of the power from going negative after the fade's end,
        // where it would give no valid number; those samples become zero.
        const f64 x = std::min(1.0, ((f64)i / R - from) / (to - from));
        b[i] = (f32)(b[i] * std::pow(1.0 - x, 1.6));
      }
  }

  // Melody echo on the dotted eighth.
  {
    // Three quarters of a beat, so the echo follows the tempo: about 0.54 s at 84 beats per
    // minute.
    cDelay echo(R, 0.75 * 60.0 / tr.m_fBpm, 0.3, 3500.0);
    auto fx = [&](f64 x) { return x + 0.22 * echo.Process(x); };
    if (tr.m_bLoop) {
      // A plain pass would start with an empty echo and leave a seam at the loop point. The reverb
      // and the high-pass keep state in the same way, so a loop takes this route for them as well.
      ProcessPeriodic(buses[B_MELODY], fx);
    } else {
      for (f32& v : buses[B_MELODY]) v = (f32)fx(v);
    }
  }

  cBuffer send(length, 0.0f);
  out.assign(length, 0.0f);
  for (i32 b = 0; b < B_COUNT; ++b) {
    AddScaled(out, buses[(size_t)b], kBusGain[b]);
    // The send follows the bus gain, so turning a part up or down keeps its balance of dry and
    // reverberant sound.
    AddScaled(send, buses[(size_t)b], kBusGain[b] * kBusReverb[b]);
  }
  cReverb rev(R, tr.m_fReverbSize, 0.45);
  cOnePole dc;
  // Takes out offset and rumble below hearing after everything is summed, since the reverb can add
  // its own.
  dc.Set(22.0, R);
  auto wet = [&](f64 x) { return rev.Process(x); };
  if (tr.m_bLoop) {
    ProcessPeriodic(send, wet);
  } else {
    for (f32& v : send) v = (f32)wet(v);
  }
  for (size_t i = 0; i < length; ++i) out[i] += (f32)(send[i] * tr.m_fReverbWet);
  auto hp = [&](f64 x) { return dc.High(x); };
  if (tr.m_bLoop) {
    ProcessPeriodic(out, hp);
  } else {
    for (f32& v : out) v = (f32)hp(v);
    // Only tracks that end are faded; on a loop a fade would open a gap at each turn.
    FadeEdges(out, 32, (size_t)(2.5 * R));
  }
}

// ---- the tracks -----------------------------------------------------------------------------------

const std::vector<const char*> kRhythmsStately = {"x---x---x-x-x---", "x-----x-x---x---", "x---x---x-------",
                                                  "x-x-x---x---x-x-"};
const std::vector<const char*> kRhythmsFlowing = {"x-----x---x-x---", "x---x-x-x-------", "x-------x---x---",
                                                  "x--x--x-x-------"};
// Three cells instead of four; ComposeMelody goes by the list's size, so lists may differ in
// length.
const std::vector<const char*> kRhythmsSparse = {"x-------x-------", "x-----------x---", "x-------x---x---"};
const std::vector<const char*> kRhythmsLively = {"x-x-x-x-x---x---", "x--x--x-x-x-x---", "x-xxx---x-x-x---",
                                                 "x---x-x-x-x-x-x-"};

// Builds the track list; an entry's position is its distance from the first rotation id, so
// reordering the entries changes which sound they belong to. Chords of two or eight beats are
// combined so that each pass fills whole bars, which the drums and the melody rely on.
std::vector<cTrack> MakeTracks() {
  std::vector<cTrack> t(10);
  // 31 "a": driving minor march of the command post: strings ostinato, horn tune, toms and snare.
  t[0] = {"Command Post", 31, 96, 38, kMinor, INSTR_STRINGS, INSTR_STRINGS, INSTR_HORN, INSTR_BELL, INSTR_STACCATO,
          INSTR_PLUCK, BASS_EIGHTHS, PULSE_OCTAVES, ARP_UP, DRUMS_DRIVE, kRhythmsStately, 62, 79, 0.6, 0.7, 0.9,
          {{{{0, Q_MIN}, {8, Q_MAJ}, {3, Q_MAJ}, {10, Q_MAJ}}, 1, L_PAD | L_PULSE, 0.3, 0, true},
           {{{0, Q_MIN}, {8, Q_MAJ}, {3, Q_MAJ}, {10, Q_MAJ}}, 2, L_PAD | L_PULSE | L_BASS | L_MELODY | L_DRUMS, 0.6, 0, true},
           {{{5, Q_MIN}, {8, Q_MAJ}, {0, Q_MIN}, {7, Q_MAJ}}, 2, L_PAD | L_HIGHPAD | L_PULSE | L_BASS | L_MELODY | L_DRUMS | L_TIMPANI, 0.8, 1, true},
           {{{0, Q_MIN}, {8, Q_MAJ}, {3, Q_MAJ}, {10, Q_MAJ}}, 2, L_PAD | L_HIGHPAD | L_PULSE | L_BASS | L_MELODY | L_COUNTER | L_DRUMS, 0.95, 0, true}},
          false, {0, Q_MIN}, 8};
  // 32 "e": slow, cold and wide: pads, electric piano melody, bells and a low drone.
  t[1] = {"Cold Front", 32, 72, 40, kMinor, INSTR_PAD, INSTR_CHOIR, INSTR_EPIANO, INSTR_BELL, INSTR_PLUCK, INSTR_EPIANO,
          BASS_HELD, PULSE_TOP, ARP_EIGHTHS, DRUMS_LIGHT, kRhythmsSparse, 64, 81, 0.4, 0.9, 1.1,
          {{{{0, Q_MADD9}, {8, Q_MAJ7}, {3, Q_MAJ}, {10, Q_SUS4, 2}, {10, Q_MAJ, 2}}, 1, L_PAD | L_DRONE, 0.2, 0, false},
           {{{0, Q_MADD9}, {8, Q_MAJ7}, {3, Q_MAJ}, {10, Q_SUS4, 2}, {10, Q_MAJ, 2}}, 2, L_PAD | L_DRONE | L_BASS | L_MELODY | L_ARP, 0.4, 0, false},
           {{{5, Q_MIN7}, {0, Q_MIN}, {8, Q_MAJ7}, {7, Q_MIN7}}, 2, L_PAD | L_HIGHPAD | L_BASS | L_MELODY | L_COUNTER | L_DRUMS, 0.55, 1, false},
           {{{0, Q_MADD9}, {8, Q_MAJ7}, {3, Q_MAJ}, {10, Q_SUS4, 2}, {10, Q_MAJ, 2}}, 1, L_PAD | L_DRONE | L_ARP | L_COUNTER, 0.3, 2, false}},
          false, {0, Q_MADD9}, 8};
  // 33 "i": night operations: a sixteenth-note synth arpeggio, pulse lead with echoes, half-time beat.
  t[2] = {"Night Operations", 33, 88, 45, kMinor, INSTR_PAD, INSTR_STRINGS, INSTR_LEAD, INSTR_BELL, INSTR_PLUCK, INSTR_PLUCK,
          BASS_SYNCOPATED, PULSE_SIXTEENTHS, ARP_BROKEN, DRUMS_HALFTIME, kRhythmsFlowing, 64, 81, 0.7, 0.75, 0.8,
          {{{{0, Q_MIN}, {8, Q_MAJ}, {3, Q_MAJ}, {10, Q_MAJ}}, 1, L_PAD | L_ARP, 0.3, 0, true},
           {{{0, Q_MIN}, {8, Q_MAJ}, {3, Q_MAJ}, {10, Q_MAJ}}, 2, L_PAD | L_ARP | L_BASS | L_MELODY | L_DRUMS, 0.6, 0, true},
           {{{5, Q_MIN}, {0, Q_MIN}, {8, Q_MAJ}, {7, Q_MAJ}}, 2, L_PAD | L_HIGHPAD | L_ARP | L_BASS | L_MELODY | L_DRUMS, 0.8, 1, true},
           {{{0, Q_MIN}, {8, Q_MAJ}, {3, Q_MAJ}, {10, Q_MAJ}}, 2, L_PAD | L_ARP | L_BASS | L_MELODY | L_COUNTER | L_DRUMS, 0.9, 0, false}},
          false, {0, Q_MIN}, 8};
  // 34 "u": iron tide: heavy brass over a tom ostinato and timpani, choir in the middle section.
  t[3] = {"Iron Tide", 34, 112, 36, kMinor, INSTR_BRASS, INSTR_CHOIR, INSTR_BRASS, INSTR_STRINGS, INSTR_STACCATO, INSTR_PLUCK,
          BASS_EIGHTHS, PULSE_SIXTEENTHS, ARP_UP, DRUMS_TOMS, kRhythmsStately, 60, 76, 0.65, 0.8, 0.85,
          {{{{0, Q_MIN}, {8, Q_MAJ}, {3, Q_MAJ}, {10, Q_MAJ}}, 1, L_PULSE | L_DRUMS | L_TIMPANI, 0.4, 0, true},
           {{{0, Q_MIN}, {8, Q_MAJ}, {3, Q_MAJ}, {10, Q_MAJ}}, 2, L_PAD | L_PULSE | L_BASS | L_MELODY | L_DRUMS | L_TIMPANI, 0.7, 0, true},
           {{{5, Q_MIN}, {8, Q_MAJ}, {7, Q_MAJ, 8}}, 2, L_HIGHPAD | L_PULSE | L_BASS | L_COUNTER | L_DRUMS | L_TIMPANI, 0.6, 1, true},
           {{{0, Q_MIN}, {8, Q_MAJ}, {3, Q_MAJ}, {10, Q_MAJ}}, 2, L_PAD | L_HIGHPAD | L_PULSE | L_BASS | L_MELODY | L_DRUMS | L_TIMPANI, 1.0, 0, true},
           {{{5, Q_MIN}, {3, Q_MAJ}, {8, Q_MAJ}, {7, Q_MAJ}}, 1, L_PAD | L_PULSE | L_BASS | L_DRUMS | L_TIMPANI, 0.8, 2, true}},
          false, {0, Q_MIN}, 8};
  // 35 "s": supply lines: bright major, plucked pulse, flute tune, light driving beat.
  t[4] = {"Supply Lines", 35, 116, 43, kMajor, INSTR_STRINGS, INSTR_STRINGS, INSTR_FLUTE, INSTR_BELL, INSTR_PLUCK, INSTR_PLUCK,
          BASS_ROOT_FIFTH, PULSE_OCTAVES, ARP_UPDOWN, DRUMS_DRIVE, kRhythmsLively, 67, 84, 0.8, 0.6, 0.7,
          {{{{0, Q_MAJ}, {7, Q_MAJ}, {9, Q_MIN}, {5, Q_MAJ}}, 1, L_PAD | L_PULSE, 0.35, 0, true},
           {{{0, Q_MAJ}, {7, Q_MAJ}, {9, Q_MIN}, {5, Q_MAJ}}, 2, L_PAD | L_PULSE | L_BASS | L_MELODY | L_DRUMS, 0.6, 0, true},
           {{{5, Q_MAJ}, {0, Q_MAJ}, {9, Q_MIN}, {7, Q_SUS4, 2}, {7, Q_MAJ, 2}}, 2, L_PAD | L_ARP | L_BASS | L_MELODY | L_COUNTER | L_DRUMS, 0.75, 1, true},
           {{{0, Q_MAJ}, {7, Q_MAJ}, {9, Q_MIN}, {5, Q_MAJ}}, 2, L_PAD | L_HIGHPAD | L_PULSE | L_BASS | L_MELODY | L_DRUMS, 0.9, 0, true},
           {{{5, Q_MAJ}, {0, Q_MAJ}, {9, Q_MIN}, {7, Q_SUS4, 2}, {7, Q_MAJ, 2}}, 1, L_PAD | L_ARP | L_BASS | L_COUNTER, 0.5, 2, false}},
          false, {0, Q_MAJ}, 8};
  // 36 "sh": silent sea: dorian, choir and bells, slow electric piano arpeggio, no drums.
  t[5] = {"Silent Sea", 36, 76, 41, kDorian, INSTR_CHOIR, INSTR_PAD, INSTR_FLUTE, INSTR_BELL, INSTR_EPIANO, INSTR_EPIANO,
          BASS_HELD, PULSE_TOP, ARP_EIGHTHS, DRUMS_LIGHT, kRhythmsSparse, 63, 80, 0.45, 0.92, 1.2,
          {{{{0, Q_MIN7}, {5, Q_MAJ}, {0, Q_MIN7}, {3, Q_MAJ}}, 1, L_PAD | L_DRONE, 0.2, 0, false},
           {{{0, Q_MIN7}, {5, Q_MAJ}, {0, Q_MIN7}, {3, Q_MAJ}}, 2, L_PAD | L_ARP | L_BASS | L_MELODY, 0.4, 0, false},
           {{{8, Q_MAJ7}, {10, Q_MAJ}, {0, Q_MIN}, {7, Q_MIN7}}, 2, L_PAD | L_HIGHPAD | L_ARP | L_BASS | L_COUNTER | L_TIMPANI, 0.5, 1, true},
           {{{0, Q_MIN7}, {5, Q_MAJ}, {0, Q_MIN7}, {3, Q_MAJ}}, 2, L_PAD | L_ARP | L_BASS | L_MELODY | L_COUNTER, 0.5, 0, false}},
          false, {0, Q_MIN7}, 8};
  // 37 "m": march of nations: major-key military march, snare cadence, brass tune.
  t[6] = {"March of Nations", 37, 104, 46, kMajor, INSTR_STRINGS, INSTR_BRASS, INSTR_BRASS, INSTR_HORN, INSTR_STACCATO, INSTR_PLUCK,
          BASS_ROOT_FIFTH, PULSE_TOP, ARP_UP, DRUMS_MARCH, kRhythmsStately, 65, 82, 0.7, 0.7, 0.8,
          {{{{0, Q_MAJ}, {9, Q_MIN}, {5, Q_MAJ}, {7, Q_MAJ}}, 1, L_DRUMS | L_BASS, 0.4, 0, true},
           {{{0, Q_MAJ}, {9, Q_MIN}, {5, Q_MAJ}, {7, Q_MAJ}}, 2, L_PAD | L_PULSE | L_BASS | L_MELODY | L_DRUMS, 0.7, 0, true},
           {{{5, Q_MAJ}, {0, Q_MAJ}, {2, Q_MIN}, {7, Q_MAJ}}, 2, L_PAD | L_HIGHPAD | L_BASS | L_MELODY | L_COUNTER | L_DRUMS | L_TIMPANI, 0.8, 1, true},
           {{{0, Q_MAJ}, {9, Q_MIN}, {5, Q_MAJ}, {7, Q_MAJ}}, 2, L_PAD | L_HIGHPAD | L_PULSE | L_BASS | L_MELODY | L_DRUMS | L_TIMPANI, 1.0, 0, true}},
          false, {0, Q_MAJ}, 8};
  // 38 "gp": victory: a brass fanfare in C major with timpani and cymbals.
  t[7] = {"Victory", 38, 92, 36, kMajor, INSTR_STRINGS, INSTR_BRASS, INSTR_BRASS, INSTR_BELL, INSTR_STACCATO, INSTR_PLUCK,
          BASS_HELD, PULSE_TOP, ARP_UP, DRUMS_MARCH, kRhythmsStately, 67, 84, 0.8, 0.8, 0.9,
          {{{{0, Q_MAJ}, {5, Q_MAJ}, {7, Q_SUS4, 2}, {7, Q_MAJ, 2}, {0, Q_MAJ}}, 1, L_PAD | L_HIGHPAD | L_TIMPANI, 0.6, 0, true},
           {{{0, Q_MAJ}, {5, Q_MAJ}, {7, Q_MAJ}, {0, Q_MAJ}}, 2, L_PAD | L_HIGHPAD | L_BASS | L_MELODY | L_DRUMS | L_TIMPANI, 0.9, 0, true},
           {{{9, Q_MIN}, {5, Q_MAJ}, {2, Q_MIN}, {7, Q_MAJ}}, 2, L_PAD | L_PULSE | L_BASS | L_MELODY | L_COUNTER | L_DRUMS, 0.8, 1, true},
           {{{5, Q_MAJ}, {7, Q_MAJ}, {9, Q_MIN}, {7, Q_SUS4, 2}, {7, Q_MAJ, 2}}, 1, L_PAD | L_HIGHPAD | L_BASS | L_MELODY | L_DRUMS | L_TIMPANI, 1.0, 2, true}},
          false, {0, Q_MAJ}, 8};
  // 39 "amblevstart": the briefing: suspended harmony over a drone, a ticking clock pulse, sparse piano.
  t[8] = {"Briefing", 39, 70, 38, kMinor, INSTR_PAD, INSTR_STRINGS, INSTR_EPIANO, INSTR_BELL, INSTR_PLUCK, INSTR_PLUCK,
          BASS_HELD, PULSE_TICK, ARP_EIGHTHS, DRUMS_LIGHT, kRhythmsSparse, 62, 77, 0.45, 0.85, 1.0,
          {{{{0, Q_SUS2}, {0, Q_MIN}, {10, Q_MAJ}, {8, Q_MAJ7}}, 1, L_DRONE | L_PULSE, 0.2, 0, false},
           {{{0, Q_SUS2}, {0, Q_MIN}, {10, Q_MAJ}, {8, Q_MAJ7}}, 2, L_PAD | L_DRONE | L_PULSE | L_MELODY, 0.35, 0, false},
           {{{5, Q_MIN}, {3, Q_MAJ}, {10, Q_MAJ}, {7, Q_SUS4, 2}, {7, Q_MAJ, 2}}, 2, L_PAD | L_HIGHPAD | L_PULSE | L_BASS | L_COUNTER | L_TIMPANI, 0.5, 1, true},
           {{{0, Q_SUS2}, {0, Q_MIN}, {10, Q_MAJ}, {8, Q_MAJ7}}, 1, L_PAD | L_DRONE | L_PULSE | L_MELODY, 0.4, 0, false}},
          false, {0, Q_SUS2}, 8};
  // 40 "g": the frontend: calm and purposeful, an electric piano arpeggio under a soft tune; loops.
  t[9] = {"Headquarters", 40, 84, 45, kMinor, INSTR_PAD, INSTR_STRINGS, INSTR_FLUTE, INSTR_BELL, INSTR_PLUCK, INSTR_EPIANO,
          BASS_HELD, PULSE_TOP, ARP_UPDOWN, DRUMS_LIGHT, kRhythmsFlowing, 64, 81, 0.55, 0.8, 0.9,
          {{{{0, Q_MIN}, {8, Q_MAJ}, {3, Q_MAJ}, {10, Q_MAJ}}, 2, L_PAD | L_ARP, 0.3, 0, false},
           {{{0, Q_MIN}, {8, Q_MAJ}, {3, Q_MAJ}, {10, Q_MAJ}}, 2, L_PAD | L_ARP | L_BASS | L_MELODY | L_DRUMS, 0.5, 0, false},
           {{{8, Q_MAJ}, {10, Q_MAJ}, {7, Q_MIN7}, {0, Q_MIN}}, 2, L_PAD | L_HIGHPAD | L_ARP | L_BASS | L_MELODY | L_COUNTER | L_DRUMS, 0.6, 1, false},
           {{{0, Q_MIN}, {8, Q_MAJ}, {3, Q_MAJ}, {10, Q_MAJ}}, 2, L_PAD | L_ARP | L_BASS | L_COUNTER, 0.4, 2, false}},
          true, {0, Q_MIN}, 0};
  return t;
}

}  // namespace

// Expects an id from the rotation's first up to nine after it, because the index goes straight
// into the list of ten.
void RenderMusicTrack(i32 id, cRenderedSound* out) {
  out->m_nRate = MUSIC_RATE;
  // Built on the first call and constant afterwards. The language lets one thread initialise a
  // local static while others wait, so several workers can render tracks from it at once.
  static const std::vector<cTrack> kTracks = MakeTracks();
  const cTrack& tr = kTracks[(size_t)(id - SOUND_MUSIC_ROTATION_FIRST)];
  out->m_bLoop = tr.m_bLoop;
  RenderTrack(tr, out->m_aSamples);
}

}  // namespace sfxgen
