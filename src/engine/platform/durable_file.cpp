#include "engine/platform/durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/core/utf8.h"

namespace engine {

namespace {
std::string Reason() {
    return std::strerror(errno);
}

/// Why an existing `path` must not be replaced ("" when it is missing or a regular file).
std::string NotRegular(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    return "it is not a regular file";
}
}  // namespace

std::string NotWritableTarget(const std::string& path) {
    if (std::string why = NotRegular(path); !why.empty()) return why;
    const std::filesystem::path target(path);
    if (!target.has_filename()) return "it names a folder";
    const std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "its folder does not exist";
    if (::access(dir.c_str(), W_OK) != 0) return "its folder cannot be written: " + Reason();
    return "";
}

bool WriteFileDurably(const std::string& path, const std::string& bytes, std::string* error,
                      bool makeFolders) {
    namespace fs = std::filesystem;
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        return false;
    };
    const std::string named = Utf8::Quoted(path);
    if (std::string why = NotRegular(path); !why.empty())
        return fail("cannot replace " + named + ": " + why);
    std::error_code ec;
    const fs::path target(path);
    if (makeFolders && target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    const std::string temp = path + ".tmp-" + std::to_string(::getpid());
    // O_EXCL: never through a link or FIFO someone left at the temporary name.
    ::unlink(temp.c_str());
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return fail("cannot write " + Utf8::Quoted(temp) + ": " + Reason());
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string why = Reason();
            ::close(fd);
            ::unlink(temp.c_str());
            return fail("cannot write " + Utf8::Quoted(temp) + ": " + why);
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const std::string why = Reason();
        ::unlink(temp.c_str());
        return fail("cannot write " + Utf8::Quoted(temp) + ": " + why);
    }
    // Looked at again just before: the race may have run for an hour since the first look.
    if (std::string why = NotRegular(path); !why.empty()) {
        ::unlink(temp.c_str());
        return fail("cannot replace " + named + ": " + why);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string why = Reason();
        ::unlink(temp.c_str());
        return fail("cannot replace " + named + ": " + why);
    }
    // The rename itself lasts only once the folder is on the disk too.
    const std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace engine
