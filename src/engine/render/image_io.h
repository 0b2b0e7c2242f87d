#pragma once

#include <string>

#include "engine/render/image.h"

namespace engine {

/// Writes the image as a PNG file; false with `error` set when it cannot be written.
bool SavePng(const Image& image, const std::string& path, std::string* error = nullptr);

}  // namespace engine
