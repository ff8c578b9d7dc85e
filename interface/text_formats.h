#pragma once
// The small formats of money, durations and yearly amounts, and the word splitter of the matchmaker
// reply parser. Main thread only: each format returns its own static buffer, overwritten by the
// next call of the same function.
#include "core/types.h"

constexpr size_t FORMAT_BUFFER_BYTES = 64;

// "$%dM" below 1000 (and for a value that does not compare, which gives "$0M"), else "$%d.%dB" of the
// rounded value; values beyond what 32 bits hold are clamped.
const char* FormatMoney(f32 millions);
// The same into the caller's buffer, for a text that shows two amounts at once.
void FormatMoneyInto(char* out, size_t capacity, f32 millions);
// "1m2w1d" from 45 days ("1m2w" when short); 0 days give "".
const char* FormatDuration(i32 days, bool shortForm);
// "$50M/year" below 100, else "$%d.%dB/yr".
const char* FormatYearlyAmount(i32 millionsPerYear);

// Copies the next word of a line into word (at most capacity - 1 bytes; a longer word is cut and
// the cursor still steps past all of it). Words end at a space, NUL, line feed or carriage return;
// a line feed or carriage return is stepped over, the NUL is not. Returns whether a byte was copied.
bool GetNextWord(const char* line, i32* cursor, char* word, size_t capacity);
