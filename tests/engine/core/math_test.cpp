#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/random.h"

namespace {

using namespace engine;

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(MathTest, EulerAnglesFollowTheLeftHandedYUpConvention) {
    ExpectNear(Vec3::right, Quat::Euler(0, 90, 0) * Vec3::forward);  // yaw right
    ExpectNear(Vec3::down, Quat::Euler(90, 0, 0) * Vec3::forward);   // pitch nose down
    ExpectNear(Vec3::up, Quat::Euler(0, 0, 90) * Vec3::right);       // roll
    // Roll first, then pitch, then yaw.
    Quaternion composed = Quat::AngleAxis(30, Vec3::up) * Quat::AngleAxis(20, Vec3::right) *
                          Quat::AngleAxis(10, Vec3::forward);
    EXPECT_LT(Quat::Angle(composed, Quat::Euler(20, 30, 10)), 1e-3f);
    ExpectNear(Vector3(20, 30, 10), Quat::EulerAngles(Quat::Euler(20, 30, 10)), 1e-3f);
    // Angles read back lie in the 0 to 360 range, so -10 returns as 350 and -90 as 270.
    ExpectNear(Vector3(350, 270, 0), Quat::EulerAngles(Quat::Euler(-10, -90, 0)), 1e-3f);
    ExpectNear(Vector3(0, 45, 0), Quat::EulerAngles(Quat::LookRotation(Vector3(1, 0, 1))), 1e-3f);
    EXPECT_NEAR(90.0f, Quat::Angle(Quat::identity, Quat::Euler(0, 90, 0)), 1e-3f);
}

// A turn made once is the very same rotation as the angle and axis worked out every time,
// for unit, long and slanted axes, and none at all (no turn, either way round from zero).
TEST(MathTest, AFixedTurnIsExactlyItsAngleAboutAnAxis) {
    for (float degrees : {30.0f, -30.0f, 90.0f, -90.0f, 0.0f, -0.0f, 217.5f})
        for (const Vector3& axis :
             {Vec3::up, Vector3(0, 3, 0), Vector3(0.3f, 0.9f, -0.2f), Vector3(0.0f)}) {
            const Quaternion want = Quat::AngleAxis(degrees, axis);
            const Quaternion got = Quat::FixedTurn(degrees).About(axis);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(std::bit_cast<uint32_t>(want[k]), std::bit_cast<uint32_t>(got[k]))
                    << degrees << " degrees, component " << k;
        }
}

// Each angle read alone is the very same float as read with the others: upright, at the
// poles and just either side of where yaw and roll are told apart, a hair below 360, and from
// rotations that are not of unit length.
TEST(MathTest, OneEulerAngleAloneIsExactlyThatOfAllThree) {
    std::vector<Quaternion> rotations = {
        Quat::identity,
        Quat::Euler(20, 30, 10),
        Quat::Euler(-10, -90, 0),
        Quat::Euler(90, 40, 25),
        Quat::Euler(-90, 200, 70),
        Quat::Euler(89.75f, 10, 5),
        Quat::Euler(89.7f, 10, 5),
        Quat::Euler(0, -1e-5f, 0),
        Quat::Euler(0, 0, -1e-5f),
        Quaternion(2.0f, 0.4f, -1.2f, 0.3f),
        Quaternion(0.0f, 0.0f, 0.0f, 0.0f),
    };
    Random::InitState(11);
    for (int i = 0; i < 200; ++i)
        rotations.push_back(Quat::Euler(Random::Range(-180.0f, 180.0f),
                                        Random::Range(-180.0f, 180.0f),
                                        Random::Range(-180.0f, 180.0f)));
    for (const Quaternion& q : rotations) {
        const Vector3 all = Quat::EulerAngles(q);
        const Vector3 alone(Quat::EulerX(q), Quat::EulerY(q), Quat::EulerZ(q));
        for (int k = 0; k < 3; ++k) {
            // NaN from a zero rotation must stay NaN alone too.
            if (std::isnan(all[k])) {
                EXPECT_TRUE(std::isnan(alone[k]));
                continue;
            }
            EXPECT_EQ(std::bit_cast<uint32_t>(all[k]), std::bit_cast<uint32_t>(alone[k]))
                << "axis " << k << " of " << q.w << " " << q.x << " " << q.y << " " << q.z;
        }
    }
}

TEST(MathTest, ScalarHelpers) {
    struct Case {
        float got, want;
    };
    // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Angle helpers take the
    // short way round: from 350 to 10 is +20, and halfway is 350 + 10 = 360, which is not wrapped
    // to 0. MoveTowards and Lerp stop at the target.
    for (Case c :
         {Case{Mathf::Round(2.5f), 2}, Case{Mathf::Round(3.5f), 4}, Case{Mathf::Round(-2.5f), -2},
          Case{Mathf::DeltaAngle(350, 10), 20}, Case{Mathf::DeltaAngle(10, 350), -20},
          Case{Mathf::LerpAngle(350, 10, 0.5f), 360}, Case{Mathf::Repeat(-1, 360), 359},
          Case{Mathf::Repeat(725, 360), 5}, Case{Mathf::PingPong(3, 2), 1},
          Case{Mathf::MoveTowards(0, 10, 3), 3}, Case{Mathf::MoveTowards(9, 10, 3), 10},
          Case{Mathf::Lerp(0, 10, 2), 10}, Case{Mathf::InverseLerp(10, 20, 15), 0.5f},
          Case{Mathf::Sign(0), 1}}) {
        EXPECT_FLOAT_EQ(c.want, c.got);
    }
    EXPECT_EQ(2, Mathf::RoundToInt(2.5f));
}

TEST(MathTest, RandomRangesAndSeedsRepeat) {
    Random::InitState(7);
    std::set<int> ints;
    // Starting at the opposite ends lets the samples pull lo down and hi up.
    float lo = 1, hi = 0;
    for (int i = 0; i < 5000; ++i) {
        ints.insert(Random::Range(0, 3));
        float f = Random::Range(0.0f, 1.0f);
        lo = std::min(lo, f);
        hi = std::max(hi, f);
    }
    EXPECT_EQ((std::set<int>{0, 1, 2}), ints) << "the int range excludes its upper bound";
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
    // An empty int range returns its lower bound.
    EXPECT_EQ(5, Random::Range(5, 5));
    // The same seed replays the same sequence only if the calls come in the same order, here a
    // float and then an int.
    Random::InitState(42);
    float a = Random::value();
    int b = Random::Range(0, 1000);
    Random::InitState(42);
    EXPECT_EQ(a, Random::value());
    EXPECT_EQ(b, Random::Range(0, 1000));
}

TEST(MathTest, PerlinNoiseIsSmoothAndAboutZeroToOne) {
    float lo = 1, hi = 0;
    for (int i = 0; i < 2000; ++i) {
        float x = i * 0.173f, y = i * 0.091f;
        float n = Mathf::PerlinNoise(x, y);
        lo = std::min(lo, n);
        hi = std::max(hi, n);
        // Moving 0.001 may change the noise by at most 0.01, which catches jumps between cells.
        EXPECT_NEAR(n, Mathf::PerlinNoise(x + 0.001f, y), 0.01f);
    }
    EXPECT_GT(lo, -0.1f);
    EXPECT_LT(hi, 1.1f);
    // A constant would pass the checks above, so the samples must also spread.
    EXPECT_GT(hi - lo, 0.5f);
}

}  // namespace
