#include "document/model/text_document.h"

#include "document/model/big_buffer.h"
#include "document/model/text_search.h"
#include "document/model/utf8.h"
#include "document/model/word_count.h"
#include "system/memory_room.h"

#include <QMetaObject>
#include <algorithm>
#include <future>
#include <system_error>

namespace {

// Beyond this, an insertion's words and characters are counted on another thread while its
// lines are indexed.
constexpr qsizetype parallel_from = 1 << 22;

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
    const auto [before, after] = text.spans(from, to);
    return Utf8::count_chars(before) + Utf8::count_chars(after);
}

// ---- places ----------------------------------------------------------------------------

// Columns count characters: converting counts them along the line. The last conversion is
// remembered, so walking along one line (Find over a long line, the status line as the user
// types) counts only from there.
qsizetype TextDocument::offset_of(TextPos pos) const
{
    if (pos.line < 1)
        return 0;
    if (pos.line > lines.count())
        return text.size() + 1;
    const int line = pos.line - 1;
    const qsizetype start = lines.start(line);
    const qsizetype end = line_end(line);
    qsizetype at = start;
    qsizetype column = 0;
    if (walk.line_start == start && walk.column <= pos.column) {
        at = walk.offset;
        column = walk.column;
    }
    for (; column < pos.column && at < end; ++column)
        at = next_char(at);
    walk = Walk{start, at, column, line};
    return at;
}

TextPos TextDocument::pos_of(qsizetype offset) const
{
    if (offset > text.size())
        return TextPos{lines.count() + 1, 0};
    // A place inside a character is the place before it.
    offset = char_start(offset);
    const bool same_line =
        walk.line >= 0 && walk.line < lines.count() && offset >= walk.line_start && offset <= line_end(walk.line);
    const int line = same_line ? walk.line : lines.line_of(offset);
    const qsizetype start = lines.start(line);
    qsizetype column = 0;
    if (walk.line_start == start && walk.offset <= offset)
        column = walk.column + count_chars(walk.offset, offset);
    else if (walk.line_start == start && offset - start > walk.offset - offset)
        column = walk.column - count_chars(offset, walk.offset);
    else
        column = count_chars(start, offset);
    walk = Walk{start, offset, column, line};
    return TextPos{line + 1, static_cast<int>(column)};
}

qsizetype TextDocument::char_index(qsizetype offset) const
{
    offset = std::clamp<qsizetype>(offset, 0, text.size() + 1);
    if (offset > text.size())
        return characters + 1;
    // Counted from the last place converted, or from the start when that is nearer.
    qsizetype index = 0;
    if (offset >= mark.offset)
        index = mark.index + count_chars(mark.offset, offset);
    else if (offset > mark.offset - offset)
        index = mark.index - count_chars(offset, mark.offset);
    else
        index = count_chars(0, offset);
    mark = Mark{offset, index};
    return index;
}

qsizetype TextDocument::offset_of_char(qsizetype index) const
{
    if (index <= 0)
        return 0;
    if (index > characters)
        return text.size() + 1;
    // From the last place converted, or from the start when that is nearer: a character is
    // at least one byte, so a jump of as many bytes as characters are left never goes past
    // the place, and text of one-byte characters is crossed in one jump.
    qsizetype at = mark.offset;
    qsizetype count = mark.index;
    if (index < count - index) {
        at = 0;
        count = 0;
    }
    while (count < index) {
        qsizetype to = std::min(at + (index - count), text.size());
        while (to < text.size() && Utf8::is_continuation(text.at(to)))
            ++to;
        count += count_chars(at, to);
        at = to;
    }
    while (count > index) {
        qsizetype from = std::max<qsizetype>(at - (count - index), 0);
        while (from > 0 && Utf8::is_continuation(text.at(from)))
            --from;
        count -= count_chars(from, at);
        at = from;
    }
    // A jump back may land before the place: the last steps are taken a character at a time.
    while (count < index) {
        at = next_char(at);
        ++count;
    }
    mark = Mark{at, count};
    return at;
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

bool TextDocument::space_at(qsizetype offset) const
{
    const char lead = text.at(offset);
    const auto byte = static_cast<unsigned char>(lead);
    if (byte < 0x80)
        return WordCount::is_space(byte);
    if (!WordCount::may_be_space(byte))
        return false;
    const QByteArray sequence = text.mid(offset, Utf8::sequence_length(lead));
    return WordCount::space_at(sequence, 0);
}

bool TextDocument::space_before(qsizetype offset) const
{
    return space_at(previous_char(offset));
}

qsizetype TextDocument::count_words(qsizetype from, qsizetype to) const
{
    const auto [before, after] = text.spans(from, to);
    qsizetype total = WordCount::count(before) + WordCount::count(after);
    // A word that runs across the gap was counted on both sides.
    if (!before.isEmpty() && !after.isEmpty() && !space_before(from + before.size()) && !space_at(from + before.size()))
        --total;
    return total;
}

QByteArray TextDocument::apply(qsizetype pos, qsizetype removed, const QByteArray &added)
{
    Change change;
    change.pos = pos;
    change.removed = removed;
    change.added = added.size();
    change.line = lines.line_of(pos);
    walk = Walk{};
    if (mark.offset > pos)
        mark = Mark{};

    // Only the words between the white space around the edit can change.
    qsizetype from = pos;
    while (from > 0 && !space_before(from))
        from = previous_char(from);
    qsizetype to = pos + removed;
    while (to < text.size() && !space_at(to))
        to = next_char(to);
    const bool whole = from == 0 && to == text.size();
    const qsizetype words_gone = whole ? words : count_words(from, to);
    const bool word_before = from < pos;
    const bool word_after = to > pos + removed;

    // A big insertion's words are counted in two halves, the second half and its characters
    // on another thread while this one indexes the lines and counts the first half.
    std::future<std::pair<qsizetype, qsizetype>> counted;
    qsizetype split = added.size() / 2;
    if (added.size() >= parallel_from) {
        while (split > 0 && Utf8::is_continuation(added[split]))
            --split;
        qsizetype last = split - 1;
        while (last > 0 && Utf8::is_continuation(added[last]))
            --last;
        const bool after_space = WordCount::space_at(added, last);
        try {
            counted = std::async(std::launch::async, [&added, split, after_space] {
                return std::pair{WordCount::count(QByteArrayView(added).sliced(split), after_space),
                                 Utf8::count_chars(added)};
            });
        } catch (const std::system_error &) {
            // No thread to be had: all is counted here.
        }
    }

    change.removed_lines = removed > 0 ? lines.line_of(pos + removed) - change.line : 0;
    // The text first: what it takes is asked for before it changes, so that a refusal leaves
    // it whole. The whole text going is handed over, not copied; a whole new text is taken
    // over.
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
    const int lines_before = lines.count();
    lines.on_edit(pos, removed, added);
    change.added_lines = lines.count() - lines_before + change.removed_lines;
    characters -= Utf8::count_chars(change.removed_text);
    words -= words_gone;
    tag_table.on_delete(pos, removed);
    tag_table.on_insert(pos, added.size());

    if (counted.valid()) {
        const qsizetype first_words = WordCount::count(QByteArrayView(added).first(split));
        const auto [second_words, added_chars] = counted.get();
        const qsizetype added_words = first_words + second_words;
        // Words on both sides of the insertion that run into it are one word with its first
        // or last one.
        words += added_words + word_before + word_after - (word_before && !space_at(pos))
            - (word_after && !space_before(pos + added.size()));
        characters += added_chars;
    } else {
        words += count_words(from, to - removed + added.size());
        characters += Utf8::count_chars(added);
    }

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
    // Counted first, so that the marks take the room they need at once.
    qsizetype count = 0;
    for (qsizetype at = find(pattern, 0, limit); at >= 0; at = find(pattern, at + pattern.size(), limit))
        ++count;
    if (!room_for(count * qint64(sizeof(TagTable::Range)), QStringLiteral("marquer chaque occurrence")))
        return;
    tag_table.reserve(name, count);
    for (qsizetype at = find(pattern, 0, limit); at >= 0; at = find(pattern, last, limit)) {
        tag_table.add(name, at, at + pattern.size());
        if (first < 0)
            first = at;
        last = at + pattern.size();
    }
    if (first >= 0)
        Q_EMIT looks_changed(first, last);
}
