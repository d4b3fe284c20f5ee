#pragma once

#include <cstdint>
#include <vector>

// 64-bit key to a dense id in order of first appearance: open addressing with
// linear probing. The pivot's inner loops look keys up once a row, where a
// node-based hash map costs an allocation and a cache miss per entry.
class TPivotKeyMap
{
public:
    explicit TPivotKeyMap(std::size_t expected = 16)
    {
        std::size_t capacity = 16;
        while (capacity < expected * 2)
            capacity *= 2;
        FSlots.assign(capacity, TSlot{0, -1});
    }

    // The id of key, given the next free id when the key is new.
    std::int32_t Intern(std::uint64_t key)
    {
        std::size_t i = Slot(key);
        if (FSlots[i].Id < 0) {
            FSlots[i] = TSlot{key, FCount++};
            if (std::size_t(FCount) * 2 > FSlots.size())
                Grow();
            return FCount - 1;
        }
        return FSlots[i].Id;
    }

    // The id of key, or -1 when it was never interned.
    std::int32_t Find(std::uint64_t key) const { return FSlots[Slot(key)].Id; }

    std::int32_t Count() const { return FCount; }

private:
    struct TSlot
    {
        std::uint64_t Key;
        std::int32_t Id;
    };

    static std::uint64_t Mix(std::uint64_t x)
    {
        // splitmix64 finaliser: dense small keys spread over the whole table.
        x ^= x >> 30;
        x *= 0xbf58476d1ce4e5b9ULL;
        x ^= x >> 27;
        x *= 0x94d049bb133111ebULL;
        return x ^ (x >> 31);
    }

    std::size_t Slot(std::uint64_t key) const
    {
        const std::size_t mask = FSlots.size() - 1;
        std::size_t i = Mix(key) & mask;
        while (FSlots[i].Id >= 0 && FSlots[i].Key != key)
            i = (i + 1) & mask;
        return i;
    }

    void Grow()
    {
        std::vector<TSlot> old(FSlots.size() * 2, TSlot{0, -1});
        old.swap(FSlots);
        for (const TSlot& s : old)
            if (s.Id >= 0)
                FSlots[Slot(s.Key)] = s;
    }

    std::vector<TSlot> FSlots;
    std::int32_t FCount = 0;
};

// Calls body with a function that turns a key below range into a dense id in
// order of first appearance. A range not much larger than the number of rows
// gets a plain table, which beats any hash; a larger one a TPivotKeyMap.
template <class TBody> void WithDenseIds(std::uint64_t range, std::uint64_t rows, TBody&& body)
{
    if (range <= rows * 4 + 4096) {
        std::vector<std::int32_t> table(range, -1);
        std::int32_t next = 0;
        body([&](std::uint64_t key) {
            std::int32_t& id = table[key];
            if (id < 0)
                id = next++;
            return id;
        });
    } else {
        TPivotKeyMap ids(1024);
        body([&](std::uint64_t key) { return ids.Intern(key); });
    }
}
