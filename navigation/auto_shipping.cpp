#include "navigation/auto_shipping.h"

u8 g_bShippingHint = 0;

void ResetAutoShipping() { g_bShippingHint = 0; }
void UpdateAutoShipping(i32) {}
void DrawShippingRoutes() {}
void ExpireShippingHint() { g_bShippingHint = 0; }
bool RequestAutoShipping(const f32*, i32* transportCount, bool, u8* hint) {
  if (transportCount) *transportCount = 0;
  if (hint) *hint = 0;
  return false;
}
