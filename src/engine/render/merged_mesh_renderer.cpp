/*
 * Gathers the shapes of many small renderers into one vertex set and redraws them as a single
 * mesh. `TakeParts` copies each suitable part's geometry, bakes its colour into the vertices and
 * switches the part's own renderer off. `PrepareForRender` then places the parts by their current
 * poses, and `Rebuild` uploads the result, with the index lists only when the set of shown parts
 * has changed. `parts_`, `poses_`, `shown_` and the parts in `shapes_` run in parallel, so one
 * index means the same part in all of them.
 */
#include "engine/render/merged_mesh_renderer.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

namespace {

/// The shaders parts may be drawn with; each becomes one sub-mesh.
constexpr ShaderKind kGroups[] = {ShaderKind::Standard, ShaderKind::Unlit};

// The group number is also the index into the two-element arrays in `TakeParts` and `Rebuild`, so
// a new shader in `kGroups` means widening those too. -1 means the part cannot be merged.
int GroupOf(const Material& m) {
    for (int g = 0; g < 2; ++g)
        if (m.shader() == kGroups[g]) return g;
    return -1;
}

}  // namespace

// The mesh and the placement arrays are left empty, so the copy's first `PrepareForRender` builds
// everything anew.
MergedMeshRenderer::MergedMeshRenderer(const MergedMeshRenderer& other)
    : Renderer(other), shapes_(other.shapes_), parts_(other.parts_) {}

int MergedMeshRenderer::TakeParts(Transform* root) {
    if (!root) return 0;
    // Copies of this renderer may share the current shapes, so the new parts are added to a fresh
    // copy and the shared one stays untouched.
    auto shapes = shapes_ ? std::make_shared<Shapes>(*shapes_) : std::make_shared<Shapes>();
    bool used[2] = {false, false};
    for (const auto& p : shapes->parts)
        used[p.group] = true;
    int taken = 0;
    for (MeshRenderer* r : root->gameObject()->GetComponentsInChildren<MeshRenderer>(true)) {
        GameObject* go = r->gameObject();
        if (go == gameObject() || !r->enabled()) continue;
        // The merged mesh has one pair of shadow settings, so a part with different ones would
        // change its look.
        if (r->castShadows != castShadows || r->receiveShadows != receiveShadows) continue;
        if (r->sharedMaterials().size() != 1 || !r->sharedMaterials()[0]) continue;
        const Material& material = *r->sharedMaterials()[0];
        const int group = GroupOf(material);
        // Texture coordinates are not kept in the shapes, so a textured part could not be drawn
        // from them.
        if (group < 0 || material.isTransparent() || material.mainTexture()) continue;
        auto* filter = go->GetComponent<MeshFilter>();
        if (!filter || !filter->mesh() || !filter->lods().empty()) continue;
        // Anything else on the object (a mirror, a hook) wants the part drawn as itself.
        if (go->components().size() != 2) continue;
        const Mesh& mesh = *filter->mesh();
        if (mesh.subMeshCount() != 1 || mesh.triangles().empty()) continue;
        const size_t n = mesh.vertices().size();
        const bool hasNormals = mesh.normals().size() == n;
        const bool hasColors = mesh.colors().size() == n;
        Shapes::Part part;
        part.firstVertex = static_cast<uint32_t>(shapes->positions.size());
        part.vertexCount = static_cast<uint32_t>(n);
        part.firstIndex = static_cast<uint32_t>(shapes->indices.size());
        part.group = group;
        const Color tint = material.color();
        for (size_t i = 0; i < n; ++i) {
            shapes->positions.push_back(mesh.vertices()[i]);
            // A mesh without a full set of normals gets upward ones, which keeps the arrays the
            // same length.
            shapes->normals.push_back(hasNormals ? mesh.normals()[i] : Vector3(0, 1, 0));
            // The merged material is white, so the part's colour has to be multiplied in here.
            // Alpha is forced to 1 because only opaque parts are taken.
            Color c = hasColors ? mesh.colors()[i] * tint : tint;
            c.a = 1.0f;
            shapes->colors.push_back(c);
        }
        // Triangles naming a vertex the mesh lacks are dropped, as when it draws itself.
        const auto& tri = mesh.triangles();
        for (size_t i = 0; i + 2 < tri.size(); i += 3) {
            if (tri[i] >= n || tri[i + 1] >= n || tri[i + 2] >= n) continue;
            for (int k = 0; k < 3; ++k)
                shapes->indices.push_back(part.firstVertex + tri[i + k]);
        }
        part.indexCount = static_cast<uint32_t>(shapes->indices.size()) - part.firstIndex;
        shapes->parts.push_back(part);
        parts_.emplace_back(go->transform());
        used[group] = true;
        // This stops the part from being drawn twice, and also makes a later `TakeParts` skip it,
        // so no part is added a second time.
        r->SetEnabled(false);
        ++taken;
    }
    shapes_ = std::move(shapes);
    // One white material per shader in use: the colours are in the vertices.
    std::vector<std::shared_ptr<Material>> materials;
    // Materials go in group order with unused groups skipped, which must match the sub-mesh order
    // in `Rebuild`. With only "Unlit" parts, that material is first and its sub-mesh is number 0.
    for (int g = 0; g < 2; ++g) {
        if (!used[g]) continue;
        auto m = std::make_shared<Material>(g == 0 ? "Standard" : "Unlit");
        m->name = "Merged parts";
        m->SetColor(Color(1.0f));
        materials.push_back(std::move(m));
    }
    SetMaterials(std::move(materials));
    // The placement arrays no longer match the part list, so the next `PrepareForRender` has to
    // start from nothing.
    mesh_.reset();
    builtFrame_ = -1;
    return taken;
}

void MergedMeshRenderer::PrepareForRender() {
    if (!shapes_ || parts_.empty()) return;
    // Further calls in the same frame return here, so the parts are placed once however many
    // cameras draw.
    if (mesh_ && builtFrame_ == Time::frameCount) return;
    builtFrame_ = Time::frameCount;
    const bool fresh = !mesh_;
    if (fresh) {
        mesh_ = std::make_shared<Mesh>();
        mesh_->name = "Merged parts";
        mesh_->MarkDynamic();
        // No real pose is all zeros, so each part is placed the first time it is shown, even if
        // that is many frames later.
        poses_.assign(parts_.size(), Matrix4(0.0f));
        shown_.assign(parts_.size(), 0);
        positions_ = shapes_->positions;
        normals_ = shapes_->normals;
    }
    const Matrix4& toLocal = transform()->worldToLocalMatrix();
    bool moved = fresh, showChanged = fresh;
    for (size_t i = 0; i < parts_.size(); ++i) {
        const Transform* t = parts_[i].Get();
        // A part whose link yields null is treated like an inactive one and drops out of the mesh.
        const char shown = t && t->gameObject()->activeInHierarchy() ? 1 : 0;
        if (shown != shown_[i]) {
            shown_[i] = shown;
            showChanged = true;
        }
        if (!shown) continue;
        const Matrix4 pose = toLocal * t->localToWorldMatrix();
        // Poses are relative to this object, so when the whole vehicle moves rigidly, parts that
        // do not move on it can be skipped. The comparison is exact, so rounding may still cause a
        // harmless update.
        if (pose == poses_[i]) continue;
        poses_[i] = pose;
        moved = true;
        const auto& part = shapes_->parts[i];
        // The inverse transpose keeps normals perpendicular under uneven scale: doubling x halves
        // a normal's x. The result is not normalised here.
        const glm::mat3 turn = glm::transpose(glm::inverse(glm::mat3(pose)));
        for (uint32_t v = part.firstVertex; v < part.firstVertex + part.vertexCount; ++v) {
            // Starting from the stored shape, not from last frame's result, keeps rounding errors
            // from building up.
            positions_[v] = Vector3(pose * Vector4(shapes_->positions[v], 1.0f));
            normals_[v] = turn * shapes_->normals[v];
        }
    }
    if (moved)
        Rebuild(showChanged);
    else if (showChanged)
        Rebuild(true);
}

void MergedMeshRenderer::Rebuild(bool indicesToo) {
    mesh_->SetVertices(positions_);
    mesh_->SetNormals(normals_);
    // Colours do not depend on the pose, so they are sent once for each new mesh.
    if (mesh_->colors().size() != positions_.size()) mesh_->SetColors(shapes_->colors);
    if (indicesToo) {
        std::vector<std::vector<uint32_t>> groups;
        int slot[2] = {-1, -1};
        // Zero only marks a group as used here; the next loop turns the marks into consecutive
        // sub-mesh numbers. Hidden parts count too, so hiding every part of one shader leaves an
        // empty sub-mesh and the materials stay lined up.
        for (const auto& p : shapes_->parts)
            if (slot[p.group] < 0) slot[p.group] = 0;
        for (int g = 0, next = 0; g < 2; ++g)
            if (slot[g] == 0) slot[g] = next++;
        groups.resize(static_cast<size_t>(std::max(slot[0], slot[1]) + 1));
        for (size_t i = 0; i < shapes_->parts.size(); ++i) {
            if (!shown_[i]) continue;
            const auto& p = shapes_->parts[i];
            auto& out = groups[static_cast<size_t>(slot[p.group])];
            out.insert(out.end(), shapes_->indices.begin() + p.firstIndex,
                       shapes_->indices.begin() + p.firstIndex + p.indexCount);
        }
        mesh_->SetSubMeshes(groups);
    }
    // The box covers only the parts shown.
    Bounds box;
    bool first = true;
    for (size_t i = 0; i < shapes_->parts.size(); ++i) {
        if (!shown_[i]) continue;
        const auto& p = shapes_->parts[i];
        for (uint32_t v = p.firstVertex; v < p.firstVertex + p.vertexCount; ++v) {
            // The box starts at the first shown vertex, as starting from a default box could pull
            // in a point where nothing is drawn.
            if (first) box = Bounds(positions_[v], Vector3(0.0f));
            box.Encapsulate(positions_[v]);
            first = false;
        }
    }
    mesh_->SetBounds(box);
}

Bounds MergedMeshRenderer::bounds() const {
    // Before the first build there is no mesh to measure, so an empty box at the object's position
    // is returned.
    if (!mesh_) return Bounds(transform()->position(), Vector3(0.0f));
    return mesh_->bounds().Transformed(transform()->localToWorldMatrix());
}

}  // namespace engine
