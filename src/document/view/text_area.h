#pragma once

#include "document/model/text_document.h"
#include "document/view/display_layout.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QUrl>
#include <functional>
#include <optional>
#include <utility>

// The text area: it shows the document, straight from its text, and turns keys, the mouse,
// input methods and drops into edits. Commands use only this class's own interface, in
// line.column positions counted in characters.
//
// Only what is on screen is laid out. The view is anchored to the display line at its top
// (and how much of it is scrolled out), never to a sum of estimated heights, so that
// scrolling, a resize or a new font leave the user where they were.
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

    explicit TextArea(QWidget *parent = nullptr);
    ~TextArea() override;

    TextDocument &document() { return *doc; }
    const TextDocument &document() const { return *doc; }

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
    void show_start();

    // Text.
    QString get(TextPos start, TextPos end) const;
    qsizetype word_count() const { return doc->word_count(); }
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
    bool modified_flag() const { return doc->modified(); }
    void set_modified_flag(bool modified) { doc->set_modified(modified); }

    // One handler per event; binding again replaces it, unbinding an absent one is harmless.
    void bind(Event event, std::function<void()> handler);
    void unbind(Event event);
    bool is_bound(Event event) const;

    // The standard editing actions.
    void edit_undo();
    void edit_redo();
    void edit_cut();
    void edit_copy();
    void edit_paste();
    void select_all();

    // Offsets are byte offsets into the full text.
    qsizetype offset_of(TextPos pos) const { return doc->offset_of(pos); }
    TextPos pos_of(qsizetype offset) const { return doc->pos_of(offset); }

    // The selection and the cursor in bytes, for the accessibility interface.
    qsizetype cursor_offset() const { return cursor; }
    qsizetype anchor_offset() const { return anchor; }
    void set_cursor(qsizetype position, qsizetype anchor_position);
    // Where the character at `offset` is drawn, in viewport coordinates (empty when it lies
    // far outside the view), and the offset at a point of the viewport.
    QRect character_rect(qsizetype offset) const;
    qsizetype offset_at(QPointF point);
    // Scrolls so that `offset` is on screen.
    void show_offset(qsizetype offset);
    // Where the display line holding `offset` starts and ends.
    std::pair<qsizetype, qsizetype> row_bounds(qsizetype offset);
    // Puts `chars` in place of [from, to) as one undo step, as a paste would.
    void replace_text(qsizetype from, qsizetype to, const QString &chars);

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
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend struct TextAreaProbe;

    // Where the view stands: the display line starting at `offset` is at the top, `pixel`
    // of it scrolled out above.
    struct Top {
        qsizetype offset = 0;
        qreal pixel = 0;
        auto operator<=>(const Top &) const = default;
    };
    enum class Unit { Character, Word, Line };

    // Editing.
    bool edit(qsizetype from, qsizetype to, const QByteArray &chars, EditHistory::Grouping grouping);
    void user_edit(qsizetype from, qsizetype to, const QByteArray &chars, EditHistory::Grouping grouping);
    void type_text(const QString &chars);
    void insert_user_text(const QString &chars);
    void erase_to(qsizetype target);
    void on_changed(const TextDocument::Change &change);
    void on_looks_changed(qsizetype from, qsizetype to);
    // Draws again the line at `offset`, and all below it unless it kept `old_height`.
    void repaint_line(qsizetype offset, std::optional<qreal> old_height);
    // Runs the handler bound to `event`, if any.
    void notify(Event event);
    QString selected_text() const;
    // Puts the selection on the clipboard, when the memory for it is there.
    bool copy_selection();
    void after_history(std::optional<qsizetype> place);

    // Moving.
    bool handle_move_key(QKeyEvent *event);
    bool handle_edit_key(QKeyEvent *event);
    qsizetype next_position(qsizetype offset);
    qsizetype previous_position(qsizetype offset);
    qsizetype next_word(qsizetype offset);
    qsizetype previous_word(qsizetype offset);
    qsizetype row_home(qsizetype offset);
    qsizetype row_end(qsizetype offset);
    qsizetype vertical_move(qsizetype offset, qreal dy);
    std::pair<qsizetype, qsizetype> word_at(qsizetype offset);
    std::pair<qsizetype, qsizetype> line_at(qsizetype offset) const;
    void move_cursor(qsizetype position, bool keep_anchor);
    void cursor_moved(qsizetype old_cursor, qsizetype old_anchor);
    qreal cursor_x();

    // The view.
    Top top_of(qsizetype offset);
    Top moved(Top from, qreal dy);
    Top last_page();
    void set_top(Top place);
    void scroll_by(qreal dy);
    void ensure_cursor_visible();
    // The top of `row` in viewport coordinates, when it lies within `reach` pixels of the
    // view: only rows as far as that are laid out to find it.
    std::optional<qreal> row_y(const DisplayLayout::Row &row, qreal reach) const;
    // How far beyond the view places are looked for when asked from outside.
    qreal far_reach() const { return 8.0 * viewport()->height(); }
    QRect caret_rect(qreal reach) const;
    // Brings the scrollbar up to date once the current event is handled.
    void schedule_sync();
    void sync_scrollbar();
    void on_scrollbar_moved(int value);
    qsizetype units_of(qsizetype offset) const;
    qsizetype offset_of_units(qsizetype units) const;
    qsizetype units_scale() const;
    void relayout();
    void restart_caret();
    void update_caret();
    void paint_piece(QPainter &painter, DisplayPiece &piece, qreal y, const QRect &clip);
    QList<QTextLayout::FormatRange> selection_looks(const DisplayPiece &piece) const;
    void autoscroll();
    void set_selection_clipboard();
    void start_drag();

    TextDocument *doc = nullptr;
    // What is laid out for the screen: a cache, filled in by queries too.
    mutable DisplayLayout display;
    Colours shown_colours;
    std::function<void()> handlers[4];

    qsizetype cursor = 0;
    qsizetype anchor = 0;
    qreal desired_x = -1; // where Up and Down aim, kept while they repeat
    Top top;
    std::optional<Top> last_page_top;
    bool moving_scrollbar = false;
    bool sync_scheduled = false;

    // The mouse.
    Unit selecting = Unit::Character;
    std::pair<qsizetype, qsizetype> selecting_from{0, 0}; // the word or line first taken
    bool button_down = false;
    bool drag_pending = false;
    QPoint press_point;
    QBasicTimer triple_click_timer;
    QPoint triple_click_point;
    QBasicTimer autoscroll_timer;
    QPoint last_mouse;
    qsizetype drop_offset = -1;
    bool dropped_here = false;

    // The caret: drawn where the cursor is, 600 ms shown and 400 ms hidden.
    QBasicTimer caret_timer;
    bool caret_shown = true;
    QRect caret_drawn;
};
