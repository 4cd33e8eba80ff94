#pragma once

#include "document/model/text_document.h"
#include "document/view/caret_blink.h"
#include "document/view/display_layout.h"
#include "document/view/edit_controller.h"
#include "document/view/text_area_announcer.h"
#include "document/view/text_input.h"
#include "document/view/text_painter.h"
#include "document/view/view_scroll.h"

#include <QAbstractScrollArea>
#include <QUrl>
#include <functional>
#include <optional>
#include <utility>

class QScrollBar;

// The text area: the view of a document that the window owns. Commands use only this class's
// own interface, in line.column positions counted in characters. It wires its rooms together:
// the edit controller (cursor, selection, edits), input (events into edits), the layout and
// the painter (what is on screen), the view's scrolling, and what screen readers are told.
class TextArea : public QAbstractScrollArea {
    Q_OBJECT

public:
    enum class Event { Modified, KeyRelease, ButtonRelease, FocusOut };
    struct Colours {
        QString background;
        QString foreground;
        QString insertion;
        QString select_background;
        QString select_foreground;
    };
    using Selection = std::pair<TextPos, TextPos>;

    explicit TextArea(TextDocument &document, QWidget *parent = nullptr);
    ~TextArea() override;

    TextDocument &document() { return doc; }
    const TextDocument &document() const { return doc; }
    // Shows where the view stands on `bar` too, as one with the text area's own scrollbar.
    void show_scroll_on(QScrollBar *bar) { scroll.show_on(bar); }

    // Positions.
    TextPos insert_position() const;
    TextPos end_position() const; // just after the closing line end
    std::pair<TextPos, TextPos> insert_line_bounds() const;
    std::optional<Selection> selection_range() const;
    // Places the insertion cursor and brings it into view.
    void set_insert(TextPos pos);
    // Selects from `anchor` to `cursor`, where the insertion cursor goes.
    void select(TextPos anchor, TextPos cursor);
    // Scrolls the view back to the first line.
    void show_start() { scroll.show_start(); }

    // Text.
    QString get(TextPos start, TextPos end) const;
    qsizetype word_count() const { return doc.word_count(); }
    void insert(TextPos pos, const QString &chars);
    void remove(TextPos start, TextPos end);
    // Everything goes and `chars` (UTF-8, line ends as '\n') come in at 1.0, as removing the
    // whole text and inserting would: two undo steps, and every tag gone. The view goes back
    // to the first line, the cursor to the end of the text. False, and nothing changed, when
    // the memory for it is not there (`edit_refused` says so).
    bool replace_all(QByteArray chars);
    // Replaces the whole text with what `make` gives from it, which must be `outcome`, as
    // `replace_all` does; without an outcome the same text comes back in, still as two undo
    // steps.
    bool rewrite(std::optional<TextDocument::Outcome> outcome, const std::function<QByteArray(QByteArrayView)> &make);
    std::optional<TextPos> search(const QString &pattern, TextPos start, TextPos stop) const;

    // Tags.
    void tag_add(const QString &name, TextPos start, TextPos end);
    void tag_remove(const QString &name, TextPos start, TextPos end);
    // Adds the tag over every match of `pattern` (none when empty), taken from left to right.
    void tag_matches(const QString &name, const QString &pattern);
    void tag_configure(const QString &name, const TagOptions &options);
    QStringList tag_names(TextPos pos) const;

    // The base font, and the font the system actually uses for it.
    void set_base_font(const QString &family, int size);
    QFont actual_base_font() const;

    void set_colours(const Colours &colours);
    const Colours &colours() const { return shown_colours; }

    // The own modified flag: every edit sets it; its rise is signalled once, queued.
    bool modified_flag() const { return doc.modified(); }
    void set_modified_flag(bool modified) { doc.set_modified(modified); }

    // One handler per event; binding again replaces it, unbinding an absent one is harmless.
    void bind(Event event, std::function<void()> handler);
    void unbind(Event event);
    bool is_bound(Event event) const;

    // The standard editing actions.
    void edit_undo() { edits.undo(); }
    void edit_redo() { edits.redo(); }
    void edit_cut() { input.cut(); }
    void edit_copy() { input.copy(); }
    void edit_paste() { input.paste(); }
    void select_all() { edits.select_all(); }

    // Offsets are byte offsets into the full text.
    qsizetype offset_of(TextPos pos) const { return doc.offset_of(pos); }
    TextPos pos_of(qsizetype offset) const { return doc.pos_of(offset); }

    // The selection and the cursor in bytes, for the accessibility interface.
    qsizetype cursor_offset() const { return edits.cursor(); }
    qsizetype anchor_offset() const { return edits.anchor(); }
    void set_cursor(qsizetype position, qsizetype anchor_position) { edits.set_cursor(position, anchor_position); }
    // Where the character at `offset` is drawn, in viewport coordinates (empty when it lies
    // far outside the view), and the offset at a point of the viewport.
    QRect character_rect(qsizetype offset) const { return scroll.character_rect(offset); }
    qsizetype offset_at(QPointF point) const { return scroll.offset_at(point); }
    // Scrolls so that `offset` is on screen.
    void show_offset(qsizetype offset) { scroll.show_offset(offset); }
    // Where the display line holding `offset` starts and ends.
    std::pair<qsizetype, qsizetype> row_bounds(qsizetype offset);
    // Puts `chars` in place of [from, to) as one undo step, as a paste would.
    void replace_text(qsizetype from, qsizetype to, const QString &chars) { edits.replace(from, to, chars); }

Q_SIGNALS:
    // Files were dropped on the text area: they are to be opened, never typed in.
    void files_dropped(const QList<QUrl> &urls);
    // An edit or a command was refused, for want of memory or because the document would grow
    // past its largest size; nothing changed, and `message` says why, in French.
    void edit_refused(const QString &message);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override { input.mouse_press(event); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { input.mouse_double_click(event); }
    void mouseMoveEvent(QMouseEvent *event) override { input.mouse_move(event); }
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override { input.wheel(event); }
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override { input.input_method(event); }
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void dragEnterEvent(QDragEnterEvent *event) override { input.drag_enter(event); }
    void dragMoveEvent(QDragMoveEvent *event) override { input.drag_move(event); }
    void dragLeaveEvent(QDragLeaveEvent *) override { input.drag_leave(); }
    void dropEvent(QDropEvent *event) override { input.drop(event); }
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend struct TextAreaProbe;

    void on_changed(const TextDocument::Change &change);
    void on_looks_changed(qsizetype from, qsizetype to);
    void on_cursor_moved(qsizetype old_cursor, qsizetype old_anchor);
    // Draws again the rows an edit changed.
    void repaint_rows(const DisplayLayout::Damage &damage);
    // Runs the handler bound to `event`, if any.
    void notify(Event event);
    void relayout();
    QRect caret_rect() const { return painter.caret_rect(edits.cursor(), 0); }

    TextDocument &doc;
    // What is laid out for the screen: a cache, filled in by queries too.
    mutable DisplayLayout display;
    EditController edits;
    mutable ViewScroll scroll;
    TextPainter painter;
    TextInput input;
    CaretBlink caret;
    TextAreaAnnouncer announcer;
    Colours shown_colours;
    std::function<void()> handlers[4];
};
