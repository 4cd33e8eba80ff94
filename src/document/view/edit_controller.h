#pragma once

#include "document/model/text_document.h"
#include "document/view/text_boundaries.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class RowMap;

// The cursor and the selection, how they move, and every edit the user makes, with its undo
// grouping: no widget, no event. Input turns keys, the mouse and input methods into these
// calls; display rows are asked of a RowMap. Places are byte offsets of the document.
class EditController : public QObject {
    Q_OBJECT

public:
    enum class Move {
        NextCluster,
        PreviousCluster,
        NextWord,
        PreviousWord,
        RowBelow,
        RowAbove,
        RowHome,
        RowEnd,
        DocumentStart,
        DocumentEnd,
    };
    enum class Erase { PreviousChar, NextCluster, WordBefore, WordAfter, LineEnd };
    // The stretch of the cursor's line an input method reads, with the cursor and the anchor in
    // UTF-16 units from its start.
    struct Surrounding {
        QString text;
        int cursor = 0;
        int anchor = 0;
    };

    EditController(TextDocument &document, RowMap &rows, QObject *parent = nullptr);

    TextDocument &document() { return doc; }
    const TextDocument &document() const { return doc; }
    const TextBoundaries &boundaries() const { return bounds; }

    qsizetype cursor() const { return cursor_at; }
    qsizetype anchor() const { return anchor_at; }
    bool has_selection() const { return cursor_at != anchor_at; }
    qsizetype selection_start() const { return std::min(cursor_at, anchor_at); }
    qsizetype selection_end() const { return std::max(cursor_at, anchor_at); }
    QString selected_text() const;

    // Places the cursor, selecting from `anchor` when it is not negative; the typing in
    // progress ends there.
    void set_cursor(qsizetype cursor, qsizetype anchor = -1);
    // A move of the user's; with `select` the anchor stays where it is.
    void move(Move how, bool select);
    // Up or down by `dy` pixels, as Page Down and Page Up go.
    void move_by(qreal dy, bool select);
    void select_all();
    // The word and the line a double and a triple click take.
    std::pair<qsizetype, qsizetype> word_at(qsizetype offset) const { return bounds.word_at(offset); }
    std::pair<qsizetype, qsizetype> line_at(qsizetype offset) const;
    // Dragging with the button down from what was first taken (a place, a word, a line) to
    // what is reached now: the selection covers both.
    void select_span(std::pair<qsizetype, qsizetype> first, std::pair<qsizetype, qsizetype> reached);

    // Each edit first asks the document for the memory it takes: a refused one changes
    // nothing, the cursor included, and the document's `refused` says why.

    // Typing: a run of it within a line is one undo step; over a selection, a step of its own.
    void type(const QString &chars);
    // A paste, a drop, an input method's commit or a screen reader's insertion over the
    // selection, as one undo step; line ends of any kind become the document's own.
    void insert_text(const QString &chars);
    // The same in place of [from, to).
    void replace(qsizetype from, qsizetype to, const QString &chars);
    // What an input method replaces: `length` UTF-16 units from `from` units after the cursor.
    void replace_around_cursor(int from, int length, const QString &chars);
    void erase(Erase how);
    void new_line();
    // The selection for the clipboard, when something is selected and the memory to copy it
    // out is there.
    std::optional<QString> copy();
    // The same, and the selection goes.
    std::optional<QString> cut();
    // Dropped text at `at`; moved from the selection when `move`, as one undo step. False when
    // it was refused.
    bool drop(qsizetype at, const QString &chars, bool move);
    // What was dragged from here to another program goes.
    void remove_dragged(qsizetype from, qsizetype to);
    void undo();
    void redo();

    // Edits made by commands: each a step of its own, and the cursor follows the text.
    void command_insert(qsizetype at, const QByteArray &chars);
    void command_remove(qsizetype from, qsizetype to);
    bool replace_all(QByteArray chars);
    bool rewrite(std::optional<TextDocument::Outcome> outcome, const std::function<QByteArray(QByteArrayView)> &make);

    Surrounding surrounding() const;

    static QString with_line_ends(QString chars);

Q_SIGNALS:
    // The cursor or the anchor moved, from `old_cursor` and `old_anchor`; after an undo or a
    // redo it is said even when it came back to the same place.
    void cursor_moved(qsizetype old_cursor, qsizetype old_anchor);
    // The user's action wants the cursor in view.
    void cursor_shown();

private:
    void on_changed(const TextDocument::Change &change);
    // An edit of the user's over [from, to): the cursor ends after it, without a selection.
    void user_edit(qsizetype from, qsizetype to, const QByteArray &chars, EditHistory::Grouping grouping);
    void moved_from(qsizetype old_cursor, qsizetype old_anchor, bool show);
    void after_history(qsizetype old_cursor, qsizetype old_anchor, std::optional<qsizetype> place);
    qsizetype target_of(Move how);
    qsizetype step_units(qsizetype from, int units) const;

    TextDocument &doc;
    RowMap &rows;
    TextBoundaries bounds;
    qsizetype cursor_at = 0;
    qsizetype anchor_at = 0;
    // Where Up and Down aim, kept while they repeat.
    std::optional<qreal> aim;
};
