#pragma once
// A map that iterates in insertion order, for maps the story walks "in file order".
// Small maps (most: a title per language, a name per actor) are searched in order; from
// kIndexFrom entries on, lookups go through an index. Erase is linear, which is fine for
// content-sized maps.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dovra {

template <typename K, typename V, typename Hash = std::hash<K>>
class OrderedMap {
public:
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    iterator begin() { return items.begin(); }
    iterator end() { return items.end(); }
    const_iterator begin() const { return items.begin(); }
    const_iterator end() const { return items.end(); }
    size_t size() const { return items.size(); }
    bool empty() const { return items.empty(); }
    // Room for n entries (a reader that knows how many come), so that filling moves none.
    void reserve(size_t n) { items.reserve(n); }
    void clear() {
        items.clear();
        index.clear();
        keyBits = 0;
    }

    iterator find(const K& key) { return items.begin() + static_cast<ptrdiff_t>(Position(key)); }
    const_iterator find(const K& key) const { return items.begin() + static_cast<ptrdiff_t>(Position(key)); }
    bool contains(const K& key) const { return Position(key) != items.size(); }

    V& at(const K& key) {
        auto it = find(key);
        if (it == end()) throw std::out_of_range("OrderedMap::at");
        return it->second;
    }
    const V& at(const K& key) const {
        auto it = find(key);
        if (it == end()) throw std::out_of_range("OrderedMap::at");
        return it->second;
    }
    // Pointer to the value or nullptr: the "look up, none when absent" idiom.
    V* get(const K& key) {
        auto it = find(key);
        return it == end() ? nullptr : &it->second;
    }
    const V* get(const K& key) const {
        auto it = find(key);
        return it == end() ? nullptr : &it->second;
    }

    V& operator[](const K& key) {
        auto it = find(key);
        if (it != end()) return it->second;
        Append(K(key), V{});
        return items.back().second;
    }
    // True when inserted; false (and nothing changed) when the key was already there.
    bool insert(const K& key, V value) {
        if (contains(key)) return false;
        Append(K(key), std::move(value));
        return true;
    }
    bool insert(K&& key, V value) {
        if (contains(key)) return false;
        Append(std::move(key), std::move(value));
        return true;
    }
    void insert_or_assign(const K& key, V value) { (*this)[key] = std::move(value); }
    bool erase(const K& key) {
        size_t pos = Position(key);
        if (pos == items.size()) return false;
        items.erase(items.begin() + static_cast<ptrdiff_t>(pos));
        if (!index.empty()) {
            index.erase(key);
            for (auto& [k, i] : index)
                if (i > pos) --i;
        }
        return true;
    }

private:
    static constexpr size_t kIndexFrom = 32;  // above the twenty languages

    // Where the key is in items; items.size() when absent.
    size_t Position(const K& key) const {
        if (index.empty()) {
            if (!(keyBits & KeyBit(key))) return items.size();
            for (size_t i = 0; i < items.size(); ++i)
                if (SameKey(items[i].first, key)) return i;
            return items.size();
        }
        auto it = index.find(key);
        return it == index.end() ? items.size() : it->second;
    }
    // String keys of small maps are short (language suffixes, names): compared in place, a
    // miss costs a length test or a byte, where operator== calls memcmp.
    static bool SameKey(const K& a, const K& b) {
        if constexpr (std::is_same_v<K, std::string>) {
            if (a.size() != b.size()) return false;
            for (size_t i = a.size(); i-- > 0;)  // from the end: language suffixes all begin with "_"
                if (a[i] != b[i]) return false;
            return true;
        } else {
            return a == b;
        }
    }
    // A small map of string keys keeps one bit of 64 for each key it holds (from the key's
    // length and last two bytes): a key whose bit is clear is absent without a search, so that
    // filling a map of twenty languages compares a few keys, not all those before each new one.
    // Erase leaves the bits: a bit set only says "maybe".
    static uint64_t KeyBit(const K& key) {
        if constexpr (std::is_same_v<K, std::string>) {
            const size_t n = key.size();
            size_t h = n * 7;
            if (n > 0) h += static_cast<unsigned char>(key[n - 1]) * 3u;
            if (n > 1) h += static_cast<unsigned char>(key[n - 2]);
            return uint64_t{1} << (h & 63);
        } else {
            return ~uint64_t{0};  // any key may be there
        }
    }
    void Append(K&& key, V&& value) {
        items.emplace_back(std::move(key), std::move(value));
        keyBits |= KeyBit(items.back().first);
        if (!index.empty()) index.emplace(items.back().first, items.size() - 1);
        else if (items.size() == kIndexFrom)
            for (size_t i = 0; i < items.size(); ++i) index.emplace(items[i].first, i);
    }

    std::vector<value_type> items;
    std::unordered_map<K, size_t, Hash> index;
    uint64_t keyBits = 0;
};

}  // namespace dovra
