#include "app/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/utf8.h"

namespace app {

std::string CheckOutputFile(const std::string& option, const std::string& path) {
    struct stat st {};
    const bool existed = stat(path.c_str(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode))
        return option + ": " + engine::Utf8::Quoted(path) + " is a folder";
    // Opening without truncating keeps an existing file as it is until the run writes it.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0)
        return option + ": cannot write " + engine::Utf8::Quoted(path) + ": " +
               std::strerror(errno);
    close(fd);
    if (!existed) unlink(path.c_str());
    return "";
}

}  // namespace app
