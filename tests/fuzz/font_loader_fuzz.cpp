// Feeds arbitrary bytes to the font loader as a font file in the data folder: the table check
// refuses what the rasteriser cannot take, and whatever it lets through is rasterised into an
// atlas and laid out without crashing, hanging or touching memory the font does not own.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/text/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = [] {
        engine::Log::SetEcho(false);
        const std::string d = (std::filesystem::temp_directory_path() /
                               ("leanline-font-fuzz-" + std::to_string(getpid())))
                                  .string();
        std::filesystem::create_directories(d + "/fonts");
        engine::Resources::SetAssetsDir(d);
        return d;
    }();
    {
        std::ofstream out(dir + "/fonts/fuzz.ttf", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    if (auto font = engine::Font::Load("fuzz.ttf", 12)) {
        const auto quads = font->Layout("AV To\xC3\xA9 ?\xE4\xB8\x80", 12, {100, 20},
                                        engine::TextAnchor::MiddleCenter, 40.0f);
        if (font->atlas().width <= 0 || quads.size() > 64) std::abort();
    }
    return 0;
}
