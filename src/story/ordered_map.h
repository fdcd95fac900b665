#pragma once
// A map that remembers the order in which keys were added. The story walks several of its
// maps in file order (the cast, the catalogues, titles by language), so they keep it.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dovra {

template <typename V>
class OrderedMap {
public:
    using value_type = std::pair<std::string, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    // Adds key → value at the end. False (nothing changes) when the key is already there.
    bool Add(std::string key, V value) {
        if (index_.count(key)) return false;
        index_.emplace(key, items_.size());
        items_.emplace_back(std::move(key), std::move(value));
        return true;
    }
    // Adds or replaces; a replaced key keeps its position.
    V& Set(std::string key, V value) {
        if (auto it = index_.find(key); it != index_.end()) return items_[it->second].second = std::move(value);
        index_.emplace(key, items_.size());
        items_.emplace_back(std::move(key), std::move(value));
        return items_.back().second;
    }

    bool Contains(std::string_view key) const { return index_.count(std::string(key)) != 0; }
    // The value of key, or nullptr. Pointers stay valid until the next Add/Set.
    V* Find(std::string_view key) {
        auto it = index_.find(std::string(key));
        return it == index_.end() ? nullptr : &items_[it->second].second;
    }
    const V* Find(std::string_view key) const {
        auto it = index_.find(std::string(key));
        return it == index_.end() ? nullptr : &items_[it->second].second;
    }

    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void clear() {
        items_.clear();
        index_.clear();
    }

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    const value_type& at(size_t position) const { return items_.at(position); }

private:
    std::vector<value_type> items_;
    std::unordered_map<std::string, size_t> index_;
};

}  // namespace dovra
