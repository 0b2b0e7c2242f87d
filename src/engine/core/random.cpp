#include "engine/core/random.h"

#include <random>

namespace engine {
namespace {
std::mt19937& Generator() {
    static std::mt19937 generator(12345u);
    return generator;
}
// Uniform in [0, 1] with both ends reachable, independent of the standard library's
// distribution implementations so a seed gives the same race everywhere.
float Unit() {
    return static_cast<float>(Generator()() / 4294967295.0);
}
}  // namespace

void Random::Aside(const std::function<void()>& make) {
    const std::mt19937 kept = Generator();
    make();
    Generator() = kept;
}

void Random::InitState(uint32_t seed) {
    Generator().seed(seed);
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    return static_cast<int>(min + static_cast<int64_t>(Generator()() % span));
}

float Random::Range(float min, float max) {
    return min + (max - min) * Unit();
}

float Random::value() {
    return Unit();
}

Vector3 Random::insideUnitSphere() {
    for (;;) {
        Vector3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vector2 Random::insideUnitCircle() {
    for (;;) {
        Vector2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

}  // namespace engine
