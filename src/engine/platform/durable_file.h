#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace engine {

/// Writes `bytes` to `path` so that the file is either its old self or wholly the new one: the
/// bytes go to a temporary file beside it, are flushed to the disk, and the temporary file is
/// renamed over `path`. Missing parent folders are made. False with `error` set on failure
/// (the old file, if any, is left as it was).
bool WriteFileDurably(const std::string& path, const std::string& bytes, std::string* error);

/// The whole file, or nothing when it is missing, unreadable or larger than `maxBytes`
/// (`error` tells which).
std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes,
                                         std::string* error);

}  // namespace engine
