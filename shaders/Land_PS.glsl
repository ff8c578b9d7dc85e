#include "Prelude_GlobeSurface_PS.glsl"
// Globe land: the day imagery lit by the sun over the relief of the mountain normals, darkened under
// the clouds' shadows, with the city lights on the night side (the cities' imagery and their glows)
// and a blue haze toward the rim. Water
// pixels (a negative coast distance in the land texture) belong to the water pass.
// The surface draw chooses a variant per patch by the sun: SURFACE_WHOLLY_DAY where the night term
// is 0 all over the patch (the sun at 0.04 or more over every point's horizon), SURFACE_WHOLLY_NIGHT
// where the daylight is 0 all over it (the sun at -0.1 or less); their terms are the full shader's.

void main() {
  // The top level decides land and water, as the globe meshes were cut by it: the two passes
  // share every pixel out between them whatever the distance.
  float coast = textureLod(g_tLand_PS9, vTexCoord, 0.0).r;
  if (coast < 0.0) discard;
  vec3 n = normalize(vNormal);
  vec3 s = vSun;
  float ndl = dot(n, s);

  // The imagery carries its own shore fix (made by the texture tool): at the coast its land texels
  // hold the colour from a little inland, and small islands plain land where the imagery shows sea.
  vec3 albedo = texture(g_tWorld_PS1, vTexCoord).rgb;
  float cloud = CloudCover(n);
#ifdef SURFACE_WHOLLY_NIGHT
  float diffuse = 0.0, shadow = 1.0;
  vec3 haze = vec3(0.0);
#else
  vec3 east, north;
  SurfaceFrame(n, east, north);
  vec4 relief = texture(g_tNormalMap_PS0, vTexCoord);
  float bump = clamp(vMountainMult, 0.0, 1.0) * 0.7;
  vec3 bn = normalize(n * max(relief.z, 0.2) + (east * relief.x + north * relief.y) * bump);
  float day = Daylight(ndl);
  float diffuse = clamp(mix(max(ndl, 0.0), dot(bn, s), 0.6) * 0.9 + 0.1, 0.0, 1.0) * day;
  float shadow = CloudShadow(cloud);
  float facing = clamp(dot(n, -vView), 0.0, 1.0);
  float rim = 1.0 - facing;
  vec3 haze = vec3(0.32, 0.52, 0.95) * rim * rim * rim * 0.45 * day;
#endif
  vec3 lit = albedo * (diffuse * shadow * 1.15 + 0.015);

#ifdef SURFACE_WHOLLY_DAY
  vec3 lights = vec3(0.0);
#else
  float night = 1.0 - smoothstep(-0.22, 0.04, ndl);
  vec3 urban = texture(g_tUrban_PS4, vTexCoord).rgb;
  float glow = texture(g_tGeo_PS2, vTexCoord).g;
  vec3 lights = (urban * 1.7 + vec3(1.0, 0.72, 0.38) * glow * 0.12) * night * (1.0 - cloud * 0.5) + CityGlow(ndl);
#endif
  outColour = vec4(lit + lights + haze, 1.0) * g_vChannelMask;
}
