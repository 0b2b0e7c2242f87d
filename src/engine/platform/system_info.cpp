/*
 * Fills in the memory size and platform flag, and classifies renderers by name and OpenGL version.
 */
#include "engine/platform/system_info.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace engine {

void SystemInfo::Detect() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 for an unknown value, which leaves the size at 0.
    if (pages > 0 && pageSize > 0)
        systemMemorySize = static_cast<int>(static_cast<long long>(pages) * pageSize >> 20);
#ifdef __ANDROID__
    isMobilePlatform = true;
#endif
}

bool SystemInfo::IsSoftwareRenderer(const std::string& rendererName) {
    std::string name = rendererName;
    // tolower is undefined for negative char values, hence the unsigned char.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* soft :
         {"llvmpipe", "softpipe", "swiftshader", "software rasterizer", "swrast", "lavapipe"})
        if (name.find(soft) != std::string::npos) return true;
    return false;
}

int SystemInfo::ShaderLevelOf(int major, int minor, bool gles) {
    const int version = major * 10 + minor;
    // ES 3.1 becomes 31 and gives 45.
    if (gles) return version >= 32 ? 46 : version >= 31 ? 45 : 35;
    return version >= 45 ? 46 : version >= 33 ? 45 : 30;
}

}  // namespace engine
