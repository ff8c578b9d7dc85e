#pragma once
// Spherical geometry on the unit globe (drawn at radius 400): angles and unit vectors, great-circle
// angles, cones, triangles and arc crossings, tangent frames, stepping and random points.
#include "core/types.h"

constexpr f32 GLOBE_DRAW_RADIUS = 400.0f;
// The result of AngleToGreatCircleSegment when the point is too far from the arc's plane.
constexpr f32 GLOBE_FAR_FROM_ARC = 999999.9f;

// Codes of AngleToGreatCircleSegment.
enum : i32 {
  ARC_CODE_FAR = 0,
  ARC_CODE_INSIDE = 1,
  ARC_CODE_END_A = 2,
  ARC_CODE_END_B = 3,
};

// --- Angles and vectors -----------------------------------------------------------------------
void GlobeAnglesToVector(f32 az, f32 pol, f32 out[3], f32 radius);
void GlobeVectorToAngles(f32 x, f32 y, f32 z, f32 out[2]);
f32 AngleBetweenUnitVectors(const f32 a[3], const f32 b[3]);
bool DoConesOverlap(f32 ax, f32 ay, f32 az, f32 cosA, f32 bx, f32 by, f32 bz, f32 cosB);
void StepTowardOnSphere(f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz, f32 maxAngle, f32 out[3]);
void Rotate2D(f32 v[2], f32 angle);
void ProjectOntoTangentPlane(f32 v[3], const f32 n[3]);

// --- Tangent frames ---------------------------------------------------------------------------
void MakeTangentFrameFromPole(const f32 v[3], f32 north[3], f32 side[3]);
void MakeTangentFrameTilted(const f32 v[3], f32 side[3], f32 up[3]);
void MakeTangentFrameSkewed(f32 x, f32 y, f32 z, f32 a[3], f32 b[3]);

// --- Arcs, triangles and crossings --------------------------------------------------------------
f32 AngleToGreatCircleSegment(f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz, f32 px, f32 py, f32 pz,
                              f32 out[3], f32 maxPlaneDist, i32* code);
bool MeasureCrossAlongTrack(f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz, f32 px, f32 py, f32 pz,
                            f32 limit, f32* cross, f32* along);
bool IsInsideSphericalTriangle(f32 px, f32 py, f32 pz, f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz,
                               f32 cx, f32 cy, f32 cz, f32 tolerance);
bool IsBetweenOnGreatCircle(f32 px, f32 py, f32 pz, f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz);
bool DoGreatCircleSegmentsCross(f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz, f32 cx, f32 cy, f32 cz,
                                f32 dx, f32 dy, f32 dz);
bool IntersectGreatCircleSegments(f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz, f32 cx, f32 cy,
                                  f32 cz, f32 dx, f32 dy, f32 dz, f32 out[3]);

// --- Placement on the sphere --------------------------------------------------------------------
// Heading 0 points toward +z, pi/2 toward increasing azimuth; distance is a tangent offset.
f32* RandomPointNearOnSphere(f32 out[3], f32 x, f32 y, f32 z, f32 heading, f32 spread, f32 distance);
void ProjectOntoGlobeFacet(f32 p[3], f32 normal[3]);
