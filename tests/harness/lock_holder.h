#pragma once

#include <sys/types.h>

#include <string>

namespace testing_support {

/// A child process that holds a preference store file's lock the way another SQLite program
/// writing to it would (the pending and shared lock bytes), until released.
class LockHolder {
  public:
    explicit LockHolder(const std::string& path);
    ~LockHolder() { Release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    bool locked() const { return locked_; }
    void Release();

  private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    bool locked_ = false;
};

}  // namespace testing_support
