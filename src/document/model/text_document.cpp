#include "document/model/text_document.h"

#include "document/model/big_buffer.h"
#include "document/model/text_search.h"
#include "document/model/utf8.h"
#include "system/memory_room.h"

#include <QMetaObject>
#include <algorithm>
#include <future>
#include <system_error>

namespace {

// Characters between two places this near are counted rather than looked up.
constexpr qsizetype counted_within = 256;

// An edit that takes less memory than this is not looked at: the reserve covers it, and a
// key costs no reading of the system's figures.
constexpr qint64 looked_at_from = 1 << 20;
// What is kept back for the window to go on once an edit is refused: the error box, drawing
// and a save.
constexpr qint64 reserve = 32 << 20;
// The line index takes four bytes a line, and a little more for its chunks.
constexpr qint64 index_bytes_per_line = 5;

// What the line index takes for the lines that `added` ends, when that could matter.
qint64 index_cost(QByteArrayView added)
{
    return index_bytes_per_line * added.size() < looked_at_from ? 0 : index_bytes_per_line * added.count('\n');
}

} // namespace

TextDocument::TextDocument(QObject *parent, qsizetype history_budget)
    : QObject(parent), edits(history_budget), available_memory(&MemoryRoom::available)
{
    // The closing line end carries tags too.
    tag_table.on_insert(0, 1);
}

// ---- text ------------------------------------------------------------------------------

QByteArray TextDocument::bytes(qsizetype from, qsizetype to) const
{
    from = std::clamp<qsizetype>(from, 0, text.size() + 1);
    to = std::clamp<qsizetype>(to, from, text.size() + 1);
    QByteArray part = text.mid(from, std::min(to, text.size()) - from);
    if (to > text.size())
        part += '\n';
    return part;
}

QString TextDocument::chars(qsizetype from, qsizetype to) const
{
    return Utf8::to_utf16(bytes(from, to));
}

qsizetype TextDocument::count_chars(qsizetype from, qsizetype to) const
{
    if (to - from <= counted_within) {
        const auto [before, after] = text.spans(from, to);
        return Utf8::count_chars(before) + Utf8::count_chars(after);
    }
    return counts.char_index(to) - counts.char_index(from);
}

// ---- places ----------------------------------------------------------------------------

qsizetype TextDocument::offset_of(TextPos pos) const
{
    if (pos.line < 1)
        return 0;
    if (pos.line > lines.count())
        return text.size() + 1;
    const int line = pos.line - 1;
    const qsizetype start = lines.start(line);
    if (pos.column <= 0)
        return start;
    return std::min(counts.offset_of_char(counts.char_index(start) + pos.column), line_end(line));
}

TextPos TextDocument::pos_of(qsizetype offset) const
{
    if (offset > text.size())
        return TextPos{lines.count() + 1, 0};
    // A place inside a character is the place before it.
    offset = char_start(std::max<qsizetype>(offset, 0));
    const int line = lines.line_of(offset);
    return TextPos{line + 1, static_cast<int>(count_chars(lines.start(line), offset))};
}

qsizetype TextDocument::char_index(qsizetype offset) const
{
    offset = std::clamp<qsizetype>(offset, 0, text.size() + 1);
    if (offset > text.size())
        return counts.chars() + 1;
    return counts.char_index(offset);
}

qsizetype TextDocument::offset_of_char(qsizetype index) const
{
    if (index <= 0)
        return 0;
    if (index > counts.chars())
        return text.size() + 1;
    return counts.offset_of_char(index);
}

qsizetype TextDocument::next_char(qsizetype offset) const
{
    if (offset >= text.size())
        return std::min(offset + 1, text.size() + 1);
    ++offset;
    while (offset < text.size() && Utf8::is_continuation(text.at(offset)))
        ++offset;
    return offset;
}

qsizetype TextDocument::previous_char(qsizetype offset) const
{
    if (offset <= 0)
        return 0;
    if (offset > text.size())
        return text.size();
    --offset;
    while (offset > 0 && Utf8::is_continuation(text.at(offset)))
        --offset;
    return offset;
}

qsizetype TextDocument::char_start(qsizetype offset) const
{
    while (offset > 0 && offset < text.size() && Utf8::is_continuation(text.at(offset)))
        --offset;
    return offset;
}

// ---- edits -----------------------------------------------------------------------------

bool TextDocument::space_before(qsizetype offset) const
{
    return counts.space_at(previous_char(offset));
}

QByteArray TextDocument::apply(qsizetype pos, qsizetype removed, const QByteArray &added)
{
    Change change;
    change.pos = pos;
    change.removed = removed;
    change.added = added.size();
    change.line = lines.line_of(pos);
    change.removed_lines = removed > 0 ? lines.line_of(pos + removed) - change.line : 0;
    const int lines_before = lines.count();
    // The whole text going is handed over, not copied; a whole new text is taken over.
    if (pos == 0 && removed == text.size() && removed > 0) {
        change.removed_text = text.take();
        if (!added.isEmpty())
            text.assign(added);
    } else {
        change.removed_text = text.mid(pos, removed);
        if (text.size() == 0)
            text.assign(added);
        else
            text.replace(pos, removed, added);
    }
    // A big insertion's characters and words are counted while its lines are indexed.
    std::future<void> counting;
    if (added.size() >= TextCounts::parallel_from) {
        try {
            counting = std::async(std::launch::async, [this, pos, removed, length = added.size()] {
                counts.on_edit(pos, removed, length);
            });
        } catch (const std::system_error &) {
            // No thread to be had: all is counted here.
        }
    }
    if (!counting.valid())
        counts.on_edit(pos, removed, added.size());
    lines.on_edit(pos, removed, added);
    change.added_lines = lines.count() - lines_before + change.removed_lines;
    if (counting.valid())
        counting.get();
    tag_table.on_delete(pos, removed);
    tag_table.on_insert(pos, added.size());

    if (!modified_flag) {
        modified_flag = true;
        if (!notification_queued) {
            notification_queued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    notification_queued = false;
                    Q_EMIT modified_changed();
                },
                Qt::QueuedConnection);
        }
    }
    QByteArray gone = change.removed_text;
    Q_EMIT changed(change);
    return gone;
}

qint64 TextDocument::cost_of(qsizetype pos, qsizetype removed, QByteArrayView added) const
{
    // The whole text going is handed over to the undo history and a new whole text taken
    // over as it is; any other text that goes is kept there as a copy.
    qint64 cost = 0;
    if (pos > 0 || removed < text.size() || removed == 0) {
        cost += removed;
        if (text.size() > 0)
            cost += text.growth(removed, added.size());
    }
    return cost + index_cost(added);
}

qint64 TextDocument::step_cost(const EditHistory::Step &step, bool undoing) const
{
    qint64 cost = 0;
    for (const TextEdit &edit : step) {
        const bool inserts = (edit.kind == TextEdit::Kind::Insert) != undoing;
        cost += inserts ? cost_of(edit.pos, 0, edit.text) : cost_of(edit.pos, edit.length, {});
    }
    return cost;
}

bool TextDocument::room_for(qint64 bytes, const QString &what)
{
    return memory_for(bytes, what, {});
}

bool TextDocument::memory_for(qint64 bytes, const QString &what, const QString &outcome)
{
    if (bytes < looked_at_from)
        return true;
    const qint64 available = available_memory() - reserve;
    if (bytes <= available)
        return true;
    Q_EMIT refused(
        QStringLiteral("Velmor n'a pas assez de mémoire pour %1 : il faudrait %2 Mo, et %3 Mo sont "
                       "disponibles.%4")
            .arg(what, MemoryRoom::mebibytes(bytes), MemoryRoom::mebibytes(std::max<qint64>(0, available)), outcome));
    return false;
}

bool TextDocument::edit_fits(qint64 bytes, qint64 new_size)
{
    if (new_size > largest_size) {
        Q_EMIT refused(QStringLiteral("Le document ferait %1 Mo : Velmor tient des documents de %2 Mo au plus. "
                                      "Le document n'a pas changé.")
                           .arg(MemoryRoom::mebibytes(new_size), MemoryRoom::mebibytes(largest_size)));
        return false;
    }
    return memory_for(bytes, QStringLiteral("cette modification"), QStringLiteral(" Le document n'a pas changé."));
}

bool TextDocument::replace(qsizetype from, qsizetype to, const QByteArray &chars, EditHistory::Grouping grouping)
{
    from = std::clamp<qsizetype>(from, 0, text.size());
    to = std::clamp<qsizetype>(to, from, text.size());
    if (from == to && chars.isEmpty())
        return true;
    if (!edit_fits(cost_of(from, to - from, chars), text.size() - (to - from) + chars.size()))
        return false;
    QByteArray gone = apply(from, to - from, chars);
    if (!gone.isEmpty()) {
        edits.record(TextEdit{TextEdit::Kind::Delete, from, gone.size(), std::move(gone)}, grouping);
        grouping = EditHistory::Grouping::SameStep;
    }
    if (!chars.isEmpty())
        edits.record(TextEdit{TextEdit::Kind::Insert, from, chars.size(), {}}, grouping);
    return true;
}

bool TextDocument::replace_all(std::optional<QByteArray> chars)
{
    const QByteArrayView fresh = chars ? QByteArrayView(*chars) : text.view();
    if (!edit_fits(index_cost(fresh), fresh.size()))
        return false;
    replace_whole(std::move(chars));
    return true;
}

void TextDocument::replace_whole(std::optional<QByteArray> chars)
{
    QByteArray gone;
    if (text.size() > 0) {
        gone = apply(0, text.size(), QByteArray());
        edits.record(TextEdit{TextEdit::Kind::Delete, 0, gone.size(), gone}, EditHistory::Grouping::NewStep);
    }
    edits.close_step();
    QByteArray fresh = chars ? std::move(*chars) : std::move(gone);
    if (!fresh.isEmpty()) {
        const qsizetype length = fresh.size();
        apply(0, 0, fresh);
        fresh = QByteArray();
        edits.record(TextEdit{TextEdit::Kind::Insert, 0, length, {}}, EditHistory::Grouping::NewStep);
    }
    edits.close_step();
}

bool TextDocument::rewrite(std::optional<Outcome> outcome, const std::function<QByteArray(QByteArrayView)> &make)
{
    // The new text is made in one piece of its own size, beside the present one.
    const qint64 new_size = outcome ? outcome->size : text.size();
    const qint64 line_ends = outcome ? outcome->line_ends : lines.count() - 1;
    const qint64 cost = (outcome ? BigBuffer::capacity_for(new_size) : 0) + index_bytes_per_line * line_ends;
    if (!edit_fits(cost, new_size))
        return false;
    if (text.size() > 0) {
        tag_table.clear_ranges();
        Q_EMIT looks_changed(0, text.size() + 1);
    }
    replace_whole(outcome ? std::optional<QByteArray>(make(text.view())) : std::nullopt);
    return true;
}

// An edit holds its bytes exactly while they are out of the document: undoing an insertion
// takes them over, redoing it gives them back.
std::optional<qsizetype> TextDocument::undo()
{
    edits.close_step();
    const EditHistory::Step *next = edits.to_undo();
    if (!next || !edit_fits(step_cost(*next, true), text.size() - EditHistory::size_change(*next)))
        return std::nullopt;
    EditHistory::Step *step = edits.undo();
    const qsizetype held_before = EditHistory::bytes_of(*step);
    qsizetype cursor = 0;
    for (auto edit = step->rbegin(); edit != step->rend(); ++edit) {
        if (edit->kind == TextEdit::Kind::Insert) {
            edit->text = apply(edit->pos, edit->length, QByteArray());
            cursor = edit->pos;
        } else {
            apply(edit->pos, 0, edit->text);
            edit->text = QByteArray();
            cursor = edit->pos + edit->length;
        }
    }
    edits.settle(*step, held_before);
    return cursor;
}

std::optional<qsizetype> TextDocument::redo()
{
    edits.close_step();
    const EditHistory::Step *next = edits.to_redo();
    if (!next || !edit_fits(step_cost(*next, false), text.size() + EditHistory::size_change(*next)))
        return std::nullopt;
    EditHistory::Step *step = edits.redo();
    const qsizetype held_before = EditHistory::bytes_of(*step);
    qsizetype cursor = 0;
    for (TextEdit &edit : *step) {
        if (edit.kind == TextEdit::Kind::Insert) {
            apply(edit.pos, 0, edit.text);
            edit.text = QByteArray();
            cursor = edit.pos + edit.length;
        } else {
            edit.text = apply(edit.pos, edit.length, QByteArray());
            cursor = edit.pos;
        }
    }
    edits.settle(*step, held_before);
    return cursor;
}

// ---- search and tags -------------------------------------------------------------------

qsizetype TextDocument::find(QByteArrayView pattern, qsizetype from, qsizetype limit) const
{
    if (pattern.isEmpty())
        return -1;
    const QByteArrayView all = text.view();
    qsizetype found = TextSearch::index_of(all, pattern, from);
    // A pattern ending in a line end may also match against the closing line end.
    if (found < 0 && pattern.endsWith('\n')) {
        const qsizetype tail = text.size() + 1 - pattern.size();
        if (tail >= from && all.sliced(tail) == pattern.chopped(1))
            found = tail;
    }
    if (found < 0 || found + pattern.size() > limit)
        return -1;
    return found;
}

void TextDocument::tag_add(const QString &name, qsizetype from, qsizetype to)
{
    tag_table.add(name, from, to);
    if (from < to)
        Q_EMIT looks_changed(from, to);
}

void TextDocument::tag_remove(const QString &name, qsizetype from, qsizetype to)
{
    // Only the stretch that really loses the tag needs drawing again.
    if (const std::optional<TagTable::Range> lost = tag_table.remove(name, from, to))
        Q_EMIT looks_changed(lost->start, lost->end);
}

void TextDocument::tag_configure(const QString &name, const TagOptions &options)
{
    tag_table.configure(name, options);
    if (const std::optional<TagTable::Range> shown = tag_table.extent(name))
        Q_EMIT looks_changed(shown->start, shown->end);
}

void TextDocument::tag_matches(const QString &name, QByteArrayView pattern)
{
    // Found and tagged in offsets, drawn again once at the end: a common word matches a
    // million times in a big document.
    const qsizetype limit = text.size() + 1;
    qsizetype first = -1;
    qsizetype last = 0;
    // Counted first, so that the marks' room is asked for before any is made.
    qsizetype count = 0;
    for (qsizetype at = find(pattern, 0, limit); at >= 0; at = find(pattern, at + pattern.size(), limit))
        ++count;
    if (!room_for(count * qint64(sizeof(TagTable::Range)), QStringLiteral("marquer chaque occurrence")))
        return;
    tag_table.add_each(name, [&]() -> std::optional<TagTable::Range> {
        const qsizetype at = find(pattern, last, limit);
        if (at < 0)
            return std::nullopt;
        if (first < 0)
            first = at;
        last = at + pattern.size();
        return TagTable::Range{at, last};
    });
    if (first >= 0)
        Q_EMIT looks_changed(first, last);
}
