/*
 * Drops diagnostic lines before formatting them unless the environment switch was present at the
 * first check; later changes go unnoticed.
 */
#include "core/debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

bool IsDebugOutputOn() {
  static const bool on = std::getenv("TELVARO_DEBUG") != nullptr;
  return on;
}

void DebugPrint(const char* fmt, ...) {
  if (!IsDebugOutputOn()) return;
  va_list args;
  va_start(args, fmt);
  std::vfprintf(stderr, fmt, args);
  va_end(args);
}
