#pragma once
// The small passes that tidy a computer nation's land armies, the one pass of nations out of play,
// and the target and recipient choices the planning passes share.
#include "core/types.h"

class cUnit;

// The nation may attack the facility: its AI owner is in play and another nation the nation is at
// war with, whose war-target flags allow attacking facilities.
bool MayAttackFacility(i32 nation, i32 facilitySlot);
// The nation that receives a nation's gifts: a random ally (the local human or a computer nation),
// else a random computer nation at peace, else one at war, else the local human; -1 none.
i32 ChooseDonationRecipientNation(i32 nation);
// The same for one army, counting only nations with a base for its type within its range.
i32 ChooseUnitRecipientNation(const cUnit* army);
bool AnyCarrierWithin(cUnit* const* armies, i32 count, const f32 position[3], f32 chord);
// The facility slot stands among the city's neighbour entries before the first -1.
bool IsNeighbourCity(i32 citySlot, i32 facilitySlot);
// The best city to attack from a region of the nation, with the staging point on the land route
// from the region's nearest city; extra strength joins the nation's aircraft. False when none.
bool ChooseOffensiveTarget(i32 nation, i32 region, f32 extra, i32* outCity, f32 outStaging[3], i32 iThreadSlot);
