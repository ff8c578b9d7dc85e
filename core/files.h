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

// --- Data files the player is told about ---------------------------------------------------------
// Every reader of the game's data files (map, BSP, regions, bridges, AI mesh, distance tables, globe
// meshes, cloud files, placement files, textures, sounds, shaders) that finds its file missing, short
// or refused says so here: one line on standard error, whether or not TELVARO_DEBUG is set, naming
// the file (a game path is shown as the absolute path it stands for) and the reason ("missing",
// "too short: 12 of 5120 bytes"). Any thread.
#if defined(__GNUC__)
void ReportDataFileProblem(const char* path, const char* reason, ...) __attribute__((format(printf, 2, 3)));
#else
void ReportDataFileProblem(const char* path, const char* reason, ...);
#endif
// The reason of a whole-file read that did not succeed: "missing", "too large", "cannot be read".
const char* DescribeFileRead(eSysFileRead read);
// Reads the next line (tabs dropped) into a static buffer and points line at it; returns the line's
// length plus 1, or 0 when no line was read (a last line without a line end is not returned).
// Main thread only: the buffer is shared.
u32 ReadFileLine(FILE* file, char** line);
