#include "navigation/bridges.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/files.h"
#include "core/field_codec.h"
#include "navigation/nav_local.h"

cBridge g_aBridges[BRIDGE_CAPACITY];
u32 g_nBridges = 0;

namespace {
// The unread tail is kept, so a written file gives back the bytes it was read with.
template <class V> constexpr void VisitBridge(V& v, cBridge& b) {
  v.Field(0, b.m_afEndA);
  v.Field(12, b.m_afEndB);
  v.Field(24, b.m_aUnused);
}
static_assert(MeasureFields(VisitBridge<cFieldSizer>) == BRIDGE_RECORD_BYTES, "bridge fields must add up to the record");
constexpr u32 kBridgeFileMax = 4 + BRIDGE_CAPACITY * BRIDGE_RECORD_BYTES;
}  // namespace

bool LoadBridges(const char* path) {
  g_nBridges = 0;
  std::memset(g_aBridges, 0, sizeof(g_aBridges));
  std::vector<u8> bytes;
  // Without the file the game goes on with no bridges, and the player is told.
  const eSysFileRead read = ReadWholeFile(path, kBridgeFileMax + 4096, &bytes);
  if (read != SYS_FILE_READ_OK) {
    ReportDataFileProblem(path, "%s; no land bridges", DescribeFileRead(read));
    return true;
  }
  const u8* data = bytes.data();
  const u32 size = u32(bytes.size());
  bool ok = size >= 4;
  const char* problem = "too short";
  u32 n = ok ? GetU32(data) : 0;
  if (ok && n > BRIDGE_CAPACITY) {
    ok = false;
    problem = "refused: its bridge count is out of range";
  }
  if (ok && size < 4 + n * BRIDGE_RECORD_BYTES) ok = false;
  if (ok) {
    for (u32 i = 0; i < n; ++i) {
      cFieldReader r{data + 4 + i * BRIDGE_RECORD_BYTES};
      VisitBridge(r, g_aBridges[i]);
      if (!IsFinite3(g_aBridges[i].m_afEndA) || !IsFinite3(g_aBridges[i].m_afEndB)) ok = false;
    }
    problem = "refused: a bridge end is not finite";
  }
  if (!ok) {
    std::memset(g_aBridges, 0, sizeof(g_aBridges));
    ReportDataFileProblem(path, "%s; no land bridges", problem);
    return false;
  }
  g_nBridges = n;
  return true;
}

bool WriteBridges(const char* path, const cBridge* bridges, u32 count) {
  if (count > BRIDGE_CAPACITY) return false;
  // Always the full 16 records, as the reader asks for them.
  u8 buf[kBridgeFileMax] = {};
  PutU32(buf, count);
  for (u32 i = 0; i < count; ++i) {
    cFieldWriter w{buf + 4 + i * BRIDGE_RECORD_BYTES};
    VisitBridge(w, const_cast<cBridge&>(bridges[i]));
  }
  return nav::WriteWholeFile(path, buf, kBridgeFileMax);
}
