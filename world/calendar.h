#pragma once
// Game hours and days from the game clock; the pace of everything in the world.
#include <cstdio>

#include "core/types.h"

constexpr u32 CALENDAR_SAVE_BYTES = 44;
constexpr f32 FAST_FORWARD_MAX_LEVEL = 7.0f;

struct cCalendarValues {
  f32 m_fTimeScale;
  f32 m_fBaseTimeScale;
  f32 m_fFastForward;
  f32 m_fHour;
  f32 m_fPrevHour;
  i32 m_nDay;
  i32 m_nPrevDay;
  f32 m_fHoursLeft;
  i32 m_nDaysLeft;
};

struct cGameCalendar : cCalendarValues {
  u8 m_bPushed;
  cCalendarValues m_Pushed;
};

extern cGameCalendar g_Calendar;
extern i32 g_nCareerStartDay;           // the shown date's first day when no operation is current
extern char g_acCalendarText[64];       // the line the HUD shows this tick

void ResetCalendar();
void UpdateCalendar(i32 iThreadSlot);
// The calendar step with the fast-forward presses of this tick already counted (the only place
// the calendar advances).
void AdvanceCalendar(f32 dtSeconds, i32 fastForwardPresses, bool resetFastForward);
void SetTimeLimit(i32 days, f32 hours);
bool IsTimeLimitReached();
void DayNumberToDate(i32 day, i32* dayOfMonth, i32* month, i32* year);
const char* GetMonthName(i32 month);
void PushCalendar();
void PopCalendar();
void EncodeCalendar(u8 out[CALENDAR_SAVE_BYTES]);
void DecodeCalendar(const u8 in[CALENDAR_SAVE_BYTES]);
void SaveCalendar(FILE* file);
bool LoadCalendar(FILE* file);
// Game hours of a tick of dt seconds at the current scale.
inline f32 TickGameHours(f32 dtSeconds) { return dtSeconds * g_Calendar.m_fTimeScale * 2.0f; }
