#include "Prelude_GlobeSurface_PS.glsl"
// Globe water: deep blue far out, lighter over the shelves by the coast, the sun's glint on the waves,
// the clouds' shadows, and near black at night but for the glows of the cities by the coast. Land
// pixels (a coast distance of 0 or more in the land texture) belong to the land pass.
// The surface draw chooses a variant per patch by the sun: SURFACE_WHOLLY_NIGHT where the daylight
// is 0 all over the patch (the sun at -0.1 or less over every point's horizon) leaves out the
// waves, the glints, the cloud shadows and the rim's haze, whose terms are 0 there;
// SURFACE_WHOLLY_DAY where the sun stands at 0.04 or more over every point's horizon leaves out the
// cities' glows, which are 0 there.

void main() {
  // The top level decides land and water, as the globe meshes were cut by it: the two passes
  // share every pixel out between them whatever the distance.
  float coast = textureLod(g_tLand_PS9, vTexCoord, 0.0).r;
  if (coast >= 0.0) discard;
  vec3 n = normalize(vNormal);

  float depth = clamp(-coast * 5.0, 0.0, 1.0);
  vec3 shallow = vec3(0.07, 0.24, 0.33);
  vec3 deep = vec3(0.012, 0.055, 0.17);
  vec3 base = mix(shallow, deep, sqrt(depth));
  vec3 imagery = texture(g_tWorld_PS1, vTexCoord).rgb;
  // The imagery's texels by the coast hold the land's colour (the texture tool carries the land's
  // shore fix a texel out to sea, for the land pixels' filtering): the sea's tint takes the colour
  // of the sea by the coast there.
  vec3 tint = mix(imagery, vec3(0.0, 0.04, 0.24), smoothstep(-0.09, -0.045, coast));
  base = mix(base, tint * 0.9, 0.3);
  // Pack ice: where the imagery over the sea is bright, the sea takes its colour and lies still.
  float ice = smoothstep(0.42, 0.7, dot(imagery, vec3(0.3, 0.5, 0.2))) * smoothstep(0.75, 0.85, abs(n.z));
  base = mix(base, imagery * 0.95, ice);

#ifdef SURFACE_WHOLLY_NIGHT
  vec3 colour = vec3(0.0);
#else
  vec3 east, north;
  SurfaceFrame(n, east, north);
  vec3 s = vSun;
  float ndl = dot(n, s);
  float day = Daylight(ndl);
  // Waves: the relief normals far out at sea are flat, so the ridge noise of the mountains is borrowed
  // at a small scale from another part of the map.
  vec3 w = texture(g_tNormalMap_PS0, vTexCoord * vec2(9.0, 9.0) + vec2(0.43, 0.61)).xyz;
  // The borrowed ridges follow the map's rows, which draw rays toward the poles: the waves calm there.
  float calm = max(ice, smoothstep(0.94, 0.985, abs(n.z)));
  vec3 wn = normalize(n + (east * w.x + north * w.y) * 0.12 * (1.0 - calm));
  vec3 v = -vView;
  vec3 h = normalize(s + v);
  // The glints' powers (60 and 12) by squaring: the same values for far fewer operations.
  float g1 = max(dot(wn, h), 0.0), g2 = g1 * g1, g4 = g2 * g2, g8 = g4 * g4, g16 = g8 * g8, g32 = g16 * g16;
  float b1 = max(dot(n, h), 0.0), b2 = b1 * b1, b4 = b2 * b2;
  float glint = g32 * g16 * g8 * g4 * 0.45 + b4 * b4 * b4 * 0.15;

  glint *= 1.0 - ice * 0.8;
  float shadow = CloudShadow(CloudCover(n));
  float diffuse = clamp(ndl, 0.0, 1.0) * 0.8 + 0.2 * day;
  vec3 colour = base * diffuse * shadow + vec3(1.0, 0.95, 0.85) * glint * day * shadow;
#endif
  colour += base * 0.06 + vec3(0.002, 0.004, 0.012);
#ifndef SURFACE_WHOLLY_NIGHT
  float facing = clamp(dot(n, v), 0.0, 1.0);
  float rim = 1.0 - facing;
  colour += vec3(0.3, 0.5, 0.95) * rim * rim * rim * 0.5 * day;
#endif
#ifndef SURFACE_WHOLLY_DAY
  colour += CityGlow(dot(n, vSun));
#endif
  outColour = vec4(colour, 1.0) * g_vChannelMask;
}
