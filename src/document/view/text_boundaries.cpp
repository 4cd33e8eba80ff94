/*
 * Finds cluster, word and direction boundaries by reading short stretches of the document and
 * letting QTextBoundaryFinder or a per-character test decide. Cluster and word moves first ask
 * whether the offset is at a line's or the text's edge; only otherwise do they read the line
 * itself. Document offsets count bytes while the stretches count UTF-16 units, so each result goes
 * back through the stretch that was read. Long walks go window by window, which keeps a very long
 * line from being read whole.
 */
#include "document/view/text_boundaries.h"

#include "document/view/text_stretch.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <optional>

namespace {

// How far around a place its cluster is looked for; a longer cluster is cut there.
constexpr qsizetype cluster_reach = 256;
// How much of a line is read at a time while walking along a word.
constexpr qsizetype window_bytes = 4096;

enum class Kind { Space, Punctuation, Letter };

// Only ASCII signs count as punctuation; anything else that is not a space, such as a dash beyond
// ASCII, is a letter. The `- 1` leaves out the array's closing null, so a null character in the
// text is a letter too.
Kind kind_of(char32_t c)
{
    if (QChar::isSpace(c))
        return Kind::Space;
    static constexpr char16_t punctuation[] = u".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\";
    if (c < 0x80 && std::find(std::begin(punctuation), std::end(punctuation) - 1, c) != std::end(punctuation) - 1)
        return Kind::Punctuation;
    return Kind::Letter;
}

// The code point at `unit` of `text`, and how many units it takes.
std::pair<char32_t, qsizetype> code_point(const QString &text, qsizetype unit)
{
    const char16_t c = text.at(unit).unicode();
    if (QChar::isHighSurrogate(c) && unit + 1 < text.size() && text.at(unit + 1).isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text.at(unit + 1).unicode()), 2};
    // A lone surrogate comes back as itself and takes one unit, so a walk still moves on past it.
    return {c, 1};
}

// Walks the characters of [from, to) from the first on while `go_on` says so; gives where it
// stopped, or `to`.
template <typename GoOn>
qsizetype walk_forward(const TextDocument &document, qsizetype from, qsizetype to, GoOn go_on)
{
    while (from < to) {
        // A window ends at a character's start, so no character is split between two reads. From 0
        // to 10000 in plain ASCII the windows end at 4096, 8192 and 10000. Should rounding down
        // give no progress, the rest is read in one go, or the loop would not end.
        qsizetype until = document.char_start(std::min(to, from + window_bytes));
        if (until <= from)
            until = to;
        const TextStretch stretch = TextStretch::read(document, from, until);
        for (qsizetype unit = 0; unit < stretch.text.size();) {
            const auto [c, units] = code_point(stretch.text, unit);
            if (!go_on(c))
                return stretch.offset_at(unit);
            unit += units;
        }
        from = until;
    }
    return to;
}

// The same backwards, from the character before `to` down to `from`.
template <typename GoOn>
qsizetype walk_backward(const TextDocument &document, qsizetype from, qsizetype to, GoOn go_on)
{
    while (to > from) {
        const qsizetype since = std::max(from, document.char_start(std::max(from, to - window_bytes)));
        const TextStretch stretch = TextStretch::read(document, since, to);
        for (qsizetype unit = stretch.text.size(); unit > 0;) {
            qsizetype before = unit - 1;
            // Going back, a surrogate pair is stepped over as one, so the test gets the whole code
            // point.
            if (before > 0 && stretch.text.at(before).isLowSurrogate() && stretch.text.at(before - 1).isHighSurrogate())
                --before;
            // The character that fails the test is left out: the place given is just after it.
            if (!go_on(code_point(stretch.text, before).first))
                return stretch.offset_at(unit);
            unit = before;
        }
        to = since;
    }
    return from;
}

} // namespace

// Clusters are found in the text around the place, so that what comes before it counts as it
// does for a layout of the whole line (pairs of regional indicators, for one).
qsizetype TextBoundaries::next_cluster(qsizetype offset) const
{
    if (const std::optional<qsizetype> stop = forward_stop(offset))
        return *stop;
    const TextStretch stretch = around(offset);
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, stretch.text);
    clusters.setPosition(stretch.unit_at(offset));
    const qsizetype next = clusters.toNextBoundary();
    // When the finder has no boundary further on, one character is taken instead, so the move
    // still makes progress.
    return next > stretch.unit_at(offset) ? stretch.offset_at(next) : document.next_char(offset);
}

qsizetype TextBoundaries::previous_cluster(qsizetype offset) const
{
    if (const std::optional<qsizetype> stop = backward_stop(offset))
        return *stop;
    // The reading below needs a place inside the text; backward_stop() limits only its own copy.
    offset = std::min(offset, document.size());
    const TextStretch stretch = around(offset);
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, stretch.text);
    clusters.setPosition(stretch.unit_at(offset));
    const qsizetype previous = clusters.toPreviousBoundary();
    return previous >= 0 ? stretch.offset_at(previous) : document.previous_char(offset);
}

qsizetype TextBoundaries::cluster_start(qsizetype offset) const
{
    offset = document.char_start(std::clamp<qsizetype>(offset, 0, document.size()));
    const TextStretch stretch = around(offset);
    // At the edges of what was read there is no text on one side to join with, so the place is
    // taken as a boundary.
    if (offset <= stretch.start || offset >= stretch.end)
        return offset;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, stretch.text);
    clusters.setPosition(stretch.unit_at(offset));
    if (clusters.isAtBoundary())
        return offset;
    const qsizetype start = clusters.toPreviousBoundary();
    return start >= 0 ? stretch.offset_at(start) : offset;
}

std::optional<qsizetype> TextBoundaries::forward_stop(qsizetype offset) const
{
    if (offset >= document.size())
        return document.size();
    // The line end counts as one byte: with a line end at 10, the move from 10 gives 11, the next
    // line's start.
    if (offset == document.line_end(document.line_of(offset)))
        return offset + 1;
    return std::nullopt;
}

std::optional<qsizetype> TextBoundaries::backward_stop(qsizetype offset) const
{
    if (offset <= 0)
        return 0;
    offset = std::min(offset, document.size());
    if (offset == document.line_start(document.line_of(offset)))
        return offset - 1;
    return std::nullopt;
}

TextStretch TextBoundaries::around(qsizetype offset) const
{
    const int line = document.line_of(offset);
    // Both sides are held to the line, so a cluster never joins text across a line end.
    const qsizetype since = std::max(document.line_start(line), document.char_start(offset - cluster_reach));
    const qsizetype until = std::min(document.line_end(line), document.char_start(offset + cluster_reach));
    return TextStretch::read(document, since, std::max(until, offset));
}

qsizetype TextBoundaries::next_word(qsizetype offset) const
{
    if (const std::optional<qsizetype> stop = forward_stop(offset))
        return *stop;
    const qsizetype line_end = document.line_end(document.line_of(offset));
    // Over the word, or the run of punctuation, then the spaces after it.
    std::optional<Kind> run;
    bool in_spaces = false;
    // In "foo, bar" the move from 0 stops at 3, as the comma is of another kind than "foo". From 3
    // it passes the comma and the space and stops at 5. Starting on spaces, it passes only those.
    // Once a space has been met, a second word cannot be entered, since only spaces keep the walk
    // going.
    return walk_forward(document, offset, line_end, [&](char32_t c) {
        const Kind kind = kind_of(c);
        if (!run)
            run = kind;
        if (!in_spaces && kind == *run && kind != Kind::Space)
            return true;
        in_spaces = true;
        return kind == Kind::Space;
    });
}

qsizetype TextBoundaries::previous_word(qsizetype offset) const
{
    if (const std::optional<qsizetype> stop = backward_stop(offset))
        return *stop;
    offset = std::min(offset, document.size());
    const qsizetype line_start = document.line_start(document.line_of(offset));
    // Back over spaces, then over the word or the run of punctuation before them.
    std::optional<Kind> run;
    // The run's kind is set by the first character that is not a space. In "foo, bar" the move
    // from 8 stops at 5, and from 5 it passes the space and the comma and stops at 3. A line start
    // followed only by spaces is reached in one move.
    return walk_backward(document, line_start, offset, [&](char32_t c) {
        const Kind kind = kind_of(c);
        if (!run) {
            if (kind == Kind::Space)
                return true;
            run = kind;
        }
        return kind == *run;
    });
}

std::pair<qsizetype, qsizetype> TextBoundaries::word_at(qsizetype offset) const
{
    offset = std::clamp<qsizetype>(offset, 0, document.size());
    const int line = document.line_of(offset);
    const qsizetype line_start = document.line_start(line);
    const qsizetype line_end = document.line_end(line);
    if (line_start == line_end)
        return {offset, offset};
    // At the line's end, the last word of the line.
    const qsizetype at = std::min(offset, document.previous_char(line_end));
    // Read around the place, further until the word no longer reaches the edge of what is read.
    for (qsizetype reach = window_bytes;; reach *= 2) {
        const qsizetype since = std::max(line_start, document.char_start(at - reach));
        const qsizetype until = std::min(line_end, document.char_start(at + reach));
        const TextStretch stretch = TextStretch::read(document, since, std::max(until, document.next_char(at)));
        QTextBoundaryFinder words(QTextBoundaryFinder::Word, stretch.text);
        const qsizetype unit = stretch.unit_at(at);
        words.setPosition(unit);
        // A place already on a boundary starts its own word; stepping back from there would take
        // the word before it.
        qsizetype start = words.isAtBoundary() ? unit : words.toPreviousBoundary();
        words.setPosition(std::max<qsizetype>(start, 0));
        qsizetype end = words.toNextBoundary();
        start = std::max<qsizetype>(start, 0);
        if (end < 0)
            end = stretch.text.size();
        // A word touching the edge of the stretch may go on beyond it, unless that edge is also
        // the line's.
        const bool cut_before = start == 0 && since > line_start;
        const bool cut_after = end == stretch.text.size() && stretch.end < line_end;
        if (!cut_before && !cut_after)
            return {stretch.offset_at(start), stretch.offset_at(end)};
    }
}

TextBoundaries::Direction TextBoundaries::direction(qsizetype from, qsizetype to) const
{
    int isolates = 0;
    bool right_to_left = false;
    // Strong characters inside an isolate are passed over, and a closing mark without an opening
    // one leaves the depth at 0. A left-to-right letter at depth 0 also ends the walk, with the
    // flag still false; that is how "decided as left to right" and "nothing found" share the flag
    // but differ in where the walk stopped.
    const qsizetype decided_at = walk_forward(document, from, to, [&isolates, &right_to_left](char32_t c) {
        switch (QChar::direction(c)) {
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
            ++isolates;
            return true;
        case QChar::DirPDI:
            isolates = std::max(isolates - 1, 0);
            return true;
        case QChar::DirR:
        case QChar::DirAL:
            if (isolates > 0)
                return true;
            right_to_left = true;
            return false;
        case QChar::DirL:
            return isolates > 0;
        default:
            return true;
        }
    });
    return {right_to_left, decided_at};
}
