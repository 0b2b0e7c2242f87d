// OpenGL 3.3 core / OpenGL ES 3.0 drawing through libepoxy: one code path, the GLSL #version
// line chosen by the context.
#include <epoxy/gl.h>

#include <glm/gtc/type_ptr.hpp>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/platform/system_info.h"
#include "engine/platform/window.h"
#include "engine/render/backend_gl_shaders.h"
#include "engine/render/mesh.h"
#include "engine/render/overlay.h"
#include "engine/render/render_device.h"
#include "engine/render/texture.h"

namespace engine {
namespace {

struct Program {
    GLuint id = 0;
    std::unordered_map<std::string, GLint> locations;
    uint64_t passSerial = 0;
    /// Locations set for every draw, looked up once.
    GLint model = -1, normalMat = -1, color = -1, mainST = -1;
    // A location of -1 is remembered too, so a uniform the shader does not use is asked for once;
    // GL ignores values sent to -1.
    GLint U(const char* name) {
        auto it = locations.find(name);
        if (it != locations.end()) return it->second;
        GLint l = glGetUniformLocation(id, name);
        locations.emplace(name, l);
        return l;
    }
};

// One vertex as the GPU holds it: 12 + 12 + 4 + 8 = 36 bytes. UploadMesh describes this layout to
// GL through offsetof, so a new field also needs an attribute there and in the shader.
struct GpuVertex {
    float position[3];
    float normal[3];
    uint8_t color[4];
    float uv[2];
};

// The sub-mesh ranges refer to the index buffer as uploaded, after bad triangles were dropped, and
// can differ from the mesh's own ranges. The byte counts are the storage last allocated, not the
// bytes in use.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    std::vector<Mesh::SubMesh> subMeshes;
    size_t vboBytes = 0, iboBytes = 0;
};

struct GpuTexture {
    GLuint texture = 0;
    // Render targets only: drawn into through `fbo`, sampled from `copy` when there is one.
    GLuint fbo = 0, depth = 0, copy = 0;
    /// Drawn into since the copy was taken.
    bool copyPending = false;
    int width = 0, height = 0;
    GLuint sampled() const { return copy ? copy : texture; }
};

/// Parts the screen's solid things are handed to the rasterizer in.
constexpr uint32_t kScreenParts = 3;
/// The texture unit render textures are copied through.
constexpr int kCopyUnit = 7;

// The off-screen frame that views without a target and the overlay draw into; EndFrame copies it
// to the window.
struct FrameBuffer {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
};

// Gives the define that selects one kind's branch in the shared mesh shader. The sky pass has its
// own program, so the Skybox case matters only for a mesh that carries a sky material, which is
// then drawn unlit.
const char* KindDefine(ShaderKind k) {
    switch (k) {
        case ShaderKind::Standard:
            return "KIND_STANDARD";
        case ShaderKind::Unlit:
            return "KIND_UNLIT";
        case ShaderKind::TransparentDiffuse:
            return "KIND_TRANSPARENT";
        case ShaderKind::Particles:
            return "KIND_PARTICLES";
        case ShaderKind::ParticlesAdditive:
            return "KIND_ADDITIVE";
        case ShaderKind::Skidmarks:
            return "KIND_SKIDMARKS";
        case ShaderKind::TerrainSplat:
            return "KIND_TERRAIN";
        case ShaderKind::Text:
            return "KIND_TEXT";
        case ShaderKind::MirrorReflection:
            return "KIND_MIRROR";
        case ShaderKind::Skybox:
            return "KIND_UNLIT";
    }
    return "KIND_STANDARD";
}

class GlRenderDevice final : public RenderDevice {
  public:
    explicit GlRenderDevice(Window& window) : window_(window) {}
    ~GlRenderDevice() override;

    bool Init(std::string& error);
    std::string Describe() const override { return description_; }
    void BeginFrame(int width, int height) override;
    void UploadMesh(const Mesh& mesh) override;
    void ReleaseMesh(uint64_t id) override;
    void UploadTexture(const Texture& texture, int limit) override;
    void ReleaseTexture(uint64_t id) override;
    void DrawShadowMap(const ShadowPass& pass, const std::vector<DrawItem>& casters) override;
    void DrawView(const ViewPass& pass) override;
    void DrawOverlay(const OverlayDrawList& list) override;
    void EndFrame() override;
    bool ReadFrame(Image& out) override;
    bool ReadRenderTexture(const RenderTexture& texture, Image& out) override;

  private:
    /// Copies the finished frame to the window and swaps, once per frame drawn.
    void ShowFinishedFrame();
    /// Shows the last frame and clears the frame buffer, before the first draw on the screen.
    void StartScreen();
    GLuint Compile(const char* vs, const char* fs, const std::string& defines);
    /// The program of a shader kind, built with or without the shadow lookup and with the
    /// pass's fog (0 none, else `FogMode` + 1) written in.
    Program& MeshProgram(ShaderKind kind, bool receiveShadows = false, int fog = 0);
    void EnsureFrame(int w, int h);
    void EnsureShadowMap(int res);
    /// The texture to sample; a render texture's copy is brought up to date first.
    GLuint TextureName(const std::shared_ptr<Texture>& t);
    /// Copies what a render texture holds into the texture it is sampled from.
    void TakeCopy(GpuTexture& t);
    void BindTexture(int unit, GLuint name) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, name);
    }
    void SetPassUniforms(Program& p, const ViewPass& pass);
    /// Draws one item; the number of indices sent (0 when it is skipped).
    uint32_t DrawItemNow(const DrawItem& item, const ViewPass& pass, bool blended);
    /// The sky at the far plane; `behind` tests it against the depth already drawn.
    void DrawSky(const ViewPass& pass, bool behind);
    GLuint OverlayTexture(const Image* image);
    /// Sends rows from the top to the bound texture, a one-channel picture as one byte a texel.
    static void TexImageFromTop(const uint8_t* pixels, int w, int h, int channels);
    static void ReadPixels(int w, int h, Image& out);

    Window& window_;
    bool gles_ = false;
    std::string description_;
    std::string header_;
    std::unordered_map<int, Program> meshPrograms_;
    Program depthProgram_, skyProgram_, overlayProgram_;
    std::unordered_map<uint64_t, GpuMesh> meshes_;
    std::unordered_map<uint64_t, GpuTexture> textures_;
    struct OverlayTex {
        GLuint texture = 0;
        uint64_t version = 0;
        int width = 0, height = 0;
        uint64_t lastFrame = 0;
    };
    std::unordered_map<const Image*, OverlayTex> overlayTextures_;
    GLuint white_ = 0;
    GLuint emptyVao_ = 0;
    GLuint overlayVao_ = 0, overlayVbo_ = 0, overlayIbo_ = 0;
    FrameBuffer frame_;
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    int shadowRes_ = 0;
    ShadowPass shadow_;
    uint64_t passSerial_ = 0;
    uint64_t frameSerial_ = 0;
    bool frameDrawn_ = false;
    /// A frame drawn and sent to the rasterizer but not yet in the window.
    bool frameUnshown_ = false;
    bool screenStarted_ = false;
    /// Render textures drawn after the screen, to be copied once the frame is shown.
    std::vector<uint64_t> pendingCopies_;
    int frameWidth_ = 1, frameHeight_ = 1;
};

GlRenderDevice::~GlRenderDevice() {
    for (auto& [id, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [id, t] : textures_) {
        glDeleteTextures(1, &t.texture);
        if (t.copy) glDeleteTextures(1, &t.copy);
        if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
        if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    }
    for (auto& [img, t] : overlayTextures_)
        glDeleteTextures(1, &t.texture);
    for (auto& [k, p] : meshPrograms_)
        glDeleteProgram(p.id);
    for (Program* p : {&depthProgram_, &skyProgram_, &overlayProgram_})
        if (p->id) glDeleteProgram(p->id);
    GLuint tex[] = {white_, shadowTex_, frame_.color};
    glDeleteTextures(3, tex);
    GLuint fbos[] = {shadowFbo_, frame_.fbo};
    glDeleteFramebuffers(2, fbos);
    if (frame_.depth) glDeleteRenderbuffers(1, &frame_.depth);
    GLuint vaos[] = {emptyVao_, overlayVao_};
    glDeleteVertexArrays(2, vaos);
    GLuint bufs[] = {overlayVbo_, overlayIbo_};
    glDeleteBuffers(2, bufs);
}

// Checks the context, fixes the shader header, compiles the programs and makes the shared objects,
// in that order. On failure it returns false with the reason in `error`. The Standard mesh program
// is compiled here so that a broken mesh shader shows at start; the other kinds wait for their
// first draw.
bool GlRenderDevice::Init(std::string& error) {
    if (!window_.ok()) {
        error = "there is no window to draw into";
        return false;
    }
    gles_ = !epoxy_is_desktop_gl();
#if defined(LEANLINE_PHONE)
    // The phone build carries no desktop drawing path.
    if (!gles_) {
        error = "the phone build draws with OpenGL ES 3 only, and the context is desktop OpenGL";
        return false;
    }
#endif
    // The version arrives as major * 10 + minor. Desktop 3.2 gives 32, which is below 33 and is
    // refused with "3.2" in the message, while OpenGL ES passes from 30 on.
    int version = epoxy_gl_version();
    if (version < 30 || (!gles_ && version < 33)) {
        error = "the graphics driver offers OpenGL " + std::to_string(version / 10) + "." +
                std::to_string(version % 10) + "; the game needs 3.3 (or OpenGL ES 3.0)";
        return false;
    }
    // glGetString can return null, and a std::string made from null is undefined behaviour, so
    // both results are tested before use.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* ver = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    description_ = std::string(gles_ ? "OpenGL ES" : "OpenGL") + " (" + (ver ? ver : "?") + ", " +
                   (renderer ? renderer : "?") + ")";
    SystemInfo::graphicsDeviceName = renderer ? renderer : "";
    // Desktop 3.3 arrives here as 33, is split into 3 and 3, and yields level 45.
    SystemInfo::graphicsShaderLevel = SystemInfo::ShaderLevelOf(version / 10, version % 10, gles_);
#if defined(LEANLINE_PHONE)
    header_ = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
    header_ = gles_ ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                    : "#version 330 core\n";
#endif

    // header_ must be set by now: Compile puts it in front of each source, because GLSL wants the
    // #version line first and ES fragment shaders have no default float precision.
    depthProgram_.id = Compile(gl_shaders::kDepthVertex, gl_shaders::kDepthFragment, "");
    skyProgram_.id = Compile(gl_shaders::kSkyVertex, gl_shaders::kSkyFragment, "");
    overlayProgram_.id = Compile(gl_shaders::kOverlayVertex, gl_shaders::kOverlayFragment, "");
    if (!depthProgram_.id || !skyProgram_.id || !overlayProgram_.id ||
        !MeshProgram(ShaderKind::Standard).id) {
        error = "the drawing shaders did not compile (see the log)";
        return false;
    }
    uint8_t px[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    // The default minifying filter expects mipmaps. Without this line the single-level texture
    // would be incomplete and would sample as black instead of white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenVertexArrays(1, &emptyVao_);
    glGenVertexArrays(1, &overlayVao_);
    glGenBuffers(1, &overlayVbo_);
    glGenBuffers(1, &overlayIbo_);
    // The vertex array records the attribute layout, the vertex buffer behind each attribute and
    // the index buffer binding. DrawOverlay relies on that and binds only the array buffer again,
    // to refill it.
    glBindVertexArray(overlayVao_);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, overlayIbo_);
    GLsizei stride = sizeof(OverlayVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(OverlayVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(OverlayVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(OverlayVertex, color)));
    // Unbound so that a later index buffer binding does not replace the one recorded for the
    // overlay.
    glBindVertexArray(0);
    return true;
}

// Builds a program from header, defines and source, joined in that order, so the sources must not
// carry a #version line of their own. Any failure is logged and gives 0, with the partly built
// objects deleted.
GLuint GlRenderDevice::Compile(const char* vs, const char* fs, const std::string& defines) {
    auto stage = [&](GLenum type, const char* src) -> GLuint {
        std::string full = header_ + defines + src;
        const char* text = full.c_str();
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[2048];
            glGetShaderInfoLog(s, sizeof log, nullptr, log);
            Log::Error(std::string("A drawing shader failed to compile: ") + log);
            glDeleteShader(s);
            return 0;
        }
        return s;
    };
    // Both stages are compiled before either is tested, so one run logs the errors of both.
    GLuint v = stage(GL_VERTEX_SHADER, vs), f = stage(GL_FRAGMENT_SHADER, fs);
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // An attached shader is only marked for deletion here; GL frees it together with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::Error(std::string("A drawing shader failed to link: ") + log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

Program& GlRenderDevice::MeshProgram(ShaderKind kind, bool receiveShadows, int fog) {
    fog = std::clamp(fog, 0, 3);
    const int key = static_cast<int>(kind) | (receiveShadows ? 1 << 8 : 0) | (fog << 9);
    auto [it, inserted] = meshPrograms_.try_emplace(key);
    if (inserted) {
        static const char* const kFogDefines[4] = {"", "#define FOG_LINEAR\n", "#define FOG_EXP\n",
                                                   "#define FOG_EXP2\n"};
        std::string defines = std::string("#define ") + KindDefine(kind) + "\n";
        if (receiveShadows) defines += "#define RECEIVE_SHADOWS\n";
        defines += kFogDefines[fog];
        it->second.id = Compile(gl_shaders::kMeshVertex, gl_shaders::kMeshFragment, defines);
        if (it->second.id) {
            glUseProgram(it->second.id);
            const std::pair<const char*, int> units[] = {
                {"u_mainTex", 0}, {"u_shadowMap", 1}, {"u_control", 2}, {"u_reflTex", 2},
                {"u_splat0", 3},  {"u_splat1", 4},    {"u_splat2", 5},  {"u_splat3", 6}};
            for (auto [name, unit] : units)
                glUniform1i(it->second.U(name), unit);
            Program& p = it->second;
            p.model = p.U("u_model");
            p.normalMat = p.U("u_normalMat");
            p.color = p.U("u_color");
            p.mainST = p.U("u_mainST");
        }
    }
    return it->second;
}

// Gives the off-screen frame the wanted size and does nothing when it already fits. On a resize
// the GL names stay and only their storage is replaced. Sizes are raised to at least 1, so a 0 by
// 0 window gets a 1 by 1 frame instead of an unusable one.
void GlRenderDevice::EnsureFrame(int w, int h) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (frame_.fbo && frame_.width == w && frame_.height == h) return;
    if (!frame_.fbo) {
        glGenFramebuffers(1, &frame_.fbo);
        glGenTextures(1, &frame_.color);
        glGenRenderbuffers(1, &frame_.depth);
    }
    frame_.width = w;
    frame_.height = h;
    glBindTexture(GL_TEXTURE_2D, frame_.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindRenderbuffer(GL_RENDERBUFFER, frame_.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, frame_.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frame_.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, frame_.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Error("The frame buffer could not be set up; the picture may stay black");
}

void GlRenderDevice::BeginFrame(int width, int height) {
    ++frameSerial_;
    frameWidth_ = width;
    frameHeight_ = height;
    screenStarted_ = false;
}

void GlRenderDevice::StartScreen() {
    if (screenStarted_) return;
    screenStarted_ = true;
    // The last frame goes to the window only now, before the first thing drawn on this one's
    // screen: a software rasterizer has been filling its pixels while the game stepped and
    // gathered this frame and sent its shadow map and render textures.
    ShowFinishedFrame();
    for (uint64_t id : pendingCopies_) {
        auto it = textures_.find(id);
        if (it != textures_.end() && it->second.copyPending) TakeCopy(it->second);
    }
    pendingCopies_.clear();
    EnsureFrame(frameWidth_, frameHeight_);
    glBindFramebuffer(GL_FRAMEBUFFER, frame_.fbo);
    glViewport(0, 0, frame_.width, frame_.height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Sends a mesh, whole, each time it is called. The first call for a gpuId also makes the vertex
// array and records the layout; later calls only refill the buffers. Triangles are filtered on the
// way, and the sub-mesh ranges are rebuilt to match.
void GlRenderDevice::UploadMesh(const Mesh& mesh) {
    GpuMesh& g = meshes_[mesh.gpuId()];
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        // Position, normal, colour (bytes, 0..1) and uv: what the shaders read, and no more,
        // so that every vertex costs less to keep and to fetch.
        const GLsizei stride = sizeof(GpuVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(GpuVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(GpuVertex, normal)));
        glEnableVertexAttribArray(3);
        // GL_TRUE makes GL scale the bytes back to 0..1, undoing the packing done by `byte` below.
        glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<void*>(offsetof(GpuVertex, color)));
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(GpuVertex, uv)));
    }
    size_t n = mesh.vertices().size();
    // An array whose length differs from the vertex count is treated as absent as a whole. With 4
    // vertices and 3 normals, all 4 vertices get the upward normal; missing colours become white
    // and missing uv become 0.
    bool hasN = mesh.normals().size() == n;
    bool hasC = mesh.colors().size() == n, hasU = mesh.uv().size() == n;
    // Clamping comes first so that a colour above 1 does not wrap round in the byte. 0.5 becomes
    // 127.5 and is rounded to 128.
    auto byte = [](float v) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    std::vector<GpuVertex> data(n);
    for (size_t i = 0; i < n; ++i) {
        GpuVertex& d = data[i];
        const Vector3 p = mesh.vertices()[i];
        const Vector3 nn = hasN ? mesh.normals()[i] : Vector3(0, 1, 0);
        const Color c = hasC ? mesh.colors()[i] : Color(1.0f);
        const Vector2 uv = hasU ? mesh.uv()[i] : Vector2(0.0f);
        d = GpuVertex{{p.x, p.y, p.z},
                      {nn.x, nn.y, nn.z},
                      {byte(c.r), byte(c.g), byte(c.b), byte(c.a)},
                      {uv.x, uv.y}};
    }
    // Indices past the vertices would read outside the buffer: drop their triangles.
    std::vector<uint32_t> indices;
    indices.reserve(mesh.triangles().size());
    g.subMeshes.clear();
    for (const auto& s : mesh.subMeshes()) {
        // The range starts where the filtered list stands now. If the first of two sub-meshes has
        // two triangles and loses one, it becomes first 0, count 3, and the second starts at 3
        // instead of 6.
        Mesh::SubMesh out{static_cast<uint32_t>(indices.size()), 0};
        // Only whole triangles that lie inside both the sub-mesh and the index list are read. A
        // sub-mesh starting at 0 with count 7 gives the triangles at 0 and 3; the one at 6 would
        // need index 8 and is left out.
        for (uint32_t i = s.first; i + 2 < s.first + s.count && i + 2 < mesh.triangles().size();
             i += 3) {
            uint32_t a = mesh.triangles()[i], b = mesh.triangles()[i + 1],
                     c = mesh.triangles()[i + 2];
            if (a >= n || b >= n || c >= n) continue;
            indices.insert(indices.end(), {a, b, c});
        }
        out.count = static_cast<uint32_t>(indices.size()) - out.first;
        // An empty range is kept too, because draw items name sub-meshes by position; the draws
        // skip a count of 0.
        g.subMeshes.push_back(out);
    }
    GLenum usage = mesh.isDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    // Bound before the index buffer is touched, since that binding belongs to the vertex array.
    // The buffer calls below would otherwise miss this mesh's indices.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    size_t vbytes = data.size() * sizeof(GpuVertex), ibytes = indices.size() * sizeof(uint32_t);
    // A dynamic mesh that fits is written into the storage it has. With room for 100 vertices,
    // 3600 bytes, 80 vertices are written in place, while 120 need 4320 bytes and get new storage.
    // vboBytes keeps the larger figure after a smaller write, so the mesh can grow back without
    // allocating.
    if (vbytes <= g.vboBytes && mesh.isDynamic()) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, vbytes, data.data());
    } else {
        glBufferData(GL_ARRAY_BUFFER, vbytes, data.data(), usage);
        g.vboBytes = vbytes;
    }
    if (ibytes <= g.iboBytes && mesh.isDynamic()) {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ibytes, indices.data());
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, ibytes, indices.data(), usage);
        g.iboBytes = ibytes;
    }
    glBindVertexArray(0);
}

// An id that was not uploaded, or was released before, is ignored.
void GlRenderDevice::ReleaseMesh(uint64_t id) {
    auto it = meshes_.find(id);
    if (it == meshes_.end()) return;
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(1, &it->second.vbo);
    glDeleteBuffers(1, &it->second.ibo);
    meshes_.erase(it);
}

void GlRenderDevice::UploadTexture(const Texture& texture, int limit) {
    GpuTexture& g = textures_[texture.gpuId()];
    if (!g.texture) glGenTextures(1, &g.texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, g.texture);
    GLint wrap = texture.wrapMode == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (texture.isRenderTexture()) {
        const auto& rt = static_cast<const RenderTexture&>(texture);
        g.width = rt.width();
        g.height = rt.height();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, g.width, g.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        if (!g.fbo) glGenFramebuffers(1, &g.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.texture, 0);
        if (rt.depthBits() > 0) {
            if (!g.depth) glGenRenderbuffers(1, &g.depth);
            glBindRenderbuffer(GL_RENDERBUFFER, g.depth);
            glRenderbufferStorage(
                GL_RENDERBUFFER, rt.depthBits() <= 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24,
                g.width, g.height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                      g.depth);
        }
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            Log::Error("The render texture \"" + texture.name + "\" could not be set up");
        // Sampled from a copy taken right after it is drawn (see DrawView).
        if (!g.copy) glGenTextures(1, &g.copy);
        glBindTexture(GL_TEXTURE_2D, g.copy);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, g.width, g.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        glBindFramebuffer(GL_FRAMEBUFFER, frame_.fbo);
        return;
    }
    const Image& img = *texture.image();
    if (img.width <= 0 || img.height <= 0 || img.rgba.size() < img.byteCount()) return;
    // The texture limit halves the picture per step (box filter), never below 1 pixel.
    const int ch = img.channels;
    int w = img.width, h = img.height;
    std::vector<uint8_t> pixels(img.rgba.begin(), img.rgba.begin() + img.byteCount());
    for (int step = 0; step < limit && (w > 1 || h > 1); ++step) {
        int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1);
        std::vector<uint8_t> half(static_cast<size_t>(nw) * nh * ch);
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x)
                for (int c = 0; c < ch; ++c) {
                    int sum = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx) {
                            int sx = std::min(x * 2 + dx, w - 1), sy = std::min(y * 2 + dy, h - 1);
                            sum += pixels[(static_cast<size_t>(sy) * w + sx) * ch + c];
                        }
                    half[(static_cast<size_t>(y) * nw + x) * ch + c] =
                        static_cast<uint8_t>(sum / 4);
                }
        pixels.swap(half);
        w = nw;
        h = nh;
    }
    TexImageFromTop(pixels.data(), w, h, ch);
    g.width = w;
    g.height = h;
    bool mip = texture.filterMode == FilterMode::Trilinear;
    if (mip) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    texture.filterMode == FilterMode::Point
                        ? GL_NEAREST
                        : (mip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    texture.filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR);
}

void GlRenderDevice::ReleaseTexture(uint64_t id) {
    auto it = textures_.find(id);
    if (it == textures_.end()) return;
    glDeleteTextures(1, &it->second.texture);
    if (it->second.copy) glDeleteTextures(1, &it->second.copy);
    if (it->second.fbo) glDeleteFramebuffers(1, &it->second.fbo);
    if (it->second.depth) glDeleteRenderbuffers(1, &it->second.depth);
    textures_.erase(it);
}

GLuint GlRenderDevice::TextureName(const std::shared_ptr<Texture>& t) {
    if (!t) return white_;
    auto it = textures_.find(t->gpuId());
    if (it == textures_.end()) return white_;
    if (it->second.copyPending) TakeCopy(it->second);
    return it->second.sampled();
}

void GlRenderDevice::TakeCopy(GpuTexture& t) {
    t.copyPending = false;
    // A unit no program samples, so no binding of the draw in hand changes.
    glActiveTexture(GL_TEXTURE0 + kCopyUnit);
    glBindTexture(GL_TEXTURE_2D, t.copy);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, t.width, t.height);
}

// Makes the square depth texture and its framebuffer at the first call, and replaces only the
// storage when the resolution changes. It leaves bindings changed when it does any work, so
// DrawShadowMap binds the framebuffer itself afterwards.
void GlRenderDevice::EnsureShadowMap(int res) {
    if (shadowTex_ && shadowRes_ == res) return;
    if (!shadowTex_) {
        glGenTextures(1, &shadowTex_);
        glGenFramebuffers(1, &shadowFbo_);
    }
    shadowRes_ = res;
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, res, res, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With comparison on, a shadow sampler returns the result of testing the given depth against
    // the stored one, and linear filtering blends neighbouring results into a softer edge. LEQUAL
    // counts a point as lit when it is no farther from the light than the stored surface.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    // The map has no colour attachment. Desktop OpenGL can report the framebuffer incomplete while
    // a draw or read buffer still points at a missing one. The array form is used because ES has
    // no glDrawBuffer.
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Error("The shadow map could not be set up; shadows are off");
}

// Draws the casters' depth as seen from the light. It has to run before the views that use the
// map, since they read both the texture and the pass kept in shadow_. It leaves the shadow
// framebuffer and viewport set; DrawView and DrawOverlay each bind their own.
void GlRenderDevice::DrawShadowMap(const ShadowPass& pass, const std::vector<DrawItem>& casters) {
    shadow_ = pass;
    EnsureShadowMap(pass.resolution);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, pass.resolution, pass.resolution);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Both faces go into the map: thin and open meshes (planes, strips) cast too.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the light, more on steep slopes, so that a lit surface
    // does not shadow itself through rounding. Larger values detach shadows from their casters.
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(depthProgram_.id);
    glUniformMatrix4fv(depthProgram_.U("u_viewProj"), 1, GL_FALSE,
                       glm::value_ptr(pass.lightViewProj));
    GLint modelLoc = depthProgram_.U("u_model");
    for (const auto& item : casters) {
        // A caster whose mesh is not uploaded, or whose sub-mesh lies past the uploaded ranges,
        // casts nothing.
        auto it = meshes_.find(item.mesh->gpuId());
        if (it == meshes_.end() || item.subMesh >= static_cast<int>(it->second.subMeshes.size()))
            continue;
        const auto& sub = it->second.subMeshes[item.subMesh];
        if (sub.count == 0) continue;
        glUniformMatrix4fv(modelLoc, 1, GL_FALSE, glm::value_ptr(item.model));
        glBindVertexArray(it->second.vao);
        glDrawElements(GL_TRIANGLES, sub.count, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(sub.first * sizeof(uint32_t)));
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
}

void GlRenderDevice::SetPassUniforms(Program& p, const ViewPass& pass) {
    if (p.passSerial == passSerial_) return;
    p.passSerial = passSerial_;
    glUniformMatrix4fv(p.U("u_viewProj"), 1, GL_FALSE, glm::value_ptr(pass.projection * pass.view));
    glUniform3fv(p.U("u_camPos"), 1, glm::value_ptr(pass.cameraPosition));
    glUniform4f(p.U("u_viewport"), static_cast<float>(pass.viewport[0]),
                static_cast<float>(pass.viewport[1]),
                static_cast<float>(std::max(pass.viewport[2], 1)),
                static_cast<float>(std::max(pass.viewport[3], 1)));
    glUniform3fv(p.U("u_lightDir"), 1, glm::value_ptr(pass.lightDirection));
    glUniform3fv(p.U("u_lightColor"), 1, glm::value_ptr(Vector3(pass.lightColor)));
    glUniform3fv(p.U("u_ambSky"), 1, glm::value_ptr(Vector3(pass.ambientSky)));
    glUniform3fv(p.U("u_ambGround"), 1, glm::value_ptr(Vector3(pass.ambientGround)));
    glUniform3fv(p.U("u_fogColor"), 1, glm::value_ptr(Vector3(pass.fogColor)));
    glUniform3f(p.U("u_fogParams"), pass.fogDensity, pass.fogStart, pass.fogEnd);
    glUniformMatrix4fv(p.U("u_shadowMat"), 1, GL_FALSE, glm::value_ptr(shadow_.lightViewProj));
    glUniform1f(p.U("u_shadowStrength"), shadow_.strength);
    glUniform1f(p.U("u_shadowTexel"), 1.0f / std::max(shadow_.resolution, 1));
    glUniform1f(p.U("u_shadowBias"), shadow_.bias);
}

uint32_t GlRenderDevice::DrawItemNow(const DrawItem& item, const ViewPass& pass, bool blended) {
    auto it = meshes_.find(item.mesh->gpuId());
    if (it == meshes_.end() || item.subMesh >= static_cast<int>(it->second.subMeshes.size()))
        return 0;
    const auto& sub = it->second.subMeshes[item.subMesh];
    if (sub.count == 0) return 0;
    const Material& m = *item.material;
    ShaderKind kind = m.shader();
    const bool shadowed = pass.shadows && item.receiveShadows;
    Program& p = MeshProgram(kind, shadowed, pass.fog ? std::clamp(pass.fogMode, 0, 2) + 1 : 0);
    if (!p.id) return 0;
    glUseProgram(p.id);
    SetPassUniforms(p, pass);

    bool twoSided = kind == ShaderKind::Particles || kind == ShaderKind::ParticlesAdditive ||
                    kind == ShaderKind::Text || kind == ShaderKind::Skidmarks;
    if (twoSided) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    }
    if (blended) {
        glEnable(GL_BLEND);
        if (kind == ShaderKind::ParticlesAdditive)
            glBlendFunc(GL_ONE, GL_ONE);
        else
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    if (kind == ShaderKind::Skidmarks) {
        // Marks lie a few centimetres above the road; pull them forward in depth as well.
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -2.0f);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    glUniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(item.model));
    glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(item.model)));
    glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, glm::value_ptr(normalMat));
    glUniform4fv(p.color, 1, glm::value_ptr(m.color()));
    glUniform4f(p.mainST, m.mainTextureScale.x, m.mainTextureScale.y, m.mainTextureOffset.x,
                m.mainTextureOffset.y);
    BindTexture(0, TextureName(m.mainTexture()));
    BindTexture(1, shadowTex_ ? shadowTex_ : white_);
    if (kind == ShaderKind::TerrainSplat) {
        BindTexture(2, TextureName(m.GetTexture("_Control")));
        static const std::string kSplats[4] = {"_Splat0", "_Splat1", "_Splat2", "_Splat3"};
        Vector2 scales[4];
        for (int i = 0; i < 4; ++i) {
            BindTexture(3 + i, TextureName(m.GetTexture(kSplats[i])));
            scales[i] = m.GetTextureScale(kSplats[i]);
        }
        glUniform2fv(p.U("u_splatScale"), 4, glm::value_ptr(scales[0]));
    } else if (kind == ShaderKind::MirrorReflection) {
        BindTexture(2, TextureName(m.GetTexture("_ReflectionTex")));
        glUniform1f(p.U("u_reflStrength"), m.GetFloat("_ReflectionStrength", 0.5f));
    }
    glBindVertexArray(it->second.vao);
    glDrawElements(GL_TRIANGLES, sub.count, GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(sub.first * sizeof(uint32_t)));
    return sub.count;
}

// Fills the viewport with the sky of the pass, which must have one. Three vertices without
// attributes are drawn, so the vertex shader makes the positions itself. It changes the depth
// test, blending and culling; DrawView sets the depth test again afterwards and each item sets the
// rest.
void GlRenderDevice::DrawSky(const ViewPass& pass, bool behind) {
    const Material& m = *pass.sky;
    Program& p = skyProgram_;
    glUseProgram(p.id);
    // Keeping only the 3 by 3 part drops the camera's position, so the sky turns with the camera
    // but does not shift as it moves. The inverse then leads from a screen position back to a
    // direction.
    Matrix4 rot = Matrix4(glm::mat3(pass.view));
    Matrix4 inv = glm::inverse(pass.skyProjection * rot);
    glUniformMatrix4fv(p.U("u_invViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
    auto col = [&](const char* name, const char* u) {
        glUniform3fv(p.U(u), 1, glm::value_ptr(Vector3(m.GetColor(name))));
    };
    col("_SkyTint", "u_top");
    col("_HorizonColor", "u_horizon");
    col("_GroundColor", "u_ground");
    col("_SunColor", "u_sunColor");
    // The light direction is the way the light travels, so the sun stands opposite: light going
    // (0, -1, 0) puts it at (0, 1, 0).
    Vector3 sunDir = -pass.lightDirection;
    glUniform3fv(p.U("u_sunDir"), 1, glm::value_ptr(sunDir));
    glUniform1f(p.U("u_sunSize"), m.GetFloat("_SunSize", 0.035f));
    glUniform1f(p.U("u_night"), m.GetFloat("_Night", 0.0f));
    glUniform1i(p.U("u_fogOn"), pass.fog ? 1 : 0);
    glUniform3fv(p.U("u_fogColor"), 1, glm::value_ptr(Vector3(pass.fogColor)));
    if (behind) {
        glEnable(GL_DEPTH_TEST);
        // The sky lies at the far plane, the same depth a cleared buffer holds. LESS would reject
        // it there; LEQUAL lets it through.
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

void GlRenderDevice::DrawView(const ViewPass& pass) {
    ++passSerial_;
    if (!pass.target) StartScreen();
    GLuint fbo = frame_.fbo;
    GpuTexture* target = nullptr;
    if (pass.target) {
        auto it = textures_.find(pass.target->gpuId());
        if (it == textures_.end() || !it->second.fbo) return;
        target = &it->second;
        fbo = target->fbo;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(pass.viewport[0], pass.viewport[1], pass.viewport[2], pass.viewport[3]);
    glEnable(GL_SCISSOR_TEST);
    glScissor(pass.viewport[0], pass.viewport[1], pass.viewport[2], pass.viewport[3]);
    glDepthMask(GL_TRUE);
    GLbitfield clear = 0;
    if (pass.clearColor) {
        glClearColor(pass.background.r, pass.background.g, pass.background.b, pass.background.a);
        clear |= GL_COLOR_BUFFER_BIT;
    }
    if (pass.clearDepth) clear |= GL_DEPTH_BUFFER_BIT;
    if (clear) glClear(clear);
    // Without a cleared depth buffer the sky cannot wait for the solid things: it goes first.
    const bool skyLast = pass.sky && pass.clearDepth;
    if (pass.sky && !skyLast) DrawSky(pass, false);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Our triangles wind clockwise on screen; a mirrored view flips that.
    glFrontFace(pass.invertCulling ? GL_CCW : GL_CW);
    // A software rasterizer starts on what is drawn only once it is flushed. The screen's solid
    // things go in parts, so its threads fill in the first while the rest is being sent.
    const uint32_t total = pass.target ? 0 : pass.opaqueIndices;
    const uint32_t part = total / kScreenParts + 1;
    uint32_t sent = 0, nextFlush = part;
    for (const auto& item : pass.opaque) {
        sent += DrawItemNow(item, pass, false);
        if (total && sent >= nextFlush && sent < total) {
            glFlush();
            nextFlush = sent + part;
        }
    }
    // The sky fills only what the solid things left at the far plane, before anything blended.
    if (skyLast) DrawSky(pass, true);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    for (const auto& item : pass.transparent)
        DrawItemNow(item, pass, true);

    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    if (target && target->copy) {
        // A software rasterizer waits for everything sent when a texture drawn into is first
        // sampled (or copied). Drawn before the screen, the picture is taken out now, while
        // little else is queued. Drawn after it, the copy waits until something this frame
        // samples it, or else until the next frame has shown this one: the interface (the
        // minimap) shows such a picture one frame later.
        target->copyPending = true;
        if (!screenStarted_) {
            TakeCopy(*target);
        } else {
            pendingCopies_.push_back(pass.target->gpuId());
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, frame_.fbo);
}

// Sends a picture, flipped, to the texture bound on the active unit; the caller binds it first and
// sets the filters itself.
void GlRenderDevice::TexImageFromTop(const uint8_t* pixels, int w, int h, int channels) {
    // Images are stored from the top; GL textures start at the bottom row.
    const size_t row = static_cast<size_t>(w) * static_cast<size_t>(channels);
    std::vector<uint8_t> flipped(row * static_cast<size_t>(h));
    // Row 0 of a picture 3 rows high lands in row 2, and row 2 in row 0.
    for (int y = 0; y < h; ++y)
        std::copy(pixels + y * row, pixels + (y + 1) * row, flipped.begin() + (h - 1 - y) * row);
    // Rows are packed tightly. With GL's default alignment of 4, a one-channel picture 5 wide
    // would be read as 8 bytes a row and come out slanted.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // One channel is kept as one byte a texel and read as that byte in R, G, B and A.
    const bool single = channels == 1;
    // All four are set on each upload, because the same GL name may have held a picture with
    // another number of channels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_RED);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, single ? GL_RED : GL_GREEN);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, single ? GL_RED : GL_BLUE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, single ? GL_RED : GL_ALPHA);
    glTexImage2D(GL_TEXTURE_2D, 0, single ? GL_R8 : GL_RGBA8, w, h, 0, single ? GL_RED : GL_RGBA,
                 GL_UNSIGNED_BYTE, flipped.data());
}

// Returns the GL copy of an overlay image and uploads it only when it is new or its version or
// size has changed. Whoever edits the pixels must therefore change `version`, or the old picture
// stays on screen. A missing or empty image gives white.
GLuint GlRenderDevice::OverlayTexture(const Image* image) {
    if (!image || image->width <= 0 || image->height <= 0) return white_;
    OverlayTex& t = overlayTextures_[image];
    // Noted before the early return, so an unchanged image that is still drawn does not expire.
    t.lastFrame = frameSerial_;
    if (t.texture && t.version == image->version && t.width == image->width &&
        t.height == image->height)
        return t.texture;
    if (!t.texture) glGenTextures(1, &t.texture);
    t.version = image->version;
    t.width = image->width;
    t.height = image->height;
    glBindTexture(GL_TEXTURE_2D, t.texture);
    if (image->rgba.size() >= image->byteCount())
        TexImageFromTop(image->rgba.data(), image->width, image->height, image->channels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t.texture;
}

void GlRenderDevice::DrawOverlay(const OverlayDrawList& list) {
    StartScreen();
    // Textures of images no longer drawn go after a while; an address may be reused.
    for (auto it = overlayTextures_.begin(); it != overlayTextures_.end();) {
        if (frameSerial_ - it->second.lastFrame > 120) {
            glDeleteTextures(1, &it->second.texture);
            it = overlayTextures_.erase(it);
        } else {
            ++it;
        }
    }
    if (list.batches.empty() || list.vertices.empty()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, frame_.fbo);
    glViewport(0, 0, frame_.width, frame_.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(overlayProgram_.id);
    float sw = list.screenWidth > 0 ? static_cast<float>(list.screenWidth) : frame_.width;
    float sh = list.screenHeight > 0 ? static_cast<float>(list.screenHeight) : frame_.height;
    glUniform2f(overlayProgram_.U("u_screen"), sw, sh);
    glUniform1i(overlayProgram_.U("u_tex"), 0);
    glBindVertexArray(overlayVao_);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
    glBufferData(GL_ARRAY_BUFFER, list.vertices.size() * sizeof(OverlayVertex),
                 list.vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, list.indices.size() * sizeof(uint32_t),
                 list.indices.data(), GL_STREAM_DRAW);
    for (const auto& b : list.batches) {
        if (b.indexCount == 0 || b.firstIndex + b.indexCount > list.indices.size()) continue;
        // A texture the renderer owns (a camera's render texture) is bound as it is.
        if (b.texture) {
            auto it = textures_.find(b.texture->gpuId());
            BindTexture(0, it == textures_.end() ? white_ : it->second.sampled());
        } else {
            BindTexture(0, OverlayTexture(b.image));
        }
        glUniform1i(overlayProgram_.U("u_alphaOnly"), b.alphaOnly ? 1 : 0);
        glDrawElements(GL_TRIANGLES, b.indexCount, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(b.firstIndex * sizeof(uint32_t)));
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

void GlRenderDevice::EndFrame() {
    StartScreen();
    // Hand the frame to the rasterizer without waiting for it; the next frame shows it when it
    // first draws on the screen (StartScreen).
    glFlush();
    frameDrawn_ = true;
    frameUnshown_ = true;
}

void GlRenderDevice::ShowFinishedFrame() {
    if (!frameUnshown_ || !frame_.fbo) return;
    frameUnshown_ = false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    int w = std::max(window_.width(), 1), h = std::max(window_.height(), 1);
    glBlitFramebuffer(0, 0, frame_.width, frame_.height, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, frame_.fbo);
    window_.Present();
}

// Reads the bound framebuffer, so callers bind theirs first. GL gives the bottom row first, and
// the copy turns the rows round to the top-down order images use.
void GlRenderDevice::ReadPixels(int w, int h, Image& out) {
    out = Image(w, h);
    std::vector<uint8_t> raw(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
        std::copy(raw.begin() + y * row, raw.begin() + (y + 1) * row,
                  out.rgba.begin() + (h - 1 - y) * row);
}

// Reads the off-screen frame rather than the window, so the result has the frame's size. Before
// the first EndFrame it returns false and leaves `out` alone.
bool GlRenderDevice::ReadFrame(Image& out) {
    if (!frameDrawn_ || !frame_.fbo) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, frame_.fbo);
    ReadPixels(frame_.width, frame_.height, out);
    return true;
}

// Returns false for a texture that was not uploaded as a render target. The frame is bound again
// afterwards, as drawing code expects.
bool GlRenderDevice::ReadRenderTexture(const RenderTexture& texture, Image& out) {
    auto it = textures_.find(texture.gpuId());
    if (it == textures_.end() || !it->second.fbo) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, it->second.fbo);
    ReadPixels(it->second.width, it->second.height, out);
    glBindFramebuffer(GL_FRAMEBUFFER, frame_.fbo);
    return true;
}

}  // namespace

// Returns null with the reason in `error` when Init fails. The device keeps a reference to the
// window and asks its size in EndFrame, so no frame may be ended after the window is gone.
std::unique_ptr<RenderDevice> CreateGlRenderDevice(Window& window, std::string& error) {
    auto device = std::make_unique<GlRenderDevice>(window);
    if (!device->Init(error)) return nullptr;
    return device;
}

}  // namespace engine
