#pragma once

#include "document/view/display_layout.h"
#include "document/view/edit_controller.h"
#include "document/view/text_clipboard.h"
#include "document/view/view_scroll.h"

#include <QBasicTimer>
#include <QObject>
#include <QPoint>
#include <QTextLayout>
#include <QUrl>

class QAbstractScrollArea;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

// Input: keys, the mouse (clicks, double and triple clicks, dragging, autoscroll, the wheel),
// input methods, drag and drop, the clipboard and the X selection. It turns each into calls of
// the edit controller and the view's scrolling, and holds nothing of the text itself.
class TextInput : public QObject {
    Q_OBJECT

public:
    TextInput(QAbstractScrollArea &area, EditController &edits, ViewScroll &scroll, DisplayLayout &display,
              QObject *parent = nullptr);

    void set_clipboard(TextClipboard &clipboard) { board = &clipboard; }

    // Whether a key belongs to the text area before any shortcut of the window.
    bool claims(const QKeyEvent *event) const;
    // Handles a key press; false when the key is not the text area's.
    bool key_press(QKeyEvent *event);
    void mouse_press(QMouseEvent *event);
    void mouse_double_click(QMouseEvent *event);
    void mouse_move(QMouseEvent *event);
    void mouse_release(QMouseEvent *event);
    void wheel(QWheelEvent *event);
    void input_method(QInputMethodEvent *event);
    // What an input method asks about the text; nothing for what it asks about the screen.
    QVariant input_method_query(Qt::InputMethodQuery query) const;
    void drag_enter(QDragEnterEvent *event);
    void drag_move(QDragMoveEvent *event);
    void drag_leave();
    void drop(QDropEvent *event);
    // Where dropped text would go, or -1.
    qsizetype drop_offset() const { return drop_place; }

    void cut();
    void copy();
    void paste();
    // The cursor or the selection moved: what is selected is offered to other programs (but
    // while the mouse is still selecting), and the text being composed follows the cursor.
    void cursor_moved();

Q_SIGNALS:
    // Files were dropped: they are to be opened, never typed in.
    void files_dropped(const QList<QUrl> &urls);
    // The text an input method composes changed.
    void preedit_changed();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    enum class Unit { Character, Word, Line };
    bool edit_key(QKeyEvent *event);
    bool move_key(QKeyEvent *event);
    void autoscroll();
    void offer_selection();
    void start_drag();
    qsizetype hit(QPointF point) const { return scroll.offset_at(point); }

    QAbstractScrollArea &area;
    EditController &edits;
    ViewScroll &scroll;
    DisplayLayout &display;
    TextClipboard system_board;
    TextClipboard *board = &system_board;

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
    qsizetype drop_place = -1;
    bool dropped_here = false;

    // What an input method is composing.
    QString preedit;
    int preedit_cursor = 0;
    QList<QTextLayout::FormatRange> preedit_looks;
};
