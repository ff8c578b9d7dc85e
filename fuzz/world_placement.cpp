// The placement files: facility, owner and army records from outside. The first byte picks the
// reader; whatever the bytes, every live object afterwards is sound.
#include <cmath>

#include "world/facilities.h"
#include "world/placement.h"
#include "world/units.h"
#include "world/world_links.h"
#include "world/world_tick.h"

namespace {
void CheckWorld() {
  FOR_EACH_LIVE_UNIT(u) {
    if (u->m_nType < 1 || u->m_nType > 9 || u->m_nOwner >= 64 || !std::isfinite(u->m_afPosition[0])) __builtin_trap();
    // A carried unit must hold a carrier handle that still resolves in the unit pool.
    if (u->IsCarried() && !g_UnitPool.GetByHandle(static_cast<cInfantry*>(u)->m_hCarrier)) __builtin_trap();
  }
  FOR_EACH_FACILITY(f) {
    // A zero at index 31 keeps the name to 31 characters at most.
    if (f->m_nType > FACILITY_NUCLEAR_BASE || f->m_acName[31] != 0) __builtin_trap();
    if (f->m_nOwner >= 64 && f->m_nOwner != OWNER_OUT_OF_PLAY) __builtin_trap();
    if (f->m_nType == FACILITY_CITY && static_cast<cCity*>(f)->m_nHarbours > 2) __builtin_trap();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  // The static initialiser runs this set-up once per process, in the order written; later inputs
  // reuse the same world.
  static bool once = (SetWorldSoundsOn(false), InitWorldOnce(), StartWorldLevel(), true);
  (void)once;
  if (size < 1) return 0;
  const u8* body = data + 1;
  u32 n = u32(size - 1);
  switch (data[0] % 3) {
    case 0: ApplyFacilityPlacementBytes(body, n); break;
    case 1:
      // Both readers get the same bytes, so the owner records meet whatever facilities those bytes
      // have just placed.
      ApplyFacilityPlacementBytes(body, n);
      ApplyFacilityOwnerBytes(body, n);
      break;
    default: ApplyUnitPlacementBytes(0, body, n); break;
  }
  CheckWorld();
  // One tick runs over the placed objects, so records that pass the checks must also survive being
  // simulated.
  RunWorldTick(0);
  // Both pools are emptied so that the next input does not start with this one's objects.
  ClearFacilityPool();
  g_UnitPool.Clear();
  return 0;
}
