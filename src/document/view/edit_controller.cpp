#include "document/view/edit_controller.h"

#include "document/model/utf8.h"
#include "document/view/place_after_edit.h"
#include "document/view/row_map.h"
#include "document/view/text_stretch.h"

#include <algorithm>

namespace {

// How much of the cursor's line an input method is given on each side of it.
constexpr qsizetype surrounding_bytes = 1024;

// An undo step of its own for what is edited while it lives: whatever step was open is
// closed first, and typing after it starts another.
class OwnStep {
public:
    explicit OwnStep(EditHistory &edits) : history(edits) { history.close_step(); }
    ~OwnStep() { history.close_step(); }
    OwnStep(const OwnStep &) = delete;
    OwnStep &operator=(const OwnStep &) = delete;

private:
    EditHistory &history;
};

} // namespace

EditController::EditController(TextDocument &document, RowMap &row_map, QObject *parent)
    : QObject(parent), doc(document), rows(row_map), bounds(document)
{
    connect(&doc, &TextDocument::changed, this, &EditController::on_changed);
}

QString EditController::with_line_ends(QString chars)
{
    // Looked for first: a text shared with the clipboard would be copied whole to change nothing.
    if (!chars.contains(u'\r'))
        return chars;
    chars.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    chars.replace(u'\r', u'\n');
    return chars;
}

QString EditController::selected_text() const
{
    return doc.chars(selection_start(), selection_end());
}

// ---- the cursor --------------------------------------------------------------------------

void EditController::moved_from(qsizetype old_cursor, qsizetype old_anchor, bool show)
{
    if (cursor_at != old_cursor || anchor_at != old_anchor)
        Q_EMIT cursor_moved(old_cursor, old_anchor);
    if (show)
        Q_EMIT cursor_shown();
}

void EditController::set_cursor(qsizetype cursor, qsizetype anchor)
{
    const qsizetype old_cursor = cursor_at;
    const qsizetype old_anchor = anchor_at;
    cursor_at = std::clamp<qsizetype>(cursor, 0, doc.size());
    anchor_at = anchor < 0 ? cursor_at : std::clamp<qsizetype>(anchor, 0, doc.size());
    aim.reset();
    // Any move ends the typing in progress.
    if (cursor_at != old_cursor || anchor_at != old_anchor)
        doc.history().close_step();
    moved_from(old_cursor, old_anchor, false);
}

qsizetype EditController::target_of(Move how)
{
    switch (how) {
    case Move::NextCluster:
        return bounds.next_cluster(cursor_at);
    case Move::PreviousCluster:
        return bounds.previous_cluster(cursor_at);
    case Move::NextWord:
        return bounds.next_word(cursor_at);
    case Move::PreviousWord:
        return bounds.previous_word(cursor_at);
    case Move::RowBelow:
    case Move::RowAbove:
        if (!aim)
            aim = rows.x_of(cursor_at);
        return rows.beside(cursor_at, how == Move::RowBelow ? 1 : -1, *aim);
    case Move::RowHome:
        return rows.row_home(cursor_at);
    case Move::RowEnd:
        return rows.row_end(cursor_at);
    case Move::DocumentStart:
        return 0;
    case Move::DocumentEnd:
        return doc.size();
    }
    return cursor_at;
}

void EditController::move(Move how, bool select)
{
    qsizetype target = cursor_at;
    // Without Shift, Left and Right first take the cursor to that end of the selection.
    if (!select && has_selection() && (how == Move::NextCluster || how == Move::PreviousCluster))
        target = how == Move::NextCluster ? selection_end() : selection_start();
    else
        target = target_of(how);
    // Up and Down aim where the first of a run of them started.
    const bool vertical = how == Move::RowBelow || how == Move::RowAbove;
    const std::optional<qreal> kept = vertical ? aim : std::nullopt;
    set_cursor(target, select ? anchor_at : -1);
    aim = kept;
    Q_EMIT cursor_shown();
}

void EditController::move_by(qreal dy, bool select)
{
    if (!aim)
        aim = rows.x_of(cursor_at);
    const qreal kept = *aim;
    set_cursor(rows.beside(cursor_at, dy, kept), select ? anchor_at : -1);
    aim = kept;
    Q_EMIT cursor_shown();
}

void EditController::select_all()
{
    set_cursor(doc.size(), 0);
}

std::pair<qsizetype, qsizetype> EditController::line_at(qsizetype offset) const
{
    const int line = doc.line_of(offset);
    return {doc.line_start(line), std::min(doc.line_end(line) + 1, doc.size())};
}

void EditController::select_span(std::pair<qsizetype, qsizetype> first, std::pair<qsizetype, qsizetype> reached)
{
    const qsizetype old_cursor = cursor_at;
    const qsizetype old_anchor = anchor_at;
    if (reached.first < first.first) {
        anchor_at = first.second;
        cursor_at = reached.first;
    } else {
        anchor_at = first.first;
        cursor_at = std::max(reached.second, first.second);
    }
    cursor_at = std::clamp<qsizetype>(cursor_at, 0, doc.size());
    anchor_at = std::clamp<qsizetype>(anchor_at, 0, doc.size());
    aim.reset();
    if (cursor_at != old_cursor || anchor_at != old_anchor)
        doc.history().close_step();
    moved_from(old_cursor, old_anchor, true);
}

// ---- edits -------------------------------------------------------------------------------

void EditController::on_changed(const TextDocument::Change &change)
{
    cursor_at = place_after_edit(change, cursor_at);
    anchor_at = place_after_edit(change, anchor_at);
}

void EditController::user_edit(qsizetype from, qsizetype to, const QByteArray &chars, EditHistory::Grouping grouping)
{
    const qsizetype old_cursor = cursor_at;
    const qsizetype old_anchor = anchor_at;
    to = std::min(to, doc.size());
    if (grouping == EditHistory::Grouping::NewStep) {
        const OwnStep step(doc.history());
        if (!doc.replace(from, to, chars, grouping))
            return;
    } else if (!doc.replace(from, to, chars, grouping)) {
        return;
    }
    anchor_at = cursor_at;
    aim.reset();
    moved_from(old_cursor, old_anchor, true);
}

void EditController::type(const QString &chars)
{
    if (has_selection())
        insert_text(chars);
    else
        user_edit(cursor_at, cursor_at, Utf8::from_utf16(chars), EditHistory::Grouping::Continue);
}

void EditController::insert_text(const QString &chars)
{
    // Asked for before the text is converted: a pasted text can be most of the memory there is.
    if (!doc.room_for(Utf8::size_of(chars), QStringLiteral("insérer ce texte")))
        return;
    user_edit(selection_start(), selection_end(), Utf8::from_utf16(with_line_ends(chars)),
              EditHistory::Grouping::NewStep);
}

void EditController::replace(qsizetype from, qsizetype to, const QString &chars)
{
    from = std::clamp<qsizetype>(from, 0, doc.size());
    set_cursor(std::clamp<qsizetype>(to, from, doc.size()), from);
    insert_text(chars);
}

// `units` UTF-16 units from `from`, forward or back: a character beyond U+FFFF is two.
qsizetype EditController::step_units(qsizetype from, int units) const
{
    qsizetype at = from;
    while (units > 0 && at < doc.size()) {
        const qsizetype next = doc.next_char(at);
        units -= next - at == 4 ? 2 : 1;
        at = next;
    }
    while (units < 0 && at > 0) {
        const qsizetype previous = doc.previous_char(at);
        units += at - previous == 4 ? 2 : 1;
        at = previous;
    }
    return at;
}

void EditController::replace_around_cursor(int from, int length, const QString &chars)
{
    if (has_selection() || (from == 0 && length == 0)) {
        if (has_selection() || chars.contains(u'\n') || chars.contains(u'\r'))
            insert_text(chars);
        else
            type(chars);
        return;
    }
    const qsizetype start = step_units(cursor_at, from);
    replace(start, step_units(start, length), chars);
}

void EditController::erase(Erase how)
{
    if (has_selection()) {
        user_edit(selection_start(), selection_end(), QByteArray(), EditHistory::Grouping::NewStep);
        return;
    }
    switch (how) {
    case Erase::PreviousChar:
        // A run of Backspace is one step; it takes one character back.
        if (cursor_at > 0)
            user_edit(doc.previous_char(cursor_at), cursor_at, QByteArray(), EditHistory::Grouping::Continue);
        break;
    case Erase::NextCluster:
        // A run of Delete is one step; it takes a letter with the marks that go with it.
        if (cursor_at < doc.size())
            user_edit(cursor_at, bounds.next_cluster(cursor_at), QByteArray(), EditHistory::Grouping::Continue);
        break;
    case Erase::WordBefore:
        user_edit(bounds.previous_word(cursor_at), cursor_at, QByteArray(), EditHistory::Grouping::NewStep);
        break;
    case Erase::WordAfter:
        user_edit(cursor_at, bounds.next_word(cursor_at), QByteArray(), EditHistory::Grouping::NewStep);
        break;
    case Erase::LineEnd:
        // The rest of the line, never its line end.
        user_edit(cursor_at, doc.line_end(doc.line_of(cursor_at)), QByteArray(), EditHistory::Grouping::NewStep);
        break;
    }
}

void EditController::new_line()
{
    // Every Enter is a line end of its own step.
    user_edit(selection_start(), selection_end(), QByteArrayLiteral("\n"), EditHistory::Grouping::NewStep);
}

std::optional<QString> EditController::copy()
{
    // Its characters, in UTF-16, beside a copy of its bytes for a moment.
    if (!has_selection()
        || !doc.room_for(3 * (selection_end() - selection_start()), QStringLiteral("copier la sélection")))
        return std::nullopt;
    return selected_text();
}

std::optional<QString> EditController::cut()
{
    std::optional<QString> chars = copy();
    if (chars)
        user_edit(selection_start(), selection_end(), QByteArray(), EditHistory::Grouping::NewStep);
    return chars;
}

bool EditController::drop(qsizetype at, const QString &chars, bool move)
{
    const QString dropped = with_line_ends(chars);
    if (!doc.room_for(Utf8::size_of(dropped), QStringLiteral("insérer ce texte")))
        return false;
    const QByteArray bytes = Utf8::from_utf16(dropped);
    const qsizetype from = selection_start();
    const qsizetype to = selection_end();
    move = move && from < to;
    if (move && at >= from && at <= to)
        return true;
    {
        // Moving text within the document is an insertion then a removal, one step, so no
        // other character loses its tags on the way; the text comes in first so that, should
        // the memory run short in between, nothing of it is lost.
        const OwnStep step(doc.history());
        if (!doc.replace(at, at, bytes, EditHistory::Grouping::NewStep))
            return false;
        if (move) {
            const qsizetype shift = at < from ? bytes.size() : 0;
            doc.replace(from + shift, to + shift, QByteArray(), EditHistory::Grouping::SameStep);
            if (at > to)
                at -= to - from;
        }
    }
    set_cursor(at + bytes.size(), at);
    return true;
}

void EditController::remove_dragged(qsizetype from, qsizetype to)
{
    if (from >= to || to > doc.size())
        return;
    const OwnStep step(doc.history());
    doc.replace(from, to, QByteArray(), EditHistory::Grouping::NewStep);
}

void EditController::undo()
{
    const qsizetype old_cursor = cursor_at;
    const qsizetype old_anchor = anchor_at;
    after_history(old_cursor, old_anchor, doc.undo());
}

void EditController::redo()
{
    const qsizetype old_cursor = cursor_at;
    const qsizetype old_anchor = anchor_at;
    after_history(old_cursor, old_anchor, doc.redo());
}

void EditController::after_history(qsizetype old_cursor, qsizetype old_anchor, std::optional<qsizetype> place)
{
    if (!place)
        return;
    cursor_at = anchor_at = std::clamp<qsizetype>(*place, 0, doc.size());
    aim.reset();
    doc.history().close_step();
    // The text carried the cursor along already: screen readers still hear where it went.
    Q_EMIT cursor_moved(old_cursor, old_anchor);
    Q_EMIT cursor_shown();
}

void EditController::command_insert(qsizetype at, const QByteArray &chars)
{
    const OwnStep step(doc.history());
    doc.replace(std::clamp<qsizetype>(at, 0, doc.size()), std::clamp<qsizetype>(at, 0, doc.size()), chars,
                EditHistory::Grouping::NewStep);
}

void EditController::command_remove(qsizetype from, qsizetype to)
{
    // The closing line end stays.
    to = std::min(to, doc.size());
    const OwnStep step(doc.history());
    if (from < to)
        doc.replace(from, to, QByteArray(), EditHistory::Grouping::NewStep);
}

bool EditController::replace_all(QByteArray chars)
{
    doc.history().close_step();
    if (!doc.replace_all(std::optional<QByteArray>(std::move(chars))))
        return false;
    set_cursor(doc.size());
    return true;
}

bool EditController::rewrite(std::optional<TextDocument::Outcome> outcome,
                             const std::function<QByteArray(QByteArrayView)> &make)
{
    doc.history().close_step();
    if (!doc.rewrite(outcome, make))
        return false;
    set_cursor(doc.size());
    return true;
}

EditController::Surrounding EditController::surrounding() const
{
    const int line = doc.line_of(cursor_at);
    const qsizetype from = std::max(doc.line_start(line), doc.char_start(cursor_at - surrounding_bytes));
    const qsizetype to = std::min(doc.line_end(line), doc.char_start(cursor_at + surrounding_bytes));
    const TextStretch stretch = TextStretch::read(doc, from, std::max(to, cursor_at));
    return Surrounding{stretch.text, static_cast<int>(stretch.unit_at(cursor_at)),
                       static_cast<int>(stretch.unit_at(std::clamp(anchor_at, stretch.start, stretch.end)))};
}
