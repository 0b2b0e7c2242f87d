/*
 * Lays skid marks point by point and checks the quads, colours and indices that result, then how
 * they reach the mesh. A strip is a chain: AddSkidMark returns the index of the point it stored,
 * the caller passes that index to the next call, and -1 starts a new strip. Points go into a ring
 * of fixed size, where slot i owns four vertices and six triangle indices. Adding marks changes
 * only the arrays, and the next frame uploads them to the mesh once.
 */
#include "vehicles/skidmark.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/mesh.h"
#include "harness/game_harness.h"

namespace vehicles_test {
namespace {

using namespace engine;
using vehicles::Skidmark;

class SkidmarkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        harness.BuildScene(
            "Marks", [&] { marks = GameObject::Create("Skidmarks")->AddComponent<Skidmark>(); });
        harness.Step();
    }
    /// Quad corners of slot i.
    Vector3 Vertex(int slot, int corner) const { return marks->vertices()[slot * 4 + corner]; }

    testing_support::GameHarness harness;
    Skidmark* marks = nullptr;
};

TEST_F(SkidmarkTest, AStripStartsWithoutAQuadAndEachFurtherMetreAddsOne) {
    const Vector3 up = Vec3::up;
    int first = marks->AddSkidMark(Vector3(0, 0, 0), up, 0.5f, -1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(marks->skidmarks()[0].LastIndex, -1);
    // The indices are unsigned, so a zero sum means that all three are zero and the triangle has
    // no area.
    EXPECT_EQ(marks->triangles()[0] + marks->triangles()[1] + marks->triangles()[2], 0u)
        << "a strip's first point draws nothing";

    // Under a metre away: dropped, the previous index comes back.
    EXPECT_EQ(marks->AddSkidMark(Vector3(0, 0, 0.9f), up, 0.5f, first), first);
    // The write position still stands just after the first point, so the dropped point used no
    // slot.
    EXPECT_EQ(marks->markIndex(), 1);

    int second = marks->AddSkidMark(Vector3(0, 0, 1.5f), up, 0.5f, first);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(marks->skidmarks()[1].LastIndex, 0);
    // The quad runs from the first point to the second, 0.35 m wide, lifted 2 cm.
    EXPECT_NEAR(Vec3::Distance(Vertex(1, 0), Vertex(1, 1)), Skidmark::MARK_WIDTH, 1e-5f);
    // Corners 0 and 1 lie at the previous point, corners 2 and 3 at the new one.
    EXPECT_NEAR(Vertex(1, 0).z, 0.0f, 1e-5f);
    EXPECT_NEAR(Vertex(1, 2).z, 1.5f, 1e-5f);
    EXPECT_NEAR(Vertex(1, 3).y, Skidmark::GROUND_OFFSET, 1e-6f);
    // Slot 1 owns triangle indices 6 to 11, which refer to its vertices 4 to 7.
    const std::vector<uint32_t> quad(marks->triangles().begin() + 6,
                                     marks->triangles().begin() + 12);
    EXPECT_EQ(quad, (std::vector<uint32_t>{4, 6, 5, 6, 7, 5}));
    // Intensity 0.5 gives alpha 127.
    EXPECT_EQ(marks->skidmarks()[1].Intensity, 127);
    EXPECT_NEAR(marks->colors()[4].a, 127.0f / 255.0f, 1e-6f);
    // The strip's first point took the same side direction.
    EXPECT_EQ(marks->skidmarks()[0].Tangent, marks->skidmarks()[1].Tangent);
    EXPECT_EQ(marks->skidmarks()[0].Tangent.w, 1.0f);
}

TEST_F(SkidmarkTest, IntensityIsClampedAboveOneAndANegativeOneEndsTheStrip) {
    int a = marks->AddSkidMark(Vector3(0, 0, 0), Vec3::up, 3.0f, -1);
    EXPECT_EQ(marks->skidmarks()[a].Intensity, 255);
    // The returned -1 can be passed straight into the next call, which then begins a new strip.
    EXPECT_EQ(marks->AddSkidMark(Vector3(0, 0, 5), Vec3::up, -0.1f, a), -1);
    EXPECT_EQ(marks->markIndex(), 1) << "a negative intensity must add nothing";
}

TEST_F(SkidmarkTest, TheRingWrapsAfter1024PointsOverwritingTheOldestInOrder) {
    int last = -1;
    // Points 2 m apart are beyond the one metre minimum, so none is dropped and each takes a slot.
    for (int i = 0; i < Skidmark::MAX_MARKS; ++i)
        last = marks->AddSkidMark(Vector3(0, 0, 2.0f * i), Vec3::up, 0.5f, last);
    EXPECT_EQ(last, Skidmark::MAX_MARKS - 1);
    EXPECT_EQ(marks->markIndex(), 0);
    // Copied before slot 1 is written again, to show later that the old quad has gone.
    const Vector3 oldQuad = Vertex(1, 2);

    last = marks->AddSkidMark(Vector3(5, 0, 0), Vec3::up, 0.5f, -1);
    EXPECT_EQ(last, 0) << "the 1025th point takes the oldest slot";
    last = marks->AddSkidMark(Vector3(5, 0, 3), Vec3::up, 0.5f, last);
    EXPECT_EQ(last, 1);
    EXPECT_NE(Vertex(1, 2), oldQuad);
    EXPECT_NEAR(Vertex(1, 2).z, 3.0f, 1e-5f);
    // The new strip runs along z, so its width lies along x, half of it on each side of x = 5.
    EXPECT_NEAR(std::fabs(Vertex(1, 0).x - 5.0f), Skidmark::MARK_WIDTH / 2, 1e-4f);
}

TEST_F(SkidmarkTest, UploadsOncePerFrameWithFixedBoundsAndClearEmptiesTheMesh) {
    int last = -1;
    for (int i = 0; i < 10; ++i)
        last = marks->AddSkidMark(Vector3(0, 0, 2.0f * i), Vec3::up, 0.5f, last);
    const int before = marks->uploadCount();
    harness.Step();
    EXPECT_EQ(marks->uploadCount(), before + 1) << "many marks, one upload";
    harness.Step();
    // A frame without new marks must not upload, or an idle track would keep sending the full
    // vertex buffer.
    EXPECT_EQ(marks->uploadCount(), before + 1) << "nothing new, no upload";
    const auto& mesh = marks->marksMesh();
    ASSERT_TRUE(mesh);
    EXPECT_TRUE(mesh->isDynamic());
    EXPECT_EQ(mesh->vertexCount(), Skidmark::MAX_MARKS * 4);
    // The bounds are fixed and very large, so they need no update as marks are added far from the
    // origin.
    EXPECT_EQ(mesh->bounds().size, Vector3(10000.0f));

    marks->ClearSkidmarks();
    // Checked before any step: clearing empties the mesh at once and does not wait for the next
    // frame.
    EXPECT_EQ(mesh->vertexCount(), 0);
    for (const Vector3& v : marks->vertices())
        ASSERT_EQ(v, Vector3(0.0f));
    EXPECT_EQ(marks->markIndex(), 10) << "the ring keeps its write position";
    // One more frame shows that the cleared arrays are not uploaded again as a full mesh of zero
    // vertices.
    harness.Step();
    EXPECT_EQ(mesh->vertexCount(), 0);
}

// A tyre's own mark: as wide as the tread it is given, and clear where the strip starts so it
// fades in rather than beginning as a hard black edge; the classic form keeps its width.
TEST_F(SkidmarkTest, TreadMarksTakeTheTyresWidthAndFadeInFromTheirStart) {
    struct Case {
        float width;     // below zero: the classic call
        float expected;  // edge to edge, metres
        float startAlpha;
    };
    const Case cases[] = {
        {0.17f, 0.17f, 0.0f}, {0.24f, 0.24f, 0.0f}, {-1.0f, Skidmark::MARK_WIDTH, 127.0f / 255.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        int last = -1;
        // The strips follow one another in the same ring, so their first slots are 0, 3 and 6 and
        // their first quads sit in slots 1, 4 and 7.
        const int first = marks->markIndex();
        for (int i = 0; i < 3; ++i) {
            // The x offset keeps the strips apart, and 1.5 m between points is enough for each to
            // be stored.
            const Vector3 at(10.0f * c.width, 0.0f, static_cast<float>(i) * 1.5f);
            last = c.width < 0.0f ? marks->AddSkidMark(at, Vec3::up, 0.5f, last)
                                  : marks->AddSkidMark(at, Vec3::up, 0.5f, last, c.width);
        }
        const int second = (first + 1) % Skidmark::MAX_MARKS;
        EXPECT_NEAR(Vec3::Distance(Vertex(second, 2), Vertex(second, 3)), c.expected, 1e-4f);
        // The first quad runs from the strip's start to its second point.
        EXPECT_NEAR(marks->colors()[static_cast<size_t>(second) * 4].a, c.startAlpha, 1e-3f);
        // Corner 2 belongs to the newer point, which has full strength in both forms. The fade
        // covers only the first quad.
        EXPECT_NEAR(marks->colors()[static_cast<size_t>(second) * 4 + 2].a, 127.0f / 255.0f, 1e-3f);
    }
}

}  // namespace
}  // namespace vehicles_test
