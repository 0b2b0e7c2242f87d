#pragma once

// GLSL sources shared by desktop GL 3.3 core and GLES 3.0; the device puts the right
// #version line and defines in front.
namespace engine::gl_shaders {

inline const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec2 a_uv;
uniform mat4 u_model;
uniform mat4 u_viewProj;
uniform mat3 u_normalMat;
uniform vec4 u_mainST;
// Few outputs: on a software renderer every one is set up per triangle on one thread, while
// the per-pixel work (the shadow lookup's position, the screen position) spreads over many.
out vec3 v_world;
out vec3 v_normal;
out vec4 v_color;
out vec2 v_uv;
#ifdef KIND_TERRAIN
out vec2 v_rawUv;
#endif
void main() {
    vec4 w = u_model * vec4(a_pos, 1.0);
    v_world = w.xyz;
    v_normal = u_normalMat * a_normal;
    v_color = a_color;
    v_uv = a_uv * u_mainST.xy + u_mainST.zw;
#ifdef KIND_TERRAIN
    v_rawUv = a_uv;
#endif
    gl_Position = u_viewProj * w;
}
)";

inline const char* kMeshFragment = R"(
in vec3 v_world;
in vec3 v_normal;
in vec4 v_color;
in vec2 v_uv;
#ifdef KIND_TERRAIN
in vec2 v_rawUv;
#endif
uniform vec4 u_color;
uniform mat4 u_shadowMat;
uniform vec4 u_viewport;
uniform sampler2D u_mainTex;
uniform highp sampler2DShadow u_shadowMap;
uniform float u_shadowStrength;
uniform float u_shadowTexel;
uniform float u_shadowBias;
uniform vec3 u_lightDir;
uniform vec3 u_lightColor;
uniform vec3 u_ambSky;
uniform vec3 u_ambGround;
uniform vec3 u_camPos;
uniform vec3 u_fogColor;
uniform vec3 u_fogParams;
uniform sampler2D u_control;
uniform sampler2D u_splat0;
uniform sampler2D u_splat1;
uniform sampler2D u_splat2;
uniform sampler2D u_splat3;
uniform vec2 u_splatScale[4];
uniform sampler2D u_reflTex;
uniform float u_reflStrength;
out vec4 fragColor;

// Whether a draw takes shadows and which fog it has are chosen when the program is built
// (RECEIVE_SHADOWS, FOG_LINEAR / FOG_EXP / FOG_EXP2): a software renderer runs both sides of
// a branch on a uniform, so what a draw does not need must not be in its program at all.
float ShadowFactor(vec3 n) {
#ifndef RECEIVE_SHADOWS
    return 1.0;
#else
    vec4 sp = u_shadowMat * vec4(v_world, 1.0);
    vec3 p = sp.xyz / sp.w * 0.5 + 0.5;
    if (p.z >= 1.0 || p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0) return 1.0;
    // Surfaces turned away from the sun need more offset to stay free of acne.
    float slope = 1.0 - clamp(dot(n, -u_lightDir), 0.0, 1.0);
    float z = p.z - u_shadowBias * (1.0 + 3.0 * slope);
    // Four filtered taps half a texel off the centre: each compares and blends four texels,
    // so the edge is as soft as a three-by-three grid of single taps for under half the work.
    float s = 0.0;
    s += texture(u_shadowMap, vec3(p.xy + vec2(-0.5, -0.5) * u_shadowTexel, z));
    s += texture(u_shadowMap, vec3(p.xy + vec2(0.5, -0.5) * u_shadowTexel, z));
    s += texture(u_shadowMap, vec3(p.xy + vec2(-0.5, 0.5) * u_shadowTexel, z));
    s += texture(u_shadowMap, vec3(p.xy + vec2(0.5, 0.5) * u_shadowTexel, z));
    s *= 0.25;
    return mix(1.0 - u_shadowStrength, 1.0, s);
#endif
}

vec3 Lit(vec3 albedo, vec3 n, float shadow) {
    float ndl = max(dot(n, -u_lightDir), 0.0);
    vec3 ambient = mix(u_ambGround, u_ambSky, n.y * 0.5 + 0.5);
    vec3 view = normalize(u_camPos - v_world);
    vec3 h = normalize(-u_lightDir + view);
    float specular = pow(max(dot(n, h), 0.0), 48.0) * 0.18 * ndl;
    vec3 c = albedo * (ambient + u_lightColor * ndl * shadow) + u_lightColor * specular * shadow;
    // A filmic curve keeps sunlit pale surfaces from burning out to flat white.
    c *= 0.9;
    return clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);
}

vec3 Fog(vec3 c) {
#if defined(FOG_LINEAR) || defined(FOG_EXP) || defined(FOG_EXP2)
    float d = length(v_world - u_camPos);
#if defined(FOG_LINEAR)
    float f = clamp((u_fogParams.z - d) / max(u_fogParams.z - u_fogParams.y, 0.001), 0.0, 1.0);
#elif defined(FOG_EXP)
    float f = exp(-u_fogParams.x * d);
#else
    float k = u_fogParams.x * d;
    float f = exp(-k * k);
#endif
    return mix(u_fogColor, c, f);
#else
    return c;
#endif
}

void main() {
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
#if defined(KIND_STANDARD) || defined(KIND_TRANSPARENT)
    vec4 albedo = texture(u_mainTex, v_uv) * u_color * v_color;
    vec3 c = Lit(albedo.rgb, n, ShadowFactor(n));
#ifdef KIND_TRANSPARENT
    fragColor = vec4(Fog(c), albedo.a);
#else
    fragColor = vec4(Fog(c), 1.0);
#endif
#elif defined(KIND_UNLIT)
    vec4 c = texture(u_mainTex, v_uv) * u_color * v_color;
    fragColor = vec4(Fog(c.rgb), 1.0);
#elif defined(KIND_PARTICLES)
    vec4 c = texture(u_mainTex, v_uv) * u_color * v_color;
    fragColor = vec4(Fog(c.rgb), c.a);
#elif defined(KIND_ADDITIVE)
    vec4 c = texture(u_mainTex, v_uv) * u_color * v_color;
    fragColor = vec4(c.rgb * c.a, 1.0);
#elif defined(KIND_SKIDMARKS)
    vec4 t = texture(u_mainTex, v_uv);
    vec3 c = Lit(v_color.rgb * u_color.rgb * t.rgb, n, 1.0);
    fragColor = vec4(Fog(c), v_color.a * u_color.a * t.a);
#elif defined(KIND_TERRAIN)
    vec4 w = texture(u_control, v_rawUv);
    float total = max(w.r + w.g + w.b + w.a, 0.001);
    vec3 albedo = (texture(u_splat0, v_rawUv * u_splatScale[0]).rgb * w.r +
                   texture(u_splat1, v_rawUv * u_splatScale[1]).rgb * w.g +
                   texture(u_splat2, v_rawUv * u_splatScale[2]).rgb * w.b +
                   texture(u_splat3, v_rawUv * u_splatScale[3]).rgb * w.a) / total;
    vec3 c = Lit(albedo * u_color.rgb, n, ShadowFactor(n));
    fragColor = vec4(Fog(c), 1.0);
#elif defined(KIND_TEXT)
    float a = texture(u_mainTex, v_uv).a;
    fragColor = vec4(u_color.rgb * v_color.rgb, a * u_color.a * v_color.a);
#elif defined(KIND_MIRROR)
    vec4 albedo = texture(u_mainTex, v_uv) * u_color;
    vec2 screen = (gl_FragCoord.xy - u_viewport.xy) / u_viewport.zw;
    vec3 refl = texture(u_reflTex, screen).rgb;
    vec3 c = Lit(albedo.rgb, n, ShadowFactor(n));
    fragColor = vec4(Fog(mix(c, refl, u_reflStrength)), 1.0);
#endif
}
)";

// Position sits at location 0 as in kMeshVertex, so the same vertex layout serves both. The
// matrices are multiplied together before the vertex here, so depths can differ from the mesh pass
// in the last bits; an exact equality test between the two would be unreliable.
inline const char* kDepthVertex = R"(
layout(location = 0) in vec3 a_pos;
uniform mat4 u_model;
uniform mat4 u_viewProj;
void main() { gl_Position = u_viewProj * u_model * vec4(a_pos, 1.0); }
)";

// The constant colour carries no information; depth comes from rasterisation, since the shader
// neither writes gl_FragDepth nor discards.
inline const char* kDepthFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Needs no vertex buffer: drawing three vertices gives corners (-1,-1), (3,-1) and (-1,3), one
// triangle that covers the viewport without a diagonal seam. Depth lands on the far plane, so with
// the usual depth range and a buffer cleared to 1, a strict less-than test would reject the sky.
inline const char* kSkyVertex = R"(
out vec2 v_ndc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    v_ndc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The unprojected point is normalised without subtracting a camera position, so it is a true view
// direction only if the matrix carries no camera translation. u_sunDir points towards the sun,
// opposite in sense to the mesh shader's u_lightDir, and u_sunSize must be above zero to keep the
// smoothstep edges apart. Stars come from hashing the direction's grid cell, so they stay fixed in
// the sky as the view turns; cells hashing below 0.985 stay dark. Fog goes last, hiding everything
// below the horizon and clearing by y = 0.3.
inline const char* kSkyFragment = R"(
in vec2 v_ndc;
uniform mat4 u_invViewProj;
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_ground;
uniform vec3 u_sunColor;
uniform vec3 u_sunDir;
uniform float u_sunSize;
uniform float u_night;
uniform int u_fogOn;
uniform vec3 u_fogColor;
out vec4 fragColor;

float Hash(vec3 p) {
    p = fract(p * 0.3183099 + 0.1);
    p *= 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}

void main() {
    vec4 p = u_invViewProj * vec4(v_ndc, 1.0, 1.0);
    vec3 d = normalize(p.xyz / p.w);
    float y = d.y;
    vec3 c;
    if (y >= 0.0)
        c = mix(u_horizon, u_top, pow(clamp(y, 0.0, 1.0), 0.5));
    else
        c = mix(u_horizon, u_ground, pow(clamp(-y * 4.0, 0.0, 1.0), 0.6));
    float s = dot(d, u_sunDir);
    float disc = smoothstep(cos(u_sunSize), cos(u_sunSize * 0.7), s);
    float glow = pow(max(s, 0.0), 12.0) * mix(0.35, 0.1, u_night);
    c += u_sunColor * (disc * 1.5 + glow) * step(-0.05, y);
    if (u_night > 0.5 && y > 0.02) {
        vec3 cell = floor(d * 220.0);
        float h = Hash(cell);
        c += vec3(smoothstep(0.985, 1.0, h)) * 0.9 * clamp(y * 4.0, 0.0, 1.0);
    }
    if (u_fogOn != 0) c = mix(u_fogColor, c, smoothstep(-0.02, 0.3, y));
    fragColor = vec4(c, 1.0);
}
)";

// Positions are in pixels from the top left, with y flipped for clip space: on an 800 by 600
// screen, (400, 150) becomes (0, 0.5). The attribute locations differ from the mesh layout, so the
// two can't share a vertex setup.
inline const char* kOverlayVertex = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = vec4(a_pos.x / u_screen.x * 2.0 - 1.0, 1.0 - a_pos.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

// With u_alphaOnly set, only the texture's alpha counts and the vertex supplies the colour, which
// suits coverage masks; otherwise texel and vertex colour multiply in all four channels.
inline const char* kOverlayFragment = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_tex;
uniform int u_alphaOnly;
out vec4 fragColor;
void main() {
    // Images sit bottom row first on the GPU; overlay uvs count from the top.
    vec4 t = texture(u_tex, vec2(v_uv.x, 1.0 - v_uv.y));
    fragColor = u_alphaOnly != 0 ? vec4(v_color.rgb, v_color.a * t.a) : t * v_color;
}
)";

}  // namespace engine::gl_shaders
