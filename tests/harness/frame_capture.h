#pragma once

#include <string>

#include "engine/core/math.h"
#include "engine/render/image.h"

namespace testing_support {

class GameHarness;

/// The frame last drawn by the harness's renderer; with LEANLINE_SHOTS=dir it is also kept as
/// dir/<name>.png. Empty when nothing was drawn.
engine::Image CaptureFrame(GameHarness& game, const std::string& name);
/// Mean RGBA (0..255) of a block of pixels, rows from the top.
engine::Vector4 MeanOf(const engine::Image& img, int x0, int y0, int w, int h);

}  // namespace testing_support
