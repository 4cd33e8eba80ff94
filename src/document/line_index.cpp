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
    shift_from = starts.size();
    shift = 0;
}

int LineIndex::line_of(qsizetype offset) const
{
    const auto split = starts.begin() + static_cast<std::ptrdiff_t>(shift_from);
    const auto found = split != starts.end() && offset >= *split + shift
                           ? std::upper_bound(split, starts.end(), offset - shift)
                           : std::upper_bound(starts.begin(), split, offset);
    return static_cast<int>(found - starts.begin()) - 1;
}

void LineIndex::move_shift_to(size_t at)
{
    if (shift != 0) {
        for (size_t i = shift_from; i < at; ++i)
            starts[i] += shift;
        for (size_t i = at; i < shift_from; ++i)
            starts[i] -= shift;
    }
    shift_from = at;
}

void LineIndex::on_edit(qsizetype pos, QStringView removed_text, QStringView added)
{
    // Starts inside (pos, pos + removed] belonged to removed line ends.
    const auto first = static_cast<size_t>(line_of(pos) + 1);
    move_shift_to(first);
    const auto from = starts.begin() + static_cast<std::ptrdiff_t>(first);
    const auto last = std::upper_bound(from, starts.end(), pos + removed_text.size() - shift);
    if (last == starts.end()) {
        // Nothing follows the edit (a whole text coming in, or text added at the end): its
        // starts go straight on the end, with no copy on the side.
        starts.erase(from, last);
        append_starts(starts, added, pos);
        shift_from = starts.size();
        shift = 0;
        return;
    }
    std::vector<qsizetype> fresh;
    append_starts(fresh, added, pos);
    starts.insert(starts.erase(from, last), fresh.begin(), fresh.end());
    shift_from = first + fresh.size();
    shift += added.size() - removed_text.size();
}
