// PNG output through stb_image_write, kept private to this file.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/render/image_io.h"

namespace engine {

bool SavePng(const Image& image, const std::string& path, std::string* error) {
    // Checked first because the writer gets a bare pointer and can't tell when the pixels run
    // short.
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() < image.byteCount()) {
        if (error) *error = "there is no picture to save";
        return false;
    }
    // A one-channel picture is saved as it draws: its value in all four channels.
    std::vector<uint8_t> expanded;
    if (image.channels == 1) {
        // A grey of 128 becomes 128 in red, green, blue and alpha, so dark pixels also turn
        // transparent.
        expanded.resize(image.byteCount() * 4);
        for (size_t i = 0; i < image.byteCount(); ++i)
            std::memset(&expanded[i * 4], image.rgba[i], 4);
    }
    // Any channel count but 1 is taken as four bytes per pixel, matching the stride below.
    const uint8_t* pixels = image.channels == 1 ? expanded.data() : image.rgba.data();
    // Cleared so a stale error isn't reported; if it is still zero after a failure, the message
    // ends at the path.
    errno = 0;
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, pixels, image.width * 4)) {
        if (error)
            *error =
                "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : "");
        return false;
    }
    return true;
}

}  // namespace engine
