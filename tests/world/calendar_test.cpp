/*
 * Tests the game calendar: day numbers turned into dates, the fast-forward level and the time
 * scale it gives, the countdown of a time limit, and the push, pop and save of the state. The
 * fixture tests drive the global g_Calendar through AdvanceCalendar, which takes real seconds, the
 * fast-forward presses and a reset flag, so each figure builds on the calls before it. At time
 * scale 1 a real second is two game hours.
 */
#include <cstring>

#include "world_fixture.h"

TEST(CalendarTest, DayNumbersToDates) {
  struct cCase {
    i32 day, dayOfMonth, month, year;
  };
  // Day numbers and months count from 0, days of the month from 1. Day 59 is 31 + 28, so it falls
  // on 1 March, month 2.
  const cCase cases[] = {{0, 1, 0, 2014}, {364, 31, 11, 2014}, {365, 1, 0, 2015}, {59, 1, 2, 2014}, {58, 28, 1, 2014}};
  for (const cCase& c : cases) {
    i32 d, m, y;
    DayNumberToDate(c.day, &d, &m, &y);
    EXPECT_EQ(d, c.dayOfMonth) << c.day;
    EXPECT_EQ(m, c.month) << c.day;
    EXPECT_EQ(y, c.year) << c.day;
  }
  EXPECT_STREQ(GetMonthName(11), "Dec");
}

TEST_F(WorldTest, FastForwardCapsAndDecays) {
  // A step of zero seconds takes the eight presses, capped at level 7, with no decay, so both
  // values can be compared exactly.
  AdvanceCalendar(0.0f, 8, false);
  EXPECT_EQ(g_Calendar.m_fFastForward, 7.0f);
  EXPECT_EQ(g_Calendar.m_fTimeScale, 41.0f);
  // 41 game hours scale: one second runs 82 game hours, 80 of them extra, 3.33 levels.
  AdvanceCalendar(1.0f, 0, false);
  EXPECT_NEAR(g_Calendar.m_fFastForward, 7.0f - 80.0f / 24.0f, 1e-4f);
  // Below one level the decay slows with the extra pace it uses up.
  for (int i = 0; i < 100; ++i) AdvanceCalendar(0.5f, 0, false);
  EXPECT_LT(g_Calendar.m_fFastForward, 1e-6f);
  EXPECT_NEAR(g_Calendar.m_fTimeScale, 1.0f, 1e-5f);
  AdvanceCalendar(0.1f, 1, true);  // the reset button wins over a press
  EXPECT_EQ(g_Calendar.m_fFastForward, 0.0f);
}

TEST_F(WorldTest, SlowOrFastBasePaceNeverRaisesFastForward) {
  // Base 0.5 runs one game hour per second, one less than normal pace. Taking that negative extra
  // off the level would raise it above 0.
  for (f32 base : {5.0f, 0.5f, 0.0f}) {
    ResetCalendar();
    g_Calendar.m_fBaseTimeScale = base;
    for (int i = 0; i < 10; ++i) AdvanceCalendar(0.1f, 0, false);
    EXPECT_EQ(g_Calendar.m_fFastForward, 0.0f) << base;
    EXPECT_EQ(g_Calendar.m_fTimeScale, base);
  }
  g_bTutorialHoldsGameTime = 1;
  AdvanceCalendar(1.0f, 1, false);
  EXPECT_EQ(g_Calendar.m_fTimeScale, 0.0f);
  EXPECT_EQ(g_Calendar.m_fFastForward, 1.0f);  // the level may still rise
}

TEST_F(WorldTest, HoursDaysAndTimeLimit) {
  for (int i = 0; i < 13; ++i) AdvanceCalendar(1.0f, 0, false);  // 26 game hours
  EXPECT_EQ(g_Calendar.m_nDay, 1);
  EXPECT_NEAR(g_Calendar.m_fHour, 2.0f, 1e-4f);
  EXPECT_EQ(g_Calendar.m_nPrevDay, 1);
  ResetCalendar();
  SetTimeLimit(0, 5.0f);
  EXPECT_FALSE(IsTimeLimitReached());
  AdvanceCalendar(2.25f, 0, false);  // 4.5 hours
  g_GameClock.timeMs = 0x1000;
  // The zero-length step uses up no time: 5 - 4.5 leaves half an hour for the text.
  AdvanceCalendar(0.0f, 0, false);
  EXPECT_STREQ(g_acCalendarText, "30 minutes left");
  // Two more hours run against the half hour left, and the countdown stops at 0 instead of going
  // negative.
  AdvanceCalendar(1.0f, 0, false);
  EXPECT_EQ(g_Calendar.m_fHoursLeft, 0.0f);
  EXPECT_TRUE(IsTimeLimitReached());
  SetTimeLimit(2, 1.0f);
  AdvanceCalendar(1.0f, 0, false);  // 2 hours: a day is broken into hours
  EXPECT_EQ(g_Calendar.m_nDaysLeft, 1);
  EXPECT_NEAR(g_Calendar.m_fHoursLeft, 23.0f, 1e-4f);
}

TEST_F(WorldTest, PushPopKeepsFastForwardAndCodecRoundTrips) {
  AdvanceCalendar(3.0f, 0, false);
  PushCalendar();
  f32 hour = g_Calendar.m_fHour;
  AdvanceCalendar(5.0f, 2, false);
  f32 ff = g_Calendar.m_fFastForward;
  // The pop brings back the hour held at the push but keeps the fast-forward level reached since.
  PopCalendar();
  EXPECT_EQ(g_Calendar.m_fHour, hour);
  EXPECT_EQ(g_Calendar.m_fFastForward, ff);
  EXPECT_EQ(g_Calendar.m_bPushed, 0);

  SetTimeLimit(3, 2.5f);
  u8 block[CALENDAR_SAVE_BYTES];
  EncodeCalendar(block);
  u32 word;
  std::memcpy(&word, block + 40, 4);
  EXPECT_EQ(word, 3u);  // days left is the last of the eleven words
  cGameCalendar saved = g_Calendar;
  ResetCalendar();
  DecodeCalendar(block);
  EXPECT_EQ(g_Calendar.m_fHour, saved.m_fHour);
  EXPECT_EQ(g_Calendar.m_nDay, saved.m_nDay);
  EXPECT_EQ(g_Calendar.m_fHoursLeft, 2.5f);
  EXPECT_EQ(g_Calendar.m_fTimeScale, saved.m_fTimeScale);
}
