#pragma once
// Where the city lights' small picture adds anything onto the scene (GPU-free).
#include <vector>

#include "core/types.h"

// A rectangle of the screen in whole pixels, y down: [x0, x1) x [y0, y1).
struct sScreenRect {
  u32 x0, y0, x1, y1;
};

// The part of a width x height screen that the lights' picture can add to. For every light, `corners`
// holds its quad's four corners in clip space (x, y, w: twelve values a light); the picture can be
// non-zero only within the quad's projected rectangle widened by `margin` pixels (what the filter
// reads beside a texel the light covers). With a cell size, the result is the cells of a grid of that
// many pixels from the top left that such a rectangle touches, joined into few rectangles (runs along
// a row; a run of the same span in the rows below extends it), those at the screen's right and bottom
// edges cut at the edge. With a cell size of 0 it is the one rectangle over all of them. A corner at or
// behind minW (near the camera's plane, its projection unbounded) gives the whole screen. No light or
// none on the screen: no rectangle.
void CoverCityGlowCells(const f32* corners, u32 lights, f32 minW, u32 width, u32 height, u32 cellSize, f32 margin,
                        std::vector<sScreenRect>* rects);
