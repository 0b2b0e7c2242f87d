#include "engine/core/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/log.h"

namespace engine {

std::optional<std::string> FileReader::ReadRegular(const std::string& path, size_t maxBytes,
                                                   std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        if (error) *error = why;
        return std::nullopt;
    };
    // Non-blocking, so that opening a FIFO returns at once; the type is then checked on the
    // open descriptor, so a file swapped after a listing cannot slip through.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(Str("cannot be read: ", std::strerror(errno)));
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return fail("is not a regular file");
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        close(fd);
        return fail(Str("is larger than ", maxBytes, " bytes"));
    }
    std::string text;
    text.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    // A file that grows while it is read is cut at the limit and refused.
    for (;;) {
        if (got == text.size()) {
            if (text.size() > maxBytes) break;
            text.resize(text.size() + 4096);
        }
        ssize_t n = read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            close(fd);
            return fail(Str("cannot be read: ", std::strerror(err)));
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    if (got > maxBytes) return fail(Str("is larger than ", maxBytes, " bytes"));
    text.resize(got);
    return text;
}

}  // namespace engine
