#version 330 core
// The high cloud layer on the cloud shell: the layer's opacity and the tutorial's shadow level come with the
// constants.
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec3 inTangent;
layout(location = 3) in vec2 inTexCoord;
layout(location = 4) in float inMountainMult;
// Cloud layer constants: as an object's, then the shadow level in x and the layer's opacity in y.
layout(std140) uniform cbCloudLayer_VS0 {
  mat4 g_mWorldViewProjection;
  mat4 g_mWorld;
  vec4 g_vSunDirection;
  vec4 g_vViewDirection;
  vec4 g_vParams;
};
out vec2 vTexCoord;
out vec3 vNormal;
out vec4 vFarLight;  // the layer's light and alpha factor, which change slowly across the globe

void main() {
  gl_Position = vec4(inPosition, 1.0) * g_mWorldViewProjection;
  vNormal = (vec4(inNormal, 0.0) * g_mWorld).xyz;
  vTexCoord = inTexCoord;
  vec3 sun = normalize(g_vSunDirection.xyz), view = normalize(g_vViewDirection.xyz);
  // The light of the layer, which changes slowly across the globe (over tens of degrees at the
  // terminator, the shell's vertices lie a degree and a half apart): per vertex.
  vec3 n = normalize(vNormal);
  float ndl = dot(n, sun);
  float light = smoothstep(-0.2, 0.35, ndl);
  vec3 colour = mix(vec3(0.025, 0.03, 0.045), vec3(1.0, 0.985, 0.96), light);
  float dusk = clamp(1.0 - abs(ndl - 0.04) * 5.0, 0.0, 1.0);
  colour = mix(colour, vec3(1.0, 0.62, 0.38) * max(light, 0.25), dusk * 0.45);
  float facing = clamp(dot(n, -view), 0.0, 1.0);
  vFarLight = vec4(colour, g_vParams.y * (0.75 + 0.25 * facing));
}
