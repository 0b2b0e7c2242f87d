/*
 * Keeps pictures for the GPU and paints the built-in ones from noise and simple patterns. A
 * texture holds either a finished image or a painter that makes one when `image` is first called;
 * a painted image can be dropped and painted again, as the painter stays. `imageVersion` lets a
 * caller notice a changed picture without looking at pixels. The procedural textures go through
 * `Make`, apart from the plain `Solid`, and use only position and seed, so a repainted picture
 * matches the earlier one.
 */
#include "engine/render/texture.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/math.h"
#include "engine/core/parallel_rows.h"
#include "engine/render/render_device.h"

namespace engine {

Texture::Texture() : gpuId_(GpuGarbage::NextId()) {}
Texture::Texture(std::shared_ptr<Image> image, std::string n)
    : name(std::move(n)), image_(std::move(image)), gpuId_(GpuGarbage::NextId()) {}
// The id taken in the constructor stays the same through every `SetImage` and is handed back here,
// without needing a device at hand.
Texture::~Texture() {
    GpuGarbage::ReleaseTexture(gpuId_);
}
// The size is recorded without running the painter, so `paint` must deliver an image of exactly
// this width and height.
std::shared_ptr<Texture> Texture::CreateDeferred(Painter paint, int width, int height,
                                                 std::string name) {
    auto t = std::make_shared<Texture>();
    t->name = std::move(name);
    t->painter_ = std::make_shared<const Painter>(std::move(paint));
    t->width_ = width;
    t->height_ = height;
    return t;
}

const std::shared_ptr<Image>& Texture::image() const {
    if (painter_) {
        // The lock is held while painting, so a second thread asking at the same time waits for
        // the picture and does not paint it again.
        std::lock_guard<std::mutex> hold(paintLock_);
        if (!image_) image_ = (*painter_)();
    }
    return image_;
}

uint64_t Texture::imageVersion() const {
    // A deferred picture is painted anew at version 1 and never changes.
    if (painter_) return 1;
    return image_ ? image_->version : 0;
}

bool Texture::ReleaseImage() const {
    // Only a deferred picture can be made again; for any other the image is the sole source and is
    // kept.
    if (!painter_) return false;
    std::lock_guard<std::mutex> hold(paintLock_);
    image_.reset();
    return true;
}

void Texture::SetImage(std::shared_ptr<Image> image) {
    // A new picture must upload even if it carries the same version number as the old one.
    uint64_t v = imageVersion() + 1;
    painter_.reset();
    image_ = std::move(image);
    if (image_) image_->version = std::max(image_->version, v);
}

RenderTexture::RenderTexture(int width, int height, int depthBits)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), depthBits_(depthBits) {
    wrapMode = TextureWrapMode::Clamp;
    filterMode = FilterMode::Bilinear;
}
void RenderTexture::Resize(int width, int height) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    // Counts up even when the size stays the same.
    ++version_;
}

namespace ProceduralTextures {
namespace {

/// Small deterministic hash noise, so textures never touch the game's random stream.
float Hash(int x, int y, unsigned seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Keeps 24 bits, which a float holds exactly, and gives a value from 0 to 1 with both ends
    // possible.
    return static_cast<float>(h & 0xffffff) / static_cast<float>(0xffffff);
}

/// Tileable value noise at `cells` cells per side.
float ValueNoise(float u, float v, int cells, unsigned seed) {
    float x = u * cells, y = v * cells;
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - x0, fy = y - y0;
    // Eases the blend so that it is flat at cell borders and no grid lines show: 0.25 becomes
    // 0.156, while 0.5 stays 0.5.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) {
        // Corners wrap around the grid, which makes the noise tile: with 8 cells, corner 8 is
        // corner 0 and corner -1 is corner 7.
        return Hash(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed);
    };
    float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

// Adds layers of noise, each with twice the cells and half the weight of the one before. Whole
// cell counts keep every layer tileable. `octaves` must be at least 1, or the final division is 0
// by 0.
float Fractal(float u, float v, int baseCells, int octaves, unsigned seed) {
    float sum = 0, amp = 0.5f, total = 0;
    int cells = baseCells;
    for (int o = 0; o < octaves; ++o) {
        sum += ValueNoise(u, v, cells, seed + o * 17u) * amp;
        total += amp;
        amp *= 0.5f;
        cells *= 2;
    }
    // Brings the sum back to the range 0 to 1; four octaves have weights adding up to 0.9375.
    return sum / total;
}

// Rounds up to a power of two between 16 and 2048: 5 gives 16, 100 gives 128 and 3000 gives 2048.
int ClampSize(int size) {
    size = std::clamp(size, 16, 2048);
    int p = 16;
    while (p < size)
        p *= 2;
    return p;
}

/// A deferred texture painted by `pixel`, which is kept (with what it holds) to paint it again.
template <class Fn>
std::shared_ptr<Texture> Make(const char* name, int size, Fn pixel) {
    size = ClampSize(size);
    auto paint = [size, pixel] {
        auto img = std::make_shared<Image>(size, size);
        // Each pixel depends only on where it is, so rows are shared among threads.
        ParallelRows(size, [&](int y) {
            for (int x = 0; x < size; ++x) {
                // Samples at pixel centres, so u and v stay strictly between 0 and 1 and the band
                // numbers computed from them stay in range.
                Color c = pixel((x + 0.5f) / size, (y + 0.5f) / size, x, y);
                uint8_t* px = img->Pixel(x, y);
                for (int i = 0; i < 4; ++i)
                    px[i] = static_cast<uint8_t>(std::clamp(c[i], 0.0f, 1.0f) * 255.0f + 0.5f);
            }
        });
        return img;
    };
    return Texture::CreateDeferred(paint, size, size, name);
}

Color Mix(const Color& a, const Color& b, float t) {
    return a + (b - a) * t;
}

}  // namespace

std::shared_ptr<Texture> Asphalt(int size, unsigned seed) {
    return Make("Asphalt", size, [=](float u, float v, int x, int y) {
        float coarse = Fractal(u, v, 8, 4, seed);
        float grit = Hash(x, y, seed + 99);
        // The grey lies between 0.16 and 0.34 before the stones are added. The grit is hashed per
        // pixel, so it gets finer as the texture gets larger.
        float g = 0.2f + coarse * 0.1f + (grit - 0.5f) * 0.08f;
        // A few light stones in the tar.
        if (grit > 0.985f) g += 0.15f;
        return Color(g, g, g * 1.03f, 1.0f);
    });
}

std::shared_ptr<Texture> Kerb(int size, int blocks) {
    blocks = std::max(blocks, 1);
    return Make("Kerb", size, [=](float u, float v, int, int) {
        // Each block is a red and a pale band, and this even number of bands lets the pattern
        // repeat along v. With 2 blocks, v = 0.3 gives 1.2, band 1, which is pale.
        int band = static_cast<int>(v * blocks * 2.0f);
        float edge = std::min(u, 1.0f - u);
        Color c = (band % 2 == 0) ? Color(0.78f, 0.1f, 0.08f, 1) : Color(0.93f, 0.93f, 0.9f, 1);
        // Slightly darker rims read as the kerb's rounded edge.
        if (edge < 0.08f) c *= Color(0.8f, 0.8f, 0.8f, 1.0f);
        return c;
    });
}

std::shared_ptr<Texture> Grass(int size, unsigned seed) {
    return Make("Grass", size, [=](float u, float v, int x, int y) {
        float n = Fractal(u, v, 4, 5, seed);
        float blade = Hash(x, y, seed + 7);
        Color dark(0.16f, 0.3f, 0.08f, 1), light(0.36f, 0.52f, 0.16f, 1);
        // The blend runs from -0.1 to 1.05 before clamping, so the extremes settle on the pure
        // dark and light colours.
        return Mix(dark, light, std::clamp(n * 0.9f + blade * 0.25f - 0.1f, 0.0f, 1.0f));
    });
}

std::shared_ptr<Texture> Dirt(int size, unsigned seed) {
    return Make("Dirt", size, [=](float u, float v, int x, int y) {
        float n = Fractal(u, v, 6, 5, seed);
        float speck = Hash(x, y, seed + 3);
        Color dark(0.3f, 0.2f, 0.12f, 1), light(0.52f, 0.38f, 0.24f, 1);
        return Mix(dark, light, std::clamp(n + (speck - 0.5f) * 0.3f, 0.0f, 1.0f));
    });
}

std::shared_ptr<Texture> Sand(int size, unsigned seed) {
    return Make("Sand", size, [=](float u, float v, int x, int y) {
        // Ten waves along v, shifted by up to three wavelengths of noise. Both the whole number of
        // waves and the noise repeat at the borders, so the sand tiles.
        float ripple = 0.5f + 0.5f * std::sin((v * 10.0f + Fractal(u, v, 4, 3, seed) * 3.0f) *
                                              2.0f * Mathf::PI);
        float grain = Hash(x, y, seed + 5);
        Color dark(0.7f, 0.6f, 0.4f, 1), light(0.86f, 0.78f, 0.58f, 1);
        return Mix(dark, light, std::clamp(ripple * 0.4f + grain * 0.4f + 0.1f, 0.0f, 1.0f));
    });
}

// A null colour falls back to near white for `a` and near black for `b`. The stripes alternate
// along u, `count` of each.
std::shared_ptr<Texture> Stripes(int size, int count, const uint8_t a[4], const uint8_t b[4]) {
    static const uint8_t white[4] = {240, 240, 240, 255}, dark[4] = {30, 30, 30, 255};
    // The colours are copied: the painter may run long after the caller's arrays are gone.
    std::array<uint8_t, 4> ca{}, cb{};
    std::copy_n(a ? a : white, 4, ca.begin());
    std::copy_n(b ? b : dark, 4, cb.begin());
    count = std::max(count, 1);
    return Make("Stripes", size, [=](float u, float, int, int) {
        const uint8_t* c = (static_cast<int>(u * count * 2.0f) % 2 == 0) ? ca.data() : cb.data();
        return Color(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
    });
}

std::shared_ptr<Texture> Noise(int size, unsigned seed, int octaves) {
    // The lower limit keeps the division in `Fractal` valid; the upper one stops at 512 cells per
    // side.
    octaves = std::clamp(octaves, 1, 8);
    return Make("Noise", size, [=](float u, float v, int, int) {
        float n = Fractal(u, v, 4, octaves, seed);
        return Color(n, n, n, 1.0f);
    });
}

std::shared_ptr<Texture> SoftDot(int size) {
    auto t = Make("SoftDot", size, [=](float u, float v, int, int) {
        // The distance is 1 at the middle of each edge and about 1.41 in the corners, where the
        // clamp below leaves full transparency.
        float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 2.0f;
        float a = std::clamp(1.0f - d, 0.0f, 1.0f);
        return Color(1, 1, 1, a * a * (3 - 2 * a));
    });
    // Keeps filtering at one edge from blending in the opposite edge.
    t->wrapMode = TextureWrapMode::Clamp;
    return t;
}

// Filled at once and not deferred, so `ReleaseImage` returns false for it and its pixels stay in
// memory.
std::shared_ptr<Texture> Solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    auto img = std::make_shared<Image>(4, 4);
    for (int i = 0; i < 16; ++i) {
        img->rgba[i * 4 + 0] = r;
        img->rgba[i * 4 + 1] = g;
        img->rgba[i * 4 + 2] = b;
        img->rgba[i * 4 + 3] = a;
    }
    return std::make_shared<Texture>(img, "Solid");
}

}  // namespace ProceduralTextures
}  // namespace engine
