/*
 * Carries a nuclear base's missile from production to strike. Update, which network clients skip,
 * makes the state changes: ready, arrival, strike and end. UpdateAlways advances m_fFlightProgress
 * on every machine, draws the flight and the blast, and sets m_nStrikeMark when the blast reaches
 * full size, which Update answers with NuclearStrike on the next tick. Neither method completes a
 * missile alone. A strike with enough losses is shown as a notice and, on a host, sent to the
 * clients in the 8-byte body coded at the end.
 */
#include "world/nuclear_bases.h"

#include <cmath>
#include <cstdio>

#include "core/clocks.h"
#include "core/field_codec.h"
#include "core/math_random.h"
#include "render/clouds.h"
#include "render/line_batches.h"
#include "render/scorch_marks.h"
#include "world/calendar.h"
#include "world/diplomacy.h"
#include "world/facilities.h"
#include "world/players.h"
#include "world/units.h"
#include "world/vec3_local.h"
#include "world/world_links.h"

cNuclearExplosion g_NuclearExplosionList[NUCLEAR_EXPLOSION_CAPACITY];
i32 g_nNuclearExplosions = 0;
u32 g_nNuclearFlashTime = 0;

namespace {

template <class V> constexpr void VisitNukeResult(V& v, cNukeResultNotice& n) {
  v.Field(0, n.m_nAttacker);
  v.Field(2, n.m_nVictim);
  v.Field(4, n.m_nDestroyed);
  v.Zero(6, 2);
}
static_assert(MeasureFields(VisitNukeResult<cFieldSizer>) == NUKE_RESULT_MESSAGE_BYTES - 8, "message 31 body");

const char* Adjective(u32 p) { return p < PLAYER_COUNT ? g_aPlayers[p].m_acAdjective : ""; }

bool IsHumanKind(u8 k) { return k == PLAYER_LOCAL_HUMAN || k == PLAYER_REMOTE_HUMAN; }

}  // namespace

void ResetNuclearExplosions() {
  g_nNuclearExplosions = 0;
  g_nNuclearFlashTime = 0;
}

f32 GetMissileFlightHours(const f32 base[3], const f32 target[3]) {
  // The straight chord is used, with a floor: 0.15707964 * 31.830988 gives a shortest flight of
  // about 5 hours, while a chord of 0.3 takes about 9.55.
  f32 d = Dist3(base, target);
  return (d > NUCLEAR_MIN_FLIGHT_CHORD ? d : NUCLEAR_MIN_FLIGHT_CHORD) * NUCLEAR_HOURS_PER_CHORD;
}

void GetMissileArcPoint(const f32 base[3], const f32 target[3], f32 hours, f32 flightHours, f32 out[3]) {
  const f32 t = flightHours > 0 ? hours / flightHours : 1.0f;
  for (i32 i = 0; i < 3; ++i) out[i] = base[i] * (1.0f - t) + target[i] * t;
  Normalise3(out);
  const f32 k = 2.0f * t - 1.0f;
  // The lift is 0 at both ends and 0.12 of the radius halfway; at t = 0.25, k is -0.5 and h is
  // 1.09.
  const f32 h = 1.0f + 0.12f * (1.0f - k * k);
  for (i32 i = 0; i < 3; ++i) out[i] *= h;
}

// The state is not tested, so the caller must make sure that a missile is ready.
void cNuclearBase::LaunchMissile(const f32 target[3]) {
  Copy3(m_afMissileTarget, target);
  m_fFlightProgress = 0;
  m_nMissileState = MISSILE_FLYING;
  m_nStrikeMark = 0;
  PostWorldNotice(120, 5000, 2);  // the launch warning takes the head at once
}

void cNuclearBase::Update(i32 slot) {
  // A finished missile waits in production while another is ready, flying or exploding.
  if (m_iItem >= 1 && m_iItem <= 9) {
    m_fDaysLeft -= g_GameClock.dtSeconds * g_Calendar.m_fTimeScale / 12.0f;
    if (m_fDaysLeft <= 0 && m_nMissileState == MISSILE_NONE) {
      m_nMissileState = MISSILE_READY;
      NotifyNuclearMissileReady(m_nOwner);
      if (m_nOwner < PLAYER_COUNT) ++g_aPlayers[m_nOwner].m_anBuilt[m_iItem];
      m_iItem = -1;
    }
  }
  if (m_nMissileState == MISSILE_FLYING) {
    if (m_fFlightProgress >= GetMissileFlightHours(m_afPosition, m_afMissileTarget)) {
      g_CloudBlast.pending = 1;
      Copy3(g_CloudBlast.position, m_afMissileTarget);
      m_nMissileState = MISSILE_EXPLODING;
      PlayNuclearExplosionSound();
      // The field now times the blast. Left at, say, 5 flight hours it would already be past 1.0,
      // so UpdateAlways would never set the strike mark.
      m_fFlightProgress = 0;
      m_nStrikeMark = 0;
    }
  } else if (m_nMissileState == MISSILE_EXPLODING) {
    // The blast reached its full size since the last update: the strike lands, once.
    if (m_nStrikeMark) {
      m_nStrikeMark = 0;
      NuclearStrike(m_afMissileTarget, NUCLEAR_STRIKE_RADIUS, m_nOwner);
    }
    // Tested after the strike, so a long tick that jumps past 2.0 still lets the strike land
    // before the state ends.
    if (m_fFlightProgress >= 2.0f) m_nMissileState = MISSILE_NONE;
  }
  (void)slot;
}

void cNuclearBase::UpdateAlways(i32) {
  const f32 dts = g_GameClock.dtSeconds;
  if (m_nMissileState == MISSILE_FLYING) {
    m_fFlightProgress += dts * g_Calendar.m_fTimeScale * 2.0f;
    const f32 hours = GetMissileFlightHours(m_afPosition, m_afMissileTarget);
    f32 head[3], tail[3];
    GetMissileArcPoint(m_afPosition, m_afMissileTarget, m_fFlightProgress, hours, head);
    GetMissileArcPoint(m_afPosition, m_afMissileTarget, m_fFlightProgress - 0.3f, hours, tail);
    for (i32 i = 0; i < 3; ++i) {
      head[i] *= 400.0f;
      tail[i] *= 400.0f;
    }
    const f32 c0[4] = {0, 0, 0, 0}, c1[4] = {1, 1, 1, 1};
    AddThickLine3D(tail, head, c0, c1, 0.25f, 0.25f);
    // Integer division changes value at each 700 ms of game time, so a step from 690 to 710 plays
    // the sound and one from 710 to 730 does not.
    if (g_GameClock.timeMs / 700 != g_GameClock.prevTimeMs / 700) PlayWorldSound(26, 1.0f, 1.0f);
  } else if (m_nMissileState == MISSILE_EXPLODING) {
    const f32 old = m_fFlightProgress;
    m_fFlightProgress += 2.0f * dts;
    f32 g = 1.0f;
    const bool growing = m_fFlightProgress <= 1.0f;
    if (growing) {
      // The square root makes the blast swell fastest at first: a quarter of the growth time
      // already gives half the full radius of 15.
      g = std::sqrt(m_fFlightProgress);
      g_nNuclearFlashTime = g_GameClock.timeMs;
    }
    if ((growing || RandomBool()) && g_nNuclearExplosions < i32(NUCLEAR_EXPLOSION_CAPACITY)) {
      cNuclearExplosion& e = g_NuclearExplosionList[g_nNuclearExplosions++];
      e.m_fRadius = 15.0f * g;
      for (i32 i = 0; i < 3; ++i) e.m_afPosition[i] = m_afMissileTarget[i] * 400.0f;
    }
    // True in just one tick of a blast, the one that crosses 1.0, so the mark is stamped and the
    // strike requested once.
    if (old <= 1.0f && m_fFlightProgress > 1.0f) {
      StampScorchMark(m_afMissileTarget);
      m_nStrikeMark = 1;
    }
  }
}

void NotifyNuclearMissileReady(i32 player) {
  if (player == g_iLocalPlayer) {
    PostWorldNotice(118, 5000, 0);
    PlayWorldSound(24, 1.0f, 1.0f);
  } else {
    PostWorldNotice(119, 5000, 0, player);
  }
}

void PlayNuclearExplosionSound() {
  PlayWorldSound(25, 1.0f, 1.0f);
  PlayWorldSound(25, 0.5f, 1.0f, 200);
  PlayWorldSound(25, 0.25f, 1.0f, 450);
}

void PostNukeResultNotice(const cNukeResultNotice& n) {
  PostWorldNotice(121, 5000, 1, Adjective(n.m_nAttacker), i32(n.m_nAttacker), i32(n.m_nDestroyed),
                  Adjective(n.m_nVictim), i32(n.m_nVictim));
}

void NuclearStrike(const f32 position[3], f32 radius, u8 attacker) {
  f32 losses[PLAYER_COUNT] = {};
  for (i32 i = 0; i <= g_UnitPool.m_iHighestIndex; ++i) {
    cUnit* u = g_UnitPool.GetByIndex(i);
    if (!u || u->m_nType != UNIT_INFANTRY || !(Dist3(u->m_afPosition, position) < radius)) continue;
    if (u->m_nOwner < PLAYER_COUNT) losses[u->m_nOwner] += u->m_fStrength;
    u->m_fStrength = -0.01f;
  }
  i32 victim = -1;
  f32 best = 0;
  for (i32 p = 0; p < i32(PLAYER_COUNT); ++p)
    if (losses[p] > best) {
      best = losses[p];
      victim = p;
    }
  if (victim < 0 || !(best >= 2.0f)) return;
  // Losses are summed strengths, not unit counts, and are cut to a whole number: 3.7 is reported
  // as 3.
  const cNukeResultNotice n{attacker, u16(victim), u16(i32(best))};
  PostNukeResultNotice(n);
  if (IsWorldNetHost()) BroadcastWorldNukeResult(n.m_nAttacker, n.m_nDestroyed, n.m_nVictim);
  // Only the nation that lost most can break its alliance, and only when a human player struck a
  // nation not played by a human. Both directions are set so that the two sides agree.
  if (attacker < PLAYER_COUNT && IsHumanKind(g_aPlayers[attacker].m_nKind) && victim != attacker &&
      !IsHumanKind(g_aPlayers[victim].m_nKind) && best > 4.0f && g_aRelations[attacker][victim] >= RELATION_ALLIED) {
    SetRelation(attacker, victim, RELATION_WAR);
    SetRelation(victim, attacker, RELATION_WAR);
    g_aAllianceAllowed[attacker][victim] = 0;
    g_aAllianceAllowed[victim][attacker] = 0;
  }
}

void EncodeNukeResultBody(const cNukeResultNotice& n, u8 out[8]) {
  cFieldWriter w{out};
  VisitNukeResult(w, const_cast<cNukeResultNotice&>(n));
}

bool DecodeNukeResultBody(const u8* body, u32 size, cNukeResultNotice* out) {
  if (!body || size < NUKE_RESULT_MESSAGE_BYTES - 8) return false;
  // Decoding goes to a local copy, so *out stays untouched when a nation number is refused.
  cNukeResultNotice n{};
  cFieldReader r{body};
  VisitNukeResult(r, n);
  if (n.m_nAttacker >= PLAYER_COUNT || n.m_nVictim >= PLAYER_COUNT) return false;
  *out = n;
  return true;
}
