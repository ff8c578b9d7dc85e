/*
 * Turns a country code and a position into a nation index, and holds the fixed lists of required
 * cities and nuclear powers. Both lookups walk the same country table from the top, one by numeric
 * id and one by two-letter code, and give 0 when no row matches. A match for Britain then passes
 * through a split by latitude and longitude, which may turn it into Scotland. The nuclear list
 * uses the same nation numbers, so renumbering a nation means changing both tables.
 */
#include "tools/worldgen/worldgen_tables.h"

#include <cstring>

namespace worldgen {

// ValidateWorld looks these names up letter by letter and accepts only printable ASCII of up to 31
// characters, hence Bogota and Xian without accents or apostrophe.
const cRequiredCity kRequiredCities[] = {
    {5809844, "Seattle"},      {5391959, "San Francisco"}, {5368361, "Los Angeles"},
    {5308655, "Phoenix"},      {4699066, "Houston"},       {4684888, "Dallas"},
    {4335045, "New Orleans"},  {4164138, "Miami"},         {4140963, "Washington"},
    {5128581, "New York"},     {4930956, "Boston"},        {4887398, "Chicago"},
    {5419384, "Denver"},       {1816670, "Beijing"},       {2034937, "Shenyang"},
    {1790630, "Xian"},         {1791247, "Wuhan"},         {1796236, "Shanghai"},
    {1819729, "Hong Kong"},    {3688689, "Bogota"},        {3435910, "Buenos Aires"},
    {3687925, "Cali"},         {3860259, "Cordoba"},       {3657509, "Guayaquil"},
    {3936456, "Lima"},         {3674962, "Medellin"},      {3703443, "Panama City"},
    {3871336, "Santiago"},     {1701668, "Manila"},        {1880252, "Singapore"},
    {5856195, "Honolulu"},     {1835848, "Seoul"},         {1566083, "Ho Chi Minh City"},
    {524901, "Moscow"},        {756135, "Warsaw"},         {1261481, "New Delhi"},
    {993800, "Johannesburg"},
};
// Exported because the header declares the array without a size, so other sources cannot work it
// out.
const u32 kRequiredCityCount = sizeof(kRequiredCities) / sizeof(kRequiredCities[0]);

namespace {

// The numeric id is text and is compared as text, so its leading zeros count: "036" is found, "36"
// is not.
struct cCountryNation {
  const char* numeric;  // Natural Earth id (ISO 3166 numeric)
  const char* alpha2;   // GeoNames country code
  i32 nation;
};

// The nations of the table that are countries, with the territories they hold. The South, United
// Arab Nations and the rogue commander hold no territory of their own: operations give them cities.
const cCountryNation kCountryNations[] = {
    {"840", "US", 1},  {"630", "PR", 1},  {"316", "GU", 1},  {"850", "VI", 1},  {"016", "AS", 1},
    {"580", "MP", 1},  {"826", "GB", 3},  {"832", "JE", 3},  {"831", "GG", 3},  {"833", "IM", 3},
    {"156", "CN", 4},  {"344", "HK", 4},  {"446", "MO", 4},  {"124", "CA", 5},  {"036", "AU", 6},
    {"076", "BR", 7},  {"528", "NL", 8},  {"250", "FR", 9},  {"258", "PF", 9},  {"540", "NC", 9},
    {"276", "DE", 10}, {"643", "RU", 12}, {"392", "JP", 13}, {"380", "IT", 14}, {"724", "ES", 15},
    {"192", "CU", 16}, {"170", "CO", 17}, {"032", "AR", 18}, {"152", "CL", 19}, {"356", "IN", 20},
    {"050", "BD", 21}, {"408", "KP", 22}, {"764", "TH", 23}, {"702", "SG", 24}, {"360", "ID", 25},
    {"608", "PH", 26}, {"578", "NO", 27}, {"752", "SE", 28}, {"246", "FI", 29}, {"248", "AX", 29},
    {"158", "TW", 30}, {"484", "MX", 31}, {"591", "PA", 32}, {"214", "DO", 33}, {"208", "DK", 34},
    {"304", "GL", 34}, {"234", "FO", 34}, {"616", "PL", 35}, {"792", "TR", 36}, {"688", "RS", 37},
    {"504", "MA", 38}, {"012", "DZ", 39}, {"434", "LY", 40}, {"818", "EG", 41}, {"376", "IL", 42},
    {"372", "IE", 43}, {"620", "PT", 44}, {"682", "SA", 45}, {"710", "ZA", 46}, {"352", "IS", 47},
    {"300", "GR", 48}, {"364", "IR", 49}, {"368", "IQ", 50}, {"784", "AE", 51}, {"729", "SD", 52},
    {"384", "CI", 53}, {"566", "NG", 54}, {"586", "PK", 55}, {"704", "VN", 56}, {"410", "KR", 57},
    {"180", "CD", 58}, {"404", "KE", 59},
};

// Scotland has no row in the table; it is reached only through SplitBritain.
constexpr i32 kBritain = 3, kScotland = 60;

// Scotland holds the part of Britain north of the border from the Solway Firth to the Tweed.
i32 SplitBritain(i32 nation, geodata::cGeoVector p) {
  if (nation != kBritain) return nation;
  double lat, lon;
  geodata::ToLatLonDegrees(p, &lat, &lon);
  // North of 55.8 degrees longitude does not matter; between 54.95 and 55.8 only points at or west
  // of -2.6 count. Edinburgh at 55.95 passes the first test and Dumfries at 55.07, -3.6 the
  // second, while Newcastle at 54.97, -1.6 stays with Britain.
  if (lat >= 55.8 || (lat >= 54.95 && lon <= -2.6)) return kScotland;
  return nation;
}

}  // namespace

i32 NationOfCountry(const std::string& id, const std::string&, geodata::cGeoVector p) {
  for (const auto& c : kCountryNations)
    if (id == c.numeric) return SplitBritain(c.nation, p);
  return 0;
}

// The comparison is exact, so the code must be in capitals. The position matters only for rows of
// nation 3.
i32 NationOfIsoAlpha2(const std::string& cc, geodata::cGeoVector p) {
  for (const auto& c : kCountryNations)
    if (cc == c.alpha2) return SplitBritain(c.nation, p);
  return 0;
}

// Each row is a nation number and its count of bases, so {12, 3} gives Russia three. The rows add
// up to 14 bases.
const cNuclearPower kNuclearPowers[] = {
    {1, 3}, {12, 3}, {4, 2}, {3, 1}, {9, 1}, {20, 1}, {55, 1}, {42, 1}, {22, 1},
};
const u32 kNuclearPowerCount = sizeof(kNuclearPowers) / sizeof(kNuclearPowers[0]);

}  // namespace worldgen
