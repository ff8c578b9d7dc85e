#pragma once
// The per-frame queues that DiscardFrameQueues empties beside the rings and the quad queue: thin
// line list 0, the thick and outlined line lists and the glow sprites (thin list 1 keeps its banks).
// Their owners provide these; until a build has them they are weak and skipped.
void DiscardFrameLines() __attribute__((weak));
void DiscardGlowSprites() __attribute__((weak));
