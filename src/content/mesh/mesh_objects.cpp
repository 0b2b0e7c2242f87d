#include "content/mesh/mesh_objects.h"

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"

namespace content {

using namespace engine;

std::shared_ptr<Mesh> ToMesh(const MeshData& data) {
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(data.positions);
    mesh->SetNormals(data.normals);
    mesh->SetUVs(data.uvs);
    mesh->SetTriangles(data.indices);
    mesh->RecalculateBounds();
    return mesh;
}

std::shared_ptr<Mesh> DeferredMesh(MeshData first, MeshDataMaker make, ColourMaker colours) {
    Vector3 lo, hi;
    first.Bounds(&lo, &hi);
    return DeferredMesh(lo, hi, static_cast<int>(first.positions.size()),
                        static_cast<uint32_t>(first.indices.size()), std::move(make),
                        std::move(colours));
}

std::shared_ptr<Mesh> DeferredMesh(const Vector3& lo, const Vector3& hi, int vertices,
                                   uint32_t indices, MeshDataMaker make, ColourMaker colours) {
    Bounds bounds;
    bounds.SetMinMax(lo, hi);
    return Mesh::CreateDeferred(
        [make = std::move(make), colours = std::move(colours)] {
            MeshData d = make();
            MeshArrays a;
            if (colours) a.colors = colours();
            a.vertices = std::move(d.positions);
            a.normals = std::move(d.normals);
            a.uv = std::move(d.uvs);
            a.triangles = std::move(d.indices);
            return a;
        },
        bounds, vertices, indices);
}

std::shared_ptr<Material> ColourMaterial(const Color& colour, const std::string& shader) {
    auto m = std::make_shared<Material>(shader);
    m->SetColor(colour);
    return m;
}

GameObject* MeshObject(const std::string& name, Transform* parent, const MeshData& data,
                       std::shared_ptr<Material> material) {
    GameObject* go = GameObject::Create(name, parent);
    go->AddComponent<MeshFilter>()->SetMesh(ToMesh(data));
    go->AddComponent<MeshRenderer>()->SetMaterial(std::move(material));
    return go;
}

}  // namespace content
