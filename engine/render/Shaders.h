#pragma once

// One set of sources in GLSL ES 3.00 without a #version line: the GPU device prepends the one its
// context speaks, so desktop GL, GLES 3 and WebGL2 compile the same text.
namespace engine::shaders {

// Instanced primitives: a model matrix and a colour per instance, flat-shaded under one sun and
// an ambient term, fading into the sky colour with distance.
inline constexpr const char* kSceneVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aModel0;
layout(location = 2) in vec4 aModel1;
layout(location = 3) in vec4 aModel2;
layout(location = 4) in vec4 aModel3;
layout(location = 5) in vec4 aColor;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec4 vColor;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vColor = aColor;
    gl_Position = uViewProjection * world;
}
)";

inline constexpr const char* kSceneFragment = R"(
in vec3 vWorld;
in vec4 vColor;
uniform vec3 uSunDirection;   // towards the sun
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform vec4 uFog;            // colour rgb, unused
uniform vec3 uFogRange;       // start, end, unused (world units)
out vec4 fragColor;
void main() {
    // The face's normal from the screen-space change of position: flat shading without normals.
    vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
    vec3 toEye = uEye - vWorld;
    if (dot(n, toEye) < 0.0) n = -n;
    float sun = max(dot(n, normalize(uSunDirection)), 0.0);
    vec3 lit = vColor.rgb * (uAmbient + uSunColor * sun);
    float d = length(toEye);
    float fog = clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    fragColor = vec4(mix(lit, uFog.rgb, fog), vColor.a);
}
)";

// UI quads in screen pixels: rounded rectangles by their signed distance (mode 1) and glyphs from
// the coverage atlas (mode 0), in one pipeline so that a whole canvas is one draw in hierarchy order.
inline constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;   // screen pixels, origin lower left
layout(location = 1) in vec2 aUv;         // atlas UV, or the pixel offset from the rectangle's centre
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;      // half width, half height, corner radius (pixels), mode
uniform vec4 uScreen;                     // width, height, 0, 0
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
void main() {
    vUv = aUv;
    vColor = aColor;
    vShape = aShape;
    gl_Position = vec4(aPosition / uScreen.xy * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
    float alpha;
    if (vShape.w > 0.5) {
        vec2 hs = vShape.xy;
        float r = min(vShape.z, min(hs.x, hs.y));
        vec2 q = abs(vUv) - hs + vec2(r);
        float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
        alpha = clamp(0.5 - dist, 0.0, 1.0);
    } else {
        alpha = texture(uAtlas, vUv).r;
    }
    fragColor = vec4(vColor.rgb, vColor.a * alpha);
}
)";

}  // namespace engine::shaders
