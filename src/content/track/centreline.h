#pragma once

#include <string>
#include <vector>

#include "content/track/track_definition.h"
#include "engine/core/math.h"

namespace content {

/// One evenly spaced point of the road's centre.
struct CentrelineSample {
    float distance = 0.0f;     ///< metres from the finish line along the loop
    engine::Vector3 position;  ///< road surface at the centre
    engine::Vector3 forward;   ///< unit direction of travel (follows the slope)
    engine::Vector3 right;     ///< unit, across the road to the right, tilted by the banking
    engine::Vector3 up;        ///< unit road normal
    float width = 12.0f;       ///< metres
    float bank = 0.0f;         ///< degrees, positive tilts the right edge down
    float curvature = 0.0f;    ///< 1/metres in the ground plane, positive in right-hand bends
    int controlPoint = 0;      ///< the control point this sample follows
};

/// The closed centreline of a track: a centripetal Catmull-Rom spline through the control points
/// (it never overshoots between unevenly spaced points), resampled at an even spacing with width,
/// banking and curvature along it. Distance 0 is control point 0, the finish line.
class Centreline {
  public:
    /// Builds the loop; `spacing` is the sample distance in metres. Needs at least 3 points.
    Centreline(const TrackDefinition& track, float spacing = 2.0f);

    float Length() const { return length_; }
    float spacing() const { return spacing_; }
    const std::vector<CentrelineSample>& samples() const { return samples_; }
    /// The sample frame at any distance (wrapped into one lap), interpolated between samples.
    CentrelineSample At(float distance) const;
    /// Index of the sample nearest to the xz position, with its ground-plane distance.
    int Nearest(const engine::Vector3& position, float* groundDistance = nullptr) const;
    /// Road position at `distance` and `offset` metres to the right of the centre.
    engine::Vector3 PointAt(float distance, float offset, float height = 0.0f) const;

    /// Problems with the shape, in plain words naming the control point nearest to each
    /// ("crosses itself near point 12"); empty when the loop is fine. `clearance` is how far from
    /// the centre on each side must stay free of other parts of the road (half the width plus
    /// runoff and barrier).
    std::vector<std::string> ShapeProblems(float clearance) const;

  private:
    float length_ = 0.0f;
    float spacing_ = 2.0f;
    std::vector<CentrelineSample> samples_;
    // Coarse grid over the ground plane for nearest-sample queries.
    float cell_ = 32.0f;
    engine::Vector2 gridMin_{0, 0};
    int gridW_ = 1, gridH_ = 1;
    std::vector<std::vector<int>> grid_;
    /// Per cell: rings out to the nearest cell holding a sample (0 when it holds one).
    std::vector<int> emptyRings_;
};

/// The signed heading change per metre between three ground-plane points, positive turning right.
float SignedCurvature(const engine::Vector3& a, const engine::Vector3& b, const engine::Vector3& c);

}  // namespace content
