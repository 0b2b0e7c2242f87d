/*
 * Reads back the renderer's last frame for tests and averages pixel blocks, so a drawing check can
 * compare mean colours instead of exact pixels.
 */
#include "harness/frame_capture.h"

#include <cstdlib>

#include "engine/render/image_io.h"
#include "engine/render/render_system.h"
#include "harness/game_harness.h"

namespace testing_support {

engine::Image CaptureFrame(GameHarness& game, const std::string& name) {
    engine::Image img;
    engine::RenderSystem* renderer = game.runtime().renderer();
    if (!renderer || !renderer->ReadFrame(img)) return engine::Image();
    if (const char* dir = std::getenv("LEANLINE_SHOTS"))
        engine::SavePng(img, std::string(dir) + "/" + name + ".png");
    return img;
}

engine::Vector4 MeanOf(const engine::Image& img, int x0, int y0, int w, int h) {
    engine::Vector4 sum(0.0f);
    int n = 0;
    // The block is clipped only at the right and bottom edges, so x0 and y0 must not be negative.
    for (int y = y0; y < y0 + h && y < img.height; ++y)
        for (int x = x0; x < x0 + w && x < img.width; ++x) {
            const uint8_t* p = img.Pixel(x, y);
            sum += engine::Vector4(p[0], p[1], p[2], p[3]);
            ++n;
        }
    // A block wholly past those edges leaves n at 0 and gives zeros instead of a division by zero.
    return n ? sum / static_cast<float>(n) : sum;
}

}  // namespace testing_support
