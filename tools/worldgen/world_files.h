#pragma once
// The output stage of the world generator: the data files written through the game's own writers
// (map graph, bridges, regions, distance tables, AI mesh, facility records) and read back with its
// loaders. The coast BSP and the city lights are encoded here: the game's tree builder does not fit
// a coast of this size into its 3000 nodes, and the city lights have no writer in the game.
#include <string>
#include <vector>

#include "tools/worldgen/worldgen.h"

namespace worldgen {

// Format constants.
constexpr u32 kStrategicPointBytes = 24;
constexpr u32 kBspNodeCount = 3000, kBspLeafItems = 50000, kBspNodeBytes = 52, kBspFileBytes = 268012;

struct cBspNode {
  float normal[3];
  float frontCentre[3], backCentre[3];
  float frontCos, backCos;
  u32 front;  // inner: front child; leaf: bits 0-21 first item, bits 22-31 count
  u32 back;   // back child; 0 marks a leaf
};

struct cBsp {
  std::vector<cBspNode> m_aNodes;
  std::vector<u16> m_aItems;
};

// Builds the coastline BSP over the graph's edges; false when it does not fit the file.
bool BuildCoastBsp(const cGraph& g, cBsp* bsp, std::string* error);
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
bool WritePng(const std::string& path, u32 width, u32 height, const std::vector<u8>& rgb, std::string* error);

}  // namespace worldgen
