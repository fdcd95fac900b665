#pragma once
#include <functional>
#include <utility>
#include <vector>

namespace dovra {

// Handlers added by code at run time. A copied component starts without any: they belong
// to whoever added them.
template <typename... Args>
class Listeners {
public:
    using Function = std::function<void(Args...)>;
    Listeners() = default;
    Listeners(const Listeners&) {}
    Listeners& operator=(const Listeners&) { return *this; }

    // Returns an id for Remove.
    int Add(Function f) {
        list.push_back({++lastId, std::move(f)});
        return lastId;
    }
    void Remove(int id) {
        std::erase_if(list, [id](const auto& entry) { return entry.first == id; });
    }
    void Clear() { list.clear(); }
    size_t Count() const { return list.size(); }
    // Runs a snapshot, so a handler may add or remove handlers while it runs.
    void Call(Args... args) const {
        auto snapshot = list;
        for (auto& entry : snapshot) entry.second(args...);
    }

private:
    std::vector<std::pair<int, Function>> list;
    int lastId = 0;
};

}  // namespace dovra
