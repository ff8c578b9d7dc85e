#pragma once
// A synthetic operation for the simulator: nations with cities, barracks and armies spread over
// the globe, some of them marching on a neighbour's capital.
#include "core/types.h"

struct cSimScenario {
  i32 m_nNations = 6;
  i32 m_nCitiesPerNation = 20;
  i32 m_nArmiesPerNation = 60;
  u32 m_nSeed = 1;
};

void BuildSimScenario(const cSimScenario& s);
// Gives every player that owns something in the loaded world a nation and the computer kind.
void AssignNationsToOwners();
// N infantry beside every city of a nation in play (capped by the army pool) and the given funds.
void SpawnSimStartArmies(i32 perCity, f32 funds);
