/*
 * Checks how wheels respond to the ground beneath them, through marks, dust, sound and drag, by
 * running small simulated scenes. The first three tests build a SurfaceScene, whose constructor
 * lays the road, optionally fills a surface table, adds the bike and lets it settle. They then
 * slide or throttle the bike and read the results from the rear wheel, its audio source, its dust
 * clone and the shared skidmark builder. The last test needs no bike: it asks a lone wheel
 * component about terrain texture weights at given positions.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/render/particle_system.h"
#include "vehicle_scene.h"
#include "vehicles/skidmark.h"
#include "vehicles/surface_manager.h"
#include "vehicles/wheels.h"

namespace vehicles_test {
namespace {

using vehicles::Skidmark;
using vehicles::SurfaceManager;
using vehicles::SurfaceType;
using vehicles::Wheels;

/// A bike on a road made of `material`, a skidmark builder, and a surface table filled by
/// `fill` (no table at all when it is empty).
struct SurfaceScene {
    testing_support::GameHarness harness;
    // These pointers stay null until the constructor's scene callback fills them; body is fetched
    // once that callback has run, because it is looked up through bike.
    vehicles::Motorbike_Controller* bike = nullptr;
    Rigidbody* body = nullptr;
    Skidmark* marks = nullptr;
    GameObject* dust = nullptr;

    SurfaceScene(std::shared_ptr<PhysicMaterial> material,
                 const std::function<void(SurfaceManager&, GameObject* dust)>& fill) {
        harness.BuildScene("Surfaces", [&] {
            GameObject* road = MakeFlatRoad(4000.0f);
            // The road asks for its own copy, as a level that tweaks a shared material would.
            road->GetComponent<MeshCollider>()->sharedMaterial = material;
            // The returned material is ignored; the call matters for its side effect. The wheel
            // then reports "Asphalt (Instance)" while the surface table still holds the original,
            // so matching cannot rest on the two being the same object.
            if (material) road->GetComponent<MeshCollider>()->material();
            marks = GameObject::Create("Skidmarks")->AddComponent<Skidmark>();
            dust = GameObject::Create("Dust");
            dust->AddComponent<ParticleSystem>();
            dust->MarkAsTemplate();
            if (fill) fill(*GameObject::Create("Surfaces")->AddComponent<SurfaceManager>(), dust);
            bike =
                vehicles::BuildMotorbike(vehicles::MotorbikeSettings{}, Vector3(0.0f, 0.05f, 0.0f));
        });
        body = bike->GetComponent<Rigidbody>();
        harness.StepSeconds(0.5f);
    }
    Wheels* rear() const { return bike->wheelsComponent[1].Get(); }
    AudioSource* rearSkid() const { return rear()->GetComponent<AudioSource>(); }
    // Looks for the wheel's own copy of the effect by its clone name, so the template held in dust
    // is not mistaken for it. Returns null when the wheel has no such child.
    ParticleSystem* rearDust() const {
        Transform* t = rear()->transform()->Find("Dust(Clone)");
        return t ? t->gameObject()->GetComponent<ParticleSystem>() : nullptr;
    }
    /// Throws the bike sideways so both tyres slide.
    void Slide(float seconds) {
        float end = Time::time + seconds;
        while (Time::time < end) {
            // Velocity is set again before each step so that tyre friction cannot end the slide
            // early. The vertical part is kept, leaving falling and suspension movement to the
            // physics.
            body->SetVelocity(Vector3(8.0f, body->velocity().y, 8.0f));
            harness.Step();
        }
    }
};

TEST(WheelSurfaces, WithoutASurfaceManagerWheelsMakeNoSoundParticlesOrMarks) {
    // The empty braces make an empty function, so the constructor adds no SurfaceManager.
    SurfaceScene s(PhysicMaterial::Create("Asphalt"), {});
    s.Slide(0.5f);
    EXPECT_TRUE(s.rear()->shouldEmit) << "the bike still reports the slide";
    EXPECT_EQ(s.marks->markIndex(), 0);
    EXPECT_FLOAT_EQ(s.rearSkid()->volume(), 0.0f);
    EXPECT_FALSE(s.rearSkid()->isPlaying());
    EXPECT_EQ(s.rearDust(), nullptr);
    EXPECT_FALSE(s.rear()->wheelOnPenaltySurface);
}

TEST(WheelSurfaces, AnInstanceMaterialMatchesItsSurfaceAndSlidingLaysMarksDustAndSound) {
    auto asphalt = PhysicMaterial::Create("Asphalt");
    // 4410 mono samples at 44100 Hz last 0.1 s, so a source still playing after a one-second slide
    // must be looping or restarted.
    auto skid = AudioClip::Create("skid", std::vector<float>(4410, 0.2f), 1, 44100);
    SurfaceScene s(asphalt, [&](SurfaceManager& m, GameObject* dust) {
        vehicles::PhysicMaterialSurface road;
        road.surfaceName = "Road";
        road.physicMaterial = asphalt;
        road.skidParticle = dust;
        road.skidSound = skid;
        road.allowSkidmark = true;
        road.isPenaltySurface = true;
        m.physicMaterialSurface.push_back(road);
        // A second list naming the same effect makes no second copy.
        vehicles::TerrainSurface same;
        same.skidParticle = dust;
        m.terrainSurfaceTypes.push_back(same);
    });
    ASSERT_EQ(s.rear()->wheelParticleChildren, std::vector<std::string>{"Dust(Clone)"});
    EXPECT_EQ(s.rear()->currentPhysicMaterial->name, "Asphalt (Instance)");
    s.Slide(1.0f);
    EXPECT_TRUE(s.rear()->wheelOnPenaltySurface);
    EXPECT_TRUE(s.rear()->useSkidmarks);
    EXPECT_GT(s.marks->markIndex(), 4) << "a second of sliding lays several metres of marks";
    EXPECT_GE(s.rear()->lastSkid, 0);
    ASSERT_NE(s.rearDust(), nullptr);
    // Automatic emission stays off, so the particles counted next must have been emitted by
    // explicit request.
    EXPECT_FALSE(s.rearDust()->emission.enabled);
    EXPECT_GT(s.rearDust()->particleCount(), 0);
    EXPECT_EQ(s.rearSkid()->clip(), skid);
    EXPECT_TRUE(s.rearSkid()->isPlaying());
    EXPECT_GE(s.rearSkid()->volume(), 0.5f);

    // Airborne: the strip ends, and landing while sliding starts a new one.
    s.body->SetPosition(s.body->position() + Vector3(0, 3.0f, 0));
    s.harness.Step(2);
    EXPECT_EQ(s.rear()->lastSkid, -1);
    // Taken while the wheel is off the ground, so marks laid after landing have indices from this
    // value upwards.
    const int before = s.marks->markIndex();
    s.harness.StepUntil([&] { return s.bike->rearWheelCollider->isGrounded(); }, 3.0f);
    s.Slide(0.5f);
    EXPECT_GT(s.marks->markIndex(), before);
    const int last = s.rear()->lastSkid;
    // Stops the test here if no mark was laid, since -1 would otherwise index the array below.
    ASSERT_GE(last, 0);
    int start = last;
    // Follows the links back to the section that has no predecessor. With before at 12 and a new
    // strip 12, 13, 14, the walk from 14 ends at 12; a link to 11 would take start below before
    // and fail the check.
    while (s.marks->skidmarks()[start].LastIndex != -1)
        start = s.marks->skidmarks()[start].LastIndex;
    EXPECT_GE(start, before) << "the new strip does not join the one before the jump";

    // Rolling straight stops the marks and the sound fades.
    s.body->SetVelocity(Vector3(0, 0, 0));
    s.harness.StepSeconds(1.0f);
    EXPECT_EQ(s.rear()->lastSkid, -1);
    EXPECT_LT(s.rearSkid()->volume(), 0.05f);
}

TEST(WheelSurfaces, FastWheelsOnOffRoadGroundThrowDustWithoutSlipAndTheGroundSlowsTheBike) {
    auto grass = PhysicMaterial::Create("Grass");
    auto addGrass = [&](SurfaceManager& m, GameObject* dust) {
        vehicles::PhysicMaterialSurface g;
        g.physicMaterial = grass;
        g.surfaceType = SurfaceType::OffRoad;
        g.skidParticle = dust;
        g.drag = 0.4f;
        m.physicMaterialSurface.push_back(g);
    };
    SurfaceScene s(grass, addGrass);
    s.bike->controllable = true;
    s.bike->motorInput = 1.0f;
    s.harness.StepSeconds(8.0f);
    WheelHit hit;
    s.bike->rearWheelCollider->GetGroundHit(hit);
    EXPECT_GT(Vec3::Magnitude(s.body->velocity()), 5.0f);
    ASSERT_NE(s.rearDust(), nullptr);
    EXPECT_GT(s.rearDust()->particleCount(), 0);
    // No skid clip is set for grass, yet volume must still follow slip on top of a 0.5 base. Slips
    // of 0.1 and 0.2 give 0.8, while 0.3 and 0.4 give 1.2, capped at 1.
    EXPECT_NEAR(s.rearSkid()->volume(),
                std::min(1.0f, std::fabs(hit.sidewaysSlip) + std::fabs(hit.forwardSlip) + 0.5f),
                0.15f);
    const float onGrass = Kph(s.body);

    BikeScene road;
    road.bike->motorInput = 1.0f;
    road.harness.StepSeconds(8.0f);
    // Compares a ratio, not a fixed speed, so retuning the engine matters less: a bike reaching
    // 100 on the road must stay under 60 on grass.
    EXPECT_LT(onGrass, 0.6f * Kph(road.body)) << "grass " << onGrass << " road " << Kph(road.body);
}

TEST(WheelSurfaces, TerrainLayersPickTheDominantTextureAndMixesReadTheCellUnderTheWheel) {
    testing_support::GameHarness harness;
    Wheels* wheels = nullptr;
    harness.BuildScene("Terrain", [&] {
        GameObject* t = GameObject::Create("Terrain");
        auto* terrain = t->AddComponent<Terrain>();
        terrain->terrainData = std::make_shared<TerrainData>();
        terrain->terrainData->size = Vector3(100, 10, 100);
        terrain->terrainData->splatPrototypes = {{"grass"}, {"sand"}, {"rock"}};
        // Ten cells across 100 m make each cell 10 m wide.
        terrain->terrainData->SetAlphamapResolution(10, 10);
        terrain->terrainData->SetAlphamap(3, 7, 0, 0.2f);
        terrain->terrainData->SetAlphamap(3, 7, 1, 0.4f);
        terrain->terrainData->SetAlphamap(3, 7, 2, 0.4f);
        // Position 55, 55 falls in this cell, and the all-zero case below relies on layer 0
        // holding no weight here.
        terrain->terrainData->SetAlphamap(5, 5, 0, 0.0f);
        wheels = GameObject::Create("Wheel")->AddComponent<Wheels>();
    });
    // x 35 m → cell 3, z 75 m → cell 7.
    EXPECT_EQ(wheels->GetTextureMix(Vector3(35, 0, 75)), (std::vector<float>{0.2f, 0.4f, 0.4f}));
    // Layers 1 and 2 both weigh 0.4, so a search that also accepted equal weights would return 2.
    EXPECT_EQ(wheels->GetTerrainTexture(Vector3(35, 0, 75)), 1) << "the first of a tie wins";
    EXPECT_EQ(wheels->GetTerrainTexture(Vector3(55, 0, 55)), 0) << "all zero gives layer 0";
    EXPECT_EQ(wheels->GetTerrainTexture(Vector3(5, 0, 5)), 0);
}

}  // namespace
}  // namespace vehicles_test
