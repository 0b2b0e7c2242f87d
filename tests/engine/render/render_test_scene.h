#pragma once

#include <memory>
#include <string>

#include "engine/core/core.h"
#include "engine/render/camera.h"
#include "engine/render/image.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace render_test {

/// The objects of the drawing test scene, looked up by the tests.
struct TestScene {
    engine::Camera* camera = nullptr;
    engine::Light* sun = nullptr;
    engine::GameObject* box = nullptr;
    engine::GameObject* ground = nullptr;
    engine::GameObject* glass = nullptr;
    engine::ParticleSystem* burst = nullptr;
};

/// A grey ground plane, a red box lit from behind the camera's left casting a shadow to the
/// right, a
/// blue half-transparent quad in front of the left part of the view, a particle burst and a
/// sky behind. Camera at (0, 3, -8) looking at the origin.
inline TestScene BuildTestScene() {
    using namespace engine;
    TestScene s;
    auto* camGo = GameObject::Create("Main Camera");
    camGo->tag = "MainCamera";
    camGo->transform()->SetPosition({0, 3, -8});
    camGo->transform()->LookAt(Vector3(0, 0.5f, 0));
    s.camera = camGo->AddComponent<Camera>();
    s.camera->fieldOfView = 50;

    auto* sunGo = GameObject::Create("Sun");
    sunGo->transform()->SetRotation(Quat::Euler(50, 60, 0));
    s.sun = sunGo->AddComponent<Light>();

    auto white = std::make_shared<Material>("Standard");
    white->SetColor(Color(0.8f, 0.8f, 0.8f, 1));
    s.ground = GameObject::Create("Ground");
    s.ground->AddComponent<MeshFilter>()->SetMesh(MeshBuilder::Plane(40, 40));
    s.ground->AddComponent<MeshRenderer>()->SetMaterial(white);

    auto red = std::make_shared<Material>("Standard");
    red->SetColor(Color(0.85f, 0.12f, 0.1f, 1));
    s.box = GameObject::Create("Box");
    s.box->transform()->SetPosition({0, 1, 0});
    s.box->AddComponent<MeshFilter>()->SetMesh(MeshBuilder::Box(Vector3(2)));
    s.box->AddComponent<MeshRenderer>()->SetMaterial(red);

    auto blue = std::make_shared<Material>("Transparent/Diffuse");
    blue->SetColor(Color(0.1f, 0.3f, 1.0f, 0.5f));
    s.glass = GameObject::Create("Glass");
    s.glass->transform()->SetPosition({-2.2f, 1.2f, -4});
    s.glass->AddComponent<MeshFilter>()->SetMesh(MeshBuilder::Quad(1.2f, 1.2f));
    s.glass->AddComponent<MeshRenderer>()->SetMaterial(blue);

    auto* fx = GameObject::Create("Burst");
    fx->transform()->SetPosition({2.5f, 2.5f, -2});
    fx->transform()->SetRotation(Quat::Euler(-90, 0, 0));
    s.burst = fx->AddComponent<ParticleSystem>();
    s.burst->emission.enabled = false;
    s.burst->startColor = Color(1.0f, 0.85f, 0.2f, 1.0f);
    s.burst->endColor = Color(1.0f, 0.4f, 0.1f, 0.6f);
    s.burst->startSpeed = 1.5f;
    s.burst->startSize = 0.6f;
    s.burst->startLifetime = 5.0f;
    return s;
}

/// Mean colour of a region of pixels (rows from the top), 0..255 per channel.
inline engine::Vector4 MeanColor(const engine::Image& img, int x0, int y0, int w, int h) {
    engine::Vector4 sum(0.0f);
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
            const uint8_t* p = img.Pixel(x, y);
            sum += engine::Vector4(p[0], p[1], p[2], p[3]);
            ++n;
        }
    return n ? sum / static_cast<float>(n) : sum;
}

}  // namespace render_test
