#pragma once

// One set of sources in GLSL ES 3.00 without a #version line: the GPU device prepends the one its
// context speaks, so desktop GL, GLES 3 and WebGL2 compile the same text.
namespace engine::shaders {

// Instanced primitives: a model matrix and a colour per instance, flat-shaded under one sun and
// an ambient term, fading into the sky colour with distance. Every triangle has vertices of its own
// carrying its face's normal, so the light is worked out per vertex and handed on flat: on a
// software rasterizer the cost of a fragment is what decides a full screen of floor and walls.
// A translucent rectangle over the whole screen (a dimmer) is mixed in here rather than drawn over
// every pixel again: blending and fog are linear, so veiling the lit colour and the fog colour
// before they mix gives the same picture.
inline constexpr const char* kSceneVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aModel0;
layout(location = 2) in vec4 aModel1;
layout(location = 3) in vec4 aModel2;
layout(location = 4) in vec4 aModel3;
layout(location = 5) in vec4 aColor;
layout(location = 6) in vec3 aNormal;
uniform mat4 uViewProjection;
uniform vec3 uSunDirection;   // towards the sun, unit length
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform vec4 uFog;            // colour rgb, unused
uniform vec4 uTint;           // a screen-wide veil over the scene: colour, amount
flat out vec4 vLit;
flat out vec3 vFogColor;
out vec3 vToEye;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // The normal through the model's cofactor matrix: right under any scale, mirrored or not.
    vec3 m0 = model[0].xyz, m1 = model[1].xyz, m2 = model[2].xyz;
    vec3 n = normalize(cross(m1, m2) * aNormal.x + cross(m2, m0) * aNormal.y + cross(m0, m1) * aNormal.z);
    vec3 toEye = uEye - world.xyz;
    // The face turned to the eye: the same answer at every vertex of a flat face.
    if (dot(n, toEye) < 0.0) n = -n;
    float sun = max(dot(n, uSunDirection), 0.0);
    vec3 lit = aColor.rgb * (uAmbient + uSunColor * sun);
    vLit = vec4(mix(lit, uTint.rgb, uTint.a), aColor.a);
    vFogColor = mix(uFog.rgb, uTint.rgb, uTint.a);
    vToEye = toEye;
    gl_Position = uViewProjection * world;
}
)";

// What nothing in the draw lies far enough for fog to reach: the flat colour alone.
inline constexpr const char* kSceneFragment = R"(
flat in vec4 vLit;
out vec4 fragColor;
void main() {
    fragColor = vLit;
}
)";

inline constexpr const char* kSceneFogFragment = R"(
flat in vec4 vLit;
flat in vec3 vFogColor;
in vec3 vToEye;
uniform vec3 uFogRange;       // start, end (world units), 1 / (end - start)
out vec4 fragColor;
void main() {
    float fog = clamp((length(vToEye) - uFogRange.x) * uFogRange.z, 0.0, 1.0);
    fragColor = vec4(mix(vLit.rgb, vFogColor, fog), vLit.a);
}
)";

// UI quads in screen pixels: rounded rectangles by their signed distance (mode 1) or solid (mode 2,
// a rectangle's middle, where the distance would give full coverage anyway) and glyphs from the
// coverage atlas (mode 0), all from one vertex layout.
inline constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;   // screen pixels, origin lower left
layout(location = 1) in vec2 aUv;         // atlas UV, or the pixel offset from the rectangle's centre
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;      // half width, half height, corner radius (pixels), mode
uniform vec4 uScreen;                     // width, height, 0, 0
out vec2 vUv;
// The same on all four corners of a quad: taken from one, never interpolated per pixel.
flat out vec4 vColor;
flat out vec4 vShape;
void main() {
    vUv = aUv;
    vColor = aColor;
    vShape = aShape;
    gl_Position = vec4(aPosition / uScreen.xy * 2.0 - 1.0, 0.0, 1.0);
}
)";

// One fragment shader per mode (UiBatches.h): a software rasterizer runs every side of a branch
// that differs between pixels, so one shader for all three would sample the atlas and work out the
// distance on every pixel of every rectangle.
inline constexpr const char* kUiGlyphFragment = R"(
in vec2 vUv;
flat in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
    fragColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r);
}
)";

inline constexpr const char* kUiShapeFragment = R"(
in vec2 vUv;
flat in vec4 vColor;
flat in vec4 vShape;
out vec4 fragColor;
void main() {
    vec2 hs = vShape.xy;
    float r = min(vShape.z, min(hs.x, hs.y));
    vec2 q = abs(vUv) - hs + vec2(r);
    float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    fragColor = vec4(vColor.rgb, vColor.a * clamp(0.5 - dist, 0.0, 1.0));
}
)";

// The middle of a rectangle, away from every edge.
inline constexpr const char* kUiSolidFragment = R"(
flat in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

// Camera-facing particle quads, one instance each: a soft round spot, or a streak drawn long along
// its velocity. The corner comes from the quad mesh (x, y in -1..1). A spot's alpha falls to
// colour alpha * (1 - r^2)^2 at r from its middle (corner units); past the r where that is under
// half of one 8-bit step, blending it leaves every pixel as it was, so the quad is drawn only out
// to that r (kVisibleReach): on a software rasterizer a close cloud of smoke is mostly fill. The
// colour is the same on every corner, so it is veiled here and handed on flat.
#define SATCHEL_VISIBLE_REACH \
    "float visibleReach(float alpha) {\n" \
    "    // (1 - r^2)^2 * alpha = 0.5 / 255 solved for r; all of it when that falls outside.\n" \
    "    float k = 1.0 - sqrt(0.5 / 255.0 / max(alpha, 1e-6));\n" \
    "    return sqrt(clamp(k, 0.0, 1.0));\n" \
    "}\n"
inline constexpr const char* kParticleVertex = SATCHEL_VISIBLE_REACH R"(
layout(location = 0) in vec3 aCorner;
layout(location = 1) in vec4 aPositionSize;   // world position, half size
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aStretch;        // velocity times the effect's stretch
uniform mat4 uViewProjection;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
uniform vec3 uEye;
uniform vec4 uTint;  // the scene's veil; light that adds passes a black one, so it is only dimmed
out vec2 vCorner;
flat out vec4 vColor;
void main() {
    vec3 centre = aPositionSize.xyz;
    // Right in front of the eye (a shot's first moment) a particle would cover much of the screen:
    // none is drawn wider than a twentieth of its distance, so no burst floods the frame's fill.
    float distance = length(uEye - centre);
    float cap = 0.05 * distance;
    float hs = min(aPositionSize.w, cap);
    vec3 side = uCameraRight, up = uCameraUp;
    float along = hs;
    vec3 toEye = (uEye - centre) / max(distance, 1e-4);
    vec3 s = aStretch.xyz - toEye * dot(aStretch.xyz, toEye);
    float len = min(length(s), 6.0 * cap);
    if (len > 1e-4) {
        up = normalize(s);
        side = normalize(cross(up, toEye));
        along = hs + len * 0.5;
        centre -= up * (len * 0.5);
    }
    vec2 corner = aCorner.xy * visibleReach(aColor.a);
    vec3 world = centre + side * (corner.x * hs) + up * (corner.y * along);
    vCorner = corner;
    vColor = vec4(mix(aColor.rgb, uTint.rgb, uTint.a), aColor.a);
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// A soft round spot, full in the middle and gone at the quad's rim: particles and blob shadows alike.
inline constexpr const char* kSoftSpotFragment = R"(
in vec2 vCorner;
flat in vec4 vColor;
out vec4 fragColor;
void main() {
    float a = clamp(1.0 - dot(vCorner, vCorner), 0.0, 1.0);
    fragColor = vec4(vColor.rgb, vColor.a * a * a);
}
)";

// Blob shadows: a flat quad on the floor per instance, dark in the middle, fading to nothing at its
// radius, drawn out only as far as it shows (as the particles are).
inline constexpr const char* kShadowVertex = SATCHEL_VISIBLE_REACH R"(
layout(location = 0) in vec3 aCorner;
layout(location = 1) in vec4 aCenterRadius;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec4 uTint;
out vec2 vCorner;
flat out vec4 vColor;
void main() {
    vec2 corner = aCorner.xy * visibleReach(aColor.a);
    vec3 world = aCenterRadius.xyz + vec3(corner.x, 0.0, corner.y) * aCenterRadius.w;
    vCorner = corner;
    vColor = vec4(mix(aColor.rgb, uTint.rgb, uTint.a), aColor.a);
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

#undef SATCHEL_VISIBLE_REACH

}  // namespace engine::shaders
