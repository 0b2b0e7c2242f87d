#pragma once

#include <string>

namespace engine {

/// Writes `bytes` to `path` so that the file is either its old self or wholly the new one: the
/// bytes go to a temporary file beside it, are flushed to the disk, and the temporary file is
/// renamed over `path`. Missing parent folders are made when `makeFolders` is set. Only a new
/// file or a regular one is written: a folder, FIFO, device or symbolic link at `path` is left
/// alone and refused. False with `error` set on failure (naming the file, quoted; the old
/// file, if any, is left as it was).
bool WriteFileDurably(const std::string& path, const std::string& bytes, std::string* error,
                      bool makeFolders = true);

/// "" when `path` is a new file in a folder that exists or a regular file, else why not
/// (without the path): what `WriteFileDurably` without `makeFolders` would refuse up front.
std::string NotWritableTarget(const std::string& path);

}  // namespace engine
