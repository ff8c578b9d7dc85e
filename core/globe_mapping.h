#pragma once
// The one mapping between geographic coordinates and the game's globe, shared by the game and every
// data generator. Latitude and longitude in radians, east positive; the result is a unit vector:
//   x = cos(lat)·cos(lon), y = −cos(lat)·sin(lon), z = sin(lat)
// which is the game's angle mapping with azimuth = lon + π and polar angle = π/2 − lat.
#include <cmath>

namespace globe_mapping {

constexpr double kPi = 3.14159265358979323846;

inline void LatLonToVector(double lat, double lon, double out[3]) {
  const double c = std::cos(lat);
  out[0] = c * std::cos(lon);
  out[1] = -c * std::sin(lon);
  out[2] = std::sin(lat);
}

inline void LatLonDegreesToVector(double latDeg, double lonDeg, double out[3]) {
  LatLonToVector(latDeg * kPi / 180.0, lonDeg * kPi / 180.0, out);
}

inline void LatLonDegreesToVector(float latDeg, float lonDeg, float out[3]) {
  double v[3];
  LatLonDegreesToVector(double(latDeg), double(lonDeg), v);
  for (int i = 0; i < 3; ++i) out[i] = float(v[i]);
}

// The inverse for a vector of any non-zero length: latitude in [−π/2, π/2], longitude in (−π, π].
inline void VectorToLatLon(const double v[3], double* lat, double* lon) {
  const double r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  *lat = std::asin(v[2] / r);
  *lon = std::atan2(-v[1], v[0]);
}

// Game angles (azimuth, polar angle) of a latitude and longitude.
inline void LatLonToGameAngles(double lat, double lon, double* az, double* pol) {
  double a = lon + kPi;
  if (a >= 2.0 * kPi) a -= 2.0 * kPi;
  if (a < 0.0) a += 2.0 * kPi;
  *az = a;
  *pol = kPi / 2.0 - lat;
}

}  // namespace globe_mapping
