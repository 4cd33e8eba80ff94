#include "document/model/tag_table.h"

#include <algorithm>

namespace {

using Ranges = std::vector<TagTable::Range, BigAllocator<TagTable::Range>>;

// First range whose end lies after pos.
Ranges::iterator first_ending_after(Ranges &ranges, qsizetype pos)
{
    return std::upper_bound(ranges.begin(), ranges.end(), pos,
                            [](qsizetype p, const TagTable::Range &r) { return p < r.end; });
}

Ranges::const_iterator first_ending_after(const Ranges &ranges, qsizetype pos)
{
    return std::upper_bound(ranges.cbegin(), ranges.cend(), pos,
                            [](qsizetype p, const TagTable::Range &r) { return p < r.end; });
}

// Find can leave a million ranges behind; once most are gone, their room goes too.
void give_back_room(Ranges &ranges)
{
    if (ranges.capacity() > 1024 && ranges.size() < ranges.capacity() / 4)
        ranges.shrink_to_fit();
}

} // namespace

int TagTable::ensure(const QString &name)
{
    // Find marks thousands of ranges with one tag in a row.
    if (last_rank >= 0 && tags[static_cast<size_t>(last_rank)].name == name)
        return last_rank;
    const auto it = index.constFind(name);
    if (it != index.constEnd()) {
        last_rank = *it;
        return *it;
    }
    const int rank = static_cast<int>(tags.size());
    tags.push_back(Tag{name, {}, {}});
    index.insert(name, rank);
    last_rank = rank;
    return rank;
}

TagTable::Tag &TagTable::tag(const QString &name)
{
    return tags[static_cast<size_t>(ensure(name))];
}

QStringList TagTable::names() const
{
    QStringList result;
    result.reserve(static_cast<qsizetype>(tags.size()));
    for (const Tag &t : tags)
        result.append(t.name);
    return result;
}

void TagTable::add(const QString &name, qsizetype start, qsizetype end)
{
    Ranges &ranges = tag(name).ranges;
    if (start >= end)
        return;
    // Marks made from left to right go on the end.
    if (ranges.empty() || ranges.back().end < start) {
        ranges.push_back(Range{start, end});
        return;
    }
    // Every range that touches or overlaps [start, end) merges into one.
    auto first =
        std::lower_bound(ranges.begin(), ranges.end(), start, [](const Range &r, qsizetype p) { return r.end < p; });
    auto last = first;
    while (last != ranges.end() && last->start <= end) {
        start = std::min(start, last->start);
        end = std::max(end, last->end);
        ++last;
    }
    first = ranges.erase(first, last);
    ranges.insert(first, Range{start, end});
}

std::optional<TagTable::Range> TagTable::remove(const QString &name, qsizetype start, qsizetype end)
{
    Ranges &ranges = tag(name).ranges;
    if (start >= end)
        return std::nullopt;
    auto first = first_ending_after(ranges, start);
    auto last = first;
    std::optional<Range> lost;
    Ranges kept;
    while (last != ranges.end() && last->start < end) {
        if (!lost)
            lost = Range{std::max(last->start, start), 0};
        lost->end = std::min(last->end, end);
        if (last->start < start)
            kept.push_back(Range{last->start, start});
        if (last->end > end)
            kept.push_back(Range{end, last->end});
        ++last;
    }
    if (!lost)
        return std::nullopt;
    if (first == ranges.begin() && last == ranges.end() && kept.empty()) {
        // All of them go: their room goes too.
        Ranges().swap(ranges);
        return lost;
    }
    first = ranges.erase(first, last);
    ranges.insert(first, kept.begin(), kept.end());
    give_back_room(ranges);
    return lost;
}

void TagTable::clear_ranges()
{
    for (Tag &t : tags)
        Ranges().swap(t.ranges);
}

void TagTable::configure(const QString &name, const TagOptions &options)
{
    tag(name).options.merge(options);
}

TagOptions TagTable::options(const QString &name) const
{
    const auto it = index.constFind(name);
    return it == index.constEnd() ? TagOptions{} : tags[static_cast<size_t>(*it)].options;
}

std::vector<TagTable::Range> TagTable::ranges(const QString &name) const
{
    const auto it = index.constFind(name);
    if (it == index.constEnd())
        return {};
    const Ranges &ranges = tags[static_cast<size_t>(*it)].ranges;
    return std::vector<Range>(ranges.begin(), ranges.end());
}

std::optional<TagTable::Range> TagTable::extent(const QString &name) const
{
    const auto it = index.constFind(name);
    if (it == index.constEnd() || tags[static_cast<size_t>(*it)].ranges.empty())
        return std::nullopt;
    const Ranges &ranges = tags[static_cast<size_t>(*it)].ranges;
    return Range{ranges.front().start, ranges.back().end};
}

void TagTable::reserve(const QString &name, qsizetype count)
{
    Ranges &ranges = tag(name).ranges;
    ranges.reserve(ranges.size() + static_cast<size_t>(count));
}

bool TagTable::covers(const Tag &tag, qsizetype pos)
{
    const auto it = first_ending_after(tag.ranges, pos);
    return it != tag.ranges.end() && it->start <= pos;
}

bool TagTable::has(const QString &name, qsizetype pos) const
{
    const auto it = index.constFind(name);
    return it != index.constEnd() && covers(tags[static_cast<size_t>(*it)], pos);
}

QStringList TagTable::names_at(qsizetype pos) const
{
    QStringList result;
    for (const Tag &t : tags) {
        if (covers(t, pos))
            result.append(t.name);
    }
    return result;
}

void TagTable::on_insert(qsizetype pos, qsizetype length)
{
    if (length <= 0)
        return;
    for (Tag &t : tags) {
        // Ranges ending at or before pos keep their place; one holding pos strictly inside grows.
        for (auto it = first_ending_after(t.ranges, pos); it != t.ranges.end(); ++it) {
            if (it->start >= pos)
                it->start += length;
            it->end += length;
        }
    }
}

void TagTable::on_delete(qsizetype pos, qsizetype length)
{
    if (length <= 0)
        return;
    const qsizetype end = pos + length;
    const auto shift = [&](qsizetype p) { return p <= pos ? p : (p >= end ? p - length : pos); };
    for (Tag &t : tags) {
        Ranges &ranges = t.ranges;
        const auto from = first_ending_after(ranges, pos) - ranges.begin();
        for (auto r = ranges.begin() + from; r != ranges.end(); ++r) {
            r->start = shift(r->start);
            r->end = shift(r->end);
        }
        ranges.erase(
            std::remove_if(ranges.begin() + from, ranges.end(), [](const Range &r) { return r.start >= r.end; }),
            ranges.end());
        // Only at pos can two ranges now touch: join them.
        for (qsizetype k = std::max<qsizetype>(from - 1, 0); k <= from; ++k) {
            const auto i = static_cast<size_t>(k);
            if (i + 1 < ranges.size() && ranges[i].end >= ranges[i + 1].start) {
                ranges[i].end = std::max(ranges[i].end, ranges[i + 1].end);
                ranges.erase(ranges.begin() + k + 1);
                break;
            }
        }
        give_back_room(ranges);
    }
}

std::vector<TagTable::Run> TagTable::resolve(qsizetype start, qsizetype end) const
{
    std::vector<qsizetype> cuts{start, end};
    for (const Tag &t : tags) {
        for (auto it = first_ending_after(t.ranges, start); it != t.ranges.end() && it->start < end; ++it) {
            if (it->start > start)
                cuts.push_back(it->start);
            if (it->end < end)
                cuts.push_back(it->end);
        }
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    std::vector<Run> runs;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        TagOptions looks = resolve_at(cuts[i]);
        if (!runs.empty() && runs.back().options == looks)
            runs.back().end = cuts[i + 1];
        else
            runs.push_back(Run{cuts[i], cuts[i + 1], std::move(looks)});
    }
    return runs;
}

TagOptions TagTable::resolve_at(qsizetype pos) const
{
    TagOptions looks;
    for (auto t = tags.rbegin(); t != tags.rend(); ++t) {
        if (covers(*t, pos))
            looks.fill_from(t->options);
    }
    return looks;
}
