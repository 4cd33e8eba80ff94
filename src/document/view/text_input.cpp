/*
 * Turns keys, mouse, wheel, input method and drag events into calls on the edit controller, the
 * scroller and the display layout. Keys are tried as edits, then as moves, then as typing. A mouse
 * press fixes a unit and a starting stretch, which later moves extend until the release; a press
 * inside the selection waits to see whether it becomes a drag. Cursor moves must be reported back
 * through cursor_moved(), which keeps the shared selection and the composed text in step with the
 * cursor.
 */
#include "document/view/text_input.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDrag>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCharFormat>
#include <algorithm>

namespace {

// A selection bigger than this is not offered to other programs or input methods.
constexpr qsizetype shared_selection_bytes = 1 << 20;

// Shift may be held, but Ctrl, Alt or Meta rule typing out. Only the first unit is looked at. A
// character beyond the first 65536 begins with a surrogate, which does not count as printable by
// itself, so it is let in separately, as is the tab.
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

TextInput::TextInput(QAbstractScrollArea &scroll_area, EditController &controller, ViewScroll &view,
                     DisplayLayout &layout, QObject *parent)
    : QObject(parent), area(scroll_area), edits(controller), scroll(view), display(layout)
{
}

// ---- keys --------------------------------------------------------------------------------

bool TextInput::claims(const QKeyEvent *event) const
{
    // Editing keys and typed letters belong to the text area, before any shortcut.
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
    // This only answers the question: the event is neither accepted nor acted on, so key_press()
    // still has to get it.
    return is_typing(event) || std::any_of(std::begin(own), std::end(own), [event](QKeySequence::StandardKey k) {
               return event->matches(k);
           });
}

bool TextInput::key_press(QKeyEvent *event)
{
    // Typing comes last, so a key bound to an edit or a move never puts its text in the document.
    // False means the event was not used and is left to the caller.
    if (edit_key(event) || move_key(event))
        return true;
    if (is_typing(event)) {
        edits.type(event->text());
        event->accept();
        return true;
    }
    return false;
}

bool TextInput::edit_key(QKeyEvent *event)
{
    using Erase = EditController::Erase;
    // The keypad flag is dropped because the Ctrl+Y test below compares the modifiers for
    // equality.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (event->matches(QKeySequence::Undo)) {
        edits.undo();
    } else if (event->matches(QKeySequence::Redo) || (key == Qt::Key_Y && modifiers == Qt::ControlModifier)) {
        edits.redo();
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::SelectAll)) {
        edits.select_all();
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        edits.erase(Erase::WordBefore);
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        edits.erase(Erase::WordAfter);
    } else if (event->matches(QKeySequence::DeleteEndOfLine)) {
        edits.erase(Erase::LineEnd);
    } else if ((key == Qt::Key_Backspace || key == Qt::Key_Delete)
               && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // Backspace asks for one character and Delete for a whole cluster, so a letter with a
        // separate accent is treated differently from each side. Shift makes no difference here;
        // combinations with Ctrl, Alt or Meta are handled only if a standard binding above
        // matched.
        edits.erase(key == Qt::Key_Backspace ? Erase::PreviousChar : Erase::NextCluster);
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Shift+Enter too ends a line, never a soft break.
        edits.new_line();
    } else {
        return false;
    }
    event->accept();
    return true;
}

bool TextInput::move_key(QKeyEvent *event)
{
    using Move = EditController::Move;
    struct Binding {
        QKeySequence::StandardKey key;
        std::optional<Move> move; // none: a page
        // Used for pages alone, as the sign of the distance; the other moves carry their direction
        // in `move`.
        int direction;
        bool select;
    };
    // The first matching entry wins. Start and end of a block go to the same row moves as start
    // and end of a line, so in a wrapped line they stay within the row.
    static const Binding bindings[] = {
        {QKeySequence::MoveToNextChar, Move::NextCluster, 1, false},
        {QKeySequence::MoveToPreviousChar, Move::PreviousCluster, -1, false},
        {QKeySequence::SelectNextChar, Move::NextCluster, 1, true},
        {QKeySequence::SelectPreviousChar, Move::PreviousCluster, -1, true},
        {QKeySequence::MoveToNextWord, Move::NextWord, 1, false},
        {QKeySequence::MoveToPreviousWord, Move::PreviousWord, -1, false},
        {QKeySequence::SelectNextWord, Move::NextWord, 1, true},
        {QKeySequence::SelectPreviousWord, Move::PreviousWord, -1, true},
        {QKeySequence::MoveToNextLine, Move::RowBelow, 1, false},
        {QKeySequence::MoveToPreviousLine, Move::RowAbove, -1, false},
        {QKeySequence::SelectNextLine, Move::RowBelow, 1, true},
        {QKeySequence::SelectPreviousLine, Move::RowAbove, -1, true},
        {QKeySequence::MoveToStartOfLine, Move::RowHome, -1, false},
        {QKeySequence::MoveToEndOfLine, Move::RowEnd, 1, false},
        {QKeySequence::SelectStartOfLine, Move::RowHome, -1, true},
        {QKeySequence::SelectEndOfLine, Move::RowEnd, 1, true},
        {QKeySequence::MoveToStartOfBlock, Move::RowHome, -1, false},
        {QKeySequence::MoveToEndOfBlock, Move::RowEnd, 1, false},
        {QKeySequence::SelectStartOfBlock, Move::RowHome, -1, true},
        {QKeySequence::SelectEndOfBlock, Move::RowEnd, 1, true},
        {QKeySequence::MoveToStartOfDocument, Move::DocumentStart, -1, false},
        {QKeySequence::MoveToEndOfDocument, Move::DocumentEnd, 1, false},
        {QKeySequence::SelectStartOfDocument, Move::DocumentStart, -1, true},
        {QKeySequence::SelectEndOfDocument, Move::DocumentEnd, 1, true},
        {QKeySequence::MoveToNextPage, std::nullopt, 1, false},
        {QKeySequence::MoveToPreviousPage, std::nullopt, -1, false},
        {QKeySequence::SelectNextPage, std::nullopt, 1, true},
        {QKeySequence::SelectPreviousPage, std::nullopt, -1, true},
    };
    const auto binding = std::find_if(std::begin(bindings), std::end(bindings),
                                      [event](const Binding &b) { return event->matches(b.key); });
    if (binding == std::end(bindings))
        return false;
    event->accept();
    if (binding->move) {
        edits.move(*binding->move, binding->select);
        return true;
    }
    // The page moves, and the cursor with it.
    const int line_height = area.fontMetrics().height();
    // Two lines of the old page stay in view: with a height of 400 and lines of 20, a page is 360.
    // In a view only 30 high it is still one line, 20, so the key never scrolls by nothing or
    // backwards.
    const qreal page = binding->direction * std::max(area.viewport()->height() - 2 * line_height, line_height);
    scroll.scroll_by(page);
    edits.move_by(page, binding->select);
    return true;
}

// ---- the mouse ---------------------------------------------------------------------------

void TextInput::mouse_press(QMouseEvent *event)
{
    // Done for every button, before the press can move the cursor or insert text, so that what
    // follows is not added to the step before it.
    edits.document().history().close_step();
    const QPointF point = event->position();
    last_mouse = point.toPoint();
    if (event->button() == Qt::MiddleButton && board->supports_selection()) {
        // The X selection goes in where the middle button is pressed.
        const QString chars = board->text(QClipboard::Selection);
        edits.set_cursor(hit(point));
        if (!chars.isEmpty())
            edits.insert_text(chars);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // The third press must come while the timer started by the double click runs, and near that
    // click. The timer is stopped right after, so a fourth press counts as a single one.
    const bool triple = triple_click_timer.isActive()
        && (point.toPoint() - triple_click_point).manhattanLength() < QApplication::startDragDistance();
    triple_click_timer.stop();
    const qsizetype at = hit(point);
    button_down = true;
    if (triple) {
        // A triple click takes the line of text it falls on, line end included; dragging on
        // goes line by line.
        selecting = Unit::Line;
        selecting_from = edits.line_at(at);
        // The cursor goes to the end of the line and the anchor to its start.
        edits.set_cursor(selecting_from.second, selecting_from.first);
        return;
    }
    selecting = Unit::Character;
    // Both ends of the selection count as inside. The cursor is left alone for now: mouse_move()
    // may turn the press into a drag, and mouse_release() places the cursor if it did not. With
    // Shift held, the press extends the selection instead.
    if (!(event->modifiers() & Qt::ShiftModifier) && edits.has_selection() && at >= edits.selection_start()
        && at <= edits.selection_end()) {
        // A press inside the selection may start dragging it.
        drag_pending = true;
        press_point = point.toPoint();
        return;
    }
    edits.set_cursor(at, (event->modifiers() & Qt::ShiftModifier) ? edits.anchor() : -1);
    // Read after the cursor is set, so it is the anchor now in force: the old one for a Shift
    // press, the new one for a plain press. The empty stretch is what a drag by characters grows
    // from.
    selecting_from = {edits.anchor(), edits.anchor()};
}

void TextInput::mouse_double_click(QMouseEvent *event)
{
    // Other buttons know no double click, so two quick middle clicks insert the selection twice.
    if (event->button() != Qt::LeftButton) {
        mouse_press(event);
        return;
    }
    drag_pending = false;
    button_down = true;
    // A word never reaches across a line end; on an empty line there is none to take.
    selecting = Unit::Word;
    selecting_from = edits.word_at(hit(event->position()));
    edits.set_cursor(selecting_from.second, selecting_from.first);
    triple_click_timer.start(QApplication::doubleClickInterval(), this);
    triple_click_point = event->position().toPoint();
}

void TextInput::mouse_move(QMouseEvent *event)
{
    last_mouse = event->position().toPoint();
    // The held button is not enough: `button_down` also says that the press began a selection
    // here. It is cleared when a drag starts, so stray moves afterwards select nothing.
    if (!(event->buttons() & Qt::LeftButton) || !button_down)
        return;
    if (drag_pending) {
        if ((last_mouse - press_point).manhattanLength() >= QApplication::startDragDistance()) {
            drag_pending = false;
            // Cleared before the drag starts, since start_drag() returns only when the drag is
            // over and the release may go to the drop's target instead.
            button_down = false;
            start_drag();
        }
        return;
    }
    const qsizetype at = hit(event->position());
    // Beyond the view, the text scrolls while the button stays down.
    if (!area.viewport()->rect().contains(last_mouse))
        autoscroll_timer.start(50, this);
    else
        autoscroll_timer.stop();
    std::pair<qsizetype, qsizetype> reached{at, at};
    if (selecting == Unit::Word)
        reached = edits.word_at(at);
    else if (selecting == Unit::Line)
        reached = edits.line_at(at);
    // Both whole stretches are handed over, the one first pressed and the one reached, so dragging
    // by words or lines keeps to whole units in either direction.
    edits.select_span(selecting_from, reached);
}

void TextInput::mouse_release(QMouseEvent *event)
{
    autoscroll_timer.stop();
    button_down = false;
    if (drag_pending && event->button() == Qt::LeftButton) {
        // A click inside the selection, without a drag, places the cursor.
        drag_pending = false;
        // The click was held back by mouse_press(), so this is the first time it moves the cursor.
        edits.set_cursor(hit(event->position()));
    }
    // While the button was down, cursor_moved() made no offers, so a mouse selection is offered
    // once, when finished, and not at every step.
    if (event->button() == Qt::LeftButton)
        offer_selection();
}

void TextInput::wheel(QWheelEvent *event)
{
    // Pixel distances, where the device gives them, are used as they are. Otherwise one notch is
    // 120: a notch down (-120) with 3 lines a notch and lines of 20 scrolls by +60. The sign is
    // turned because a positive wheel delta means up, while scroll_by() takes down as positive.
    const QPoint pixels = event->pixelDelta();
    qreal dy = 0;
    if (!pixels.isNull())
        dy = -pixels.y();
    else
        dy = -event->angleDelta().y() / 120.0 * QApplication::wheelScrollLines() * area.fontMetrics().height();
    // A purely sideways turn ends here and is left for others to handle.
    if (dy == 0) {
        event->ignore();
        return;
    }
    scroll.scroll_by(dy);
    event->accept();
}

void TextInput::autoscroll()
{
    const int height = area.viewport()->height();
    // The distance past the edge sets the speed. In a view 400 high, a pointer at 430 gives 30 a
    // tick; one at 500 gives 100, held to 60 when lines are 20 high. A pointer beside the view,
    // but not above or below it, gives 0 and ends the scrolling.
    const qreal dy = last_mouse.y() < 0 ? last_mouse.y() : (last_mouse.y() > height ? last_mouse.y() - height : 0);
    if (dy == 0) {
        autoscroll_timer.stop();
        return;
    }
    const int line_height = area.fontMetrics().height();
    scroll.scroll_by(std::clamp<qreal>(dy, -3 * line_height, 3 * line_height));
    // A pointer at rest sends no moves, so one is made up to extend the selection to the text that
    // has scrolled under it. It must report the left button as held, or mouse_move() would ignore
    // it. That call also starts the timer again while the pointer is outside.
    QMouseEvent move(QEvent::MouseMove, QPointF(last_mouse), area.viewport()->mapToGlobal(QPointF(last_mouse)),
                     Qt::NoButton, Qt::LeftButton, QGuiApplication::keyboardModifiers());
    mouse_move(&move);
}

void TextInput::timerEvent(QTimerEvent *event)
{
    // A basic timer keeps firing until stopped; stopping it at the first tick is what ends the
    // wait for a third click.
    if (event->timerId() == triple_click_timer.timerId())
        triple_click_timer.stop();
    else if (event->timerId() == autoscroll_timer.timerId())
        autoscroll();
    else
        QObject::timerEvent(event);
}

// ---- the clipboards ----------------------------------------------------------------------

void TextInput::cut()
{
    // When the controller gives nothing back, the clipboard keeps what it had.
    if (const std::optional<QString> chars = edits.cut())
        board->set_text(*chars, QClipboard::Clipboard);
}

void TextInput::copy()
{
    if (const std::optional<QString> chars = edits.copy())
        board->set_text(*chars, QClipboard::Clipboard);
}

void TextInput::paste()
{
    const QString chars = board->text(QClipboard::Clipboard);
    // An empty clipboard, or one without text, changes nothing, not even the selection.
    if (!chars.isEmpty())
        edits.insert_text(chars);
}

// Losing the selection takes nothing back: the text offered last stays available for the middle
// button.
void TextInput::offer_selection()
{
    // What is selected, with the mouse or the keyboard, is offered to the middle button of
    // other programs; a huge selection is not copied out for it.
    if (edits.has_selection() && board->supports_selection()
        && edits.selection_end() - edits.selection_start() <= shared_selection_bytes)
        board->set_text(edits.selected_text(), QClipboard::Selection);
}

void TextInput::cursor_moved()
{
    if (!button_down)
        offer_selection();
    // Composed text follows the cursor. It is set again only when its place differs, from the
    // copies kept by input_method().
    if (!preedit.isEmpty() && display.preedit_offset() != edits.cursor())
        display.set_preedit(edits.cursor(), preedit, preedit_cursor, preedit_looks);
}

// ---- input methods -----------------------------------------------------------------------

void TextInput::input_method(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    // The commit goes in first, because the composed text is then placed at the cursor as the
    // commit left it. An empty commit with a replacement length is a plain deletion and must still
    // go through.
    if (!commit.isEmpty() || event->replacementLength() > 0)
        edits.replace_around_cursor(event->replacementStart(), event->replacementLength(), commit);
    preedit = event->preeditString();
    // The end of the composed text is the default place for its cursor; a Cursor attribute
    // overrides it below.
    preedit_cursor = static_cast<int>(preedit.size());
    preedit_looks.clear();
    for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor) {
            preedit_cursor = attribute.start;
        } else if (attribute.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
            if (format.isValid())
                preedit_looks.append(QTextLayout::FormatRange{attribute.start, attribute.length, format});
        }
    }
    // An empty string is passed on too: that is how finished or cancelled composing leaves the
    // display.
    display.set_preedit(edits.cursor(), preedit, preedit_cursor, preedit_looks);
    Q_EMIT preedit_changed();
    event->accept();
}

QVariant TextInput::input_method_query(Qt::InputMethodQuery query) const
{
    // Places are counted in UTF-16 units of the stretch of the cursor's line around it.
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImHints:
        return QVariant(static_cast<int>(Qt::ImhMultiLine));
    case Qt::ImSurroundingText:
        // This text and the cursor and anchor places below come from the same surrounding stretch,
        // and must, as the places are counted from its start.
        return edits.surrounding().text;
    case Qt::ImCursorPosition:
        return edits.surrounding().cursor;
    case Qt::ImAnchorPosition:
        return edits.surrounding().anchor;
    case Qt::ImCurrentSelection:
        return edits.selection_end() - edits.selection_start() <= shared_selection_bytes ? edits.selected_text()
                                                                                         : QString();
    case Qt::ImTextBeforeCursor: {
        // The text before and the text after split one stretch at the cursor: "hello" with the
        // cursor at 2 gives "he" here and "llo" below.
        const EditController::Surrounding around = edits.surrounding();
        return around.text.left(around.cursor);
    }
    case Qt::ImTextAfterCursor: {
        const EditController::Surrounding around = edits.surrounding();
        return around.text.mid(around.cursor);
    }
    default:
        return {};
    }
}

// ---- drag and drop -----------------------------------------------------------------------

void TextInput::start_drag()
{
    // Taken before the drag runs, since a drop may change the selection while exec() waits.
    const qsizetype from = edits.selection_start();
    const qsizetype to = edits.selection_end();
    auto *mime = new QMimeData;
    mime->setText(edits.selected_text());
    auto *drag = new QDrag(&area);
    drag->setMimeData(mime);
    // Reset before exec(), because drop() sets it while exec() is still running. The drag takes
    // over the mime data, so it is not deleted here.
    dropped_here = false;
    const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // Moved somewhere else: the text leaves here. Moved within the text area, the drop took
    // care of it.
    if (done == Qt::MoveAction && !dropped_here)
        edits.remove_dragged(from, to);
}

void TextInput::drag_enter(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls() || event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TextInput::drag_move(QDragMoveEvent *event)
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
    // The place is kept for painting, hence the repaint; -1 stands for no place. Files are let
    // through above without one, as they are not inserted at a position.
    drop_place = hit(event->position());
    area.viewport()->update();
    event->acceptProposedAction();
}

void TextInput::drag_leave()
{
    drop_place = -1;
    area.viewport()->update();
}

void TextInput::drop(QDropEvent *event)
{
    drop_place = -1;
    area.viewport()->update();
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
    // It is a move only when the text comes from this very area; text from elsewhere is inserted,
    // and removing the original is up to its source.
    const bool move = event->source() == &area && event->dropAction() == Qt::MoveAction;
    if (move)
        dropped_here = true;
    // A refused drop is ignored, so that the source is not told its text was taken.
    if (edits.drop(hit(event->position()), source->text(), move))
        event->acceptProposedAction();
    else
        event->ignore();
}
