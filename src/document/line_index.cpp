#include "document/line_index.h"

#include <algorithm>

namespace {

void append_starts(std::vector<qsizetype> &into, QStringView text, qsizetype offset)
{
    for (qsizetype i = text.indexOf(u'\n'); i >= 0; i = text.indexOf(u'\n', i + 1))
        into.push_back(offset + i + 1);
}

} // namespace

void LineIndex::reset(QStringView text)
{
    starts.assign(1, 0);
    starts.reserve(static_cast<size_t>(text.size() / 40 + 1));
    append_starts(starts, text, 0);
}

int LineIndex::line_of(qsizetype offset) const
{
    return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
}

void LineIndex::on_edit(qsizetype pos, QStringView removed_text, QStringView added)
{
    // Starts inside (pos, pos + removed] belonged to removed line ends.
    const auto first = std::upper_bound(starts.begin(), starts.end(), pos);
    const auto last = std::upper_bound(first, starts.end(), pos + removed_text.size());
    std::vector<qsizetype> fresh;
    append_starts(fresh, added, pos);
    const auto at = starts.erase(first, last) - starts.begin();
    starts.insert(starts.begin() + at, fresh.begin(), fresh.end());
    const qsizetype shift = added.size() - removed_text.size();
    if (shift != 0) {
        for (auto it = starts.begin() + at + static_cast<std::ptrdiff_t>(fresh.size()); it != starts.end(); ++it)
            *it += shift;
    }
}
