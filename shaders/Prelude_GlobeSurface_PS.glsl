#version 330 core
// The globe surface's lighting prelude for land and water, put by the shader loader in place of a
// stem's first line #include "Prelude_GlobeSurface_PS.glsl": the inputs, the surface constants and
// textures, the frame along the globe, the daylight, the clouds' shadows and the city lights' glow.
in vec2 vTexCoord;
in vec3 vNormal;
in vec3 vWorldPos;
in float vMountainMult;
flat in vec3 vSun;
flat in vec3 vView;
in vec2 vCloudShadowCoord;  // where the cloud picture shades this point (from the vertex shader)
// Land and water: channel mask, then sheet flag, far fade, cloud shadow and light levels, then the
// city lights' strength.
layout(std140) uniform cbGlobeSurface_PS0 {
  vec4 g_vChannelMask;
  vec4 g_vSurfaceParams;
  vec4 g_vCityGlow;
};
uniform sampler2D g_tNormalMap_PS0;
uniform sampler2D g_tWorld_PS1;
uniform sampler2D g_tGeo_PS2;
uniform sampler2D g_tUrban_PS4;
uniform sampler2D g_tCityGlow_PS5;
uniform sampler2D g_tClouds_PS7;
uniform sampler2D g_tCloudDetail_PS8;
uniform sampler2D g_tLand_PS9;
layout(location = 0) out vec4 outColour;

// East and north along the globe at the unit normal n (east is taken as y at the poles).
void SurfaceFrame(vec3 n, out vec3 east, out vec3 north) {
  east = vec3(n.y, -n.x, 0.0);
  east = dot(east, east) > 1e-8 ? normalize(east) : vec3(0.0, 1.0, 0.0);
  north = cross(east, n);
}

// How much of the day's light falls where the sun stands at ndl over the horizon.
float Daylight(float ndl) { return smoothstep(-0.1, 0.2, ndl); }

// The cloud layers lay their picture flat over the polar caps, from about 70 to 80 degrees of latitude.
float PolarCloudWeight(vec3 n) { return smoothstep(0.94, 0.985, abs(n.z)); }

// The cloud cover over n, looked up a little toward the sun, so that shadows fall beside their clouds.
// Over the polar caps the streaked picture casts no shadow: the clouds there are laid flat.
float CloudCover(vec3 n) { return texture(g_tClouds_PS7, vCloudShadowCoord).r * (1.0 - PolarCloudWeight(n)); }

// The light left under that cover: at most 60% is taken.
float CloudShadow(float cloud) { return 1.0 - clamp(cloud * g_vSurfaceParams.z * 4.0, 0.0, 0.6); }

// The city lights' soft glows, laid over the globe in one map, yellowish white on the night side (as
// far from the terminator as the sun stands at ndl below the horizon, up to full at -0.5).
// NO_CITY_GLOW leaves it out where the surface's draw shows none.
vec3 CityGlow(float ndl) {
#ifdef NO_CITY_GLOW
  return vec3(0.0);
#else
  float glow = texture(g_tCityGlow_PS5, vTexCoord).r * clamp(-2.0 * ndl, 0.0, 1.0) * g_vCityGlow.x;
  return vec3(1.0, 1.0, 0.5) * glow;
#endif
}
