#include "document/view/display_layout.h"

#include "document/view/place_after_edit.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qsizetype piece_bytes = PieceShaper::piece_bytes;
// Pieces are made on from a known one up to this far; further away, from a fresh start at
// least `fresh_lead` before the place wanted. Fresh starts stand on a grid, so that the same
// place is always laid out from the same start and keeps its rows when laid out again.
constexpr qsizetype reach = 16 * piece_bytes;
constexpr qsizetype fresh_lead = 2 * piece_bytes;
constexpr qsizetype fresh_grid = 4 * piece_bytes;
// A fresh start is taken after a space within this many bytes, where there is one.
constexpr qsizetype snap = 256;
// How far a line is read for its first strong character, which sets its direction.
constexpr qsizetype direction_scan = 64 * 1024;
// Pieces an edit lays out again, at most, before the rows after it are taken as moved.
constexpr int ripple_pieces = 4;
// Layouts kept.
constexpr size_t kept_layouts = 512;

} // namespace

// ---- the layout ------------------------------------------------------------------------

DisplayLayout::DisplayLayout(const TextDocument &doc) : document(doc), boundaries(doc), shaper(doc) {}

void DisplayLayout::set_font(const QFont &base)
{
    if (shaper.set_font(base))
        lines.clear();
}

void DisplayLayout::set_width(qreal width)
{
    if (shaper.set_width(width))
        lines.clear();
}

void DisplayLayout::set_preedit(qsizetype offset, const QString &text, int cursor,
                                const QList<QTextLayout::FormatRange> &formats)
{
    PieceShaper::Preedit &preedit = shaper.preedit();
    if (preedit.offset >= 0)
        on_looks_changed(preedit.offset, preedit.offset);
    preedit = PieceShaper::Preedit{text.isEmpty() ? -1 : offset, text, cursor, formats};
    if (preedit.offset >= 0)
        on_looks_changed(preedit.offset, preedit.offset);
}

// A line's direction is that of its first strong character, as a paragraph laid out whole
// takes it, so that every piece of a long line has the same.
bool DisplayLayout::right_to_left(int line)
{
    Line &known = lines[line];
    if (!known.right_to_left) {
        const qsizetype start = document.line_start(line);
        const qsizetype end = std::min(document.line_end(line), document.char_start(start + direction_scan));
        const TextBoundaries::Direction found = boundaries.direction(start, end);
        known.right_to_left = found.right_to_left;
        known.direction_decided_at = found.decided_at - start;
    }
    return *known.right_to_left;
}

qsizetype DisplayLayout::fresh_start(int line, qsizetype target, qsizetype not_before) const
{
    const qsizetype line_start = document.line_start(line);
    const qsizetype line_end = document.line_end(line);
    const qsizetype grid =
        line_start + std::max<qsizetype>(target - fresh_lead - line_start, 0) / fresh_grid * fresh_grid;
    const qsizetype from = std::max(not_before, grid);
    for (qsizetype at = from; at < std::min(from + snap, line_end); ++at) {
        if (document.byte_at(at) == ' ')
            return at + 1;
    }
    return std::max(not_before, boundaries.cluster_start(from));
}

void DisplayLayout::ensure_laid_out(DisplayPiece &made)
{
    if (!made.layout)
        shaper.lay_out(made, right_to_left(made.line));
    made.used = ++tick;
}

DisplayPiece &DisplayLayout::make_piece(int line, qsizetype start, qsizetype context)
{
    auto fresh = std::make_unique<DisplayPiece>();
    fresh->line = line;
    fresh->start = start;
    fresh->context = context;
    shaper.lay_out(*fresh, right_to_left(line));
    fresh->used = ++tick;
    // Fitted among the pieces known after it: it stops where it meets one at a row start; one
    // it runs across without meeting was laid out from another start and goes.
    Pieces &pieces = lines[line].pieces;
    for (auto known = pieces.upper_bound(start); known != pieces.end() && known->first < fresh->end;) {
        const qsizetype met = known->first;
        int row = 1;
        while (row < fresh->rows() && fresh->row_start(row) < met)
            ++row;
        if (row < fresh->rows() && fresh->row_start(row) == met) {
            // It ends at the top of the row met, read before its rows are cut: past them a
            // piece gives its last row again.
            fresh->height = fresh->row_line(row).y();
            fresh->row_count = row;
            fresh->end = met;
            fresh->last = false;
            break;
        }
        known = pieces.erase(known);
    }
    std::unique_ptr<DisplayPiece> &slot = pieces[start];
    slot = std::move(fresh);
    return *slot;
}

DisplayPiece &DisplayLayout::fill_to(int line, qsizetype offset)
{
    Pieces &pieces = lines[line].pieces;
    const qsizetype line_start = document.line_start(line);
    for (;;) {
        qsizetype from = line_start;
        qsizetype context = line_start;
        const auto after = pieces.upper_bound(offset);
        if (after != pieces.begin()) {
            DisplayPiece &before = *std::prev(after)->second;
            if (offset < before.end || (before.last && offset <= before.end)) {
                ensure_laid_out(before);
                return before;
            }
            if (offset - before.end <= reach) {
                ensure_laid_out(before);
                from = before.end;
                context = before.row_start(before.rows() - 1);
            } else {
                from = context = fresh_start(line, offset, before.end);
            }
        } else if (offset - line_start > reach) {
            from = context = fresh_start(line, offset, line_start);
        }
        DisplayPiece &made = make_piece(line, from, context);
        if (offset < made.end || (made.last && offset <= made.end))
            return made;
    }
}

DisplayPiece &DisplayLayout::piece_in(int line, qsizetype offset)
{
    const qsizetype line_start = document.line_start(line);
    if (!shaper.is_long(line)) {
        std::unique_ptr<DisplayPiece> &slot = lines[line].pieces[line_start];
        if (!slot) {
            slot = std::make_unique<DisplayPiece>();
            slot->line = line;
            slot->start = slot->context = line_start;
        }
        ensure_laid_out(*slot);
        return *slot;
    }
    return fill_to(line, std::clamp(offset, line_start, document.line_end(line)));
}

DisplayPiece &DisplayLayout::piece(const Row &row)
{
    Pieces &pieces = lines[row.line].pieces;
    const auto found = pieces.find(row.piece);
    if (found == pieces.end())
        return piece_in(row.line, row.piece);
    ensure_laid_out(*found->second);
    return *found->second;
}

DisplayPiece &DisplayLayout::piece_at(qsizetype offset)
{
    offset = std::clamp<qsizetype>(offset, 0, document.size());
    return piece_in(document.line_of(offset), offset);
}

DisplayLayout::Row DisplayLayout::row_at(qsizetype offset)
{
    offset = std::clamp<qsizetype>(offset, 0, document.size());
    const int line = document.line_of(offset);
    const DisplayPiece &made = piece_in(line, offset);
    return Row{line, made.start, made.row_of(offset)};
}

bool DisplayLayout::next(Row &row)
{
    const DisplayPiece &made = piece(row);
    if (row.row + 1 < made.rows()) {
        ++row.row;
        return true;
    }
    if (!made.last) {
        const DisplayPiece &after = piece_in(row.line, made.end);
        row = Row{row.line, after.start, 0};
        return true;
    }
    if (row.line + 1 < document.line_count()) {
        row = Row{row.line + 1, document.line_start(row.line + 1), 0};
        return true;
    }
    return false;
}

bool DisplayLayout::previous(Row &row)
{
    if (row.row > 0) {
        --row.row;
        return true;
    }
    const DisplayPiece &made = piece(row);
    if (!made.first) {
        const qsizetype at = made.start;
        const DisplayPiece &before = piece_in(row.line, document.previous_char(at));
        if (before.end == at)
            row = Row{row.line, before.start, before.rows() - 1};
        else
            // The pieces before were laid out from another start and ran over this row's.
            row = row_at(document.previous_char(at));
        return true;
    }
    if (row.line > 0) {
        const int line = row.line - 1;
        const DisplayPiece &before = piece_in(line, document.line_end(line));
        row = Row{line, before.start, before.rows() - 1};
        return true;
    }
    return false;
}

DisplayLayout::Row DisplayLayout::last_row()
{
    const int line = document.line_count() - 1;
    const DisplayPiece &made = piece_in(line, document.line_end(line));
    return Row{line, made.start, made.rows() - 1};
}

// ---- what the edit controller asks -------------------------------------------------------

qsizetype DisplayLayout::row_home(qsizetype offset)
{
    return start_of(row_at(offset));
}

qsizetype DisplayLayout::row_end(qsizetype offset)
{
    const Row row = row_at(offset);
    const DisplayPiece &made = piece(row);
    const qsizetype end = made.row_end(row.row);
    if (end == document.line_end(row.line) || end <= made.row_start(row.row))
        return end;
    return boundaries.previous_cluster(end);
}

qreal DisplayLayout::x_of(qsizetype offset)
{
    const Row row = row_at(offset);
    const DisplayPiece &made = piece(row);
    return made.row_line(row.row).cursorToX(made.unit_at(offset));
}

qsizetype DisplayLayout::beside(qsizetype offset, qreal dy, qreal x)
{
    Row row = row_at(offset);
    if (dy > 0) {
        for (qreal walked = 0; walked < dy;) {
            walked += height_of(row);
            if (!next(row))
                return document.size();
        }
    } else {
        for (qreal walked = 0; walked > dy;) {
            if (!previous(row))
                return 0;
            walked -= height_of(row);
        }
    }
    const DisplayPiece &made = piece(row);
    return made.offset_at(made.row_line(row.row).xToCursor(x));
}

// ---- edits -------------------------------------------------------------------------------

std::pair<DisplayLayout::Pieces::iterator, DisplayLayout::Pieces::iterator> DisplayLayout::touched(Pieces &pieces,
                                                                                                   qsizetype from,
                                                                                                   qsizetype to)
{
    // Pieces lie in order, apart, each reading at most a row past its end: the first whose text
    // reaches `from` starts at most a piece or two before it.
    auto first = pieces.upper_bound(from);
    while (first != pieces.begin() && std::prev(first)->second->stretch.end >= from)
        --first;
    // The piece right before it goes too, its last row may take the first word of the next; one
    // further back, with text not laid out between, stays as it is.
    if (first != pieces.begin() && first != pieces.end() && std::prev(first)->second->end == first->second->start)
        --first;
    auto last = first;
    while (last != pieces.end() && last->second->stretch.start <= to)
        ++last;
    return {first, last};
}

void DisplayLayout::forget(int line, qsizetype from, qsizetype to)
{
    const auto known = lines.find(line);
    if (known == lines.end())
        return;
    const auto [first, last] = touched(known->second.pieces, from, to);
    known->second.pieces.erase(first, last);
}

DisplayLayout::Damage DisplayLayout::on_change(const TextDocument::Change &change)
{
    const int line = change.line;
    const int lines_delta = change.added_lines - change.removed_lines;
    const qsizetype delta = change.added - change.removed;
    const qsizetype removed_end = change.pos + change.removed;
    const bool within_line = change.removed_lines == 0 && change.added_lines == 0;
    const qsizetype line_start = document.line_start(line);
    const bool was_long = document.line_end(line) - delta - line_start > PieceShaper::long_line;
    qsizetype &composed_at = shaper.preedit().offset;
    composed_at = composed_at < 0 ? -1 : place_after_edit(change, composed_at);

    // The rows of the pieces the edit touches, as they were, with their places moved as the
    // text moved: a row's start goes after text put in where it starts, its end does not.
    std::vector<std::pair<qsizetype, qsizetype>> old_rows;
    qreal old_height = 0;
    bool rows_known = false;
    std::optional<qsizetype> next_known; // the first piece after the edit that stays
    std::optional<bool> direction;
    // Where the first piece the edit touches started, and its context: laid out again from
    // there, the rows before the edit come out as they were.
    std::optional<std::pair<qsizetype, qsizetype>> relaid_from;
    std::map<int, Line> kept;
    const auto shift = [delta](DisplayPiece &made) {
        made.start += delta;
        made.end += delta;
        made.context += delta;
        made.stretch.start += delta;
        made.stretch.end += delta;
    };
    for (auto &[number, known] : lines) {
        if (number < line) {
            kept[number] = std::move(known);
            continue;
        }
        if (number > line + change.removed_lines) {
            // Lines after the edit keep their layout, further down the text.
            Line &moved = kept[number + lines_delta];
            moved.right_to_left = known.right_to_left;
            moved.direction_decided_at = known.direction_decided_at;
            for (auto &[start, made] : known.pieces) {
                made->line = number + lines_delta;
                shift(*made);
                moved.pieces[made->start] = std::move(made);
            }
            continue;
        }
        // A line that became long or short is laid out afresh.
        if (number != line || (within_line ? was_long != shaper.is_long(line) : !shaper.is_long(line)))
            continue;
        // Pieces whose text the edit does not reach stay.
        Pieces &pieces = known.pieces;
        const auto [first, last] = touched(pieces, change.pos, removed_end);
        Line &stays = kept[number];
        for (auto before = pieces.begin(); before != first; ++before)
            stays.pieces[before->first] = std::move(before->second);
        if (!within_line)
            continue;
        direction = known.right_to_left;
        // Typing after the character that sets the direction keeps it, unread.
        if (change.pos > line_start + known.direction_decided_at) {
            stays.right_to_left = known.right_to_left;
            stays.direction_decided_at = known.direction_decided_at;
        }
        rows_known = first != last;
        if (rows_known && first->second->start <= change.pos)
            relaid_from = {first->second->start, first->second->context};
        for (auto edited = first; edited != last; ++edited) {
            const DisplayPiece &made = *edited->second;
            rows_known = rows_known && made.layout != nullptr;
            old_height += made.height;
            for (int r = 0; made.layout && r < made.rows(); ++r) {
                const qsizetype end = made.row_end(r);
                old_rows.emplace_back(place_after_edit(change, made.row_start(r)),
                                      end > change.pos ? place_after_edit(change, end) : end);
            }
        }
        for (auto after = last; after != pieces.end(); ++after) {
            shift(*after->second);
            if (!next_known)
                next_known = after->second->start;
            stays.pieces[after->second->start] = std::move(after->second);
        }
    }
    lines = std::move(kept);
    if (!within_line || !rows_known)
        return Damage{change.pos, change.pos, true};
    // The edit may have given the line another first strong character.
    if (right_to_left(line) != direction.value_or(right_to_left(line))) {
        lines.erase(line);
        return Damage{line_start, line_start, true};
    }

    // The edit's rows again, and those after them until they meet the rows that stayed.
    qsizetype at = line_start;
    if (!relaid_from) {
        const Pieces &pieces = lines[line].pieces;
        const auto before = pieces.upper_bound(change.pos);
        at = before == pieces.begin() ? line_start : std::prev(before)->second->end;
    }
    std::vector<std::pair<qsizetype, qsizetype>> new_rows;
    qreal new_height = 0;
    bool met = false;
    for (int made_count = 0; made_count < ripple_pieces + 2; ++made_count) {
        const DisplayPiece &made = made_count == 0 && relaid_from
            ? make_piece(line, relaid_from->first, relaid_from->second)
            : piece_in(line, at);
        if (next_known && made.start == *next_known) {
            met = true;
            break;
        }
        new_height += made.height;
        for (int r = 0; r < made.rows(); ++r)
            new_rows.emplace_back(made.row_start(r), made.row_end(r));
        if (made.last) {
            met = !next_known;
            break;
        }
        at = made.end;
    }
    // Rows stay as they were at both ends of the stretch laid out again; the others changed.
    const auto typed_in = [&](const std::pair<qsizetype, qsizetype> &row) {
        return change.added > 0 ? row.first < change.pos + change.added && change.pos < row.second
                                : row.first <= change.pos && change.pos <= row.second;
    };
    const size_t common = std::min(old_rows.size(), new_rows.size());
    size_t head = 0;
    while (head < common && old_rows[head] == new_rows[head] && !typed_in(new_rows[head]))
        ++head;
    size_t tail = 0;
    while (tail < common - head && old_rows[old_rows.size() - 1 - tail] == new_rows[new_rows.size() - 1 - tail]
           && !typed_in(new_rows[new_rows.size() - 1 - tail]))
        ++tail;
    if (head >= new_rows.size())
        return Damage{change.pos, change.pos, true};
    const size_t last_changed = std::max(head, new_rows.size() - 1 - tail);
    return Damage{new_rows[head].first, new_rows[last_changed].first, !met || new_height != old_height};
}

void DisplayLayout::on_looks_changed(qsizetype from, qsizetype to)
{
    const int first = document.line_of(from);
    const int last = document.line_of(to);
    for (auto known = lines.lower_bound(first); known != lines.end() && known->first <= last;) {
        if (!shaper.is_long(known->first) || (known->first > first && known->first < last)) {
            known = lines.erase(known);
            continue;
        }
        forget(known->first, from, to);
        ++known;
    }
}

void DisplayLayout::trim()
{
    std::vector<quint64> uses;
    for (const auto &[line, known] : lines) {
        for (const auto &[start, made] : known.pieces) {
            if (made->layout)
                uses.push_back(made->used);
        }
    }
    if (uses.size() <= kept_layouts)
        return;
    // The latest half stays; a long line's pieces keep their places without their layouts.
    const auto kept = static_cast<std::ptrdiff_t>(uses.size() - kept_layouts / 2);
    std::nth_element(uses.begin(), uses.begin() + kept, uses.end());
    const quint64 oldest_kept = uses[static_cast<size_t>(kept)];
    for (auto known = lines.begin(); known != lines.end();) {
        Pieces &pieces = known->second.pieces;
        const bool long_line_pieces =
            !pieces.empty() && !(pieces.begin()->second->first && pieces.begin()->second->last);
        for (auto it = pieces.begin(); it != pieces.end();) {
            DisplayPiece &made = *it->second;
            if (!made.layout || made.used >= oldest_kept) {
                ++it;
            } else if (long_line_pieces) {
                made.layout.reset();
                made.stretch.text = QString();
                made.stretch.bytes = std::vector<qsizetype>();
                ++it;
            } else {
                it = pieces.erase(it);
            }
        }
        known = pieces.empty() ? lines.erase(known) : std::next(known);
    }
}
