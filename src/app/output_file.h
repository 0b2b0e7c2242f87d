#pragma once

#include <string>

namespace app {

/// "" when `path` can be written (it is created if missing and removed again, so a race that
/// fails later leaves no empty file behind), else one line naming `option` and the reason.
/// Checked before a run, so that a bad --results or --screenshot path fails at once.
std::string CheckOutputFile(const std::string& option, const std::string& path);

}  // namespace app
