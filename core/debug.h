#pragma once
// Diagnostics: printf-style lines that go to standard error only when TELVARO_DEBUG is set.

#if defined(__GNUC__)
void DebugPrint(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
#else
void DebugPrint(const char* fmt, ...);
#endif

// True when TELVARO_DEBUG is set (read once).
bool IsDebugOutputOn();
