#pragma once
// The world generator's fixed tables: the cities the operations name, and which nation of the
// nations table holds which country.
#include <string>

#include "core/types.h"
#include "tools/geodata/geodata.h"

namespace worldgen {

struct cRequiredCity {
  u32 geoId;         // GeoNames id
  const char* name;  // the spelling the operation scripts hash
};
extern const cRequiredCity kRequiredCities[];
extern const u32 kRequiredCityCount;

// Nation index (0 neutral) of a Natural Earth country (by its numeric id, or its name where the
// source has no id); p decides the nations that hold part of a country (Scotland).
i32 NationOfCountry(const std::string& id, const std::string& name, geodata::cGeoVector p);
// The same by the GeoNames ISO 3166 alpha-2 code.
i32 NationOfIsoAlpha2(const std::string& cc, geodata::cGeoVector p);
// Nations with nuclear bases, and how many.
struct cNuclearPower {
  i32 nation;
  u32 bases;
};
extern const cNuclearPower kNuclearPowers[];
extern const u32 kNuclearPowerCount;

}  // namespace worldgen
