#pragma once
// The moon sphere: an 18-segment sphere mesh of unit radius drawn with the moon shader.
#include "core/types.h"

class cBaseCam;

void CreateMoonMesh();
void ReleaseMoonMesh();
// Draws the moon with a world matrix (row vectors) and a camera: the constants go to vertex slot 0.
void DrawMoonMesh(const f32 world[16], const cBaseCam* camera);
