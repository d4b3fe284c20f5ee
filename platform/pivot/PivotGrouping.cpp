#include "platform/pivot/PivotGrouping.h"

#include "platform/pivot/PivotKeyMap.h"

#include <limits>

namespace {

// Replaces every key by a dense id; the range becomes the number of ids.
std::uint64_t Densify(std::vector<std::uint64_t>& keys)
{
    TPivotKeyMap ids(1024);
    for (std::uint64_t& key : keys)
        key = std::uint64_t(ids.Intern(key));
    return std::uint64_t(ids.Count());
}

} // namespace

TPivotGroups GroupRows(const std::vector<const TPivotColumn*>& columns, std::int64_t rows,
                       const std::vector<std::uint8_t>& keep)
{
    // The group key of a row: its columns' codes as digits of a mixed-radix
    // number, one column at a time. When the next digit would overflow the
    // key, the keys so far are renumbered densely (there are at most as many
    // as rows), so any number of columns of any size fits.
    std::vector<std::uint64_t> keys(std::size_t(rows), 0);
    std::uint64_t range = 1;
    for (const TPivotColumn* column : columns) {
        const std::vector<std::int32_t>& codes = column->Codes();
        const std::uint64_t radix = std::uint64_t(column->Distinct().size()) + 1; // + NULL
        if (range > std::numeric_limits<std::uint64_t>::max() / radix)
            range = Densify(keys);
        for (std::size_t i = 0; i < keys.size(); ++i)
            keys[i] = keys[i] * radix + std::uint64_t(codes[i] + 1);
        range *= radix;
    }

    TPivotGroups groups;
    groups.Of.assign(std::size_t(rows), -1);
    auto assign = [&](auto&& idOf) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (!keep.empty() && !keep[i])
                continue;
            const std::int32_t id = idOf(keys[i]);
            if (id == groups.Count())
                groups.Representative.push_back(std::int64_t(i));
            groups.Of[i] = id;
        }
    };
    WithDenseIds(range, std::uint64_t(rows), assign);
    return groups;
}
