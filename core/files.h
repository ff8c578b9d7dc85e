#pragma once
// All file input and output: raw byte blocks over the C runtime's buffered files, and one text-line
// reader. Relative paths are taken from the program's folder; "\" and "//" in path texts become "/".
#include <cstdio>
#include <vector>

#include "core/types.h"
#include "platform/sys/sys.h"

// The longest line ReadFileLine keeps; the rest of a longer line is read and dropped.
constexpr u32 FILE_LINE_CAPACITY = 1024;

FILE* OpenFileRead(const char* path);
FILE* OpenFileWrite(const char* path);
// Returns the number of bytes read, less than count at the end of the file.
u32 ReadFileBytes(FILE* file, void* buffer, u32 count);
void WriteFileBytes(FILE* file, const void* buffer, u32 count);
// Reads a whole file of a game path into out, at most maxBytes of it (SysReadWholeFile).
eSysFileRead ReadWholeFile(const char* path, u32 maxBytes, std::vector<u8>* out);
// Reads the next line (tabs dropped) into a static buffer and points line at it; returns the line's
// length plus 1, or 0 when no line was read (a last line without a line end is not returned).
// Main thread only: the buffer is shared.
u32 ReadFileLine(FILE* file, char** line);
