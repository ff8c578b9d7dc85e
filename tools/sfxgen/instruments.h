#pragma once
// The music's pitched instruments: each note is rendered on its own and mixed in by the arranger.
#include "tools/sfxgen/dsp.h"

namespace sfxgen {

enum eInstrument : i32 {
  INSTR_PAD,       // warm detuned saw pad with a slowly breathing filter
  INSTR_STRINGS,   // bowed ensemble with delayed vibrato
  INSTR_CHOIR,     // "ah" formants over a detuned ensemble
  INSTR_BRASS,     // brass section: filter swell on every note
  INSTR_HORN,      // softer, darker horn for melodies
  INSTR_EPIANO,    // FM electric piano
  INSTR_BELL,      // mallet bell with inharmonic partials
  INSTR_PLUCK,     // plucked synth for arpeggios and pulses
  INSTR_STACCATO,  // short bowed strings for ostinatos
  INSTR_BASS,      // saw and sub bass
  INSTR_LEAD,      // two detuned pulse waves, vibrato
  INSTR_FLUTE,     // sine and breath
  INSTR_DRONE,     // slow sine and triangle drone
  INSTR_COUNT,
};

// Renders one note: `length` is the held time; the result includes the release tail.
cBuffer RenderInstrumentNote(eInstrument instrument, f64 rate, f64 midi, f64 length, f64 velocity,
                             f64 brightness, u64 seed);

}  // namespace sfxgen
