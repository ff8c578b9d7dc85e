// Entity info tags.
#include "view/info_tags.h"

#include <cmath>
#include <cstring>

#include "core/clocks.h"
#include "core/math_random.h"
#include "core/shell_state.h"
#include "render/colours.h"
#include "render/glow_sprites.h"
#include "render/quad_queue.h"
#include "render/render_states.h"
#include "render/screen_passes.h"
#include "view/mini_renders.h"
#include "view/model_files.h"
#include "view/tiles.h"
#include "view/view_links.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/unit_types.h"
#include "world/units.h"

namespace {
constexpr i32 kTextureOutlineShiny = 13, kTextureOutlineShinyFacility = 14, kTextureCursor = 15;
// Turns pixels into a fraction of the screen, since tag coordinates are fractions. Without a known
// back buffer it assumes 1024 by 768; 16 pixels of 1024 give 0.015625.
f32 PxX(f32 n) { return n / f32(g_nBackBufferWidth > 0 ? g_nBackBufferWidth : 1024); }
f32 PxY(f32 n) { return n / f32(g_nBackBufferHeight > 0 ? g_nBackBufferHeight : 768); }

void Label(const char* text, f32 x, f32 y, const f32 c[4]) { view_links::QueueSmallLabel(text, x, y, c); }
// Right-aligns by measuring the text in pixels and leaving a 2 pixel margin: 30 pixels of text on
// a 1024 wide screen start 32 / 1024 = 0.03125 left of the given edge.
void LabelRight(const char* text, f32 right, f32 y, const f32 c[4]) {
  Label(text, right - PxX(f32(view_links::MeasureSmallText(text))) - PxX(2), y, c);
}

// hw and hh are half sizes around the centre. Corners go in as top-left, top-right, bottom-left,
// bottom-right, the order the quad queue takes.
void GlowQuad(f32 x, f32 y, f32 hw, f32 hh, const f32 c[4], i32 texture, i32 layer) {
  const f32 p0[3] = {x - hw, y - hh, 0.5f}, p1[3] = {x + hw, y - hh, 0.5f}, p2[3] = {x - hw, y + hh, 0.5f},
            p3[3] = {x + hw, y + hh, 0.5f};
  const f32 u0[2] = {0, 0}, u1[2] = {1, 0}, u2[2] = {0, 1}, u3[2] = {1, 1};
  QueueQuad(p0, p1, p2, p3, c, c, c, c, u0, u1, u2, u3, cRenderStates::m_apSRViews[texture], 0, layer);
}
}  // namespace

// Factors from 1.0 up to but not including 1.1 count as normal and are left out: strength 85 with
// factor 1.05 prints " 85".
void FormatArmyStrengthText(char out[80], i32 s, f32 factor) {
  if (factor >= 1.1f || factor < 1.0f)
    FormatInfoTagLine(out, "%3dx%s", s, FormatStrengthFactor(factor));
  else
    FormatInfoTagLine(out, "%3d", s);
}

// Builds the tag in two stages: the picture with its glows and production ring, then the texts.
// When no picture is available the whole first stage is skipped, but the texts are still queued.
// At least one of army and facility must be given; where the two compete for the tile or the name,
// the army wins.
void DrawEntityInfoTag(i32 slot, cUnit* army, cFacility* facility, cMiniRender* view, u8 player, f32 x, f32 y, f32 w,
                       f32 h, const f32* colourIn, f32 productionDays, i32 flag, f32 strength, f32 cargoStrength,
                       f32 supportedStrength, cGpuShaderResourceView* texture, u8 highlight, f32 alphaIn, u32 flags) {
  (void)slot;
  if (army == nullptr && facility == nullptr) return;
  const u32 now = g_GameClock.timeMs;
  f32 alpha = alphaIn;
  if (army != nullptr && view_links::IsBlinkingUntil(army->m_nNewUntil)) alpha *= 0.3f;
  f32 colour[4] = {1, 1, 1, 1};
  // A given colour comes first, then the player's; a player index outside the table falls back to
  // white instead of reading past it.
  const f32* pc = colourIn != nullptr ? colourIn : (player < PLAYER_COUNT ? g_aPlayers[player].m_afColour : colour);
  for (int j = 0; j < 4; ++j) colour[j] = pc[j];
  f32 tint = 1.0f;
  // The picture: the given texture, else the close-up's cells once it has been rendered.
  cGpuShaderResourceView* tex = texture;
  f32 cu = 0, cv = 0, cw = 0, fade = 0;
  i32 atlas = 0;
  if (tex == nullptr && view != nullptr && !view->GetSheetCells(&tex, &atlas, &cu, &cv, &cw, &fade)) tex = nullptr;
  if (tex != nullptr) {
    // Greying also darkens the texts, because they take their colour from the same array. It
    // happens only when there is a picture.
    if (flags & INFO_TAG_GREYED) {
      for (int j = 0; j < 3; ++j) colour[j] *= 0.4f;
      tint = 0.4f;
    }
    // Normally the tile fades out as the screen dims; the flag reverses that. At a dim of 0.25 the
    // tile's opacity is 0.75 without the flag and 0.25 with it, before alpha is applied.
    const f32 d = (flags & INFO_TAG_FADE_IN_WITH_DIM) ? 1.0f - g_fScreenDim : g_fScreenDim;
    const f32 tileAlpha = (1.0f - d) * alpha;
    const i32 picture = flag > -10 && flag < 0 ? GetPlayerFlagPicture(player) : flag;
    f32 flagAlpha = 0.0f, fu = 0, fv = 0, fw = 0;
    if (picture > -10) {
      // A texture without a close-up has sunlight 1.
      const f32 sun = view != nullptr && texture == nullptr ? view->m_fSunlight : 1.0f;
      // The flag darkens with the close-up's sunlight but never below 0.4 at sunlight 0 or above.
      // Sunlight 0.2 gives 0.72, and from 0.375 on it is fully bright.
      flagAlpha = sun * 1.6f + 0.4f < 1.0f ? sun * 1.6f + 0.4f : 1.0f;
      f32 u1, v1;
      GetFlagSheetUV(picture, &fu, &fv, &u1, &v1);
      fv += 0.5f;
      fw = u1 - fu;
    }
    cTileArgs t{};
    t.a0 = cu;
    t.a1 = cv;
    t.a2 = texture != nullptr ? 0.0f : cw;  // a given texture is sampled whole
    t.b0 = fade;
    t.c0 = fu;
    t.c1 = fv;
    t.c2 = fw;
    t.c3 = flagAlpha;
    t.d1 = (flags & INFO_TAG_GREYED) ? 1.0f : 0.0f;
    const f32 c[4] = {tint, tint, tint, tileAlpha};
    // Each of the atlases 0 to 8 gets its own layer from 11 to 19; any other index shares layer
    // 11, as does a given texture, for which atlas stays 0.
    const i32 layer = 11 + (atlas >= 0 && atlas < 9 ? atlas : 0);
    const f32 uv0[2] = {0, 0}, uv1[2] = {1, 0}, uv2[2] = {0, 1}, uv3[2] = {1, 1};
    if (army != nullptr) {
      GetTileDamageFlicker(army->m_nSeed, army->m_fStrength, army->m_iBattle, &t.b1, &t.b2, &t.b3);
      // The mark is a code, not an amount: 0 for a factor of exactly 1, 1 for an advantage, 2 for
      // a disadvantage.
      if (!(flags & INFO_TAG_NO_MARKS)) t.d0 = army->m_fCombatFactor > 1.0f ? 1.0f : (army->m_fCombatFactor < 1.0f ? 2.0f : 0.0f);
      t.e0 = army->m_fStrength;
      const f32 p0[3] = {x - w, y - h, 0.5f}, p1[3] = {x + w, y - h, 0.5f}, p2[3] = {x - w, y + h, 0.5f},
                p3[3] = {x + w, y + h, 0.5f};
      if (flags & INFO_TAG_EDGE_BANDS)
        QueueTileEdgeBands(p0, p1, p2, p3, c, c, c, c, uv0, uv1, uv2, uv3, tex, 0, layer, t);
      else
        QueueTileQuad(p0, p1, p2, p3, c, c, c, c, uv0, uv1, uv2, uv3, tex, 0, layer, t);
    } else {
      // The factor is 5 / 8192, so this phase climbs from -1 to just under 4 and then restarts;
      // 4096 ms into the cycle it is 1.5. The seed shifts the cycle so that facilities need not
      // run in step.
      t.b1 = f32((now - facility->m_nSeed) % 8192u) * 0.00061035156f - 1.0f;
      t.b2 = RandomFloat(0.0f, 1.0f);
      f32 unusedPhase, unusedRandom;
      // Only the third flicker value is wanted here, since the first two were set above; the
      // others go into throwaway variables. Full strength and battle -1 stand in for values the
      // facility does not supply.
      GetTileDamageFlicker(facility->m_nSeed, 1.0f, -1, &unusedPhase, &unusedRandom, &t.b3);
      static const f32 kOctagon[8][2] = {{-0.5f, -1}, {-1, -0.5f}, {-1, 0.5f}, {-0.5f, 1},
                                         {0.5f, 1},   {1, 0.5f},   {1, -0.5f}, {0.5f, -1}};
      f32 points[8 * 3], uvs[8 * 2];
      for (int k = 0; k < 8; ++k) {
        // Reading the table backwards reverses the winding of the polygon. The first point comes
        // from entry 7, (0.5, -1), and lands at x + 0.5 w, y - h with texture coordinates (0.75,
        // 0).
        const auto& o = kOctagon[7 - k];  // listed in reverse order
        points[3 * k] = x + o[0] * w;
        points[3 * k + 1] = y + o[1] * h;
        points[3 * k + 2] = 0.5f;
        uvs[2 * k] = (o[0] + 1) / 2;
        uvs[2 * k + 1] = (o[1] + 1) / 2;
      }
      QueueTilePolygon(points, c, uvs, 8, tex, false, 0, layer, t);
    }
    if (highlight & 1) {
      // Bit 0 shows the outline and bit 1 makes it swell from 1.5 to 1.65 times the tile over each
      // second before snapping back. The glow uses alphaIn, so the blink of a new army does not
      // weaken it.
      const f32 k = (highlight & 2) ? 1.5f + 0.15f * f32(now % 1000u) / 1000.0f : 1.5f;
      const f32 g[4] = {g_vFlickerGreenDim[0] * alphaIn, g_vFlickerGreenDim[1] * alphaIn, g_vFlickerGreenDim[2] * alphaIn, 1};
      GlowQuad(x, y, w * k, h * k, g, army != nullptr ? kTextureOutlineShiny : kTextureOutlineShinyFacility, 22);
    }
    if (army != nullptr && (army->m_nFlagsA & ENTITY_A_NEAR_CURSOR)) {
      // The raw wave runs from 0 to 4 and is clamped to 1, so the cursor glow stays at full
      // strength for about two thirds of each 628 ms cycle and dips only briefly.
      f32 s = 2.0f * std::sin(0.01f * f32(now)) + 2.0f;
      s = s < 0 ? 0 : (s > 1 ? 1 : s);
      const f32 g[4] = {g_vFlickerGreenDim[0] * s, g_vFlickerGreenDim[1] * s, g_vFlickerGreenDim[2] * s, g_vFlickerGreenDim[3] * s};
      GlowQuad(x, y, w * 1.9f, h * 1.9f, g, kTextureCursor, 22);
    }
    // The production type is checked before it indexes the type table, and CanProduce has to hold
    // before the cast to cConstructionFacility below.
    if (facility != nullptr && facility->CanProduce() && IsValidUnitType(facility->GetProduction())) {
      const f32 centre[3] = {x, y, 0}, ya[3] = {0, -h, 0}, xa[3] = {w, 0, 0};
      const f32 build = f32(g_aUnitTypes[facility->GetProduction()].m_nBuildDays);
      // The ring shows the share of build time still left: 3 of 12 days give 0.25. A type with no
      // build days gives 0 instead of a division by zero.
      DrawProgressRing(centre, ya, xa, build > 0 ? static_cast<const cConstructionFacility*>(facility)->m_fDaysLeft / build : 0,
                       (1.0f - g_fScreenDim) * alpha, player, false, 21);
    }
  }
  // The texts.
  const f32 textAlpha = (flags & INFO_TAG_TEXT_UNDIMMED) ? 1.0f : 1.0f - g_fScreenDim;
  const f32 tc[4] = {colour[0], colour[1], colour[2], colour[3] * textAlpha * alpha};
  // Screen y grows downwards, so the top edge T is the smaller value.
  const f32 L = x - w, R = x + w, T = y - h, B = y + h;
  char line[80];
  if ((army != nullptr && !(flags & INFO_TAG_NO_NAME)) || facility != nullptr) {
    const cAbbreviatedName& n =
        army != nullptr ? g_aUnitTypes[army->m_nType].m_Names : g_aFacilityTypes[facility->m_nType].m_Names;
    // The tile's width in pixels decides the name: the longest form that fits is used, and the
    // brief one is the last resort even if it is too wide. A half width of 0.04 on a 1024 wide
    // screen leaves 81 pixels.
    const i32 room = i32(2.0f * w * f32(g_nBackBufferWidth > 0 ? g_nBackBufferWidth : 1024));
    const char* name = n.width[0] <= room ? n.full : (n.width[1] <= room ? n.shortened : n.brief);
    Label(name, L + PxX(2), B - PxY(14), tc);
  }
  if (army != nullptr) {
    // A prototype stands for a type on offer, so it shows production progress or a price in place
    // of a strength.
    const bool onOffer = (army->m_nFlagsC & UNIT_C_PROTOTYPE) != 0;
    if (!onOffer && !(flags & INFO_TAG_NO_STRENGTH)) {
      // A strength of 0 or more passed by the caller replaces the army's own, and the percentage
      // is cut, not rounded: 0.756 shows as 75.
      const i32 s = strength >= 0.0f ? i32(strength * 100.0f) : army->GetStrengthPercent();
      FormatArmyStrengthText(line, s, army->m_fCombatFactor);
      LabelRight(line, R, T, tc);
    }
    if (army->m_nType == UNIT_TRANSPORT && !(flags & INFO_TAG_NO_STRENGTH)) {
      // The cargo is held as a handle that may resolve to no unit, in which case the line is left
      // out.
      const cUnit* cargo = ResolveUnit(static_cast<const cTransport*>(army)->m_hCargo);
      if (cargo != nullptr) {
        FormatInfoTagLine(line, "%3d", cargoStrength >= 0.0f ? i32(cargoStrength * 100.0f) : cargo->GetStrengthPercent());
        Label(line, L + PxX(2), T, tc);
      }
    }
    if (army->m_nType == UNIT_FIGHTER && army->m_iBattle >= 0 && !(flags & INFO_TAG_NO_STRENGTH)) {
      const f32 own = strength >= 0.0f ? strength : army->m_fStrength;
      const f32 supported = supportedStrength >= 0.0f ? supportedStrength : army->m_fSuppliedStrength;
      // No strength, no ticker (the ratio has nothing to divide).
      if (own > 0.0f) {
        const i32 pct = i32(100.0f * supported / own);
        // The line appears only below 99 percent, so small rounding differences near full support
        // do not trigger it. Own strength 0.5 with 0.25 supported gives 50.
        if (pct < 99) {
          FormatInfoTagLine(line, "Carrier support limits firepower to: %3d%%", pct);
          // Pulses between 0.4 and 1.0 of the text's opacity with a period of about 2000 ms.
          const f32 a = (0.3f * std::sin(0.0031415927f * f32(now)) + 0.7f) * textAlpha * alpha;
          const f32 c[4] = {colour[0], colour[1], colour[2], colour[3] * a};
          DrawTickerTextHeld(line, L + PxX(2), T, c);
        }
      }
    }
    if (army->IsUnderRepair(THREAD_SLOT_MAIN)) DrawTickerText("Under repair......", L + PxX(4), T, tc);
    // Values down to -0.5 still count as production in progress, so a slight undershoot does not
    // flip the tag to its price; anything lower means no production.
    if (onOffer && productionDays >= -0.5f) {
      char dotted[50];
      FormatInfoTagText(dotted, "%s", army->m_nType == UNIT_INFANTRY ? "Training" : "Building");
      const f32 fraction = productionDays - std::floor(productionDays);
      // The fractional day gives 0 to 4 dots: 2.5 days show two. The floor keeps the fraction
      // positive for small negative values too, so -0.3 gives 0.7 and three dots.
      const i32 dots = i32(5.0f * fraction);
      for (i32 k = 0; k < dots; ++k) {
        char more[50];
        FormatInfoTagText(more, "%s.", dotted);  // dots are appended, never printed into their own buffer
        std::memcpy(dotted, more, sizeof(dotted));
      }
      Label(dotted, L + PxX(2), T, tc);
      LabelRight(view_links::FormatDuration(i32(productionDays), false), R, T + PxY(12), tc);
    } else if (onOffer && !(flags & INFO_TAG_NO_PRICE)) {
      LabelRight(view_links::FormatMoney(f32(g_aUnitTypes[army->m_nType].m_nCost)), R, T, tc);
      LabelRight(view_links::FormatDuration(g_aUnitTypes[army->m_nType].m_nBuildDays, false), R, T + PxY(12), tc);
    }
  } else if (facility->CanProduce() && facility->GetProduction() >= 0) {
    // The army is null in this branch, and the check at the top has ruled out both being null, so
    // the facility can be used without another test.
    DrawTickerText("Building..........", L + PxX(4), T, tc);
    LabelRight(view_links::FormatDuration(i32(static_cast<const cConstructionFacility*>(facility)->m_fDaysLeft), true), R,
               T + PxY(12), tc);
  }
}
