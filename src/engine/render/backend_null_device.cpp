// The headless renderer: the scene logic runs, nothing touches a GPU.
#include "engine/render/render_device.h"

namespace engine {
namespace {

class NullRenderDevice final : public RenderDevice {
  public:
    std::string Describe() const override { return "the null renderer (headless)"; }
};

}  // namespace

std::unique_ptr<RenderDevice> CreateNullRenderDevice() {
    return std::make_unique<NullRenderDevice>();
}

}  // namespace engine
