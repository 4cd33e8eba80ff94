#pragma once

#include "document/edit_history.h"
#include "document/gap_text.h"
#include "document/line_index.h"
#include "document/tag_table.h"
#include "document/text_pos.h"

#include <QBasicTimer>
#include <QTextEdit>
#include <QTextLayout>
#include <functional>
#include <future>
#include <optional>
#include <utility>

class LazyDocumentLayout;

// The document: its text, its tags and its undo history, and the widget that shows them.
// Commands use only this class's own interface, in line.column positions counted in
// characters; how the text is drawn stays behind it.
//
// The full text always ends with one closing line end that cannot be deleted. Tags are display
// state: changing them is no edit, is never undone and never marks the text modified.
class TextArea : public QTextEdit {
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

    // Positions.
    TextPos index_insert() const;
    TextPos index_end() const;  // just after the closing line end
    std::pair<TextPos, TextPos> insert_line_bounds() const;
    std::optional<Selection> selection_range() const;
    void set_insert(TextPos pos);
    // Scrolls the view back to the first line.
    void show_start();

    // Text.
    QString get(TextPos start, TextPos end) const;
    QString full_text() const;          // closing line end included
    QStringView content() const { return text.view(); }  // closing line end excluded
    // Words in the text, kept up to date edit by edit.
    qsizetype word_count() const { return words; }
    void insert(TextPos pos, const QString &chars);
    void remove(TextPos start, TextPos end);
    // Replaces the whole text with what `make` gives from it, as removing everything and
    // inserting the new text at 1.0 would: two undo steps, and every tag gone.
    void rewrite(const std::function<QString(QStringView)> &make);
    std::optional<TextPos> search(const QString &pattern, TextPos start, TextPos stop) const;

    // Tags.
    void tag_add(const QString &name, TextPos start, TextPos end);
    void tag_remove(const QString &name, TextPos start, TextPos end);
    // Adds the tag over every match of `pattern` (none when empty), taken from left to right
    // as `search` finds them: matches never overlap, and one may start where the last ended.
    void tag_matches(const QString &name, const QString &pattern);
    void tag_configure(const QString &name, const TagOptions &options);
    QStringList tag_names(TextPos pos) const;
    const TagTable &tag_table() const { return tags; }

    // The base font, and the font the system actually uses for it.
    void set_base_font(const QString &family, int size);
    QFont actual_base_font() const;

    void set_colours(const Colours &colours);
    const Colours &colours() const { return look; }

    // The own modified flag: every edit sets it; its rise is signalled once, queued.
    bool edit_modified() const { return modified_flag; }
    void set_edit_modified(bool modified);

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
    const EditHistory &history() const { return undo_history; }

    // Offsets are UTF-16 offsets into the full text.
    qsizetype offset_of(TextPos pos) const;
    TextPos pos_of(qsizetype offset) const;

    // How the first display line of `line` is placed on screen.
    Qt::Alignment line_alignment(int line) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool event(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void on_contents_change(int position, int chars_removed, int chars_added);
    // What a big insertion's recording needs, worked out ahead.
    struct Prepared {
        std::future<TextEdit> edit;
        std::future<qsizetype> words;
    };
    // Where `pattern` next occurs from `from` on, ending by `limit`, or -1.
    qsizetype find_offset(QStringView pattern, qsizetype from, qsizetype limit) const;
    void record_edit(qsizetype pos, QStringView removed, const QString &added, Prepared *prepared = nullptr);
    void replace_range(qsizetype start, qsizetype end, const QString &chars, EditHistory::Grouping grouping);
    void apply_history_step(const EditHistory::Step &step, bool undo);
    void insert_user_text(const QString &chars);
    void restart_caret();
    QList<QTextLayout::FormatRange> selection_looks() const;
    QString document_slice(qsizetype start, qsizetype end) const;
    void empty_display();
    void call(Event event);
    qsizetype count_words(qsizetype from, qsizetype to) const;
    // Where line `line` (from 0) ends, before its line end; and where the next line starts.
    qsizetype line_end(int line) const;
    qsizetype after_line(int line) const;
    void widen_reshape(qsizetype from, qsizetype to);
    void settle_blocks();
    void handle_key(QKeyEvent *event);
    bool line_bounded_key(QKeyEvent *event);

    GapText text;  // the real characters, line ends as '\n', closing line end excluded
    LineIndex lines;
    qsizetype words = 0;
    TagTable tags;
    EditHistory undo_history;
    LazyDocumentLayout *layout = nullptr;
    Colours look;

    bool modified_flag = false;
    bool notification_queued = false;
    std::function<void()> handlers[4];

    // Context for the edit in progress.
    EditHistory::Grouping grouping = EditHistory::Grouping::NewStep;
    bool replaying_history = false;
    const QString *pending_chars = nullptr;

    // The last position converted, to carry on from along the same line.
    struct Walk {
        qsizetype line_start = -1;
        qsizetype offset = 0;
        int column = 0;
        int line = -1;  // counted from 0
    };
    mutable Walk walk;

    // Lines that may need blocks of their own: a justified line cannot share its block.
    qsizetype reshape_from = -1;
    qsizetype reshape_to = -1;
    // Document changes the edit recorder must not see: block reshaping, and big insertions
    // that are recorded in one go.
    bool recorder_off = false;

    QBasicTimer triple_click_timer;
    QPoint triple_click_point;
    int line_drag_anchor = -1;  // the line a triple click took, while its button is down

    QBasicTimer caret_timer;
    bool caret_shown = true;
    QRect caret_place;
};
