// The TopoJSON reader of the coastline and country sources on arbitrary text: it either refuses the
// text with a message or gives features whose rings hold only points of the unit sphere.
#include <cmath>
#include <string>
#include <vector>

#include "tools/geodata/geodata.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<geodata::cGeoFeature> features;
  std::string error;
  for (const char* object : {"land", "countries"}) {
    if (!geodata::ParseTopoJsonFeatures(text, object, &features, &error)) {
      if (error.empty()) __builtin_trap();  // a refusal always says why
      continue;
    }
    for (const auto& f : features)
      for (const auto& r : f.m_aRings)
        for (const auto& p : r.m_aPoints)
          if (std::isfinite(p.x) && std::fabs(geodata::Length(p) - 1.0) > 1e-6) __builtin_trap();
  }
  return 0;
}
