#include "document/model/text_segments.h"

#include "document/model/utf8.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <limits>

namespace {

// Boundaries are looked for this far on each side of the place first, then as far as the
// longest segment reaches.
constexpr qsizetype near = 256;
// Text read beyond where boundaries are looked for, for the rules that look at the
// characters around a boundary.
constexpr qsizetype context = 64;
constexpr qsizetype unknown_start = std::numeric_limits<qsizetype>::min();
constexpr qsizetype unknown_end = std::numeric_limits<qsizetype>::max();

struct Line {
    qsizetype start = 0;
    qsizetype end = 0; // before its line end
};

// The segment [from, to) (an end unknown when it lies beyond where it was looked for) whole
// when it is short; otherwise its piece between the cuts of the line around `place`.
std::pair<qsizetype, qsizetype> bounded(const TextDocument &doc, Line line, qsizetype place, qsizetype from,
                                        qsizetype to)
{
    if (from != unknown_start && to != unknown_end && to - from <= TextSegments::longest)
        return {from, to};
    const auto cut = [&doc, line](qsizetype k) {
        return k == 0 ? line.start : doc.char_start(line.start + k * TextSegments::longest);
    };
    qsizetype cell = (place - line.start) / TextSegments::longest;
    // A cut moved back to the start of its character may have come down to the place.
    if (cut(cell + 1) <= place)
        ++cell;
    return {std::max(from, cut(cell)), std::min(to, cut(cell + 1))};
}

} // namespace

std::pair<qsizetype, qsizetype> TextSegments::around(const TextDocument &doc, qsizetype place, Kind kind)
{
    place = doc.char_start(std::clamp<qsizetype>(place, 0, doc.size()));
    const int number = doc.line_of(place);
    const Line line{doc.line_start(number), doc.line_end(number)};
    // The line end belongs to its line; the closing line end is not read.
    const qsizetype after = line.end < doc.size() ? line.end + 1 : line.end;
    if (kind == Kind::Paragraph)
        return bounded(doc, line, place, line.start, after);
    if (place == line.end) {
        if (kind == Kind::Word || line.start == line.end)
            return {line.end, after};
        // The line end goes with the last sentence of its line.
        place = doc.previous_char(place);
    }
    const auto type = kind == Kind::Word ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Sentence;
    qsizetype from = unknown_start;
    qsizetype to = unknown_end;
    for (const qsizetype reach : {near, longest + 8}) {
        const qsizetype window_start = doc.char_start(std::max(line.start, place - reach - context));
        const qsizetype window_end = doc.char_start(std::min(line.end, place + reach + context));
        const QString before = doc.chars(window_start, place);
        const QString chars = before + doc.chars(place, window_end);
        QTextBoundaryFinder finder(type, chars);
        finder.setPosition(before.size());
        const qsizetype previous = finder.isAtBoundary() ? before.size() : finder.toPreviousBoundary();
        finder.setPosition(before.size());
        const qsizetype next = finder.toNextBoundary();
        // Only boundaries with their whole context in the window are the line's own: the
        // window's ends are boundaries only where the line ends.
        const qsizetype lowest = window_start == line.start ? line.start : place - reach;
        const qsizetype highest = window_end == line.end ? line.end : place + reach;
        from = unknown_start;
        to = unknown_end;
        if (previous >= 0) {
            const qsizetype at = window_start + Utf8::length_of(QStringView(chars).first(previous));
            if (at >= lowest)
                from = at;
        }
        if (next >= 0) {
            const qsizetype at = window_start + Utf8::length_of(QStringView(chars).first(next));
            if (at <= highest)
                to = at;
        }
        if (from != unknown_start && to != unknown_end)
            break;
    }
    if (kind == Kind::Sentence && to == line.end)
        to = after;
    return bounded(doc, line, place, from, to);
}
