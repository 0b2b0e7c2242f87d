#include "content/race_assembly.h"
#include "content/track/track_scene.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "audio/sound_manager.h"
#include "cameras/reflection.h"
#include "content/ads/ad_manager_builder.h"
#include "content/content.h"
#include "content/mesh/mesh_objects.h"
#include "content/mesh/static_batch.h"
#include "content/mobile_controls_builder.h"
#include "content/race_cameras_builder.h"
#include "content/race_flow_builder.h"
#include "content/race_hud_builder.h"
#include "content/race_sounds.h"
#include "content/track/terrain_chunks.h"
#include "content/track/track_geometry.h"
#include "content/track/track_layout.h"
#include "content/track/track_loader.h"
#include "content/vehicle/vehicle_templates.h"
#include "control/input_manager.h"
#include "engine/core/core.h"
#include "engine/physics/collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/terrain.h"
#include "engine/physics/terrain_collider.h"
#include "engine/platform/system_info.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/particle_system.h"
#include "engine/render/quality_settings.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "race/brakezone.h"
#include "race/checkpoint.h"
#include "race/checkpoint_container.h"
#include "race/data_loader.h"
#include "race/race_manager.h"
#include "race/rank_manager.h"
#include "race/spawnpoint_container.h"
#include "race/waypoint_circuit.h"
#include "replay/replay_manager.h"
#include "vehicles/skidmark.h"
#include "vehicles/surface_manager.h"

namespace content {
namespace {

using namespace engine;

// The position in this list is the layer number k used throughout: the weight w[k] of the grid,
// the texture _Splat k of the land and the row k of the surface table in BuildRaceScene.
// Reordering one means reordering them all.
const char* const kLayerNames[TerrainGrid::kLayers] = {"Asphalt", "Grass", "Dirt", "Sand"};

/// The drawn land: chunks of this many grid cells a side, each with this many levels of
/// detail, a coarser level once its error looks smaller than this angle (about two pixels of
/// a 720-line picture).
constexpr int kTerrainChunkCells = 32;
constexpr int kTerrainLevels = 4;
constexpr float kTerrainErrorAngle = 0.003f;
/// Props are drawn merged per square cell of this side (metres); one-colour materials share one
/// group, their colours in the vertices.
constexpr float kPropCellSize = 80.0f;
/// The road, its lines, kerbs and barriers are drawn in pieces of this side, metres.
constexpr float kTrackCellSize = 60.0f;
/// How far the sea and the puddles reflect, metres.
constexpr float kSeaReflectionReach = 250.0f;
constexpr float kPuddleReflectionReach = 80.0f;

// The list lives in a function so that it is constructed on first use, whatever the order in which
// other static objects start. RegisterTrackScenes replaces its contents, and RegisteredTracks
// hands out a reference to this same vector.
std::vector<TrackDefinition>& Tracks() {
    static std::vector<TrackDefinition> tracks;
    return tracks;
}

// Rotation about the vertical axis alone, in the angles Quat::Euler takes. Props are placed with
// it, so they stand upright on a slope.
Vector3 Euler(float yaw) {
    return Vector3(0, yaw, 0);
}

/// A static collider of a mesh on the "Track" layer with a named physics material.
void AddStaticCollider(GameObject* go, const MeshData& mesh,
                       const std::shared_ptr<PhysicMaterial>& material) {
    // Sets the layer of the part's own object. The drawn pieces below it have theirs from
    // BuildTrackPieces, which does not touch the parent.
    go->layer = Layers::NameToLayer("Track");
    auto* c = go->AddComponent<MeshCollider>();
    c->SetMesh(mesh.positions, mesh.indices);
    c->sharedMaterial = material;
}

/// A part of the track that runs round the lap (road, lines, kerbs, barriers). It is drawn in
/// pieces, one per square cell, children of the part's object on `layer`, so that each camera
/// draws only the pieces it sees; a collider goes on the part's object, with the whole mesh.
void BuildTrackPieces(StaticBatch& batch, const std::string& name, Transform* parent, int layer,
                      bool castShadows) {
    for (GameObject* piece : batch.Build(name, parent)) {
        piece->layer = layer;
        piece->GetComponent<MeshRenderer>()->castShadows = castShadows;
    }
}

// The returned object has no renderer of its own: it holds the pieces as children and is where the
// caller puts the collider. The layer given here reaches the pieces only.
GameObject* TrackPart(const std::string& name, Transform* parent, const MeshData& mesh,
                      std::shared_ptr<Material> material, int layer, bool castShadows = true) {
    GameObject* go = GameObject::Create(name, parent);
    StaticBatch batch(kTrackCellSize);
    batch.AddSplit(mesh, material);
    BuildTrackPieces(batch, name, go->transform(), layer, castShadows);
    return go;
}

/// One-colour parts of the track drawn on one layer, cast shadows alike: their pieces share a
/// cell, the colours in the vertices. Each part keeps its own object (for its collider).
class SharedTrackPieces {
  public:
    SharedTrackPieces(const std::string& name, Transform* parent, int layer, bool castShadows)
        : name_(name), parent_(parent), layer_(layer), castShadows_(castShadows) {
        batch_.MergeColours();
    }
    // Queues the mesh for drawing and returns an empty object that bears the part's name, for a
    // collider if the caller wants one. Nothing is drawn until Build runs, so call it for every
    // part first.
    GameObject* Part(const std::string& name, const MeshData& mesh, const Color& colour) {
        batch_.AddSplit(mesh, ColourMaterial(colour));
        return GameObject::Create(name, parent_);
    }
    // Call once, after the last Part. The drawn pieces hang under an object with the group's name,
    // beside the objects that Part returned, so hiding one of those does not hide its share of the
    // drawing.
    void Build() {
        GameObject* go = GameObject::Create(name_, parent_);
        BuildTrackPieces(batch_, name_, go->transform(), layer_, castShadows_);
    }

  private:
    std::string name_;
    Transform* parent_;
    int layer_;
    bool castShadows_;
    StaticBatch batch_{kTrackCellSize};
};

/// A trigger box on the "Ignore Raycast" layer.
GameObject* Trigger(const std::string& name, Transform* parent, const RoadTrigger& t) {
    GameObject* go = GameObject::Create(name, parent);
    go->layer = Layers::NameToLayer("Ignore Raycast");
    go->transform()->SetPositionAndRotation(t.placement.position, t.placement.rotation);
    auto* box = go->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = t.size;
    return go;
}

// Packs the layer weights into one picture, a pixel for each grid point, with layer k in channel
// k. The four channels are what limits the land to four layers.
std::shared_ptr<Texture> ControlTexture(const TerrainGrid& g) {
    auto image = std::make_shared<Image>(g.countX, g.countZ);
    for (int z = 0; z < g.countZ; ++z)
        for (int x = 0; x < g.countX; ++x) {
            const auto& w = g.weights[static_cast<size_t>(z * g.countX + x)];
            uint8_t* p = image->Pixel(x, z);
            // The clamp comes before the cast because a float outside the range of a byte has no
            // defined conversion. A weight of 0.5 becomes 127, the fraction being cut off.
            for (int k = 0; k < 4; ++k)
                p[k] = static_cast<uint8_t>(Mathf::Clamp01(w[static_cast<size_t>(k)]) * 255.0f);
        }
    auto t = std::make_shared<Texture>(image, "TerrainControl");
    // With bilinear filtering, a repeating texture would blend the weights of one edge of the land
    // into the opposite edge.
    t->wrapMode = TextureWrapMode::Clamp;
    t->filterMode = FilterMode::Bilinear;
    return t;
}

/// Rubber laid by a sliding tyre: dark grey, densest along the middle of the tread and soft at
/// its edges, with the grooves of the tread as lighter streaks along the mark.
std::shared_ptr<Texture> RubberMarkTexture() {
    constexpr int kSize = 32;
    auto image = std::make_shared<Image>(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Maps pixel centres to -1 to 1 across the tread: column 0 gives -0.96875 and column
            // 16 gives 0.03125. The fourth power keeps the middle flat and drops late, so alpha is
            // 0.94 halfway out and about 0.12 in column 0.
            const float across = (static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f;
            float alpha = 1.0f - across * across * across * across;
            // Four grooves across the tread; a little grain along it.
            if (x % 8 == 3) alpha *= 0.55f;
            // The remainder runs from 0 to 4, so the factor runs from 0.85 to 1. Pixel (1, 0) has
            // remainder 2 and gets 0.925. It depends on the coordinates alone, so the texture
            // comes out the same every time.
            alpha *= 0.85f + 0.15f * static_cast<float>((x * 7 + y * 13) % 5) / 4.0f;
            uint8_t* p = image->Pixel(x, y);
            // The colour is uniform; the shape of the mark is all in the alpha channel.
            p[0] = p[1] = p[2] = 40;
            p[3] = static_cast<uint8_t>(Mathf::Clamp01(alpha) * 255.0f);
        }
    auto t = std::make_shared<Texture>(image, "RubberMark");
    t->filterMode = FilterMode::Bilinear;
    return t;
}

/// Makes a flat surface mirror the scene at the texture size the quality level affords. The
/// reflection holds what is within `reach` metres of the mirrored eye; markers and interface
/// stay out. A software renderer gets the small texture and a new picture every other frame.
void AddMirror(GameObject* surface, float reach) {
    auto* mirror = surface->AddComponent<cameras::Reflection>();
    const bool software = SystemInfo::IsSoftwareRenderer(SystemInfo::graphicsDeviceName);
    // Medium needs both a quality level of 2 or more and a hardware renderer; either one missing
    // gives Low.
    mirror->reflectionQuality = QualitySettings::GetQualityLevel() >= 2 && !software
                                    ? cameras::ReflectionQuality::Medium
                                    : cameras::ReflectionQuality::Low;
    mirror->m_ReflectLayers = ~Layers::GetMask({"Minimap", "UI", "Ignore Raycast"});
    mirror->m_CullDistance = reach;
    mirror->m_RefreshEveryNthFrame = software ? 2 : 1;
}

void BuildLand(const TrackGeometry& geo, const TrackLook& look, Transform* parent) {
    const TerrainGrid& g = geo.terrain;
    GameObject* land = GameObject::Create("Terrain", parent);
    land->layer = Layers::NameToLayer("Track");
    land->transform()->SetPosition(Vector3(g.origin.x, g.minHeight, g.origin.y));
    auto data = std::make_shared<TerrainData>();
    float range = std::max(1.0f, g.maxHeight - g.minHeight);
    float side = g.cellSize * static_cast<float>(g.countX - 1);
    data->size = Vector3(side, range, side);
    data->SetResolution(g.countX);
    for (int z = 0; z < g.countZ; ++z)
        for (int x = 0; x < g.countX; ++x)
            data->SetHeight(x, z, (g.Height(x, z) - g.minHeight) / range);
    for (const char* name : kLayerNames)
        data->splatPrototypes.push_back({name});
    data->SetAlphamapResolution(g.countX, g.countZ);
    for (int z = 0; z < g.countZ; ++z)
        for (int x = 0; x < g.countX; ++x)
            for (int k = 0; k < TerrainGrid::kLayers; ++k)
                data->SetAlphamap(
                    x, z, k,
                    g.weights[static_cast<size_t>(z * g.countX + x)][static_cast<size_t>(k)]);
    land->AddComponent<Terrain>()->terrainData = data;
    land->AddComponent<TerrainCollider>()->sharedMaterial = PhysicMaterial::Create("Ground");

    // What the land looks like: the same weights splatting four ground textures, drawn in
    // chunks that each camera culls and draws coarser far away.
    GameObject* look3d = GameObject::Create("TerrainSurface", land->transform());
    auto mat = std::make_shared<Material>("Terrain/Splat");
    mat->SetTexture("_Control", ControlTexture(g));
    mat->SetTexture("_Splat0", ProceduralTextures::Asphalt(256, 7));
    mat->SetTexture("_Splat1", ProceduralTextures::Grass());
    mat->SetTexture("_Splat2", ProceduralTextures::Dirt());
    mat->SetTexture("_Splat3", ProceduralTextures::Sand());
    for (int k = 0; k < 4; ++k)
        mat->SetTextureScale("_Splat" + std::to_string(k), Vector2(side / 8.0f));
    mat->SetColor(Color(1));
    (void)look;
    // Each level's mesh is made when first drawn, from the grid's heights and normals that the
    // meshes share: a run that never draws the land never holds its vertices.
    struct LandSource {
        TerrainGrid grid;
        Vector3 offset;
        /// A level's mesh, made with the grid's normals (made when first needed).
        MeshData Level(const TerrainChunk& chunk, int level) {
            std::lock_guard<std::mutex> hold(lock);
            if (normals.empty()) normals = TerrainGridNormals(grid);
            MeshData m = BuildTerrainLevel(grid, normals, chunk, level);
            for (auto& p : m.positions)
                p -= offset;
            return m;
        }
        std::mutex lock;
        std::vector<Vector3> normals;
    };
    auto source = std::make_shared<LandSource>();
    source->grid.origin = g.origin;
    source->grid.cellSize = g.cellSize;
    source->grid.countX = g.countX;
    source->grid.countZ = g.countZ;
    source->grid.heights = g.heights;
    source->grid.minHeight = g.minHeight;
    source->grid.maxHeight = g.maxHeight;
    source->offset = Vector3(g.origin.x, g.minHeight, g.origin.y);
    for (const TerrainChunk& chunk : PlanTerrainChunks(g, kTerrainChunkCells, kTerrainLevels)) {
        GameObject* piece = GameObject::Create(
            "TerrainChunk " + std::to_string(chunk.x0) + "," + std::to_string(chunk.z0),
            look3d->transform());
        piece->layer = land->layer;
        std::vector<std::shared_ptr<Mesh>> meshes;
        for (int level = 0; level < static_cast<int>(chunk.errors.size()); ++level) {
            auto make = [source, chunk, level] { return source->Level(chunk, level); };
            // Its bounds and counts come from the grid alone: nothing is made until drawn.
            TerrainLevelShape shape = MeasureTerrainLevel(g, chunk, level);
            shape.lo -= source->offset;
            shape.hi -= source->offset;
            meshes.push_back(DeferredMesh(shape.lo, shape.hi, shape.vertices, shape.indices, make));
        }
        const std::vector<float> from = TerrainLevelDistances(chunk, kTerrainErrorAngle);
        std::vector<MeshLod> lods;
        for (size_t k = 1; k < meshes.size(); ++k)
            lods.push_back({from[k], meshes[k]});
        auto* filter = piece->AddComponent<MeshFilter>();
        filter->SetMesh(meshes.front());
        filter->SetLods(std::move(lods));
        // The land takes shadows but casts none: with the sun this high its slopes shade
        // themselves by their light alone, and the shadow map is left to what stands on it.
        auto* r = piece->AddComponent<MeshRenderer>();
        r->SetMaterial(mat);
        r->castShadows = false;
    }

    if (geo.hasSea) {
        GameObject* sea = GameObject::Create("Sea", parent);
        sea->layer = Layers::NameToLayer("Water");
        sea->transform()->SetPosition(
            Vector3(g.origin.x + side * 0.5f, geo.seaLevel, g.origin.y + side * 0.5f));
        sea->AddComponent<MeshFilter>()->SetMesh(
            MeshBuilder::Plane(side * 3, side * 3, 1, 1, Vector2(40)));
        auto water = ColourMaterial(Color(0.1f, 0.35f, 0.55f, 1.0f), "FX/Mirror Reflection");
        water->SetMainTexture(ProceduralTextures::Noise(128, 11, 3));
        water->SetFloat("_ReflectionStrength", 0.45f);
        sea->AddComponent<MeshRenderer>()->SetMaterial(water);
        AddMirror(sea, kSeaReflectionReach);
    }
}

/// Rain-dark puddles that mirror the street, spread evenly along the racing line.
void BuildWetPatches(const TrackLayout& layout, int count, Transform* parent) {
    // Also guards the index below, which divides by the count and reads from the list of nodes.
    if (count <= 0 || layout.routeNodes.empty()) return;
    auto wet = ColourMaterial(Color(0.06f, 0.07f, 0.09f, 1.0f), "FX/Mirror Reflection");
    wet->SetFloat("_ReflectionStrength", 0.6f);
    const size_t n = layout.routeNodes.size();
    for (int i = 0; i < count; ++i) {
        // Takes the node in the middle of each of count equal stretches. With 100 nodes and 4
        // puddles the indices are 12, 37, 62 and 87. As 2i + 1 stays below 2 * count, the index
        // stays below n.
        const auto& node =
            layout
                .routeNodes[(n * static_cast<size_t>(2 * i + 1)) / static_cast<size_t>(2 * count)];
        GameObject* puddle = GameObject::Create("WetPatch " + std::to_string(i + 1), parent);
        puddle->layer = Layers::NameToLayer("Water");
        const Vector3 side = node.rotation * Vec3::right;
        // Raised 3 cm so that the puddle does not share a plane with the road, and set by turns
        // 1.2 m to one side and 1 m to the other. Only the yaw of the node is kept: the mirror
        // lies level even where the road climbs or banks.
        puddle->transform()->SetPositionAndRotation(
            node.position + Vec3::up * 0.03f + side * ((i % 2 == 0) ? 1.2f : -1.0f),
            Quat::Euler(0.0f, Quat::EulerAngles(node.rotation).y, 0.0f));
        puddle->AddComponent<MeshFilter>()->SetMesh(MeshBuilder::Plane(3.5f, 6.0f));
        auto* r = puddle->AddComponent<MeshRenderer>();
        r->SetMaterial(wet);
        r->castShadows = false;
        AddMirror(puddle, kPuddleReflectionReach);
    }
}

/// The prop stood on the land: the layout places it at the height of the road beside it, but
/// away from the barriers the land rises into hills or falls away, and the prop must follow it.
PropSpot OnLand(PropSpot p, const TerrainGrid& land) {
    // The spot was passed by value, so the layout keeps its own height; position across the land,
    // yaw and scale are unchanged.
    p.position.y = land.HeightAt(p.position.x, p.position.z);
    return p;
}

/// One prop as a few low-poly pieces. The prop's object marks where it stands; its pieces go
/// into `batch`, placed as the object would place them.
void BuildProp(const PropSpot& p, Transform* parent, StaticBatch& batch) {
    static const auto trunk = ColourMaterial(Color(0.38f, 0.26f, 0.16f, 1));
    static const auto leaves = ColourMaterial(Color(0.2f, 0.45f, 0.18f, 1));
    static const auto pine = ColourMaterial(Color(0.12f, 0.32f, 0.16f, 1));
    static const auto palm = ColourMaterial(Color(0.3f, 0.55f, 0.2f, 1));
    static const auto rock = ColourMaterial(Color(0.5f, 0.49f, 0.47f, 1));
    static const auto concrete = ColourMaterial(Color(0.72f, 0.72f, 0.7f, 1));
    static const auto seats = ColourMaterial(Color(0.2f, 0.35f, 0.7f, 1));
    static const auto roof = ColourMaterial(Color(0.55f, 0.22f, 0.18f, 1));
    static const auto wall = ColourMaterial(Color(0.86f, 0.8f, 0.68f, 1));
    static const auto window = ColourMaterial(Color(0.25f, 0.32f, 0.4f, 1));
    static const auto lampHead = ColourMaterial(Color(1.0f, 0.92f, 0.7f, 1), "Unlit");
    static const auto tyre = ColourMaterial(Color(0.08f, 0.08f, 0.08f, 1));
    static const auto flag = ColourMaterial(Color(0.95f, 0.95f, 0.95f, 1));
    GameObject* go = GameObject::Create("Prop", parent);
    go->transform()->SetPositionAndRotation(p.position, Quat::Euler(Euler(p.yaw)));
    go->transform()->SetLocalScale(Vector3(p.scale));
    auto piece = [&](const char*, MeshData m, const std::shared_ptr<Material>& mat) {
        batch.Add(m, p.position, Quat::Euler(Euler(p.yaw)), Vector3(p.scale), mat, p.position);
    };
    switch (p.kind) {
        case PropKind::Tree:
            piece("Trunk", Shapes::Cylinder(0.25f, 3.0f, 6), trunk);
            {
                MeshData crown = Shapes::Sphere(2.2f, 4, 7);
                crown.Transform(Vector3(0, 4.2f, 0), Quat::identity, Vector3(1, 1.2f, 1));
                piece("Crown", crown, leaves);
            }
            break;
        case PropKind::Pine: {
            piece("Trunk", Shapes::Cylinder(0.2f, 2.0f, 6), trunk);
            MeshData cone = Shapes::Frustum(1.8f, 0.0f, 6.0f, 7);
            cone.Transform(Vector3(0, 1.5f, 0), Quat::identity);
            piece("Needles", cone, pine);
            break;
        }
        case PropKind::Palm: {
            MeshData stem = Shapes::Frustum(0.25f, 0.16f, 6.5f, 6);
            stem.Transform(Vector3(0), Quat::Euler(6, 0, 0));
            piece("Stem", stem, trunk);
            MeshData fronds;
            for (int i = 0; i < 6; ++i) {
                MeshData leaf = Shapes::Box(Vector3(0.5f, 0.08f, 2.8f));
                leaf.Transform(Vector3(0, 0, 1.3f), Quat::identity);
                leaf.Transform(Vector3(0, 6.5f, 0.7f),
                               Quat::Euler(20, static_cast<float>(i) * 60, 0));
                fronds.Append(leaf);
            }
            piece("Fronds", fronds, palm);
            break;
        }
        case PropKind::Rock: {
            MeshData r = Shapes::Sphere(1.3f, 3, 5);
            r.Transform(Vector3(0, 0.4f, 0), Quat::Euler(10, 0, 15), Vector3(1.3f, 0.7f, 1.0f));
            piece("Rock", r, rock);
            break;
        }
        case PropKind::Grandstand: {
            MeshData frame = Shapes::Box(Vector3(20, 0.6f, 8));
            frame.Transform(Vector3(0, 0.3f, 0), Quat::identity);
            MeshData back = Shapes::Box(Vector3(20, 7, 0.5f));
            back.Transform(Vector3(0, 3.5f, -4.0f), Quat::identity);
            frame.Append(back);
            MeshData roofM = Shapes::Box(Vector3(21, 0.3f, 9));
            roofM.Transform(Vector3(0, 7.5f, -0.3f), Quat::Euler(-6, 0, 0));
            frame.Append(roofM);
            piece("Structure", frame, concrete);
            MeshData rows;
            for (int i = 0; i < 6; ++i) {
                MeshData step = Shapes::Box(Vector3(19.5f, 0.45f, 1.2f));
                step.Transform(Vector3(0, 0.8f + static_cast<float>(i) * 0.9f,
                                       3.0f - static_cast<float>(i) * 1.15f),
                               Quat::identity);
                rows.Append(step);
            }
            piece("Seats", rows, seats);
            break;
        }
        case PropKind::Building: {
            float h = 6.0f +
                      8.0f * std::fmod(std::abs(p.position.x * 0.37f + p.position.z * 0.11f), 1.0f);
            MeshData b = Shapes::Box(Vector3(12, h, 10));
            b.Transform(Vector3(0, h * 0.5f, 0), Quat::identity);
            piece("Walls", b, wall);
            MeshData r = Shapes::Box(Vector3(12.6f, 0.6f, 10.6f));
            r.Transform(Vector3(0, h + 0.3f, 0), Quat::identity);
            piece("Roof", r, roof);
            MeshData w;
            for (float y = 2.0f; y < h - 1.0f; y += 3.0f)
                for (float x = -4.5f; x <= 4.5f; x += 3.0f) {
                    MeshData pane = Shapes::Box(Vector3(1.4f, 1.5f, 0.1f));
                    pane.Transform(Vector3(x, y, 5.02f), Quat::identity);
                    w.Append(pane);
                }
            piece("Windows", w, window);
            break;
        }
        case PropKind::Lamp: {
            piece("Pole", Shapes::Cylinder(0.12f, 8.0f, 6), concrete);
            MeshData arm = Shapes::Limb(Vector3(0, 8.0f, 0), Vector3(0, 8.3f, 2.0f), 0.12f);
            piece("Arm", arm, concrete);
            MeshData head = Shapes::Box(Vector3(0.5f, 0.15f, 0.8f));
            head.Transform(Vector3(0, 8.2f, 2.1f), Quat::identity);
            piece("Light", head, lampHead);
            break;
        }
        case PropKind::Flag: {
            piece("Pole", Shapes::Cylinder(0.06f, 6.0f, 6), concrete);
            MeshData cloth = Shapes::Box(Vector3(0.05f, 1.0f, 1.6f));
            cloth.Transform(Vector3(0, 5.4f, 0.8f), Quat::identity);
            piece("Cloth", cloth, flag);
            break;
        }
        case PropKind::Tyres: {
            MeshData stack;
            for (int i = 0; i < 3; ++i) {
                MeshData ring = Shapes::Cylinder(0.36f, 0.28f, 10);
                ring.Transform(Vector3(static_cast<float>(i - 1) * 0.72f, 0, 0), Quat::identity);
                MeshData up = ring;
                up.Transform(Vector3(0, 0.28f, 0), Quat::identity);
                stack.Append(ring);
                stack.Append(up);
            }
            piece("Stack", stack, tyre);
            break;
        }
    }
}

/// One environment variant's props, made when the variant is first shown (its Awake): a race
/// shows one or two of the five, and merging the others' props would cost start-up time and
/// memory for nothing.
class PropSet final : public Component {
    ENGINE_COMPONENT(PropSet)
  public:
    std::vector<PropSpot> spots;  ///< already stood on the land

    void Awake() override {
        StaticBatch batch(kPropCellSize);
        batch.MergeColours();
        for (const auto& p : spots)
            BuildProp(p, transform(), batch);
        batch.Build("Props", transform());
        spots = {};
    }
};

std::shared_ptr<Material> Textured(const Color& c, std::shared_ptr<Texture> tex,
                                   Vector2 scale = Vector2(1)) {
    auto m = ColourMaterial(c);
    m->SetMainTexture(std::move(tex));
    m->SetTextureScale("_MainTex", scale);
    return m;
}

}  // namespace

const std::vector<TrackDefinition>& RegisteredTracks() {
    return Tracks();
}

// Loads the tracks, drops those whose name belongs to a built-in scene, logs each fault and
// registers a scene for each track left. The names come back in list order. A bad file costs its
// own track alone; the others are still registered.
std::vector<std::string> RegisterTrackScenes() {
    std::vector<std::string> errors;
    Tracks() = TrackLoader::LoadAll(&errors);
    const auto& builtIn = BuiltInSceneNames();
    // The predicate also records the message. std::erase_if applies it exactly once to each track,
    // so each clash is reported once. This must come before registration, or the track would be
    // registered under the name of a built-in scene.
    std::erase_if(Tracks(), [&](const TrackDefinition& t) {
        const bool taken = std::find(builtIn.begin(), builtIn.end(), t.name) != builtIn.end();
        if (taken)
            errors.push_back(t.file + ": name: \"" + t.name +
                             "\" is the name of one of the game's own scenes");
        return taken;
    });
    for (const auto& e : errors)
        Log::Error("Track not loaded: " + e);
    std::vector<std::string> names;
    for (const auto& t : Tracks()) {
        names.push_back(t.name);
        // The callback owns its definition, so it does not depend on the list, which a later call
        // of RegisterTrackScenes replaces.
        TrackDefinition copy = t;
        SceneManager::Register(t.name, [copy](Scene&) { BuildRaceScene(copy); });
    }
    return names;
}

namespace {

/// Fog, sky and the night's ambient light.
void SetAtmosphere(const TrackLook& look, bool night) {
    RenderSettings::fog = true;
    RenderSettings::fogMode = FogMode::ExponentialSquared;
    RenderSettings::fogColor = look.fog;
    RenderSettings::fogDensity = look.fogDensity;
    RenderSettings::skybox = night ? SkyMaterials::Night() : SkyMaterials::Day();
    if (night) {
        RenderSettings::ambientSkyColor = Color(0.12f, 0.14f, 0.22f, 1);
        RenderSettings::ambientGroundColor = Color(0.06f, 0.06f, 0.07f, 1);
        RenderSettings::fogColor = look.skyNight;
    }
}

/// The physic materials of the road's surfaces, which the surface table names.
struct RoadMaterials {
    std::shared_ptr<PhysicMaterial> asphalt, kerb;
};

/// Road, markings, kerbs, barriers, gantry, land and wet patches: drawn, and solid on "Track".
RoadMaterials BuildRoad(const TrackLayout& layout, const TrackGeometry& geo,
                        const TrackLook& look) {
    GameObject* trackRoot = GameObject::Create("Track");
    auto asphalt = PhysicMaterial::Create("Asphalt");
    auto kerbMat = PhysicMaterial::Create("Kerb");
    auto barrierMat = PhysicMaterial::Create("Barrier");
    barrierMat->dynamicFriction = 0.2f;
    barrierMat->staticFriction = 0.2f;
    const int trackLayer = Layers::NameToLayer("Track");
    GameObject* road =
        TrackPart("Road", trackRoot->transform(), geo.road,
                  Textured(look.road * 1.6f, ProceduralTextures::Asphalt()), trackLayer, false);
    AddStaticCollider(road, geo.road, asphalt);
    SharedTrackPieces lines("Lines", trackRoot->transform(), 0, false);
    lines.Part("Markings", geo.markings, look.roadLine);
    lines.Part("CentreLine", geo.centreDashes, look.roadLine);
    lines.Build();
    SharedTrackPieces solid("KerbsAndGantry", trackRoot->transform(), trackLayer, true);
    for (int k = 0; k < 2; ++k) {
        if (geo.kerbs[static_cast<size_t>(k)].empty()) continue;
        GameObject* kerb = solid.Part(k == 0 ? "KerbA" : "KerbB", geo.kerbs[static_cast<size_t>(k)],
                                      k == 0 ? look.kerbA : look.kerbB);
        AddStaticCollider(kerb, geo.kerbs[static_cast<size_t>(k)], kerbMat);
    }
    GameObject* barriers =
        TrackPart("Barriers", trackRoot->transform(), geo.barriers,
                  Textured(look.barrier, ProceduralTextures::Noise(64, 3, 2)), trackLayer);
    AddStaticCollider(barriers, geo.barriers, barrierMat);
    GameObject* gantry = solid.Part("Gantry", geo.gantry, Color(0.15f, 0.15f, 0.18f, 1));
    AddStaticCollider(gantry, geo.gantry, barrierMat);
    solid.Build();
    BuildLand(geo, look, trackRoot->transform());
    BuildWetPatches(layout, look.wetPatches, trackRoot->transform());
    return {asphalt, kerbMat};
}

/// Surfaces: asphalt and kerbs are road with skidmarks; grass and dirt are off-road with dust;
/// sand is a penalty surface that also drags. Then the skidmarks.
void BuildSurfaces(const TrackLook& look, const RoadMaterials& road) {
    auto dust = [&](const std::string& name, Color c) {
        GameObject* fx = GameObject::Create(name);
        auto* ps = fx->AddComponent<ParticleSystem>();
        ps->startLifetime = 1.2f;
        ps->startSpeed = 1.5f;
        ps->startSize = 0.6f;
        ps->endSizeMultiplier = 2.5f;
        ps->startColor = c;
        ps->endColor = Color(c.r, c.g, c.b, 0);
        ps->shapeAngle = 40.0f;
        ps->gravityModifier = -0.05f;
        ps->emission.enabled = false;
        auto m = std::make_shared<Material>("Particles/Alpha Blended");
        m->SetMainTexture(ProceduralTextures::SoftDot());
        ps->material = m;
        fx->SetActive(false);
        return fx;
    };
    GameObject* effects = GameObject::Create("SurfaceEffects");
    GameObject* smoke = dust("TyreSmoke", Color(0.85f, 0.85f, 0.85f, 0.5f));
    GameObject* grassDust = dust("GrassDust", Color(0.45f, 0.5f, 0.3f, 0.45f));
    GameObject* dirtDust = dust("DirtDust", Color(look.dirt.r, look.dirt.g, look.dirt.b, 0.55f));
    GameObject* sandDust = dust("SandDust", Color(look.sand.r, look.sand.g, look.sand.b, 0.55f));
    for (GameObject* fx : {smoke, grassDust, dirtDust, sandDust})
        fx->transform()->SetParent(effects->transform());
    auto* surfaces = GameObject::Create("SurfaceManager")->AddComponent<vehicles::SurfaceManager>();
    auto surface = [](const std::string& name, vehicles::SurfaceType type, GameObject* fx,
                      bool marks, bool penalty, float drag) {
        vehicles::SurfaceEffects e;
        e.surfaceName = name;
        e.surfaceType = type;
        e.skidParticle = fx;
        e.skidSound = SkidSoundFor(type, name);
        e.allowSkidmark = marks;
        e.isPenaltySurface = penalty;
        e.drag = drag;
        return e;
    };
    using vehicles::SurfaceType;
    const vehicles::SurfaceEffects table[4] = {
        surface("Asphalt", SurfaceType::OnRoad, smoke, true, false, 0.0f),
        surface("Grass", SurfaceType::OffRoad, grassDust, false, false, 0.3f),
        surface("Dirt", SurfaceType::OffRoad, dirtDust, false, false, 0.25f),
        surface("Sand", SurfaceType::OffRoad, sandDust, false, true, 0.45f)};
    for (int k = 0; k < 4; ++k) {
        vehicles::TerrainSurface ts;
        static_cast<vehicles::SurfaceEffects&>(ts) = table[k];
        ts.texture = kLayerNames[k];
        surfaces->terrainSurfaceTypes.push_back(ts);
    }
    for (auto [mat, fx] : {std::pair{road.asphalt, 0}, std::pair{road.kerb, 0}}) {
        vehicles::PhysicMaterialSurface ms;
        static_cast<vehicles::SurfaceEffects&>(ms) = table[fx];
        ms.surfaceName = mat->name;
        ms.physicMaterial = mat;
        surfaces->physicMaterialSurface.push_back(ms);
    }
    auto* skid = GameObject::Create("Skidmarks")->AddComponent<vehicles::Skidmark>();
    skid->skidmarksMaterial = std::make_shared<Material>("Skidmarks");
    skid->skidmarksMaterial->SetMainTexture(RubberMarkTexture());
}

/// The markers the race runs by.
struct RaceMarkers {
    Transform* timeTrialStart = nullptr;
    Transform* cameraSpots = nullptr;
};

/// The route along the racing line (node 0 on the finish line), the grid, the finish line,
/// checkpoints, brake zones, nitro triggers, the time trial's start and the camera spots.
RaceMarkers BuildRaceMarkers(const TrackLayout& layout) {
    GameObject* route = GameObject::Create("Route");
    route->AddComponent<race::WaypointCircuit>();
    for (size_t i = 0; i < layout.routeNodes.size(); ++i) {
        GameObject* node = GameObject::Create("Node " + std::to_string(i), route->transform());
        node->transform()->SetPositionAndRotation(layout.routeNodes[i].position,
                                                  layout.routeNodes[i].rotation);
    }
    GameObject* grid = GameObject::Create("SpawnpointContainer");
    grid->AddComponent<race::SpawnpointContainer>();
    for (size_t i = 0; i < layout.gridSlots.size(); ++i) {
        GameObject* slot = GameObject::Create("Slot " + std::to_string(i + 1), grid->transform());
        slot->transform()->SetPositionAndRotation(layout.gridSlots[i].position,
                                                  layout.gridSlots[i].rotation);
    }
    GameObject* finish = Trigger("FinishLine", nullptr, layout.finishLine);
    finish->tag = "FinishLine";
    GameObject* cps = GameObject::Create("CheckpointContainer");
    cps->AddComponent<race::CheckpointContainer>();
    for (size_t i = 0; i < layout.checkpoints.size(); ++i) {
        const auto& c = layout.checkpoints[i];
        GameObject* go =
            Trigger((c.speedTrap ? "SpeedTrap " : "Checkpoint ") + std::to_string(i + 1),
                    cps->transform(), c.trigger);
        auto* cp = go->AddComponent<race::Checkpoint>();
        cp->checkpointType =
            c.speedTrap ? race::CheckpointType::Speedtrap : race::CheckpointType::TimeCheckpoint;
        cp->timeToAdd = c.timeToAdd;
    }
    GameObject* zones = GameObject::Create("BrakeZones");
    for (size_t z = 0; z < layout.brakeZones.size(); ++z) {
        GameObject* zone =
            GameObject::Create("Brakezone " + std::to_string(z + 1), zones->transform());
        for (size_t k = 0; k < layout.brakeZones[z].pieces.size(); ++k) {
            GameObject* piece = Trigger("Piece " + std::to_string(k + 1), zone->transform(),
                                        layout.brakeZones[z].pieces[k]);
            piece->AddComponent<race::Brakezone>()->targetSpeed = layout.brakeZones[z].targetSpeed;
        }
    }
    GameObject* nitros = GameObject::Create("NitroTriggers");
    for (size_t i = 0; i < layout.nitroTriggers.size(); ++i)
        Trigger("NitroTrigger " + std::to_string(i + 1), nitros->transform(),
                layout.nitroTriggers[i])
            ->tag = "NitroTrigger";
    GameObject* ttStart = GameObject::Create("TimeTrialStart");
    ttStart->transform()->SetPositionAndRotation(layout.timeTrialStart.position,
                                                 layout.timeTrialStart.rotation);
    GameObject* spots = GameObject::Create("CameraSpots");
    for (size_t i = 0; i < layout.cameraSpots.size(); ++i) {
        GameObject* s = GameObject::Create("Spot " + std::to_string(i + 1), spots->transform());
        s->transform()->SetPosition(layout.cameraSpots[i].position);
        s->transform()->LookAt(layout.cameraSpots[i].lookAt);
    }
    return {ttStart->transform(), spots->transform()};
}

/// Environment variants and the day and night objects; the chosen ones are shown.
RaceEnvironment BuildEnvironment(const TrackDefinition& track, const TrackLayout& layout,
                                 const TrackGeometry& geo, const RaceSceneOptions& options) {
    int variant = options.environment >= 0 ? options.environment : track.defaultEnvironment;
    GameObject* env = GameObject::Create("Environment");
    RaceEnvironment chosen;
    for (int v = 0; v < kEnvironmentVariants; ++v) {
        GameObject* set =
            GameObject::Create(kEnvironmentNames[static_cast<size_t>(v)], env->transform());
        chosen.variants.push_back(set);
        auto* props = set->AddComponent<PropSet>();
        for (const auto& p : layout.props[static_cast<size_t>(v)])
            props->spots.push_back(OnLand(p, geo.terrain));
        set->SetActive(v == variant);
    }
    GameObject* day = GameObject::Create("DayEnv", env->transform());
    GameObject* sun = GameObject::Create("Sun", day->transform());
    sun->transform()->SetRotation(Quat::Euler(48, -35, 0));
    auto* sunLight = sun->AddComponent<Light>();
    sunLight->intensity = 1.1f;
    GameObject* night = GameObject::Create("NightEnv", env->transform());
    GameObject* moon = GameObject::Create("Moon", night->transform());
    moon->transform()->SetRotation(Quat::Euler(35, 120, 0));
    auto* moonLight = moon->AddComponent<Light>();
    moonLight->color = Color(0.55f, 0.62f, 0.85f, 1);
    moonLight->intensity = 0.35f;
    StaticBatch lamps(kPropCellSize);
    lamps.MergeColours();
    for (const auto& p : layout.nightLamps)
        BuildProp(OnLand(p, geo.terrain), night->transform(), lamps);
    lamps.Build("Lamps", night->transform());
    day->SetActive(!options.night);
    night->SetActive(options.night);
    chosen.day = day;
    chosen.night = night;
    chosen.sun = sunLight;
    chosen.moon = moonLight;
    return chosen;
}

/// Standings, sound, input and the cameras.
void BuildRaceSingletons(const TrackLayout& layout, const RaceMarkers& markers) {
    GameObject::Create("RankManager")->AddComponent<race::RankManager>();
    AddRaceSoundManager();
    GameObject::Create("InputManager")->AddComponent<control::InputManager>();
    RaceCameraSetup cameraSetup;
    for (const auto& slot : layout.gridSlots)
        cameraSetup.gridSlots.push_back(CameraPose{slot.position, slot.rotation});
    cameraSetup.cameraSpots = markers.cameraSpots;
    BuildRaceCameras(cameraSetup);
}

/// The race controller with its defaults for this track, its preference loader and recorder.
race::RaceManager* BuildRaceController(const TrackDefinition& track, const TrackLayout& layout,
                                       const RaceMarkers& markers) {
    GameObject* manager = GameObject::Create("RaceManager");
    manager->AddComponent<race::DataLoader>();
    auto* race = manager->AddComponent<race::RaceManager>();
    race->parts = &RaceAssembly::Shared();
    race->loadRacePreferences = true;
    race->totalLaps = track.defaultLaps;
    race->totalRacers = 6;
    race->initialCheckpointTime = layout.initialCheckpointTime;
    race->timeTrialStartPoint = markers.timeTrialStart;
    race->_playerSpawnPosition = race::RaceManager::PlayerSpawnPosition::Selected;
    race->playerStartRank = 4;
    const auto bikes = MotorbikeNames();
    race->playerCar = Resources::Load("PlayerVehicles/" + bikes.front());
    for (const auto& name : bikes)
        race->opponentCars.push_back(Resources::Load("Opponents/" + name));
    race->raceRewards = {{1500, "", ""}, {800, "", ""}, {400, "", ""}};
    // The race is recorded on the race manager's object and replays behind the results.
    manager->AddComponent<replay::ReplayManager>();
    race->autoStartReplay = true;
    return race;
}

}  // namespace

void BuildRaceScene(const TrackDefinition& track, const RaceSceneOptions& options) {
    TrackLayout layout(track);
    TrackGeometry geo(layout);
    for (const auto& p : layout.Check())
        Log::Warning("Track check: " + p);
    const TrackLook& look = track.look;

    SetAtmosphere(look, options.night);
    const RoadMaterials road = BuildRoad(layout, geo, look);
    BuildSurfaces(look, road);
    const RaceMarkers markers = BuildRaceMarkers(layout);
    const RaceEnvironment chosen = BuildEnvironment(track, layout, geo, options);
    BuildRaceSingletons(layout, markers);
    race::RaceManager* race = BuildRaceController(track, layout, markers);
    BuildRaceInterface(race);
    // Levels of the career choose the environment, the sky and the rewards when the scene
    // starts; a scene built with an explicit environment keeps it.
    AddRaceFlow(track, layout, chosen, options.environment < 0);
    BuildAdManager();
    BuildMobileControls();
}

}  // namespace content
