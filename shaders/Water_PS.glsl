#version 330 core
// Globe water: deep blue far out, lighter over the shelves by the coast, the sun's glint on the waves,
// the clouds' shadows, and near black at night. Land pixels (a coast distance of 0 or more in the land
// texture) belong to the land pass.
in vec2 vTexCoord;
in vec3 vNormal;
in vec3 vWorldPos;
in float vMountainMult;
in vec3 vSun;
in vec3 vView;
in vec2 vCloudShadowCoord;
// Land and water: channel mask, then sheet flag, far fade, cloud shadow and light levels.
layout(std140) uniform cbGlobeSurface_PS0 {
  vec4 g_vChannelMask;
  vec4 g_vSurfaceParams;
};
uniform sampler2D g_tNormalMap_PS0;
uniform sampler2D g_tWorld_PS1;
uniform sampler2D g_tGeo_PS2;
uniform sampler2D g_tUrban_PS4;
uniform sampler2D g_tClouds_PS7;
uniform sampler2D g_tCloudDetail_PS8;
uniform sampler2D g_tLand_PS9;
layout(location = 0) out vec4 outColour;

// The cloud layers lay their picture flat over the polar caps, from about 70 to 80 degrees of latitude.
float PolarCloudWeight(vec3 n) { return smoothstep(0.94, 0.985, abs(n.z)); }

void main() {
  float coast = texture(g_tLand_PS9, vTexCoord).r;
  if (coast >= 0.0) discard;
  vec3 n = normalize(vNormal);
  vec3 east = vec3(n.y, -n.x, 0.0);
  east = dot(east, east) > 1e-8 ? normalize(east) : vec3(0.0, 1.0, 0.0);
  vec3 north = cross(east, n);
  vec3 s = vSun;
  float ndl = dot(n, s);
  float day = smoothstep(-0.1, 0.2, ndl);

  float depth = clamp(-coast * 5.0, 0.0, 1.0);
  vec3 shallow = vec3(0.07, 0.24, 0.33);
  vec3 deep = vec3(0.012, 0.055, 0.17);
  vec3 base = mix(shallow, deep, sqrt(depth));
  vec3 imagery = texture(g_tWorld_PS1, vTexCoord).rgb;
  base = mix(base, imagery * 0.9, 0.3);
  // Pack ice: where the imagery over the sea is bright, the sea takes its colour and lies still.
  float ice = smoothstep(0.42, 0.7, dot(imagery, vec3(0.3, 0.5, 0.2))) * smoothstep(0.75, 0.85, abs(n.z));
  base = mix(base, imagery * 0.95, ice);

  // Waves: the relief normals far out at sea are flat, so the ridge noise of the mountains is borrowed
  // at a small scale from another part of the map.
  vec3 w = texture(g_tNormalMap_PS0, vTexCoord * vec2(9.0, 9.0) + vec2(0.43, 0.61)).xyz;
  // The borrowed ridges follow the map's rows, which draw rays toward the poles: the waves calm there.
  float calm = max(ice, smoothstep(0.94, 0.985, abs(n.z)));
  vec3 wn = normalize(n + (east * w.x + north * w.y) * 0.12 * (1.0 - calm));
  vec3 v = -vView;
  vec3 h = normalize(s + v);
  float glint = pow(max(dot(wn, h), 0.0), 60.0) * 0.45 + pow(max(dot(n, h), 0.0), 12.0) * 0.15;

  float cloud = texture(g_tClouds_PS7, vCloudShadowCoord).r;
  // Over the polar caps the clouds are laid flat (see the cloud layers): the streaked picture casts
  // no shadow there.
  cloud *= 1.0 - PolarCloudWeight(n);
  float shadow = 1.0 - clamp(cloud * g_vSurfaceParams.z * 4.0, 0.0, 0.6);
  float diffuse = clamp(ndl, 0.0, 1.0) * 0.8 + 0.2 * day;
  glint *= 1.0 - ice * 0.8;
  vec3 colour = base * diffuse * shadow + vec3(1.0, 0.95, 0.85) * glint * day * shadow;
  colour += base * 0.06 + vec3(0.002, 0.004, 0.012);
  float facing = clamp(dot(n, v), 0.0, 1.0);
  colour += vec3(0.3, 0.5, 0.95) * pow(1.0 - facing, 3.0) * 0.5 * day;
  outColour = vec4(colour, 1.0) * g_vChannelMask;
}
