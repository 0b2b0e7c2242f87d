#pragma once

#include <optional>
#include <string>
#include <vector>

#include "content/track/track_definition.h"

namespace content {

/// A track file read and checked, or the one message saying what is wrong with it.
struct TrackLoadResult {
    std::optional<TrackDefinition> track;
    /// "<file>: <field>: <what is wrong>" when `track` is empty.
    std::string error;
};

/// Reads track files (JSON, see docs/tracks.md) and checks every field before anything is built:
/// a missing field, a value of the wrong type or out of range, a name with control characters,
/// fewer than kMinPoints or more than kMaxPoints centreline points, or a centreline that crosses
/// itself or folds its barriers gives one message naming the file and the field. Never throws.
class TrackLoader {
  public:
    /// Fewest control points a centreline may have.
    static constexpr int kMinPoints = 8;
    /// Most control points a centreline may have (a 20 km lap with a point every 10 m).
    static constexpr int kMaxPoints = 2000;
    /// Largest track file read, bytes; anything that is not a regular file is refused too.
    static constexpr size_t kMaxFileBytes = 1 << 20;
    /// Reads and checks a file.
    static TrackLoadResult LoadFile(const std::string& path);
    /// Checks the text of a track; `fileName` is used in messages only.
    static TrackLoadResult LoadText(const std::string& text, const std::string& fileName);
    /// Every track in assets/tracks/, in list order (by "order", then name). Files that fail to
    /// load are skipped, each with its message appended to `errors` when given.
    static std::vector<TrackDefinition> LoadAll(std::vector<std::string>* errors = nullptr);
    /// The folder the shipped tracks live in.
    static std::string TracksDir();
};

}  // namespace content
