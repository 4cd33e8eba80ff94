#pragma once

#include "document/model/tag_table.h"

#include <vector>

// The ranges over the bytes `tagged` marks, as a tag table gives them: in order, touching
// ones joined.
inline std::vector<TagTable::Range> ranges_of(const std::vector<bool> &tagged)
{
    std::vector<TagTable::Range> ranges;
    for (size_t i = 0; i < tagged.size(); ++i) {
        if (!tagged[i])
            continue;
        if (!ranges.empty() && ranges.back().end == qsizetype(i))
            ++ranges.back().end;
        else
            ranges.push_back({qsizetype(i), qsizetype(i) + 1});
    }
    return ranges;
}
