// telvaro-worldgen: makes the world's data files from Natural Earth and GeoNames.
// Usage: telvaro-worldgen <tools/node_modules> <cities.tsv> <output data folder> [map picture.png]
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/worldgen/world_files.h"
#include "tools/worldgen/worldgen.h"

// Runs the generation stages in a fixed order over one cWorld, which later stages read and extend.
// A stage that reports failure leaves its reason in the shared error string, and the first such
// failure ends the run with exit code 1; too few arguments end it with 2. BuildGraph needs the
// coast rings in the world, and the data files are written only once ValidateWorld has passed.
int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: telvaro-worldgen <node_modules> <cities.tsv> <data folder> [picture.png]\n");
    return 2;
  }
  // The game's file layer resolves relative paths beside the program: give it absolute ones.
  const std::string modules = argv[1], cities = argv[2];
  const std::string out = std::filesystem::absolute(argv[3]).lexically_normal().string();
  const auto t0 = std::chrono::steady_clock::now();
  worldgen::cWorld world;
  std::string error;
  // Captures error by reference, so it prints what the failing stage has just stored; its result
  // doubles as the exit code.
  auto fail = [&](const char* stage) {
    std::fprintf(stderr, "telvaro-worldgen: %s failed: %s\n", stage, error.c_str());
    return 1;
  };
  // Shows the time since t0, not the stage's own: stages of 40 s and 20 s print 40.0 and 60.0.
  auto stamp = [&](const char* what) {
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    worldgen::Progress("%s done (%.1f s)", what, s);
  };
  if (!worldgen::BuildCoastlines(modules, cities, &world, &error)) return fail("coastlines");
  stamp("coastlines");
  if (!worldgen::BuildGraph(&world, &error)) return fail("map graph");
  stamp("map graph");
  if (!worldgen::InstallGraph(world, out, &error)) return fail("map and bsp files");
  stamp("map and bsp files written and loaded");
  if (!worldgen::ChooseCities(cities, &world, &error)) return fail("cities");
  stamp("cities");
  if (!worldgen::PlaceFacilities(&world, &error)) return fail("facilities");
  stamp("facilities");
  if (!worldgen::BuildStrategicPoints(&world, &error)) return fail("strategic points");
  stamp("strategic points and distance tables");
  worldgen::BuildRegions(&world);
  worldgen::BuildCityLights(cities, &world);
  stamp("regions and city lights");
  if (!worldgen::ValidateWorld(world, &error)) return fail("validation");
  stamp("validation");
  if (!worldgen::WriteWorldFiles(world, out, &error)) return fail("writing");
  if (!worldgen::CheckWorldFiles(out, world, &error)) return fail("reading back");
  stamp("data files written and read back");
  // Comes last, so a failed picture still gives exit code 1 although the data files are already
  // written and read back.
  if (argc > 4) {
    if (!worldgen::WriteMapPicture(world, argv[4], &error)) return fail("map picture");
    stamp("map picture");
  }
  return 0;
}
