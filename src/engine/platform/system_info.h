#pragma once

#include <string>

namespace engine {

/// What the engine knows of the device it runs on. `Detect` fills the memory and the
/// platform at start; the renderer fills the graphics fields once its context exists (they
/// stay empty while nothing draws).
struct SystemInfo {
    /// Installed memory in megabytes (0 when unknown).
    static inline int systemMemorySize = 0;
    /// The graphics driver's renderer name ("" while nothing draws).
    static inline std::string graphicsDeviceName;
    /// Shader capability of the context: 35 for OpenGL ES 3.0, 45 for desktop OpenGL 3.3 to
    /// 4.4, 46 for OpenGL 4.5 or OpenGL ES 3.2 and later; 0 while nothing draws.
    static inline int graphicsShaderLevel = 0;
    /// True on a phone build (Android), where the API level below means something.
    static inline bool isMobilePlatform = false;
    /// The operating system's API level on Android; 0 elsewhere.
    static inline int operatingSystemApiLevel = 0;

    /// Reads the installed memory and the platform.
    static void Detect();
    /// True for a renderer that draws on the processor (llvmpipe, softpipe, SwiftShader...).
    static bool IsSoftwareRenderer(const std::string& rendererName);
    /// The shader level of an OpenGL version.
    static int ShaderLevelOf(int major, int minor, bool gles);
};

}  // namespace engine
