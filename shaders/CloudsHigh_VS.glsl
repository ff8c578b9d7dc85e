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
out vec3 vSun;
out vec3 vView;
out float vOpacity;

void main() {
  gl_Position = vec4(inPosition, 1.0) * g_mWorldViewProjection;
  vNormal = (vec4(inNormal, 0.0) * g_mWorld).xyz;
  vTexCoord = inTexCoord;
  vSun = normalize(g_vSunDirection.xyz);  // constant over the draw: normalised once here
  vView = normalize(g_vViewDirection.xyz);
  vOpacity = g_vParams.y;
}
