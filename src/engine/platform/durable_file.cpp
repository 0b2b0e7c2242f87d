/*
 * Replaces a file through a temporary one and reads a file back whole under a size limit. A write
 * goes through fixed steps: make the folder, fill the temporary file, flush it, rename it over the
 * target, then flush the folder. Each step relies on the one before it, so their order matters.
 * Errors come back as text through an optional pointer, which may be null.
 */
#include "engine/platform/durable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace engine {

namespace {
// Reads errno, so failure paths call it before `close` or `unlink`, either of which may overwrite
// the value.
std::string Reason() {
    return std::strerror(errno);
}
}  // namespace

bool WriteFileDurably(const std::string& path, const std::string& bytes, std::string* error) {
    namespace fs = std::filesystem;
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        return false;
    };
    std::error_code ec;
    const fs::path target(path);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // The process id keeps two processes writing the same path off each other's temporary file.
    // Staying in the target's folder lets the rename replace the target in one step.
    const std::string temp = path + ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot write " + temp + ": " + Reason());
    size_t done = 0;
    // `write` may take only part of the bytes: of 10, it may take 6, and the next pass offers the
    // last 4. An interrupted call is simply tried again.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string why = Reason();
            ::close(fd);
            ::unlink(temp.c_str());
            return fail("cannot write " + temp + ": " + why);
        }
        done += static_cast<size_t>(n);
    }
    // The flush comes before the rename; otherwise the final name could point at contents that had
    // not reached the disk.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const std::string why = Reason();
        ::unlink(temp.c_str());
        return fail("cannot write " + temp + ": " + why);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string why = Reason();
        ::unlink(temp.c_str());
        return fail("cannot replace " + path + ": " + why);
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

std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes,
                                         std::string* error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        if (error) *error = "cannot read " + path + ": " + ec.message();
        return std::nullopt;
    }
    // Checked before the buffer is allocated, so an oversized file costs no memory. A file of
    // exactly `maxBytes` is accepted.
    if (size > maxBytes) {
        if (error) *error = path + " is too large to be one";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    // Reading fewer bytes than asked sets the stream's fail state, so a file that shrank since it
    // was measured gives an error rather than padded text. An empty file gives an empty string.
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(size))) {
        if (error) *error = "cannot read " + path;
        return std::nullopt;
    }
    return bytes;
}

}  // namespace engine
