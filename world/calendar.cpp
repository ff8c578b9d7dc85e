/*
 * Turns real frame time into game hours and days, and builds the line of text the HUD shows for
 * the date or the time left. UpdateCalendar reads the fast-forward input and passes it to
 * AdvanceCalendar, which sets the time scale, moves the clock and counts down the time limit. All
 * of it lives in the one global g_Calendar, whose time scale other world code reads to pace
 * itself. Push and pop keep one spare copy of the values, and saving and loading share one field
 * layout.
 */
#include "world/calendar.h"

#include <cstdio>
#include <cstring>

#include "core/clocks.h"
#include "core/field_codec.h"
#include "input/gamepad.h"
#include "input/keyboard_mouse.h"
#include "platform/input/input.h"
#include "render/screen_passes.h"
#include "world/save_codecs.h"
#include "world/world_links.h"

cGameCalendar g_Calendar;
i32 g_nCareerStartDay = 0;
char g_acCalendarText[64] = {};

namespace {
const i32 kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

void ResetCalendar() {
  std::memset(&g_Calendar, 0, sizeof(g_Calendar));
  // Both scales must be 1 after the clear: a base scale of 0 would stop the clock whenever fast
  // forward is at 0.
  g_Calendar.m_fTimeScale = 1.0f;
  g_Calendar.m_fBaseTimeScale = 1.0f;
}

void AdvanceCalendar(f32 dt, i32 presses, bool resetFastForward) {
  cGameCalendar& c = g_Calendar;
  for (i32 i = 0; i < presses; ++i) {
    if (c.m_fFastForward < FAST_FORWARD_MAX_LEVEL) {
      c.m_fFastForward += 1.0f;
      if (c.m_fFastForward > FAST_FORWARD_MAX_LEVEL) c.m_fFastForward = FAST_FORWARD_MAX_LEVEL;
      PlayWorldSound(11, 1.0f, 1.0f);
      NotifyTimeFastForward(THREAD_SLOT_MAIN);
    }
  }
  if (resetFastForward) c.m_fFastForward = 0;
  f32 level = c.m_fFastForward < 4.0f ? c.m_fFastForward : 4.0f;
  // Speed stops rising at level 4, while the level itself can reach 7, so higher levels only last
  // longer. With a base scale of 1, level 4 or more gives 4 * 10 + 1 = 41.
  c.m_fTimeScale = IsTutorialHoldingGameTime() ? 0.0f : level * 10.0f + c.m_fBaseTimeScale;
  // At scale 1 a real second is 2 game hours, so a day takes 12 seconds.
  f32 h = dt * c.m_fTimeScale * 2.0f;
  // Only the extra days beyond the normal pace use up fast forward; a slow pace never adds any.
  f32 extra = h - dt * 2.0f;
  // One level is used up per extra day. While the tutorial holds time, h is 0 and extra is
  // negative, so the level is kept.
  if (extra > 0) c.m_fFastForward -= extra / 24.0f;
  if (c.m_fFastForward < 0) c.m_fFastForward = 0;
  c.m_fPrevHour = c.m_fHour;
  // One step may cross several midnights: hour 23 plus 50 hours is 73, which gives 3 days and
  // leaves hour 1.
  i32 n = i32(c.m_fHour + h) / 24;
  c.m_fHour = c.m_fHour + h - 24.0f * f32(n);
  c.m_nPrevDay = c.m_nDay;
  c.m_nDay += n;
  c.m_fHoursLeft -= h;
  // The hours borrow 24 from a remaining day: 1 day and 0.5 hours less 2 hours becomes 0 days and
  // 22.5 hours. Without a day to borrow they stop at 0, which IsTimeLimitReached tests for.
  if (c.m_fHoursLeft < 0) {
    if (c.m_nDaysLeft >= 1) {
      c.m_nDaysLeft -= 1;
      c.m_fHoursLeft += 24.0f;
    } else {
      c.m_fHoursLeft = 0;
    }
  }
  i32 dd, mm, yy;
  i32 careerDay = g_nCareerStartDay;
  careerDay = GetCurrentOperationCareerDay();
  DayNumberToDate(careerDay + c.m_nDay, &dd, &mm, &yy);
  std::snprintf(g_acCalendarText, sizeof(g_acCalendarText), "%s %d, %d", GetMonthName(mm), dd, yy);
  // This bit flips every 4096 ms, so the date and the time left take turns while a limit is
  // running.
  if ((c.m_nDaysLeft > 0 || c.m_fHoursLeft > 0) && (g_GameClock.timeMs & 0x1000)) {
    if (c.m_nDaysLeft > 0)
      std::snprintf(g_acCalendarText, sizeof(g_acCalendarText), "%d days left", c.m_nDaysLeft);
    else if (c.m_fHoursLeft < 1.0f)
      std::snprintf(g_acCalendarText, sizeof(g_acCalendarText), "%d minutes left", i32(c.m_fHoursLeft * 60.0f));
    else
      std::snprintf(g_acCalendarText, sizeof(g_acCalendarText), "%d hours left", i32(c.m_fHoursLeft));
  }
}

void UpdateCalendar(i32) {
  i32 presses = 0;
  bool reset = false;
  // No fast forward while the frontend holds the game or during a running network game.
  if (!IsGameFrontendPausing() && !IsWorldNetRunning()) {
    bool pad = WasPadButtonPressed(PAD_RIGHT_SHOULDER);
    bool middle = g_aMouse[0].m_abButtons[MOUSE_BUTTON_MIDDLE] && !g_aMouse[1].m_abButtons[MOUSE_BUTTON_MIDDLE];
    bool space = g_abKeys[0x20] && !g_abKeysPrevious[0x20] && !g_bContinueTaken &&
                 g_GameClock.timeMs > g_nContinueTime + 100;
    if ((pad || middle || space) && !IsFastForwardLocked()) presses = 1;
    reset = WasPadButtonPressed(PAD_LEFT_SHOULDER);
  }
  AdvanceCalendar(g_GameClock.dtSeconds, presses, reset);
  f32 alpha = 1.0f - g_fScreenDim;
  if (!IsHudDateHidden() && alpha > 0) {
    const f32 colour[4] = {0.6f, 0.7f, 1.0f, alpha};
    QueueHudText(g_acCalendarText, 0.007f, colour, true);
  }
}

void SetTimeLimit(i32 days, f32 hours) {
  g_Calendar.m_nDaysLeft = days;
  g_Calendar.m_fHoursLeft = hours;
}

// Also true after ResetCalendar, until SetTimeLimit gives a limit.
bool IsTimeLimitReached() { return g_Calendar.m_nDaysLeft < 1 && g_Calendar.m_fHoursLeft <= 0; }

// Day 0 is 1 January 2014 and each year has 365 days, without leap years. The month is returned
// from 0: day 59 starts as d = 60, loses 31 and then 28, and ends as day 1 of month 2, March.
void DayNumberToDate(i32 day, i32* dayOfMonth, i32* month, i32* year) {
  if (day < 0) day = 0;
  *year = 2014 + day / 365;
  i32 d = day % 365 + 1;
  i32 m = 0;
  while (m < 11 && d > kMonthDays[m]) d -= kMonthDays[m++];
  *dayOfMonth = d;
  *month = m;
}

const char* GetMonthName(i32 month) { return (month >= 0 && month < 12) ? kMonthNames[month] : ""; }

// There is a single slot, so a second push replaces the first.
void PushCalendar() {
  g_Calendar.m_Pushed = static_cast<const cCalendarValues&>(g_Calendar);
  g_Calendar.m_bPushed = 1;
}

void PopCalendar() {
  // The fast-forward level survives the pop; the other values return to those pushed.
  f32 ff = g_Calendar.m_fFastForward;
  static_cast<cCalendarValues&>(g_Calendar) = g_Calendar.m_Pushed;
  g_Calendar.m_fFastForward = ff;
  g_Calendar.m_bPushed = 0;
}

namespace {
// Eleven 4-byte values; the time scale, fast-forward level and hour stand twice, and the loader reads
// the repeated values twice. The base time scale is not in the block.
template <class V> constexpr void VisitCalendar(V& v, cGameCalendar& c) {
  v.Field(0, c.m_fTimeScale);
  v.Field(4, c.m_fFastForward);
  v.Field(8, c.m_fHour);
  v.Field(12, c.m_fPrevHour);
  v.Field(16, c.m_fTimeScale);
  v.Field(20, c.m_fFastForward);
  v.Field(24, c.m_fHour);
  v.Field(28, c.m_nDay);
  v.Field(32, c.m_nPrevDay);
  v.Field(36, c.m_fHoursLeft);
  v.Field(40, c.m_nDaysLeft);
}
static_assert(MeasureFields(VisitCalendar<cFieldSizer>) == CALENDAR_SAVE_BYTES, "calendar block is 44 bytes");
}  // namespace

void EncodeCalendar(u8 out[CALENDAR_SAVE_BYTES]) {
  cFieldWriter w{out};
  VisitCalendar(w, g_Calendar);
}

void DecodeCalendar(const u8 in[CALENDAR_SAVE_BYTES]) {
  cFieldReader r{in};
  VisitCalendar(r, g_Calendar);
}

void SaveCalendar(FILE* file) {
  u8 b[CALENDAR_SAVE_BYTES];
  EncodeCalendar(b);
  if (file) std::fwrite(b, 1, sizeof(b), file);
}

bool LoadCalendar(FILE* file) {
  u8 b[CALENDAR_SAVE_BYTES];
  // A short read returns before decoding, so the calendar stays as it was.
  if (!file || std::fread(b, 1, sizeof(b), file) != sizeof(b)) return false;
  DecodeCalendar(b);
  return true;
}
