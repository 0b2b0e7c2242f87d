#include "harness/lock_holder.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

LockHolder::LockHolder(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(release_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        int fd = open(path.c_str(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0x40000000;  // SQLite's pending byte, then reserved and shared
        lock.l_len = 512;
        char ok = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0 ? 1 : 0;
        (void)!write(ready[1], &ok, 1);
        char go = 0;
        (void)!read(release_[0], &go, 1);
        _exit(0);
    }
    char ok = 0;
    locked_ = read(ready[0], &ok, 1) == 1 && ok == 1;
    close(ready[0]);
    close(ready[1]);
}

void LockHolder::Release() {
    if (pid_ <= 0) return;
    char go = 1;
    (void)!write(release_[1], &go, 1);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    close(release_[0]);
    close(release_[1]);
}

}  // namespace testing_support
