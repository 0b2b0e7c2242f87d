#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine::ui {

/// Handle of a registered listener, for RemoveListener.
struct ListenerId {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
};

/// A list of callbacks that a control calls in registration order (click, value changed).
/// Listeners added or removed while it fires take effect from the next call.
template <class... Args>
class UiEvent {
  public:
    ListenerId AddListener(std::function<void(Args...)> fn) {
        ListenerId id{++lastId_};
        listeners_.push_back({id.value, std::move(fn)});
        return id;
    }
    void RemoveListener(ListenerId id) {
        std::erase_if(listeners_, [&](const Entry& e) { return e.id == id.value; });
    }
    void RemoveAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }
    void Invoke(Args... args) const {
        // Copy first: a listener may remove itself or add others.
        auto copy = listeners_;
        for (const auto& e : copy)
            if (e.fn) e.fn(args...);
    }

  private:
    struct Entry {
        uint64_t id;
        std::function<void(Args...)> fn;
    };
    std::vector<Entry> listeners_;
    uint64_t lastId_ = 0;
};

}  // namespace engine::ui
