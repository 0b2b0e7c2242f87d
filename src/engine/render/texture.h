#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/image.h"

namespace engine {

enum class TextureWrapMode { Repeat, Clamp };
enum class FilterMode { Point, Bilinear, Trilinear };

/// A picture materials draw with: a CPU `Image` uploaded on first use and again when its
/// version changes, drawn at reduced resolution under the global texture limit.
class Texture {
  public:
    Texture();
    explicit Texture(std::shared_ptr<Image> image, std::string name = "");
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    std::string name;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;
    FilterMode filterMode = FilterMode::Trilinear;

    /// The pixels; null for render textures.
    const std::shared_ptr<Image>& image() const { return image_; }
    void SetImage(std::shared_ptr<Image> image);
    virtual int width() const { return image_ ? image_->width : 0; }
    virtual int height() const { return image_ ? image_->height : 0; }
    virtual bool isRenderTexture() const { return false; }
    /// Identity of the GPU copy.
    uint64_t gpuId() const { return gpuId_; }

  private:
    std::shared_ptr<Image> image_;
    uint64_t gpuId_ = 0;
};

/// A texture cameras draw into (`Camera::targetTexture`) and materials then show. Its GPU
/// storage is made on first use and re-made when the size changes.
class RenderTexture : public Texture {
  public:
    /// `depthBits` 0 (no depth buffer), 16 or 24.
    RenderTexture(int width, int height, int depthBits = 24);
    int width() const override { return width_; }
    int height() const override { return height_; }
    int depthBits() const { return depthBits_; }
    bool isRenderTexture() const override { return true; }
    /// Changes the size; the contents are lost.
    void Resize(int width, int height);
    uint64_t version() const { return version_; }

  private:
    int width_;
    int height_;
    int depthBits_;
    uint64_t version_ = 1;
};

/// Textures made from code, so no picture file must be shipped. Each call makes a new texture
/// of `size` × `size` pixels (a power of two, 16..2048); the same seed gives the same pixels.
namespace ProceduralTextures {
std::shared_ptr<Texture> Asphalt(int size = 256, unsigned seed = 1);
/// Red and white kerb blocks along v, `blocks` pairs per texture.
std::shared_ptr<Texture> Kerb(int size = 128, int blocks = 2);
std::shared_ptr<Texture> Grass(int size = 256, unsigned seed = 2);
std::shared_ptr<Texture> Dirt(int size = 256, unsigned seed = 3);
std::shared_ptr<Texture> Sand(int size = 256, unsigned seed = 4);
/// `count` stripes of colour a and b across u (road markings, start grids).
std::shared_ptr<Texture> Stripes(int size = 64, int count = 2, const uint8_t a[4] = nullptr,
                                 const uint8_t b[4] = nullptr);
/// Grey value noise of `octaves` layers.
std::shared_ptr<Texture> Noise(int size = 128, unsigned seed = 5, int octaves = 4);
/// A round soft spot, white with alpha falling to 0 at the rim (particles).
std::shared_ptr<Texture> SoftDot(int size = 64);
/// One plain colour (the default white of materials).
std::shared_ptr<Texture> Solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
}  // namespace ProceduralTextures

}  // namespace engine
