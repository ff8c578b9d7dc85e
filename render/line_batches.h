#pragma once
// Lines drawn during a frame, in five fixed lists: thin screen and world lines (list 0 per frame,
// list 1 double-buffered with the computer-player passes), thick world lines, thick screen lines and
// outlined screen lines.
#include "core/types.h"

enum : i32 {
  THIN_LINE_CAPACITY = 2048,
  THICK_LINES_3D_CAPACITY = 1800,
  THICK_LINES_2D_CAPACITY = 1024,
  OUTLINED_LINES_2D_CAPACITY = 2048,
  LINES_PER_DRAW = 128,
};

// The z of a thin line's first end that marks a screen line.
constexpr f32 kScreenLineZ = -99999.9f;

struct cLineVertex {  // laid out as a sprite vertex
  f32 position[3];
  f32 colour[4];
  f32 uv[2];
  f32 extra;
};
struct cThinLine {
  cLineVertex end[2];
};
struct cThickLine {
  cThinLine line;
  f32 width0, width1;  // half widths at the two ends
};

extern f32 g_fLineWidthScale;

void ResetLineBatches();
// A frame that is not rendered drops what it queued: thin list 0 and the thick and outlined lists.
// Thin list 1 keeps its two banks, which alternate between frames.
void DiscardFrameLines();
void LineVertexBuffer_OnD3D10CreateDevice();
void LineVertexBuffer_OnD3D10DestroyDevice();
cThinLine* AllocThinLine(i32 list);
void FlipThinLines3DBank();
void UpdateLineWidthScale();
void AddThinLine2D(f32 x0, f32 y0, f32 x1, f32 y1, const f32 colour0[4], const f32 colour1[4], i32 list);
void AddThinLine3D(f32 x0, f32 y0, f32 z0, f32 x1, f32 y1, f32 z1, const f32 colour0[4],
                   const f32 colour1[4], i32 list);
void AddThinCross3D(f32 x, f32 y, f32 z, f32 halfSize, const f32 colour[4], i32 list);
void AddThickLine3D(const f32 p0[3], const f32 p1[3], const f32 colour0[4], const f32 colour1[4],
                    f32 width0, f32 width1);
void AddThickLine2D(f32 x0, f32 y0, f32 x1, f32 y1, const f32 colour0[4], const f32 colour1[4],
                    f32 width0, f32 width1);
void AddOutlinedLine2D(f32 x0, f32 y0, f32 x1, f32 y1, const f32 colour0[4], const f32 colour1[4],
                       f32 width0, f32 width1);
void DrawThickLineList(const cThickLine* records, u32 count, f32 widthScale, f32 colourScale);
void RenderThinLines();
void RenderThickLines3D(bool alphaPass);
void RenderThickLines2D();
void RenderOutlinedLines2D();

// Expands one thick line into six vertices (triangles A B C and B D C) with side vectors s0 and s1.
void ExpandThickLine(const cThickLine& line, const f32 s0[3], const f32 s1[3], f32 colourScale,
                     cLineVertex out[6]);

// Counts for diagnostics and tests.
u32 GetThinLineCount(i32 list);
u32 GetThickLines3DCount();
u32 GetThickLines2DCount();
u32 GetOutlinedLines2DCount();
const cThickLine* GetThickLines3D();
