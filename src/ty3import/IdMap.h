#pragma once

#include <QtGlobal>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace ty3::transfer {

/// Source record IDs and the target IDs given for them, ordered by source ID.
using IdMap = std::vector<std::pair<qint64, int>>;

/// The new ID of a source record ID; none for a negative ID or one the map lacks.
inline std::optional<int> mappedId(const IdMap& map, qint64 oldId)
{
    if (oldId < 0 || map.empty())
        return std::nullopt;
    // Source IDs without gaps (nothing deleted): the place in the map is the distance.
    const qint64 first = map.front().first;
    if (map.back().first - first + 1 == qint64(map.size())) {
        if (oldId < first || oldId > map.back().first)
            return std::nullopt;
        return map[size_t(oldId - first)].second;
    }
    const auto it = std::lower_bound(map.begin(), map.end(), oldId,
                                     [](const auto& entry, qint64 id) { return entry.first < id; });
    if (it == map.end() || it->first != oldId)
        return std::nullopt;
    return it->second;
}

} // namespace ty3::transfer
