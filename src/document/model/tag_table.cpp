/*
 * Stores, for each tag rank, the byte ranges that carry it, as spans counted from the start of the
 * stretch they lie in, and turns them into looks. Adding, removing and editing all find the
 * stretches by position, change the spans there and finish with settle, which cuts or joins
 * stretches. A range that crosses a seam is kept as one piece on each side, so readers that give
 * whole ranges must join touching pieces. Between calls every Marks entry holds at least one span,
 * and code that takes the front or back span without a check relies on that.
 */
#include "document/model/tag_table.h"

#include <algorithm>
#include <tuple>

namespace {

// Offsets within a stretch are 32 bits: a stretch longer than this is cut.
constexpr qsizetype max_length = qsizetype(1) << 30;

// The comparison is strict: with spans [0,4) and [6,9), position 4 gives the second span, because
// the first does not cover its own end. The span found may still start after the position, so
// callers that need it covered test its start too.
template <typename Spans>
auto first_ending_after(Spans &spans, qsizetype pos)
{
    return std::upper_bound(spans.begin(), spans.end(), pos,
                            [](qsizetype p, const auto &span) { return p < qsizetype(span.end); });
}

// Narrows to 32 bits without a check, so both offsets must count from the stretch's start, not
// from the start of the text.
template <typename Span>
Span span_of(qsizetype start, qsizetype end)
{
    return Span{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)};
}

// Every span that touches or overlaps [start, end) merges with it into one.
template <typename Spans>
void add_span(Spans &spans, qsizetype start, qsizetype end)
{
    using Span = typename Spans::value_type;
    // Marks made from left to right go on the end.
    if (spans.empty() || qsizetype(spans.back().end) < start) {
        spans.push_back(span_of<Span>(start, end));
        return;
    }
    // A span that ends exactly at the start is taken in as well, which keeps spans from ever being
    // adjacent: adding [5,8) to [2,5) and [8,10) leaves the single span [2,10).
    auto first = std::lower_bound(spans.begin(), spans.end(), start,
                                  [](const Span &s, qsizetype p) { return qsizetype(s.end) < p; });
    auto last = first;
    while (last != spans.end() && qsizetype(last->start) <= end) {
        start = std::min<qsizetype>(start, last->start);
        end = std::max<qsizetype>(end, last->end);
        ++last;
    }
    // When nothing was merged the erase removes nothing, and the insert puts the new span at its
    // sorted place.
    first = spans.erase(first, last);
    spans.insert(first, span_of<Span>(start, end));
}

// Takes [start, end) out of the spans; gives the stretch that lost them, or an empty one.
template <typename Spans>
std::pair<qsizetype, qsizetype> remove_span(Spans &spans, qsizetype start, qsizetype end)
{
    using Span = typename Spans::value_type;
    auto first = first_ending_after(spans, start);
    auto last = first;
    // Equal ends mean that nothing is lost yet. The start is then set once, by the first span hit,
    // while the end moves on with each later one, so the result can cover gaps that never had the
    // tag.
    std::pair<qsizetype, qsizetype> lost{0, 0};
    // Two places are enough: only the first span hit can stick out on the left and only the last
    // on the right. Taking [4,6) out of [2,10) keeps both [2,4) and [6,10).
    Span kept[2];
    int kept_count = 0;
    while (last != spans.end() && qsizetype(last->start) < end) {
        if (lost.first == lost.second)
            lost.first = std::max<qsizetype>(last->start, start);
        lost.second = std::min<qsizetype>(last->end, end);
        if (qsizetype(last->start) < start)
            kept[kept_count++] = span_of<Span>(last->start, start);
        if (qsizetype(last->end) > end)
            kept[kept_count++] = span_of<Span>(end, last->end);
        ++last;
    }
    first = spans.erase(first, last);
    spans.insert(first, kept, kept + kept_count);
    return lost;
}

} // namespace

// ---- stretches -------------------------------------------------------------------------

qsizetype TagTable::Stretch::span_count() const
{
    qsizetype count = 0;
    for (const Marks &m : marks)
        count += static_cast<qsizetype>(m.spans.size());
    return count;
}

// Null means that the tag has no span here; a result that is not null has at least one, as long as
// emptied entries are dropped after each change.
const TagTable::Spans *TagTable::Stretch::spans_of(int rank) const
{
    const auto it =
        std::lower_bound(marks.begin(), marks.end(), rank, [](const Marks &m, int r) { return m.rank < r; });
    return it != marks.end() && it->rank == rank ? &it->spans : nullptr;
}

// Makes an empty entry at its sorted place when the rank has none, so the caller must add a span
// or call drop_empty. The reference lasts only until another entry is inserted or erased.
TagTable::Spans &TagTable::Stretch::spans_for(int rank)
{
    auto it = std::lower_bound(marks.begin(), marks.end(), rank, [](const Marks &m, int r) { return m.rank < r; });
    if (it == marks.end() || it->rank != rank)
        it = marks.insert(it, Marks{rank, {}});
    return it->spans;
}

// Must follow any change that can take a rank's last span away, since other methods read the front
// span of each entry unchecked.
void TagTable::Stretch::drop_empty()
{
    marks.erase(std::remove_if(marks.begin(), marks.end(), [](const Marks &m) { return m.spans.empty(); }),
                marks.end());
}

TagTable::TagTable(qsizetype ranges_per_stretch) : stretch_ranges(ranges_per_stretch)
{
    // There is one stretch from the start, even with no length, so lookups and walks have a place
    // to begin.
    stretches.replace(0, 0, {Stretch{}});
}

TagTable::Place TagTable::stretch_at(qsizetype pos) const
{
    return stretches.find(pos, [](const Stretch::Sum &sum) { return sum.length; });
}

// The table is not told how long the text is: its length grows only here and in on_insert, and
// text past it simply carries no tags yet.
void TagTable::reach(qsizetype end)
{
    qsizetype missing = end - length();
    if (missing <= 0)
        return;
    const Place last = stretches.last();
    // The last stretch is filled up before new ones are made: if it is 10 bytes short of
    // max_length and 15 are missing, it takes 10 and a new stretch of 5 follows.
    const qsizetype room = std::min(missing, max_length - stretches[last].length);
    stretches.change(last, [room](Stretch &s) { s.length += room; });
    for (missing -= room; missing > 0; missing -= max_length)
        stretches.replace(stretches.size(), 0, {Stretch{std::min(missing, max_length), {}}});
}

// Cuts a stretch that holds too many spans (at the start of its middle one) or is too long
// (in the middle), as often as needed.
std::vector<TagTable::Stretch> TagTable::cut(Stretch stretch) const
{
    std::vector<Stretch> parts;
    for (;;) {
        qsizetype at = 0;
        if (stretch.span_count() > 2 * stretch_ranges) {
            std::vector<std::uint32_t> starts;
            for (const Marks &m : stretch.marks) {
                for (const Span &span : m.spans)
                    starts.push_back(span.start);
            }
            // Only the middle value is needed, so the starts are partly ordered instead of sorted.
            // Everything from the middle on is then no smaller than it, which the search for a
            // start other than 0 depends on.
            const auto middle = starts.begin() + static_cast<std::ptrdiff_t>(starts.size() / 2);
            std::nth_element(starts.begin(), middle, starts.end());
            at = *middle;
            // Many tags can start at 0, where a cut would leave an empty left part. The smallest
            // later start is used instead, with 0 ranked as the largest value: starts 0, 0, 0, 7,
            // 9 have 0 in the middle and are cut at 7.
            if (at == 0)
                at = *std::min_element(middle, starts.end(), [](std::uint32_t a, std::uint32_t b) {
                    return (a == 0 ? UINT32_MAX : a) < (b == 0 ? UINT32_MAX : b);
                });
        } else if (stretch.length > max_length) {
            at = stretch.length / 2;
        }
        // Ends the loop when no cut is called for, and also when all the spans start at 0, since
        // no start can then divide them. Otherwise the cut lies strictly inside, so the right part
        // gets shorter each time round.
        if (at <= 0 || at >= stretch.length) {
            parts.push_back(std::move(stretch));
            return parts;
        }
        Stretch right = split_off(stretch, at);
        parts.push_back(std::move(stretch));
        stretch = std::move(right);
    }
}

// A span across the cut is divided: cutting at 5 turns [3,9) into [3,5) on the left and [0,4) on
// the right. The two pieces touch the seam, which is how they are later known to be one range.
TagTable::Stretch TagTable::split_off(Stretch &stretch, qsizetype at)
{
    Stretch right{stretch.length - at, {}};
    for (Marks &m : stretch.marks) {
        auto it = first_ending_after(m.spans, at);
        if (it == m.spans.end())
            continue;
        Spans &into = right.spans_for(m.rank);
        into.reserve(static_cast<size_t>(m.spans.end() - it) + 1);
        // The left piece is shortened in place and then stepped over, so that the erase below
        // leaves it where it is.
        if (qsizetype(it->start) < at) {
            into.push_back(span_of<Span>(0, it->end - at));
            (it++)->end = static_cast<std::uint32_t>(at);
        }
        for (auto moved = it; moved != m.spans.end(); ++moved)
            into.push_back(span_of<Span>(moved->start - at, moved->end - at));
        m.spans.erase(it, m.spans.end());
    }
    stretch.length = at;
    stretch.drop_empty();
    return right;
}

void TagTable::settle(qsizetype from, qsizetype to)
{
    // From the stretch before any that end at `from` (emptied ones included) to the one after
    // the stretch holding `to`.
    Place first = stretch_at(from);
    // The step back is taken before the test, so the walk also takes in the first stretch that
    // ends before the edit. That one is the neighbour a shrunken stretch may join.
    while (stretches.previous(first) && first.before.length + stretches[first].length >= from) {
    }
    Place last = stretch_at(std::max(from, to));
    stretches.next(last);
    // Nothing to do, mostly: a stretch too full or too long, an empty one, or two small
    // neighbours that would make one.
    bool needed = false;
    // Below zero until a stretch has been seen, so the first one is not compared with a neighbour.
    // The limits are set apart on purpose: with 256 ranges per stretch, a cut needs more than 512,
    // while joining starts only when two neighbours hold 128 or fewer together, so halves just cut
    // do not join again at the next edit.
    qsizetype previous_count = -1;
    for (Place p = first;;) {
        const Stretch &s = stretches[p];
        const qsizetype count = s.span_count();
        if (count > 2 * stretch_ranges || s.length > max_length || (s.length == 0 && stretches.size() > 1)
            || (previous_count >= 0 && previous_count + count <= stretch_ranges / 2)) {
            needed = true;
            break;
        }
        previous_count = count;
        if (p.ordinal == last.ordinal || !stretches.next(p))
            break;
    }
    if (!needed)
        return;
    // The stretches are taken out (their lengths stay) and put back settled.
    std::vector<Stretch> run;
    for (Place p = first;;) {
        // Only the contents move out. The list itself must stay as it is during this walk, because
        // the ordinals in first and last are used for the replacement at the end.
        Stretch s = std::move(stretches.unsummed(p));
        const qsizetype count = s.span_count();
        // Once the work is under way, neighbours join up to the full stretch_ranges, more freely
        // than the test that started it. A stretch without length joins whatever its neighbour
        // holds, which is how emptied ones disappear.
        if (!run.empty()
            && (s.length == 0 || run.back().length == 0
                || (run.back().span_count() + count <= stretch_ranges && run.back().length + s.length <= max_length))) {
            // Joined, with the pieces of one range on both sides of the seam made one.
            Stretch &into = run.back();
            for (Marks &m : s.marks) {
                Spans &spans = into.spans_for(m.rank);
                size_t i = 0;
                // If the left stretch is 100 long and ends with [90,100), and the right one has
                // [0,5) and [8,9), the result is [90,105) and [108,109). Without this the spans
                // would be adjacent inside one stretch.
                if (!spans.empty() && qsizetype(spans.back().end) == into.length && m.spans.front().start == 0) {
                    spans.back().end = static_cast<std::uint32_t>(into.length + m.spans.front().end);
                    i = 1;
                }
                for (; i < m.spans.size(); ++i)
                    spans.push_back(span_of<Span>(into.length + m.spans[i].start, into.length + m.spans[i].end));
            }
            into.length += s.length;
        } else if (s.length > 0 || run.empty()) {
            for (Stretch &part : cut(std::move(s)))
                run.push_back(std::move(part));
        }
        if (p.ordinal == last.ordinal || !stretches.next(p))
            break;
    }
    // A stretch may have grown too full through joining: cut once more.
    std::vector<Stretch> settled;
    for (Stretch &s : run) {
        for (Stretch &part : cut(std::move(s)))
            settled.push_back(std::move(part));
    }
    stretches.replace(first.ordinal, last.ordinal - first.ordinal + 1, std::move(settled));
}

// ---- tags ------------------------------------------------------------------------------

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
    // A rank is the tag's index in the list. Tags are never removed or reordered, so a rank kept
    // in a stretch stays valid.
    const int rank = static_cast<int>(tags.size());
    tags.push_back(Tag{name, {}});
    index.insert(name, rank);
    last_rank = rank;
    return rank;
}

QStringList TagTable::names() const
{
    QStringList result;
    result.reserve(static_cast<qsizetype>(tags.size()));
    for (const Tag &t : tags)
        result.append(t.name);
    return result;
}

// Creates the tag if needed. Options left unset in the argument keep the values they had, so this
// cannot clear one.
void TagTable::configure(const QString &name, const TagOptions &options)
{
    tags[static_cast<size_t>(ensure(name))].options.merge(options);
}

TagOptions TagTable::options(const QString &name) const
{
    const auto it = index.constFind(name);
    return it == index.constEnd() ? TagOptions{} : tags[static_cast<size_t>(*it)].options;
}

// The tag is created even when the range is empty. Each stretch crossed gets its own piece: with
// stretches of 100 and 50 bytes, [90,110) is stored as [90,100) in the first and [0,10) in the
// second.
void TagTable::add(const QString &name, qsizetype start, qsizetype end)
{
    const int rank = ensure(name);
    start = std::max<qsizetype>(start, 0);
    if (start >= end)
        return;
    reach(end);
    for (Place p = stretch_at(start); p.before.length < end;) {
        const qsizetype from = std::max<qsizetype>(start - p.before.length, 0);
        const qsizetype to = std::min(end - p.before.length, stretches[p].length);
        if (from < to)
            stretches.change(p, [rank, from, to](Stretch &s) { add_span(s.spans_for(rank), from, to); });
        if (!stretches.next(p))
            break;
    }
    settle(start, end);
}

// Settles once for the whole batch rather than after each range. Unlike add, it does not clamp or
// skip ranges, so the callback must give non-empty ones that start at 0 or later. The callback
// must not use this table either, as the contents of a stretch are out of the list while it runs.
void TagTable::add_each(const QString &name, const std::function<std::optional<Range>()> &next)
{
    const int rank = ensure(name);
    std::optional<Range> range = next();
    if (!range)
        return;
    const qsizetype first = range->start;
    qsizetype last = range->end;
    while (range) {
        // The stretch where the range starts is taken out, filled with the ranges that start
        // in it, cut where a range finds it full, and put back.
        reach(range->end);
        const Place p = stretch_at(range->start);
        Stretch filling = std::move(stretches.unsummed(p));
        // Moves right with each cut, while the end of the stretch taken out stays fixed. Both are
        // offsets into the full text.
        qsizetype base = p.before.length;
        const qsizetype end = base + filling.length;
        std::vector<Stretch> parts;
        Spans *spans = nullptr;
        qsizetype others = 0; // the spans of other tags in the stretch
        // Has to run again after each cut, because the pointer then refers to a stretch that was
        // moved away and the count of other tags' spans has changed.
        const auto fill = [&] {
            spans = &filling.spans_for(rank);
            spans->reserve(size_t(2 * stretch_ranges));
            others = filling.span_count() - qsizetype(spans->size());
        };
        fill();
        while (range && range->start >= base && range->start < end) {
            // Cutting at the start of the new range puts all earlier text in the finished part, so
            // later ranges never need to go back to it. A range starting at the base is let
            // through, since a cut there would leave an empty part.
            if (range->start > base && others + qsizetype(spans->size()) >= 2 * stretch_ranges) {
                Stretch rest = split_off(filling, range->start - base);
                parts.push_back(std::move(filling));
                filling = std::move(rest);
                base = range->start;
                fill();
            }
            add_span(*spans, range->start - base, std::min(range->end, end) - base);
            last = std::max(last, range->end);
            // With the stretch ending at 1000, [990,1010) leaves [990,1000) here and comes round
            // again as [1000,1010), for which the outer loop looks up the next stretch.
            if (range->end > end) {
                // The rest of the range goes into the stretches after.
                range->start = end;
                break;
            }
            range = next();
        }
        parts.push_back(std::move(filling));
        stretches.replace(p.ordinal, 1, std::move(parts));
    }
    settle(first, last);
}

std::optional<TagTable::Range> TagTable::remove(const QString &name, qsizetype start, qsizetype end)
{
    const int rank = ensure(name);
    start = std::max<qsizetype>(start, 0);
    end = std::min(end, length());
    if (start >= end)
        return std::nullopt;
    // Grows from the first byte that lost the tag to the last, over all stretches. Removing [0,20)
    // from a tag on [2,5) and [8,10) gives [2,10), gap included.
    std::optional<Range> lost;
    for (Place p = stretch_at(start); p.before.length < end;) {
        const qsizetype base = p.before.length;
        const qsizetype from = std::max<qsizetype>(start - base, 0);
        const qsizetype to = std::min(end - base, stretches[p].length);
        // Stretches without the tag are passed over unchanged. The pointer is only good for this
        // test, as the change below edits the same spans.
        const Spans *spans = stretches[p].spans_of(rank);
        if (spans && from < to) {
            std::pair<qsizetype, qsizetype> gone;
            stretches.change(p, [rank, from, to, &gone](Stretch &s) {
                gone = remove_span(s.spans_for(rank), from, to);
                s.drop_empty();
            });
            if (gone.first < gone.second) {
                if (!lost)
                    lost = Range{base + gone.first, 0};
                lost->end = base + gone.second;
            }
        }
        if (!stretches.next(p))
            break;
    }
    settle(start, end);
    return lost;
}

void TagTable::clear_ranges()
{
    const qsizetype all = length();
    stretches = ChunkList<Stretch>();
    stretches.replace(0, 0, {Stretch{}});
    // The known length is restored, since on_insert and on_delete ignore positions past it and the
    // lengths would no longer match the text.
    reach(all);
}

std::vector<int> TagTable::ranks_at(qsizetype pos) const
{
    std::vector<int> ranks;
    if (pos < 0 || pos >= length())
        return ranks;
    const Place p = stretch_at(pos);
    const qsizetype relative = pos - p.before.length;
    // Entries are ordered by rank, so the ranks come out lowest first, which resolve_at relies on
    // when it reads them backwards.
    for (const Marks &m : stretches[p].marks) {
        const auto it = first_ending_after(m.spans, relative);
        if (it != m.spans.end() && qsizetype(it->start) <= relative)
            ranks.push_back(m.rank);
    }
    return ranks;
}

bool TagTable::has(const QString &name, qsizetype pos) const
{
    const auto it = index.constFind(name);
    if (it == index.constEnd())
        return false;
    const std::vector<int> ranks = ranks_at(pos);
    return std::find(ranks.begin(), ranks.end(), *it) != ranks.end();
}

QStringList TagTable::names_at(qsizetype pos) const
{
    QStringList result;
    for (const int rank : ranks_at(pos))
        result.append(tags[static_cast<size_t>(rank)].name);
    return result;
}

std::vector<TagTable::Range> TagTable::ranges(const QString &name) const
{
    const auto it = index.constFind(name);
    if (it == index.constEnd())
        return {};
    std::vector<Range> result;
    for (Place p = stretches.first();;) {
        if (const Spans *spans = stretches[p].spans_of(*it)) {
            for (const Span &span : *spans) {
                const Range range{p.before.length + span.start, p.before.length + span.end};
                // The pieces of a range on both sides of a stretch's end are one range.
                if (!result.empty() && result.back().end == range.start)
                    result.back().end = range.end;
                else
                    result.push_back(range);
            }
        }
        if (!stretches.next(p))
            return result;
    }
}

// Looks from the front for the first stretch with the tag and from the back for the last, without
// visiting those between.
std::optional<TagTable::Range> TagTable::extent(const QString &name) const
{
    const auto it = index.constFind(name);
    if (it == index.constEnd())
        return std::nullopt;
    std::optional<Range> found;
    for (Place p = stretches.first();;) {
        if (const Spans *spans = stretches[p].spans_of(*it)) {
            found = Range{p.before.length + spans->front().start, 0};
            break;
        }
        if (!stretches.next(p))
            return std::nullopt;
    }
    // Needs no check for the beginning of the list: the first loop found a stretch with the tag,
    // so the walk back meets one at the latest there.
    for (Place p = stretches.last();; stretches.previous(p)) {
        if (const Spans *spans = stretches[p].spans_of(*it)) {
            found->end = p.before.length + spans->back().end;
            return found;
        }
    }
}

// ---- edits -----------------------------------------------------------------------------

void TagTable::on_insert(qsizetype pos, qsizetype length_added)
{
    // Past the known length there is nothing to move, and reach adds the length when a tag gets
    // that far.
    if (length_added <= 0 || pos < 0 || pos > length())
        return;
    // Text put where two stretches meet goes into the first: when a range runs on from it
    // into the second, the text joins that range.
    Place p = stretch_at(pos);
    qsizetype relative = pos - p.before.length;
    // A place at the start of a stretch becomes the end of the one before; only the very first
    // stretch keeps 0.
    if (relative == 0 && stretches.previous(p))
        relative = stretches[p].length;
    // Ranks whose range runs over the seam at the insertion point. The list stays empty unless the
    // text goes in at a stretch's end.
    std::vector<int> going_on;
    Place after = p;
    if (relative == stretches[p].length && stretches.next(after)) {
        for (const Marks &m : stretches[after].marks) {
            if (m.spans.front().start == 0)
                going_on.push_back(m.rank);
        }
    }
    stretches.change(p, [&](Stretch &s) {
        for (Marks &m : s.marks) {
            const bool goes_on = std::find(going_on.begin(), going_on.end(), m.rank) != going_on.end();
            auto it = std::lower_bound(m.spans.begin(), m.spans.end(), relative,
                                       [](const Span &span, qsizetype at) { return qsizetype(span.end) < at; });
            for (; it != m.spans.end(); ++it) {
                // For [2,5) and 3 added bytes: at 2 the span moves to [5,8), at 3 it grows to
                // [2,8), and at 5 it stays, unless its range goes on in the next stretch.
                if (qsizetype(it->start) >= relative) {
                    it->start = static_cast<std::uint32_t>(it->start + length_added);
                    it->end = static_cast<std::uint32_t>(it->end + length_added);
                } else if (qsizetype(it->end) > relative || goes_on) {
                    // Inside a range, or at its piece's end where it goes on into the next stretch.
                    it->end = static_cast<std::uint32_t>(it->end + length_added);
                }
            }
        }
        s.length += length_added;
    });
    settle(pos, pos + length_added);
}

void TagTable::on_delete(qsizetype pos, qsizetype length_removed)
{
    if (length_removed <= 0 || pos < 0 || pos >= length())
        return;
    // Like the base below, this stays in offsets from before the edit, so the two can be compared
    // through the whole loop.
    const qsizetype end = std::min(pos + length_removed, length());
    Place p = stretch_at(pos);
    // Where the stretch at hand started before the edit: those before it lose bytes too.
    qsizetype base = p.before.length;
    while (base < end) {
        const qsizetype stretch_length = stretches[p].length;
        const qsizetype from = std::max<qsizetype>(pos - base, 0);
        const qsizetype to = std::min(end - base, stretch_length);
        // Offsets inside the removed part fall onto its start. With 4 to 8 removed, 3 stays 3, 6
        // becomes 4 and 10 becomes 6; a span wholly inside ends up empty and is erased.
        const auto shift = [from, to](qsizetype at) { return at <= from ? at : (at >= to ? at - (to - from) : from); };
        stretches.change(p, [&](Stretch &s) {
            for (Marks &m : s.marks) {
                // Kept as an index because the erasing below invalidates iterators. Spans before
                // it end at or before the cut and do not move.
                const auto first = first_ending_after(m.spans, from) - m.spans.begin();
                for (auto it = m.spans.begin() + first; it != m.spans.end(); ++it) {
                    it->start = static_cast<std::uint32_t>(shift(it->start));
                    it->end = static_cast<std::uint32_t>(shift(it->end));
                }
                m.spans.erase(std::remove_if(m.spans.begin() + first, m.spans.end(),
                                             [](const Span &span) { return span.start >= span.end; }),
                              m.spans.end());
                // Only where the text went can two spans now touch: they join.
                for (qsizetype k = std::max<qsizetype>(first - 1, 0); k <= first; ++k) {
                    // The span before the first one moved is checked too, as it may end right at
                    // the cut: removing [4,8) from between [0,4) and [8,10) leaves [0,4) and
                    // [4,6), which become [0,6). A stretch has just one such seam, so one join is
                    // enough.
                    const auto i = static_cast<size_t>(k);
                    if (i + 1 < m.spans.size() && m.spans[i].end >= m.spans[i + 1].start) {
                        m.spans[i].end = std::max(m.spans[i].end, m.spans[i + 1].end);
                        m.spans.erase(m.spans.begin() + k + 1);
                        break;
                    }
                }
            }
            s.drop_empty();
            s.length -= to - from;
        });
        // Advances by the length from before the change, not by the shortened one.
        base += stretch_length;
        if (!stretches.next(p))
            break;
    }
    // The text removed is now a single point, and stretches left without length all lie there, so
    // this one place is enough to collect them.
    settle(pos, pos);
}

// ---- looks -----------------------------------------------------------------------------

template <typename Visit>
void TagTable::for_each_piece(qsizetype start, qsizetype end, Visit visit) const
{
    if (start >= end || start >= length())
        return;
    for (Place p = stretch_at(std::max<qsizetype>(start, 0)); p.before.length < end;) {
        const qsizetype base = p.before.length;
        for (const Marks &m : stretches[p].marks) {
            // In stretches after the first the position is negative, which simply selects their
            // first span. Pieces are clipped to the asked range before they are passed on.
            for (auto it = first_ending_after(m.spans, start - base);
                 it != m.spans.end() && base + qsizetype(it->start) < end; ++it)
                visit(std::max(base + qsizetype(it->start), start), std::min(base + qsizetype(it->end), end), m.rank);
        }
        if (!stretches.next(p))
            break;
    }
}

// Sweeps over the changes from left to right, counting for each rank how many pieces cover the
// current place. With one tag on [2,6) and a later one on [4,8), the looks can change at 2, 4, 6
// and 8.
std::vector<TagTable::Run> TagTable::resolve(qsizetype start, qsizetype end) const
{
    // Each piece starts and ends a tag; the looks change only there.
    std::vector<std::tuple<qsizetype, int, int>> changes; // where, +1 or -1, rank
    for_each_piece(start, end, [&changes](qsizetype from, qsizetype to, int rank) {
        changes.emplace_back(from, 1, rank);
        changes.emplace_back(to, -1, rank);
    });
    std::sort(changes.begin(), changes.end());
    std::vector<int> carried(tags.size(), 0);
    std::vector<Run> runs;
    size_t next = 0;
    for (qsizetype at = start; at < end;) {
        // All changes at one place are applied before the looks are worked out, so a range that
        // ends and starts again at a seam still counts as 1 and their order does not matter. It
        // also guarantees that the next change lies further on and the loop advances.
        for (; next < changes.size() && std::get<0>(changes[next]) <= at; ++next)
            carried[static_cast<size_t>(std::get<2>(changes[next]))] += std::get<1>(changes[next]);
        const qsizetype until = next < changes.size() ? std::min(std::get<0>(changes[next]), end) : end;
        TagOptions looks;
        // Goes from the highest rank down, as fill_from sets only what is still unset: a later
        // tag's foreground wins, and an earlier tag can still supply the font.
        for (size_t rank = tags.size(); rank-- > 0;) {
            if (carried[rank] > 0)
                looks.fill_from(tags[rank].options);
        }
        // Tags can begin or end without changing the resolved options, for instance when a higher
        // rank hides them; the run is then extended instead of split.
        if (!runs.empty() && runs.back().options == looks)
            runs.back().end = until;
        else
            runs.push_back(Run{at, until, std::move(looks)});
        at = until;
    }
    return runs;
}

TagOptions TagTable::resolve_at(qsizetype pos) const
{
    TagOptions looks;
    const std::vector<int> ranks = ranks_at(pos);
    for (auto rank = ranks.rbegin(); rank != ranks.rend(); ++rank)
        looks.fill_from(tags[static_cast<size_t>(*rank)].options);
    return looks;
}
