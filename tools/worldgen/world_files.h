#pragma once
// The output stage of the world generator: the data files written through the game's own builders
// and writers (map graph, coast BSP, bridges, regions, distance tables, AI mesh, facility records)
// and read back with its loaders. Only the city lights are encoded here: the game has no writer
// for them.
#include <string>
#include <vector>

#include "tools/worldgen/worldgen.h"

namespace worldgen {

constexpr u32 kFacilityGeneration = 1;  // every placed slot carries generation 1, so no handle is 0

// Writes the map graph and the coast BSP and loads them with the game's loaders (with the route
// search state), so that the later stages run the game's own visibility sweep, flood and side tests.
bool InstallGraph(const cWorld& world, const std::string& dataDir, std::string* error);
// Writes the other files.
bool WriteWorldFiles(const cWorld& world, const std::string& dataDir, std::string* error);
// Reads every file back and checks it against the world it came from.
bool CheckWorldFiles(const std::string& dataDir, const cWorld& world, std::string* error);

// The generated graph as the game's map loader holds it (after ReadMapGraph or LoadWorldMapFrom).
bool GraphFromLoadedMap(cGraph* g);

bool WriteMapPicture(const cWorld& world, const std::string& path, std::string* error);

}  // namespace worldgen
