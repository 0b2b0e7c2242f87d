/*
 * Registers a small scene whose objects are created when its builder lambda runs: one turns on the
 * spot each frame, the other circles the origin in fixed steps while a coroutine logs its angle.
 */
#include "content/sandbox_scene.h"

#include "engine/core/core.h"

namespace content {
namespace {

using namespace engine;

/// Spins its object about the vertical axis.
class Spinner : public Component {
    ENGINE_COMPONENT(Spinner)
  public:
    float degreesPerSecond = 90.0f;
    void Update() override {
        transform()->Rotate(Vector3(0, degreesPerSecond * Time::deltaTime, 0));
    }
};

/// Moves its object round a circle and reports the lap count once a second of game time.
class Orbiter : public Component {
    ENGINE_COMPONENT(Orbiter)
  public:
    float radius = 5.0f;
    float speed = 1.0f;
    void Start() override { StartCoroutine(Report()); }
    void FixedUpdate() override {
        // Radians, and not wrapped: at speed 1 a lap takes about 6.28 s, and the logged degrees
        // run on past 360.
        angle_ += speed * Time::deltaTime;
        transform()->SetPosition(
            Vector3(std::sin(angle_) * radius, 0.5f, std::cos(angle_) * radius));
    }

  private:
    Routine Report() {
        for (;;) {
            co_await Wait(1.0f);
            Log::Info(Str("Sandbox orbit angle : ", Mathf::Round(angle_ * Mathf::Rad2Deg)));
        }
    }
    float angle_ = 0.0f;
};

}  // namespace

void RegisterSandboxScene() {
    SceneManager::Register("Sandbox", [](Scene&) {
        GameObject* centre = GameObject::Create("Centre");
        centre->AddComponent<Spinner>();
        GameObject* mover = GameObject::Create("Mover");
        mover->AddComponent<Orbiter>()->radius = 6.0f;
        // Parented to the mover, so it is carried round the circle 2 units above it.
        GameObject* child = GameObject::Create("Mover Light", mover->transform());
        child->transform()->SetLocalPosition(Vector3(0, 2, 0));
    });
}

}  // namespace content
