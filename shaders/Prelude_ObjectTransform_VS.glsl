#version 330 core
// The object transform's prelude, put by the shader loader in place of a stem's first line
// #include "Prelude_ObjectTransform_VS.glsl": the mesh inputs, the object constants and the vertex
// transform shared by the globe surface, the models, the flag globes and the moon.
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec3 inTangent;
layout(location = 3) in vec2 inTexCoord;
layout(location = 4) in float inMountainMult;
// Object constants: world x view-projection and world (both transposed), the sun direction, the
// camera's forward vector and per-draw values (for land and water the sun phase in x).
layout(std140) uniform cbObject_VS0 {
  mat4 g_mWorldViewProjection;
  mat4 g_mWorld;
  vec4 g_vSunDirection;
  vec4 g_vViewDirection;
  vec4 g_vParams;
};
out vec2 vTexCoord;
out vec3 vNormal;
out vec3 vWorldPos;
out float vMountainMult;

// The vertex through world x view-projection, its position and normal in the world, and the mesh
// values passed on.
void TransformObjectVertex() {
  vec3 p = inPosition;
  gl_Position = vec4(p, 1.0) * g_mWorldViewProjection;
  vWorldPos = (vec4(p, 1.0) * g_mWorld).xyz;
  vNormal = (vec4(inNormal, 0.0) * g_mWorld).xyz;
  vTexCoord = inTexCoord;
  vMountainMult = inMountainMult;
}
