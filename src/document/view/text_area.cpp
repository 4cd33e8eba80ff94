#include "document/view/text_area.h"

#include "document/model/utf8.h"
#include "document/view/text_area_accessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFontInfo>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// Each line counts this many scroll units beside its bytes, so that the scrollbar moves about
// as much for a line as for a display line's worth of text.
constexpr qsizetype units_per_line = 64;
// Beyond this many bytes, a change is announced to screen readers with its text cut short.
constexpr qsizetype announced_bytes = 1 << 16;
// A selection bigger than this is not offered to other programs or input methods.
constexpr qsizetype shared_selection_bytes = 1 << 20;

QString normalize_line_ends(QString chars)
{
    // Looked for first: a text shared with the clipboard would be copied whole to change nothing.
    if (!chars.contains(u'\r'))
        return chars;
    chars.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    chars.replace(u'\r', u'\n');
    return chars;
}

bool is_typing(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    return text.at(0).isPrint() || text.at(0) == u'\t' || text.at(0).isSurrogate();
}

} // namespace

TextArea::TextArea(QWidget *parent) : QAbstractScrollArea(parent), doc(new TextDocument(this)), display(*doc)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(20, 16, 20, 16);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    // The view paints its own background: nothing behind it is drawn first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    TextAreaAccessible::install();

    display.set_font(font());
    connect(doc, &TextDocument::changed, this, &TextArea::on_changed);
    connect(doc, &TextDocument::looks_changed, this, &TextArea::on_looks_changed);
    connect(doc, &TextDocument::modified_changed, this, [this] { notify(Event::Modified); });
    connect(doc, &TextDocument::refused, this, &TextArea::edit_refused);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TextArea::on_scrollbar_moved);
}

TextArea::~TextArea() = default;

// ---- positions -------------------------------------------------------------------------

TextPos TextArea::insert_position() const
{
    return doc->pos_of(cursor);
}

TextPos TextArea::end_position() const
{
    return doc->pos_of(doc->size() + 1);
}

std::pair<TextPos, TextPos> TextArea::insert_line_bounds() const
{
    const int line = doc->line_of(cursor);
    return {doc->pos_of(doc->line_start(line)), doc->pos_of(doc->line_end(line))};
}

std::optional<TextArea::Selection> TextArea::selection_range() const
{
    if (cursor == anchor)
        return std::nullopt;
    return Selection{doc->pos_of(std::min(cursor, anchor)), doc->pos_of(std::max(cursor, anchor))};
}

void TextArea::set_insert(TextPos pos)
{
    set_cursor(doc->offset_of(pos), -1);
    ensure_cursor_visible();
}

void TextArea::select(TextPos anchor_pos, TextPos cursor_pos)
{
    set_cursor(doc->offset_of(cursor_pos), doc->offset_of(anchor_pos));
}

void TextArea::set_cursor(qsizetype position, qsizetype anchor_position)
{
    const qsizetype old_cursor = cursor;
    const qsizetype old_anchor = anchor;
    cursor = std::clamp<qsizetype>(position, 0, doc->size());
    anchor = anchor_position < 0 ? cursor : std::clamp<qsizetype>(anchor_position, 0, doc->size());
    desired_x = -1;
    if (cursor != old_cursor || anchor != old_anchor)
        doc->history().close_step();
    cursor_moved(old_cursor, old_anchor);
}

void TextArea::show_start()
{
    set_top(Top{});
}

// ---- text ------------------------------------------------------------------------------

QString TextArea::get(TextPos start, TextPos end) const
{
    return doc->chars(doc->offset_of(start), doc->offset_of(end));
}

void TextArea::insert(TextPos pos, const QString &chars)
{
    const qsizetype at = std::min(doc->offset_of(pos), doc->size());
    edit(at, at, Utf8::from_utf16(chars), EditHistory::Grouping::NewStep);
    // A command's change is a step of its own: typing after it starts another.
    doc->history().close_step();
}

void TextArea::remove(TextPos start, TextPos end)
{
    // The closing line end stays.
    const qsizetype from = doc->offset_of(start);
    const qsizetype to = std::min(doc->offset_of(end), doc->size());
    if (from < to)
        edit(from, to, QByteArray(), EditHistory::Grouping::NewStep);
    doc->history().close_step();
}

bool TextArea::replace_all(QByteArray chars)
{
    doc->history().close_step();
    if (!doc->replace_all(std::optional<QByteArray>(std::move(chars))))
        return false;
    set_cursor(doc->size(), -1);
    show_start();
    return true;
}

bool TextArea::rewrite(std::optional<TextDocument::Outcome> outcome,
                       const std::function<QByteArray(QByteArrayView)> &make)
{
    doc->history().close_step();
    if (!doc->rewrite(outcome, make))
        return false;
    set_cursor(doc->size(), -1);
    return true;
}

std::optional<TextPos> TextArea::search(const QString &pattern, TextPos start, TextPos stop) const
{
    const qsizetype found = doc->find(Utf8::from_utf16(pattern), doc->offset_of(start), doc->offset_of(stop));
    if (found < 0)
        return std::nullopt;
    return doc->pos_of(found);
}

bool TextArea::edit(qsizetype from, qsizetype to, const QByteArray &chars, EditHistory::Grouping grouping)
{
    return doc->replace(from, to, chars, grouping);
}

// ---- tags ------------------------------------------------------------------------------

void TextArea::tag_add(const QString &name, TextPos start, TextPos end)
{
    doc->tag_add(name, doc->offset_of(start), doc->offset_of(end));
}

void TextArea::tag_remove(const QString &name, TextPos start, TextPos end)
{
    doc->tag_remove(name, doc->offset_of(start), doc->offset_of(end));
}

void TextArea::tag_matches(const QString &name, const QString &pattern)
{
    doc->tag_matches(name, Utf8::from_utf16(pattern));
}

void TextArea::tag_configure(const QString &name, const TagOptions &options)
{
    doc->tag_configure(name, options);
}

QStringList TextArea::tag_names(TextPos pos) const
{
    return doc->tags().names_at(doc->offset_of(pos));
}

// ---- fonts and colours -----------------------------------------------------------------

void TextArea::set_base_font(const QString &family, int size)
{
    QFont base(family);
    if (size > 0)
        base.setPointSize(size);
    else if (size < 0)
        base.setPixelSize(-size);
    setFont(base);
}

QFont TextArea::actual_base_font() const
{
    const QFontInfo info(font());
    QFont actual(info.family());
    actual.setPointSize(info.pointSize() > 0 ? info.pointSize() : font().pointSize());
    actual.setBold(info.bold());
    actual.setItalic(info.italic());
    actual.setUnderline(info.underline());
    return actual;
}

void TextArea::set_colours(const Colours &colours)
{
    shown_colours = colours;
    QPalette p = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Base, QColor(colours.background));
        p.setColor(group, QPalette::Window, QColor(colours.background));
        p.setColor(group, QPalette::Text, QColor(colours.foreground));
        p.setColor(group, QPalette::Highlight, QColor(colours.select_background));
        p.setColor(group, QPalette::HighlightedText, QColor(colours.select_foreground));
    }
    setPalette(p);
    // The padding around the text belongs to the scroll area, which the application's style
    // sheet paints: only a rule of its own gives it the text's background.
    setStyleSheet(QStringLiteral("TextArea { background-color: %1; }").arg(colours.background));
    viewport()->update();
}

// ---- bindings --------------------------------------------------------------------------

void TextArea::bind(Event event, std::function<void()> handler)
{
    handlers[static_cast<int>(event)] = std::move(handler);
}

void TextArea::unbind(Event event)
{
    handlers[static_cast<int>(event)] = nullptr;
}

bool TextArea::is_bound(Event event) const
{
    return static_cast<bool>(handlers[static_cast<int>(event)]);
}

void TextArea::notify(Event event)
{
    // Copied: the handler may rebind the event.
    const auto handler = handlers[static_cast<int>(event)];
    if (handler)
        handler();
}

// ---- edits -----------------------------------------------------------------------------

void TextArea::on_changed(const TextDocument::Change &change)
{
    const qsizetype removed_end = change.pos + change.removed;
    const qsizetype delta = change.added - change.removed;
    // What lies after the edit moves with it; a place inside what was removed goes to where
    // the edit is; a place right where text comes in ends up after it.
    const auto follow = [&](qsizetype offset) {
        if (offset >= removed_end)
            return offset + delta;
        return offset > change.pos ? change.pos : offset;
    };
    cursor = follow(cursor);
    anchor = follow(anchor);
    if (drop_offset >= 0)
        drop_offset = follow(drop_offset);
    // The top line stays put when text comes in right where it starts (Enter there pushes
    // the rest down).
    if (top.offset > change.pos)
        top.offset = top.offset >= removed_end ? top.offset + delta : change.pos;
    // A short line edited within itself is drawn again alone when it keeps its height.
    const bool within_line = change.removed_lines == 0 && change.added_lines == 0;
    const std::optional<qreal> old_height = within_line ? display.laid_out_height(change.line, 0) : std::nullopt;
    display.on_change(change);
    last_page_top.reset();
    repaint_line(change.pos, within_line && display.piece_count(change.line) == 1 ? old_height : std::nullopt);
    schedule_sync();

    if (QAccessible::isActive()) {
        const auto index = static_cast<int>(doc->char_index(change.pos));
        // A text cut short is cut before a character, never within one.
        if (change.removed > 0) {
            const QByteArrayView gone(change.removed_text);
            qsizetype cut = std::min(gone.size(), announced_bytes);
            while (cut < gone.size() && Utf8::is_continuation(gone[cut]))
                --cut;
            QAccessibleTextRemoveEvent removed(this, index, Utf8::to_utf16(gone.first(cut)));
            QAccessible::updateAccessibility(&removed);
        }
        if (change.added > 0) {
            qsizetype end = change.pos + std::min(change.added, announced_bytes);
            if (end < change.pos + change.added)
                end = doc->char_start(end);
            QAccessibleTextInsertEvent inserted(this, index, doc->chars(change.pos, end));
            QAccessible::updateAccessibility(&inserted);
        }
    }
}

void TextArea::repaint_line(qsizetype offset, std::optional<qreal> old_height)
{
    const DisplayLayout::Row row = display.row_at(offset);
    const std::optional<qreal> y = row_y(DisplayLayout::Row{row.line, row.piece, 0}, 0);
    if (!y) {
        viewport()->update();
        return;
    }
    const qreal height = display.piece(row.line, row.piece).height;
    const qreal bottom = old_height == height ? *y + height : viewport()->height();
    viewport()->update(QRectF(0, *y, viewport()->width(), bottom - *y).toAlignedRect());
}

void TextArea::on_looks_changed(qsizetype from, qsizetype to)
{
    display.on_looks_changed(from, to);
    last_page_top.reset();
    viewport()->update();
    schedule_sync();
}

void TextArea::after_history(std::optional<qsizetype> place)
{
    if (!place)
        return;
    set_cursor(*place, -1);
    ensure_cursor_visible();
}

void TextArea::edit_undo()
{
    after_history(doc->undo());
}

void TextArea::edit_redo()
{
    after_history(doc->redo());
}

QString TextArea::selected_text() const
{
    return doc->chars(std::min(cursor, anchor), std::max(cursor, anchor));
}

bool TextArea::copy_selection()
{
    // Its characters, in UTF-16, beside a copy of its bytes for a moment.
    if (!doc->room_for(3 * std::abs(cursor - anchor), QStringLiteral("copier la sélection")))
        return false;
    QGuiApplication::clipboard()->setText(selected_text());
    return true;
}

void TextArea::edit_cut()
{
    if (cursor != anchor && copy_selection())
        user_edit(std::min(cursor, anchor), std::max(cursor, anchor), QByteArray(), EditHistory::Grouping::NewStep);
}

void TextArea::edit_copy()
{
    if (cursor != anchor)
        copy_selection();
}

void TextArea::edit_paste()
{
    const QString chars = normalize_line_ends(QGuiApplication::clipboard()->text());
    if (!chars.isEmpty())
        insert_user_text(chars);
}

void TextArea::select_all()
{
    set_cursor(doc->size(), 0);
}

// An edit by the user, a step of its own unless it continues one: the cursor ends up after
// it with no selection, in view, and the caret, input methods and screen readers follow it.
void TextArea::user_edit(qsizetype from, qsizetype to, const QByteArray &chars, EditHistory::Grouping grouping)
{
    const qsizetype old_cursor = cursor;
    const qsizetype old_anchor = anchor;
    const bool own_step = grouping == EditHistory::Grouping::NewStep;
    if (own_step)
        doc->history().close_step();
    if (!edit(from, to, chars, grouping))
        return;
    if (own_step)
        doc->history().close_step();
    anchor = cursor;
    desired_x = -1;
    cursor_moved(old_cursor, old_anchor);
    ensure_cursor_visible();
}

// A paste, a drop or an input method's commit over the selection: one undo step.
void TextArea::insert_user_text(const QString &chars)
{
    // Asked for before the text is converted: a pasted text can be most of the memory there is.
    if (!doc->room_for(Utf8::size_of(chars), QStringLiteral("insérer ce texte")))
        return;
    user_edit(std::min(cursor, anchor), std::max(cursor, anchor), Utf8::from_utf16(chars),
              EditHistory::Grouping::NewStep);
}

// Typing: a run of typing within a line is one step; typing over a selection is a step of
// its own, the selection going and the typed text coming in between its new neighbours.
void TextArea::type_text(const QString &chars)
{
    if (cursor != anchor)
        insert_user_text(chars);
    else
        user_edit(cursor, cursor, Utf8::from_utf16(chars), EditHistory::Grouping::Continue);
}

// Deletes from the cursor to `target` (a step of its own), or the selection.
void TextArea::erase_to(qsizetype target)
{
    const qsizetype from = cursor != anchor ? std::min(cursor, anchor) : std::min(cursor, target);
    const qsizetype to = cursor != anchor ? std::max(cursor, anchor) : std::max(cursor, target);
    user_edit(from, std::min(to, doc->size()), QByteArray(), EditHistory::Grouping::NewStep);
}

// ---- moving ----------------------------------------------------------------------------

qsizetype TextArea::next_position(qsizetype offset)
{
    if (offset >= doc->size())
        return doc->size();
    const int line = doc->line_of(offset);
    if (offset == doc->line_end(line))
        return offset + 1;
    // A letter and the marks that go with it are passed over as one.
    DisplayPiece &piece = display.piece(line, display.piece_index(line, offset));
    const qsizetype next = piece.offset_at(piece.layout.nextCursorPosition(piece.unit_at(offset)));
    return next > offset ? next : doc->next_char(offset);
}

qsizetype TextArea::previous_position(qsizetype offset)
{
    if (offset <= 0)
        return 0;
    const int line = doc->line_of(offset);
    if (offset == doc->line_start(line))
        return offset - 1;
    const qsizetype before = doc->previous_char(offset);
    DisplayPiece &piece = display.piece(line, display.piece_index(line, before));
    const qsizetype previous = piece.offset_at(piece.layout.previousCursorPosition(piece.unit_at(offset)));
    return previous < offset ? previous : before;
}

// Word moves stop at line ends: from the end of a line the next word is the start of the
// next line, and from its start the previous word is the end of the line above. A long line's
// piece that ends after white space ends before a word, which is a stop too.
qsizetype TextArea::next_word(qsizetype offset)
{
    if (offset >= doc->size())
        return doc->size();
    const int line = doc->line_of(offset);
    if (offset == doc->line_end(line))
        return offset + 1;
    for (int index = display.piece_index(line, offset); index < display.piece_count(line); ++index) {
        DisplayPiece &piece = display.piece(line, index);
        const qsizetype next =
            piece.offset_at(piece.layout.nextCursorPosition(piece.unit_at(offset), QTextLayout::SkipWords));
        if (next > offset && (next < piece.end || (next < doc->line_end(line) && doc->space_before(next))))
            return next;
        offset = piece.end;
    }
    return doc->line_end(line);
}

qsizetype TextArea::previous_word(qsizetype offset)
{
    if (offset <= 0)
        return 0;
    const int line = doc->line_of(offset);
    if (offset == doc->line_start(line))
        return offset - 1;
    for (int index = display.piece_index(line, doc->previous_char(offset)); index >= 0; --index) {
        DisplayPiece &piece = display.piece(line, index);
        const qsizetype previous =
            piece.offset_at(piece.layout.previousCursorPosition(piece.unit_at(offset), QTextLayout::SkipWords));
        if (previous < offset && (previous > piece.start || (previous > 0 && doc->space_before(previous))))
            return previous;
        offset = piece.start;
    }
    return doc->line_start(line);
}

qsizetype TextArea::row_home(qsizetype offset)
{
    return display.start_of(display.row_at(offset));
}

std::pair<qsizetype, qsizetype> TextArea::row_bounds(qsizetype offset)
{
    const DisplayLayout::Row row = display.row_at(offset);
    const DisplayPiece &piece = display.piece(row.line, row.piece);
    return {piece.row_start(row.row), piece.row_end(row.row)};
}

void TextArea::replace_text(qsizetype from, qsizetype to, const QString &chars)
{
    set_cursor(to, from);
    insert_user_text(chars);
}

qsizetype TextArea::row_end(qsizetype offset)
{
    const DisplayLayout::Row row = display.row_at(offset);
    const DisplayPiece &piece = display.piece(row.line, row.piece);
    const qsizetype end = piece.row_end(row.row);
    if (end == doc->line_end(row.line) || end <= piece.row_start(row.row))
        return end;
    // A wrapped row ends before the space it broke at (or its last letter), so that the
    // cursor stays on it.
    return doc->previous_char(end);
}

qreal TextArea::cursor_x()
{
    const DisplayLayout::Row row = display.row_at(cursor);
    const DisplayPiece &piece = display.piece(row.line, row.piece);
    return piece.layout.lineAt(row.row).cursorToX(piece.unit_at(cursor));
}

// The place `dy` pixels above or below the cursor's row, as near as can be to where Up and
// Down aim.
qsizetype TextArea::vertical_move(qsizetype offset, qreal dy)
{
    if (desired_x < 0)
        desired_x = cursor_x();
    DisplayLayout::Row row = display.row_at(offset);
    if (dy > 0) {
        for (qreal walked = 0; walked < dy;) {
            walked += display.height_of(row);
            if (!display.next(row))
                return doc->size();
        }
    } else {
        for (qreal walked = 0; walked > dy;) {
            if (!display.previous(row))
                return 0;
            walked -= display.height_of(row);
        }
    }
    const DisplayPiece &piece = display.piece(row.line, row.piece);
    const QTextLine line = piece.layout.lineAt(row.row);
    return piece.offset_at(line.xToCursor(desired_x));
}

std::pair<qsizetype, qsizetype> TextArea::word_at(qsizetype offset)
{
    const int line = doc->line_of(offset);
    const qsizetype line_start = doc->line_start(line);
    const qsizetype line_end = doc->line_end(line);
    if (line_start == line_end)
        return {offset, offset};
    DisplayPiece &piece =
        display.piece(line, display.piece_index(line, std::min(offset, doc->previous_char(line_end))));
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, piece.shown);
    const int unit = std::min(piece.unit_at(offset), static_cast<int>(piece.shown.size()) - 1);
    words.setPosition(unit);
    qsizetype start = words.isAtBoundary() ? unit : words.toPreviousBoundary();
    words.setPosition(static_cast<int>(std::max<qsizetype>(start, 0)));
    qsizetype end = words.toNextBoundary();
    if (start < 0)
        start = 0;
    if (end < 0)
        end = piece.shown.size();
    return {piece.offset_at(static_cast<int>(start)), piece.offset_at(static_cast<int>(end))};
}

std::pair<qsizetype, qsizetype> TextArea::line_at(qsizetype offset) const
{
    const int line = doc->line_of(offset);
    return {doc->line_start(line), std::min(doc->line_end(line) + 1, doc->size())};
}

void TextArea::move_cursor(qsizetype position, bool keep_anchor)
{
    const qsizetype old_cursor = cursor;
    const qsizetype old_anchor = anchor;
    cursor = std::clamp<qsizetype>(position, 0, doc->size());
    if (!keep_anchor)
        anchor = cursor;
    // Any move ends the typing in progress.
    if (cursor != old_cursor || anchor != old_anchor)
        doc->history().close_step();
    cursor_moved(old_cursor, old_anchor);
    ensure_cursor_visible();
}

void TextArea::cursor_moved(qsizetype old_cursor, qsizetype old_anchor)
{
    if (cursor == old_cursor && anchor == old_anchor)
        return;
    // A selection is drawn again when there is or was one.
    if (cursor != anchor || old_cursor != old_anchor)
        viewport()->update();
    restart_caret();
    QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImAnchorRectangle | Qt::ImCursorPosition
                                           | Qt::ImAnchorPosition | Qt::ImSurroundingText | Qt::ImCurrentSelection);
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent moved(this, static_cast<int>(doc->char_index(cursor)));
        QAccessible::updateAccessibility(&moved);
        if (cursor != anchor || old_cursor != old_anchor) {
            QAccessibleTextSelectionEvent selected(this, static_cast<int>(doc->char_index(std::min(cursor, anchor))),
                                                   static_cast<int>(doc->char_index(std::max(cursor, anchor))));
            QAccessible::updateAccessibility(&selected);
        }
    }
}

bool TextArea::handle_move_key(QKeyEvent *event)
{
    enum class Op { Char, Word, Row, RowEdge, Document, Page };
    struct Binding {
        QKeySequence::StandardKey key;
        Op op;
        int direction;
        bool select;
    };
    static constexpr Binding bindings[] = {
        {QKeySequence::MoveToNextChar, Op::Char, 1, false},
        {QKeySequence::MoveToPreviousChar, Op::Char, -1, false},
        {QKeySequence::SelectNextChar, Op::Char, 1, true},
        {QKeySequence::SelectPreviousChar, Op::Char, -1, true},
        {QKeySequence::MoveToNextWord, Op::Word, 1, false},
        {QKeySequence::MoveToPreviousWord, Op::Word, -1, false},
        {QKeySequence::SelectNextWord, Op::Word, 1, true},
        {QKeySequence::SelectPreviousWord, Op::Word, -1, true},
        {QKeySequence::MoveToNextLine, Op::Row, 1, false},
        {QKeySequence::MoveToPreviousLine, Op::Row, -1, false},
        {QKeySequence::SelectNextLine, Op::Row, 1, true},
        {QKeySequence::SelectPreviousLine, Op::Row, -1, true},
        {QKeySequence::MoveToStartOfLine, Op::RowEdge, -1, false},
        {QKeySequence::MoveToEndOfLine, Op::RowEdge, 1, false},
        {QKeySequence::SelectStartOfLine, Op::RowEdge, -1, true},
        {QKeySequence::SelectEndOfLine, Op::RowEdge, 1, true},
        {QKeySequence::MoveToStartOfBlock, Op::RowEdge, -1, false},
        {QKeySequence::MoveToEndOfBlock, Op::RowEdge, 1, false},
        {QKeySequence::SelectStartOfBlock, Op::RowEdge, -1, true},
        {QKeySequence::SelectEndOfBlock, Op::RowEdge, 1, true},
        {QKeySequence::MoveToStartOfDocument, Op::Document, -1, false},
        {QKeySequence::MoveToEndOfDocument, Op::Document, 1, false},
        {QKeySequence::SelectStartOfDocument, Op::Document, -1, true},
        {QKeySequence::SelectEndOfDocument, Op::Document, 1, true},
        {QKeySequence::MoveToNextPage, Op::Page, 1, false},
        {QKeySequence::MoveToPreviousPage, Op::Page, -1, false},
        {QKeySequence::SelectNextPage, Op::Page, 1, true},
        {QKeySequence::SelectPreviousPage, Op::Page, -1, true},
    };
    const Binding *binding = nullptr;
    for (const Binding &b : bindings) {
        if (event->matches(b.key)) {
            binding = &b;
            break;
        }
    }
    if (!binding)
        return false;
    event->accept();
    const bool forward = binding->direction > 0;
    const bool vertical = binding->op == Op::Row || binding->op == Op::Page;
    qsizetype target = cursor;
    switch (binding->op) {
    case Op::Char:
        // Without Shift, an arrow first takes the cursor to that end of the selection.
        if (!binding->select && cursor != anchor)
            target = forward ? std::max(cursor, anchor) : std::min(cursor, anchor);
        else
            target = forward ? next_position(cursor) : previous_position(cursor);
        break;
    case Op::Word:
        target = forward ? next_word(cursor) : previous_word(cursor);
        break;
    case Op::Row:
        target = vertical_move(cursor, forward ? 1 : -1);
        break;
    case Op::RowEdge:
        target = forward ? row_end(cursor) : row_home(cursor);
        break;
    case Op::Document:
        target = forward ? doc->size() : 0;
        break;
    case Op::Page: {
        // The page moves, and the cursor with it.
        const qreal page = std::max<qreal>(viewport()->height() - 2 * fontMetrics().height(), fontMetrics().height());
        target = vertical_move(cursor, forward ? page : -page);
        scroll_by(forward ? page : -page);
        break;
    }
    }
    move_cursor(target, binding->select);
    // Up and Down aim where the first of a run of them started.
    if (!vertical)
        desired_x = -1;
    return true;
}

// ---- keys ------------------------------------------------------------------------------

bool TextArea::handle_edit_key(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (event->matches(QKeySequence::Undo)) {
        edit_undo();
    } else if (event->matches(QKeySequence::Redo) || (key == Qt::Key_Y && modifiers == Qt::ControlModifier)) {
        edit_redo();
    } else if (event->matches(QKeySequence::Cut)) {
        edit_cut();
    } else if (event->matches(QKeySequence::Copy)) {
        edit_copy();
    } else if (event->matches(QKeySequence::Paste)) {
        edit_paste();
    } else if (event->matches(QKeySequence::SelectAll)) {
        select_all();
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        erase_to(previous_word(cursor));
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        erase_to(next_word(cursor));
    } else if (event->matches(QKeySequence::DeleteEndOfLine)) {
        // The rest of the line, never its line end.
        erase_to(cursor != anchor ? cursor : doc->line_end(doc->line_of(cursor)));
    } else if ((key == Qt::Key_Backspace || key == Qt::Key_Delete)
               && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        const bool back = key == Qt::Key_Backspace;
        if (cursor != anchor) {
            erase_to(cursor);
        } else if (back ? cursor > 0 : cursor < doc->size()) {
            // A run of Backspace or Delete is one step. Backspace takes one character back;
            // Delete takes a letter with the marks that go with it.
            const qsizetype other = back ? doc->previous_char(cursor) : next_position(cursor);
            user_edit(std::min(cursor, other), std::max(cursor, other), QByteArray(), EditHistory::Grouping::Continue);
        }
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Every Enter is a line end of its own step (Shift+Enter too, never a soft break).
        user_edit(std::min(cursor, anchor), std::max(cursor, anchor), QByteArrayLiteral("\n"),
                  EditHistory::Grouping::NewStep);
    } else {
        return false;
    }
    event->accept();
    return true;
}

void TextArea::keyPressEvent(QKeyEvent *event)
{
    if (handle_edit_key(event) || handle_move_key(event))
        return;
    if (is_typing(event)) {
        type_text(event->text());
        event->accept();
        return;
    }
    event->ignore();
}

void TextArea::keyReleaseEvent(QKeyEvent *event)
{
    QAbstractScrollArea::keyReleaseEvent(event);
    notify(Event::KeyRelease);
}

bool TextArea::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Editing keys and typed letters belong to the text area, before any shortcut.
        auto *key = static_cast<QKeyEvent *>(event);
        static constexpr QKeySequence::StandardKey own[] = {
            QKeySequence::Undo,
            QKeySequence::Redo,
            QKeySequence::Cut,
            QKeySequence::Copy,
            QKeySequence::Paste,
            QKeySequence::SelectAll,
            QKeySequence::DeleteStartOfWord,
            QKeySequence::DeleteEndOfWord,
            QKeySequence::DeleteEndOfLine,
            QKeySequence::MoveToNextWord,
            QKeySequence::MoveToPreviousWord,
            QKeySequence::SelectNextWord,
            QKeySequence::SelectPreviousWord,
            QKeySequence::MoveToStartOfDocument,
            QKeySequence::MoveToEndOfDocument,
            QKeySequence::SelectStartOfDocument,
            QKeySequence::SelectEndOfDocument,
        };
        const bool ours = is_typing(key)
            || std::any_of(std::begin(own), std::end(own),
                           [key](QKeySequence::StandardKey k) { return key->matches(k); });
        if (ours) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        // Tab types a tab here, rather than moving the focus.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(key);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        // The padding around the text belongs to the text area: a click there acts at the
        // nearest place of the text.
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QRect inside = viewport()->geometry();
        const QPoint at = mouse->position().toPoint();
        if (inside.contains(at))
            break;
        const QPoint clamped(std::clamp(at.x(), inside.left(), inside.right()),
                             std::clamp(at.y(), inside.top(), inside.bottom()));
        QMouseEvent forwarded(mouse->type(), QPointF(clamped - inside.topLeft()), mouse->globalPosition(),
                              mouse->button(), mouse->buttons(), mouse->modifiers());
        QCoreApplication::sendEvent(viewport(), &forwarded);
        return true;
    }
    default:
        break;
    }
    return QAbstractScrollArea::event(event);
}

// ---- the mouse -------------------------------------------------------------------------

void TextArea::mousePressEvent(QMouseEvent *event)
{
    doc->history().close_step();
    const QPointF point = event->position();
    last_mouse = point.toPoint();
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        // The selection clipboard goes in where the middle button is pressed.
        const QString chars = normalize_line_ends(QGuiApplication::clipboard()->text(QClipboard::Selection));
        set_cursor(offset_at(point), -1);
        if (!chars.isEmpty())
            insert_user_text(chars);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const bool triple = triple_click_timer.isActive()
        && (point.toPoint() - triple_click_point).manhattanLength() < QApplication::startDragDistance();
    triple_click_timer.stop();
    const qsizetype hit = offset_at(point);
    button_down = true;
    if (triple) {
        // A triple click takes the line of text it falls on, line end included; dragging on
        // goes line by line.
        selecting = Unit::Line;
        selecting_from = line_at(hit);
        set_cursor(selecting_from.second, selecting_from.first);
        return;
    }
    selecting = Unit::Character;
    const qsizetype from = std::min(cursor, anchor);
    const qsizetype to = std::max(cursor, anchor);
    if (!(event->modifiers() & Qt::ShiftModifier) && from < to && hit >= from && hit <= to) {
        // A press inside the selection may start dragging it.
        drag_pending = true;
        press_point = point.toPoint();
        return;
    }
    const qsizetype old_anchor = anchor;
    set_cursor(hit, (event->modifiers() & Qt::ShiftModifier) ? old_anchor : -1);
    selecting_from = {anchor, anchor};
}

void TextArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    drag_pending = false;
    button_down = true;
    const qsizetype hit = offset_at(event->position());
    // A word never reaches across a line end; on an empty line there is none to take.
    selecting = Unit::Word;
    selecting_from = word_at(hit);
    set_cursor(selecting_from.second, selecting_from.first);
    triple_click_timer.start(QApplication::doubleClickInterval(), this);
    triple_click_point = event->position().toPoint();
}

void TextArea::mouseMoveEvent(QMouseEvent *event)
{
    last_mouse = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton) || !button_down)
        return;
    if (drag_pending) {
        if ((last_mouse - press_point).manhattanLength() >= QApplication::startDragDistance()) {
            drag_pending = false;
            button_down = false;
            start_drag();
        }
        return;
    }
    const qsizetype hit = offset_at(event->position());
    // Beyond the view, the text scrolls while the button stays down.
    if (!viewport()->rect().contains(last_mouse))
        autoscroll_timer.start(50, this);
    else
        autoscroll_timer.stop();
    std::pair<qsizetype, qsizetype> reached{hit, hit};
    if (selecting == Unit::Word)
        reached = word_at(hit);
    else if (selecting == Unit::Line)
        reached = line_at(hit);
    const qsizetype old_cursor = cursor;
    const qsizetype old_anchor = anchor;
    if (reached.first < selecting_from.first) {
        anchor = selecting_from.second;
        cursor = reached.first;
    } else {
        anchor = selecting_from.first;
        cursor = std::max(reached.second, selecting_from.second);
    }
    cursor_moved(old_cursor, old_anchor);
    ensure_cursor_visible();
}

void TextArea::mouseReleaseEvent(QMouseEvent *event)
{
    autoscroll_timer.stop();
    button_down = false;
    if (drag_pending && event->button() == Qt::LeftButton) {
        // A click inside the selection, without a drag, places the cursor.
        drag_pending = false;
        set_cursor(offset_at(event->position()), -1);
    }
    if (event->button() == Qt::LeftButton) {
        set_selection_clipboard();
        notify(Event::ButtonRelease);
    }
}

void TextArea::wheelEvent(QWheelEvent *event)
{
    const QPoint pixels = event->pixelDelta();
    qreal dy = 0;
    if (!pixels.isNull())
        dy = -pixels.y();
    else
        dy = -event->angleDelta().y() / 120.0 * QApplication::wheelScrollLines() * fontMetrics().height();
    if (dy == 0) {
        event->ignore();
        return;
    }
    scroll_by(dy);
    event->accept();
}

void TextArea::autoscroll()
{
    const int height = viewport()->height();
    const qreal dy = last_mouse.y() < 0 ? last_mouse.y() : (last_mouse.y() > height ? last_mouse.y() - height : 0);
    if (dy == 0) {
        autoscroll_timer.stop();
        return;
    }
    scroll_by(std::clamp<qreal>(dy, -3 * fontMetrics().height(), 3 * fontMetrics().height()));
    QMouseEvent move(QEvent::MouseMove, QPointF(last_mouse), viewport()->mapToGlobal(QPointF(last_mouse)), Qt::NoButton,
                     Qt::LeftButton, QGuiApplication::keyboardModifiers());
    mouseMoveEvent(&move);
}

void TextArea::set_selection_clipboard()
{
    // What is selected is offered to the middle button of other programs; a huge selection
    // is not copied out for it.
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (cursor != anchor && clipboard->supportsSelection() && std::abs(cursor - anchor) <= shared_selection_bytes)
        clipboard->setText(selected_text(), QClipboard::Selection);
}

void TextArea::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    restart_caret();
    viewport()->update();
}

void TextArea::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    caret_timer.stop();
    viewport()->update();
    // A menu opening over the window leaves the keyboard focus where it is.
    if (event->reason() != Qt::PopupFocusReason)
        notify(Event::FocusOut);
}

void TextArea::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Annuler"), this, &TextArea::edit_undo);
    menu.addAction(QStringLiteral("Rétablir"), this, &TextArea::edit_redo);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Couper"), this, &TextArea::edit_cut);
    menu.addAction(QStringLiteral("Copier"), this, &TextArea::edit_copy);
    menu.addAction(QStringLiteral("Coller"), this, &TextArea::edit_paste);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Tout sélectionner"), this, &TextArea::select_all);
    menu.exec(event->globalPos());
}

// ---- input methods ---------------------------------------------------------------------

void TextArea::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    if (!commit.isEmpty() || event->replacementLength() > 0) {
        // Text around the cursor that the input method replaces, counted in UTF-16 units.
        if (event->replacementLength() > 0 && cursor == anchor) {
            qsizetype from = cursor;
            for (int k = event->replacementStart(); k < 0; ++k)
                from = doc->previous_char(from);
            for (int k = 0; k < event->replacementStart(); ++k)
                from = doc->next_char(from);
            qsizetype to = from;
            for (int k = 0; k < event->replacementLength(); ++k)
                to = doc->next_char(to);
            anchor = std::min(from, doc->size());
            cursor = std::min(to, doc->size());
        }
        // A plain commit (a composed letter, a dead key's accent) is typing like any other key.
        if (event->replacementLength() == 0 && cursor == anchor)
            type_text(normalize_line_ends(commit));
        else
            insert_user_text(normalize_line_ends(commit));
    }
    int preedit_cursor = static_cast<int>(event->preeditString().size());
    QList<QTextLayout::FormatRange> looks;
    for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor) {
            preedit_cursor = attribute.start;
        } else if (attribute.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
            if (format.isValid())
                looks.append(QTextLayout::FormatRange{attribute.start, attribute.length, format});
        }
    }
    display.set_preedit(cursor, event->preeditString(), preedit_cursor, looks);
    last_page_top.reset();
    viewport()->update();
    restart_caret();
    event->accept();
}

QVariant TextArea::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The surrounding text is the stretch of the cursor's line that is laid out around it.
    const auto surrounding = [this]() -> const DisplayPiece & { return display.piece_at(cursor); };
    const QPoint origin = viewport()->geometry().topLeft();
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImHints:
        return QVariant(static_cast<int>(Qt::ImhMultiLine));
    case Qt::ImCursorRectangle:
        return caret_rect(0).translated(origin);
    case Qt::ImAnchorRectangle:
        return character_rect(anchor).translated(origin);
    case Qt::ImFont:
        return font();
    case Qt::ImSurroundingText:
        return surrounding().shown;
    case Qt::ImCursorPosition:
        return surrounding().unit_at(cursor);
    case Qt::ImAnchorPosition: {
        const DisplayPiece &piece = surrounding();
        return piece.unit_at(std::clamp(anchor, piece.start, piece.end));
    }
    case Qt::ImAbsolutePosition:
        return doc->char_index(cursor);
    case Qt::ImCurrentSelection:
        return std::abs(cursor - anchor) <= shared_selection_bytes ? selected_text() : QString();
    case Qt::ImTextBeforeCursor: {
        const DisplayPiece &piece = surrounding();
        return piece.shown.left(piece.unit_at(cursor));
    }
    case Qt::ImTextAfterCursor: {
        const DisplayPiece &piece = surrounding();
        return piece.shown.mid(piece.unit_at(cursor));
    }
    case Qt::ImMaximumTextLength:
        return QVariant();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- drag and drop ---------------------------------------------------------------------

void TextArea::start_drag()
{
    const qsizetype from = std::min(cursor, anchor);
    const qsizetype to = std::max(cursor, anchor);
    auto *mime = new QMimeData;
    mime->setText(selected_text());
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    dropped_here = false;
    const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // Moved somewhere else: the text leaves here. Moved within the text area, the drop took
    // care of it.
    if (done == Qt::MoveAction && !dropped_here && to <= doc->size()) {
        doc->history().close_step();
        edit(from, to, QByteArray(), EditHistory::Grouping::NewStep);
        doc->history().close_step();
    }
}

void TextArea::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls() || event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TextArea::dragMoveEvent(QDragMoveEvent *event)
{
    const QMimeData *source = event->mimeData();
    if (source->hasUrls()) {
        event->acceptProposedAction();
        return;
    }
    if (!source->hasText()) {
        event->ignore();
        return;
    }
    drop_offset = offset_at(event->position());
    viewport()->update();
    event->acceptProposedAction();
}

void TextArea::dragLeaveEvent(QDragLeaveEvent *)
{
    drop_offset = -1;
    viewport()->update();
}

void TextArea::dropEvent(QDropEvent *event)
{
    drop_offset = -1;
    viewport()->update();
    const QMimeData *source = event->mimeData();
    // Dropped files are opened, never typed in as their addresses.
    if (source->hasUrls()) {
        event->acceptProposedAction();
        Q_EMIT files_dropped(source->urls());
        return;
    }
    if (!source->hasText()) {
        event->ignore();
        return;
    }
    // Dropped text goes in as plain text at the drop point; moving text within the area is a
    // removal then an insertion, one step, so no other character loses its tags on the way.
    const QString dropped = normalize_line_ends(source->text());
    if (!doc->room_for(Utf8::size_of(dropped), QStringLiteral("insérer ce texte"))) {
        event->ignore();
        return;
    }
    const QByteArray chars = Utf8::from_utf16(dropped);
    qsizetype at = offset_at(event->position());
    const qsizetype from = std::min(cursor, anchor);
    const qsizetype to = std::max(cursor, anchor);
    const bool move = event->source() == this && event->dropAction() == Qt::MoveAction && from < to;
    doc->history().close_step();
    EditHistory::Grouping how = EditHistory::Grouping::NewStep;
    if (move) {
        dropped_here = true;
        if (at >= from && at <= to) {
            event->acceptProposedAction();
            return;
        }
        // The text comes in first and leaves its old place after: should the memory run short
        // in between, nothing of it is lost.
        if (!edit(at, at, chars, EditHistory::Grouping::NewStep)) {
            event->ignore();
            return;
        }
        const qsizetype shift = at < from ? chars.size() : 0;
        edit(from + shift, to + shift, QByteArray(), EditHistory::Grouping::SameStep);
        if (at > to)
            at -= to - from;
    } else if (!chars.isEmpty() && !edit(at, at, chars, how)) {
        event->ignore();
        return;
    }
    doc->history().close_step();
    set_cursor(at + chars.size(), at);
    event->acceptProposedAction();
}

// ---- the view --------------------------------------------------------------------------

TextArea::Top TextArea::top_of(qsizetype offset)
{
    return Top{display.start_of(display.row_at(offset)), 0};
}

TextArea::Top TextArea::moved(Top from, qreal dy)
{
    DisplayLayout::Row row = display.row_at(from.offset);
    qreal pixel = from.pixel + dy;
    while (pixel < 0) {
        if (!display.previous(row)) {
            pixel = 0;
            break;
        }
        pixel += display.height_of(row);
    }
    for (qreal height = display.height_of(row); pixel >= height; height = display.height_of(row)) {
        DisplayLayout::Row next = row;
        if (!display.next(next)) {
            pixel = height;
            break;
        }
        pixel -= height;
        row = next;
    }
    return Top{display.start_of(row), pixel};
}

// Where the view stands when it shows the end of the text at its bottom.
TextArea::Top TextArea::last_page()
{
    if (last_page_top)
        return *last_page_top;
    DisplayLayout::Row row = display.last_row();
    qreal room = viewport()->height();
    Top place;
    for (;;) {
        const qreal height = display.height_of(row);
        if (height >= room) {
            place = Top{display.start_of(row), height - room};
            break;
        }
        room -= height;
        if (!display.previous(row))
            break;
    }
    last_page_top = place;
    return place;
}

void TextArea::set_top(Top place)
{
    place = std::min(place, last_page());
    const DisplayLayout::Row row = display.row_at(place.offset);
    place.offset = display.start_of(row);
    place.pixel = std::clamp<qreal>(place.pixel, 0, std::max<qreal>(display.height_of(row) - 1, 0));
    if (place != top) {
        top = place;
        viewport()->update();
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImAnchorRectangle);
    }
    sync_scrollbar();
}

void TextArea::scroll_by(qreal dy)
{
    set_top(moved(top, dy));
}

void TextArea::show_offset(qsizetype offset)
{
    const DisplayLayout::Row row = display.row_at(offset);
    const Top wanted{display.start_of(row), 0};
    if (wanted < top) {
        set_top(wanted);
        return;
    }
    const std::optional<qreal> y = row_y(row, 0);
    const qreal height = display.height_of(row);
    if (y && *y + height <= viewport()->height())
        return;
    // Below the view: the row comes up to its bottom.
    set_top(moved(wanted, height - viewport()->height()));
}

void TextArea::ensure_cursor_visible()
{
    show_offset(cursor);
}

std::optional<qreal> TextArea::row_y(const DisplayLayout::Row &row, qreal reach) const
{
    DisplayLayout::Row at = display.row_at(top.offset);
    qreal y = -top.pixel;
    const auto order = [](const DisplayLayout::Row &r) { return std::tuple{r.line, r.piece, r.row}; };
    if (order(row) >= order(at)) {
        const qreal bottom = viewport()->height() + reach;
        while (y < bottom) {
            if (at == row)
                return y;
            y += display.height_of(at);
            if (!display.next(at))
                break;
        }
    } else {
        while (y > -reach && display.previous(at)) {
            y -= display.height_of(at);
            if (at == row)
                return y;
        }
    }
    return std::nullopt;
}

void TextArea::schedule_sync()
{
    if (sync_scheduled)
        return;
    sync_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            sync_scheduled = false;
            // The text may now end above the view: it comes down to show the end.
            set_top(top);
        },
        Qt::QueuedConnection);
}

QRect TextArea::character_rect(qsizetype offset) const
{
    offset = std::clamp<qsizetype>(offset, 0, doc->size());
    const DisplayLayout::Row row = display.row_at(offset);
    const std::optional<qreal> y = row_y(row, far_reach());
    if (!y)
        return {};
    const DisplayPiece &piece = display.piece(row.line, row.piece);
    const QTextLine line = piece.layout.lineAt(row.row);
    const int unit = piece.unit_at(offset);
    const qreal x = line.cursorToX(unit);
    const qreal next_x = offset < piece.end ? line.cursorToX(piece.unit_at(doc->next_char(offset))) : x;
    const qreal text_top = *y + line.y() - piece.row_top(row.row);
    return QRectF(QPointF(std::min(x, next_x), text_top), QPointF(std::max(x, next_x), text_top + line.height()))
        .toAlignedRect();
}

QRect TextArea::caret_rect(qreal reach) const
{
    const DisplayLayout::Row row = display.row_at(cursor);
    const std::optional<qreal> y = row_y(row, reach);
    if (!y)
        return {};
    const DisplayPiece &piece = display.piece(row.line, row.piece);
    int unit = piece.unit_at(cursor);
    if (piece.preedit_unit >= 0)
        unit = piece.preedit_unit + display.preedit_cursor();
    // The text being composed may carry the caret onto the next row.
    const QTextLine line = piece.layout.lineAt(piece.row_of_unit(unit));
    const qreal x = line.cursorToX(unit);
    const qreal text_top = *y + line.y() - piece.row_top(row.row);
    return QRect(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(text_top)), 2,
                 static_cast<int>(std::ceil(line.height())));
}

qsizetype TextArea::offset_at(QPointF point)
{
    DisplayLayout::Row row = display.row_at(top.offset);
    qreal y = -top.pixel;
    while (point.y() < y && display.previous(row))
        y -= display.height_of(row);
    for (;;) {
        const qreal height = display.height_of(row);
        DisplayLayout::Row next = row;
        if (point.y() < y + height || !display.next(next))
            break;
        y += height;
        row = next;
    }
    const DisplayPiece &piece = display.piece(row.line, row.piece);
    return piece.offset_at(piece.layout.lineAt(row.row).xToCursor(point.x()));
}

qsizetype TextArea::units_scale() const
{
    const qsizetype total = doc->size() + qsizetype(doc->line_count()) * units_per_line;
    return total / (qsizetype(1) << 30) + 1;
}

// The scrollbar counts a unit a byte and `units_per_line` a line: about even steps through
// short lines and through one long line alike.
qsizetype TextArea::units_of(qsizetype offset) const
{
    return (offset + qsizetype(doc->line_of(offset)) * units_per_line) / units_scale();
}

qsizetype TextArea::offset_of_units(qsizetype units) const
{
    const qsizetype target = units * units_scale();
    int low = 0;
    int high = doc->line_count() - 1;
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (doc->line_start(middle) + qsizetype(middle) * units_per_line <= target)
            low = middle;
        else
            high = middle - 1;
    }
    return doc->char_start(
        std::clamp(target - qsizetype(low) * units_per_line, doc->line_start(low), doc->line_end(low)));
}

void TextArea::sync_scrollbar()
{
    QScrollBar *bar = verticalScrollBar();
    const Top last = last_page();
    const auto maximum = static_cast<int>(units_of(last.offset) + (last.pixel > 0 ? 1 : 0));
    const qsizetype bottom = offset_at(QPointF(0, viewport()->height()));
    const auto page = static_cast<int>(std::max<qsizetype>(units_of(bottom) - units_of(top.offset), 1));
    const bool moving = moving_scrollbar;
    moving_scrollbar = true;
    bar->setRange(0, maximum);
    bar->setPageStep(page);
    bar->setSingleStep(std::max(page / 20, 1));
    if (!moving)
        bar->setValue(top == last ? maximum : std::min(static_cast<int>(units_of(top.offset)), maximum));
    moving_scrollbar = moving;
}

void TextArea::on_scrollbar_moved(int value)
{
    if (moving_scrollbar)
        return;
    // The view follows where the user puts the scrollbar; the bar stays where it was put.
    moving_scrollbar = true;
    if (value >= verticalScrollBar()->maximum())
        set_top(last_page());
    else
        set_top(value <= 0 ? Top{} : top_of(offset_of_units(value)));
    moving_scrollbar = false;
}

void TextArea::scrollContentsBy(int, int)
{
    // The view moves by its own anchor (see set_top), never by shifting pixels.
}

void TextArea::relayout()
{
    display.set_width(viewport()->width());
    display.set_font(font());
    last_page_top.reset();
    set_top(top);
    viewport()->update();
}

void TextArea::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void TextArea::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        relayout();
}

// ---- drawing ---------------------------------------------------------------------------

void TextArea::restart_caret()
{
    caret_shown = true;
    if (hasFocus())
        caret_timer.start(600, this);
    update_caret();
}

void TextArea::update_caret()
{
    // Only the caret's old and new places need drawing.
    viewport()->update(caret_drawn.adjusted(-2, -2, 2, 2));
    caret_drawn = caret_rect(0);
    viewport()->update(caret_drawn.adjusted(-2, -2, 2, 2));
}

void TextArea::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == triple_click_timer.timerId()) {
        triple_click_timer.stop();
    } else if (event->timerId() == autoscroll_timer.timerId()) {
        autoscroll();
    } else if (event->timerId() == caret_timer.timerId()) {
        // 600 ms shown, 400 ms hidden.
        caret_shown = !caret_shown;
        caret_timer.start(caret_shown ? 600 : 400, this);
        update_caret();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

QList<QTextLayout::FormatRange> TextArea::selection_looks(const DisplayPiece &piece) const
{
    // The selection's colours show only where no tag sets that colour.
    QList<QTextLayout::FormatRange> looks;
    const qsizetype from = std::max(std::min(cursor, anchor), piece.start);
    const qsizetype to = std::min(std::max(cursor, anchor), piece.end);
    if (from >= to)
        return looks;
    for (const TagTable::Run &run : doc->tags().resolve(from, to)) {
        QTextLayout::FormatRange range;
        range.start = piece.unit_at(run.start);
        range.length = piece.unit_at(run.end) - range.start;
        if (!run.options.background)
            range.format.setBackground(QColor(shown_colours.select_background));
        if (!run.options.foreground)
            range.format.setForeground(QColor(shown_colours.select_foreground));
        if (range.format.hasProperty(QTextFormat::BackgroundBrush)
            || range.format.hasProperty(QTextFormat::ForegroundBrush))
            looks.append(range);
    }
    return looks;
}

void TextArea::paint_piece(QPainter &painter, DisplayPiece &piece, qreal y, const QRect &clip)
{
    piece.layout.draw(&painter, QPointF(0, y), selection_looks(piece), clip);
    // A selected line end shows as a space's width of selection after its line.
    const qsizetype from = std::min(cursor, anchor);
    const qsizetype to = std::max(cursor, anchor);
    if (piece.last && from <= piece.end && to > piece.end) {
        const QTextLine last = piece.layout.lineAt(piece.rows() - 1);
        const qreal x = last.x() + last.naturalTextWidth();
        painter.fillRect(QRectF(x, y + last.y(), fontMetrics().horizontalAdvance(u' '), last.height()),
                         QColor(shown_colours.select_background));
    }
}

void TextArea::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    // Only the stretches asked for are drawn: a letter typed and the caret's old and new
    // places are apart, and what lies between them has not changed.
    const QRegion dirty = event->region();
    const QRect clip = event->rect();
    painter.setClipRegion(dirty);
    for (const QRect &part : dirty)
        painter.fillRect(part, palette().brush(QPalette::Base));
    painter.setPen(shown_colours.foreground.isEmpty() ? palette().color(QPalette::Text)
                                                      : QColor(shown_colours.foreground));

    DisplayLayout::Row row = display.row_at(top.offset);
    DisplayPiece *piece = &display.piece(row.line, row.piece);
    qreal y = -top.pixel - piece->row_top(row.row);
    for (;;) {
        const QRect shown = QRectF(0, y, viewport()->width(), piece->height).toAlignedRect();
        if (dirty.intersects(shown))
            paint_piece(painter, *piece, y, (dirty & shown).boundingRect());
        y += piece->height;
        DisplayLayout::Row next{row.line, row.piece, piece->rows() - 1};
        if (y > clip.bottom() || !display.next(next))
            break;
        row = next;
        piece = &display.piece(row.line, row.piece);
    }

    const QColor insertion(shown_colours.insertion.isEmpty() ? QStringLiteral("#000000") : shown_colours.insertion);
    if (hasFocus() && (caret_shown || display.preedit_offset() >= 0)) {
        caret_drawn = caret_rect(0);
        painter.fillRect(caret_drawn, insertion);
    }
    if (drop_offset >= 0) {
        QRect at = character_rect(drop_offset);
        at.setWidth(2);
        painter.fillRect(at, insertion);
    }
    display.trim();
}
