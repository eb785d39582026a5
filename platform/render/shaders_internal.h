#pragma once
// The renderer's shaders (GLSL 3.30 core), kept small: one for everything in the world, one for
// the sky gradient, one for the screen-space overlay.

namespace pf::gl::shaders {

// World meshes, sprites, blob shadows and particles. Attributes a mesh lacks are constant
// (normal up, uv 0, colour white), so one shader serves every mesh.
inline constexpr const char* kWorldVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
uniform vec4 uTexTransform;  // _MainTex scale (xy) and offset (zw)
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
void main() {
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv * uTexTransform.xy + uTexTransform.zw;
    vColor = aColor;
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    gl_Position = uViewProjection * world;
}
)";

inline constexpr const char* kWorldFragment = R"(#version 330 core
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
uniform sampler2D uMainTex;
uniform vec4 uColor;
uniform vec3 uEmission;    // black unless _EMISSION is on
uniform vec3 uToLight;     // unit vector from the surface towards the sun
uniform vec3 uLightColor;  // colour times intensity
uniform vec3 uAmbient;
uniform bool uLit;         // sprites, shadows and particles are not lit
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform float uFogDensity;  // 0: no fog
out vec4 fragColor;
// Wrapped diffuse: the side away from the sun still gets some light, which reads soft on fur.
const float kWrap = 0.35;
void main() {
    vec4 albedo = uColor * vColor * texture(uMainTex, vUv);
    vec3 rgb = albedo.rgb;
    if (uLit) {
        float diffuse = max((dot(normalize(vNormal), uToLight) + kWrap) / (1.0 + kWrap), 0.0);
        rgb *= uAmbient + uLightColor * diffuse;
        if (uFogDensity > 0.0) rgb = mix(uFogColor, rgb, exp(-uFogDensity * distance(vWorld, uEye)));
    }
    fragColor = vec4(rgb + uEmission, albedo.a);
}
)";

// A camera's sky: one triangle over the whole view, shaded from the bottom colour to the top.
inline constexpr const char* kSkyVertex = R"(#version 330 core
out float vHeight;
void main() {
    vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vHeight = corner.y * 0.5 + 0.5;
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(#version 330 core
in float vHeight;
uniform vec3 uBottom;
uniform vec3 uTop;
out vec4 fragColor;
void main() {
    fragColor = vec4(mix(uBottom, uTop, clamp(vHeight, 0.0, 1.0)), 1.0);
}
)";

// The UI and the ads: quads in screen pixels (origin bottom-left), colour times texture.
inline constexpr const char* kOverlayVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreenSize;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreenSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kOverlayFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = vColor * texture(uTexture, vUv);
}
)";

}  // namespace pf::gl::shaders
