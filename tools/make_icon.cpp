// Draws the game's icon at build time: a rider leaning into a bend of road on a dusk sky.
// Usage: leanline_make_icon SIZE FILE.png
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/render/image.h"
#include "engine/render/image_io.h"

namespace {

struct Rgb {
    float r, g, b;
};

Rgb Mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

/// Coverage of a shape edge at signed distance `d` (negative inside), in pixels.
float Cover(float d) {
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

float Circle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

/// Distance to the segment a-b minus a half thickness.
float Capsule(float x, float y, float ax, float ay, float bx, float by, float r) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - dx * t, py - dy * t) - r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: leanline_make_icon SIZE FILE.png\n");
        return 2;
    }
    const int size = std::atoi(argv[1]);
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "leanline_make_icon: SIZE must be 16 to 1024\n");
        return 2;
    }
    engine::Image image(size, size);
    const float s = static_cast<float>(size) / 256.0f;  // drawn on a 256 grid
    const Rgb skyTop{0.10f, 0.12f, 0.32f}, skyLow{0.95f, 0.45f, 0.25f};
    const Rgb road{0.16f, 0.16f, 0.19f}, line{0.96f, 0.93f, 0.85f}, bike{0.85f, 0.12f, 0.10f};
    const Rgb tyre{0.05f, 0.05f, 0.06f}, rider{0.95f, 0.95f, 0.97f};
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            const float x = (static_cast<float>(px) + 0.5f) / s;
            const float y = (static_cast<float>(py) + 0.5f) / s;
            Rgb c = Mix(skyTop, skyLow, std::clamp(y / 180.0f, 0.0f, 1.0f));
            // A road sweeping from the bottom left into a bend on the right.
            const float bend = 150.0f + 40.0f * std::sin((x - 30.0f) / 70.0f);
            const float roadEdge = std::abs(y - bend) - (30.0f + (256.0f - x) * 0.12f);
            c = Mix(c, road, Cover(roadEdge * s));
            const float dash = std::fmod(x + 400.0f, 36.0f) < 20.0f ? 0.0f : 1e3f;
            c = Mix(c, line, Cover((std::abs(y - bend) - 2.5f + dash) * s));
            // The motorbike, leaning left: two wheels, a frame and the rider over it.
            const float lean = 0.12f;
            auto rx = [&](float ox, float oy) {
                return 128.0f + ox * std::cos(lean) - oy * std::sin(lean);
            };
            auto ry = [&](float ox, float oy) {
                return 150.0f + ox * std::sin(lean) + oy * std::cos(lean);
            };
            c = Mix(c, tyre, Cover(Circle(x, y, rx(-40, 10), ry(-40, 10), 22) * s));
            c = Mix(c, tyre, Cover(Circle(x, y, rx(40, 10), ry(40, 10), 22) * s));
            c = Mix(
                c, bike,
                Cover(Capsule(x, y, rx(-36, -4), ry(-36, -4), rx(34, -14), ry(34, -14), 11) * s));
            c = Mix(
                c, rider,
                Cover(Capsule(x, y, rx(-10, -22), ry(-10, -22), rx(14, -40), ry(14, -40), 10) * s));
            c = Mix(c, rider, Cover(Circle(x, y, rx(22, -52), ry(22, -52), 12) * s));
            // Rounded corners of the icon itself.
            const float inset = std::max(std::abs(x - 128.0f), std::abs(y - 128.0f)) - 128.0f;
            const float corner = std::hypot(std::max(std::abs(x - 128.0f) - 96.0f, 0.0f),
                                            std::max(std::abs(y - 128.0f) - 96.0f, 0.0f)) -
                                 32.0f;
            const float alpha = Cover(std::max(inset, corner) * s);
            uint8_t* p = image.Pixel(px, py);
            p[0] = static_cast<uint8_t>(std::lround(c.r * 255));
            p[1] = static_cast<uint8_t>(std::lround(c.g * 255));
            p[2] = static_cast<uint8_t>(std::lround(c.b * 255));
            p[3] = static_cast<uint8_t>(std::lround(alpha * 255));
        }
    std::string error;
    if (!engine::SavePng(image, argv[2], &error)) {
        std::fprintf(stderr, "leanline_make_icon: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
