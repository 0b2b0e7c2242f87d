#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace engine {

/// Reads data files the player may have put anywhere: only regular files are read, never a
/// FIFO, device or folder (which could block or never end), and only up to a size limit.
class FileReader {
  public:
    /// The whole file, or nothing with `error` set to a short reason ("is not a regular file",
    /// "is larger than 1048576 bytes", "cannot be read: ...").
    static std::optional<std::string> ReadRegular(const std::string& path, size_t maxBytes,
                                                  std::string* error = nullptr);
};

}  // namespace engine
