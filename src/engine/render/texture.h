#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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

    /// Paints the same picture every time it is called.
    using Painter = std::function<std::shared_ptr<Image>()>;
    /// A texture of `width` × `height` whose picture `paint` makes when it is first needed, so
    /// a run that never draws it never holds it. Once the GPU holds it the renderer lets go of
    /// the picture (`ReleaseImage`), painted again when next needed (a lost GPU context).
    static std::shared_ptr<Texture> CreateDeferred(Painter paint, int width, int height,
                                                   std::string name);

    /// The pixels (painted now for a deferred texture); null for render textures.
    const std::shared_ptr<Image>& image() const;
    /// The picture's version, known without painting it.
    uint64_t imageVersion() const;
    /// Replaces the picture (a deferred texture becomes an ordinary one).
    void SetImage(std::shared_ptr<Image> image);
    virtual int width() const { return painter_ ? width_ : image_ ? image_->width : 0; }
    virtual int height() const { return painter_ ? height_ : image_ ? image_->height : 0; }
    virtual bool isRenderTexture() const { return false; }
    /// Lets go of a deferred texture's picture (nothing for others); true when it did.
    bool ReleaseImage() const;
    /// Identity of the GPU copy.
    uint64_t gpuId() const { return gpuId_; }

  private:
    mutable std::shared_ptr<Image> image_;
    std::shared_ptr<const Painter> painter_;
    mutable std::mutex paintLock_;
    int width_ = 0;
    int height_ = 0;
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
