#include "platform/ordered_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dovra {
namespace {

// The value under a key, -1 when there is none.
int ValueOf(const OrderedMap<std::string, int>& map, const std::string& key) {
    const int* value = map.get(key);
    return value ? *value : -1;
}

std::vector<std::string> Keys(const OrderedMap<std::string, int>& map) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : map) keys.push_back(key);
    return keys;
}

// Small maps search in order behind a bit per key; from 32 entries on, through an index.
// Both must find, refuse and forget keys alike, keys that share a bit included.
TEST(OrderedMapTest, FindsRefusesAndForgetsKeysSmallAndLarge) {
    for (int size : {3, 40}) {
        OrderedMap<std::string, int> map;
        // "xab" and "yab" have the same length and last two bytes: the same bit.
        std::vector<std::string> keys = {"xab", "yab", "_ar"};
        for (int i = 0; static_cast<int>(keys.size()) < size; ++i) keys.push_back("key" + std::to_string(i));
        for (size_t i = 0; i < keys.size(); ++i) EXPECT_TRUE(map.insert(keys[i], static_cast<int>(i))) << keys[i];
        EXPECT_EQ(Keys(map), keys) << "insertion order, size " << size;

        std::string again = "yab";
        EXPECT_FALSE(map.insert(std::move(again), 99)) << "a second entry of a key";
        EXPECT_EQ(ValueOf(map, "yab"), 1);
        EXPECT_EQ(ValueOf(map, "xab"), 0);
        EXPECT_FALSE(map.contains("zab")) << "a key sharing a bit but absent";
        EXPECT_FALSE(map.contains("_ab"));

        EXPECT_TRUE(map.erase("xab"));
        EXPECT_FALSE(map.contains("xab"));
        EXPECT_EQ(ValueOf(map, "yab"), 1) << "the other key of the same bit stays";
        EXPECT_EQ(ValueOf(map, keys.back()), size - 1) << "positions after the erased entry, size " << size;
        EXPECT_TRUE(map.insert("xab", 7)) << "an erased key comes back";
        EXPECT_EQ(Keys(map).back(), "xab");

        map.clear();
        EXPECT_FALSE(map.contains("yab"));
        EXPECT_TRUE(map.insert("yab", 2));
        EXPECT_EQ(map.size(), 1u);
    }
}

}  // namespace
}  // namespace dovra
