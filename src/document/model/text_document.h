#pragma once

#include "document/model/edit_history.h"
#include "document/model/line_index.h"
#include "document/model/tag_table.h"
#include "document/model/text_buffer.h"
#include "document/model/text_counts.h"
#include "document/model/text_pos.h"

#include <QByteArray>
#include <QObject>
#include <functional>
#include <limits>
#include <optional>

// The document: its text, its tags and its undo history, and nothing that draws them.
//
// The text is kept as UTF-8 and places in it are byte offsets, always at the start of a
// character; commands speak in line.column positions counted in characters. The full text
// always ends with one closing line end that is not stored: offsets run from 0 to size(), and
// size() + 1 lies after the closing line end. Tags are display state: changing them is no
// edit, is never undone and never marks the text modified.
class TextDocument : public QObject {
    Q_OBJECT

public:
    // `removed` bytes at `pos` gave way to `added` bytes; `removed_text` holds what went.
    struct Change {
        qsizetype pos = 0;
        qsizetype removed = 0;
        qsizetype added = 0;
        int line = 0; // the line of pos, counted from 0
        int removed_lines = 0;
        int added_lines = 0;
        QByteArray removed_text;
    };

    // What a rewrite will give, known before it is made: its size and its line ends.
    struct Outcome {
        qint64 size = 0;
        qint64 line_ends = 0;
    };

    // The most a document holds: its lines and columns are counted in `int`.
    static constexpr qsizetype largest_size = std::numeric_limits<int>::max() - 1;

    explicit TextDocument(QObject *parent = nullptr, qsizetype history_budget = EditHistory::default_budget());

    // Text.
    qsizetype size() const { return text.size(); }
    char byte_at(qsizetype offset) const { return offset < text.size() ? text.at(offset) : '\n'; }
    QByteArrayView view() const { return text.view(); }
    // The bytes or characters of [from, to); `to` may take in the closing line end.
    QByteArray bytes(qsizetype from, qsizetype to) const;
    QString chars(qsizetype from, qsizetype to) const;
    qsizetype word_count() const { return counts.words(); }
    // Characters in the full text, closing line end included.
    qsizetype char_count() const { return counts.chars() + 1; }

    // Lines, counted from 0 here.
    int line_count() const { return lines.count(); }
    int line_of(qsizetype offset) const { return lines.line_of(std::min(offset, text.size())); }
    qsizetype line_start(int line) const { return lines.start(line); }
    // Where `line` ends, before its line end.
    qsizetype line_end(int line) const { return line + 1 < lines.count() ? lines.start(line + 1) - 1 : text.size(); }

    // Places. Each is found in logarithmic time, wherever it lies.
    qsizetype offset_of(TextPos pos) const;
    TextPos pos_of(qsizetype offset) const;
    // Characters before `offset`, and the other way round.
    qsizetype char_index(qsizetype offset) const;
    qsizetype offset_of_char(qsizetype index) const;
    qsizetype next_char(qsizetype offset) const;
    qsizetype previous_char(qsizetype offset) const;
    // The start of the character that holds the byte at `offset`.
    qsizetype char_start(qsizetype offset) const;

    // Edits. Each one first makes sure that the memory it takes is there: when it is not, or
    // the text would grow past `largest_size`, it changes nothing, signals `refused` and
    // gives false (or nothing).
    //
    // `from` and `to` lie within the stored text: the closing line end stays.
    bool replace(qsizetype from, qsizetype to, const QByteArray &chars, EditHistory::Grouping grouping);
    // Everything goes, then `chars` come in, as two undo steps; `chars` are shared, not
    // copied. Without `chars` the text that went comes back, shared with the undo history.
    bool replace_all(std::optional<QByteArray> chars);
    // The same with what `make` gives from the present text, which must be `outcome`; without
    // an outcome the same text comes back. Every tag leaves the text first, as it would with
    // the text: the marks of a big Find are let go before the new text is made.
    bool rewrite(std::optional<Outcome> outcome, const std::function<QByteArray(QByteArrayView)> &make);
    // Where the cursor goes after taking back or redoing a step, or nothing.
    std::optional<qsizetype> undo();
    std::optional<qsizetype> redo();
    EditHistory &history() { return edits; }
    const EditHistory &history() const { return edits; }

    // Where `pattern` next occurs from `from` on, ending by `limit`, or -1; a pattern ending in
    // a line end may match the closing line end.
    qsizetype find(QByteArrayView pattern, qsizetype from, qsizetype limit) const;

    // Tags.
    const TagTable &tags() const { return tag_table; }
    void tag_add(const QString &name, qsizetype from, qsizetype to);
    void tag_remove(const QString &name, qsizetype from, qsizetype to);
    void tag_configure(const QString &name, const TagOptions &options);
    // Adds the tag over every match of `pattern`, taken from left to right as `find` gives
    // them: matches never overlap, and one may start where the last ended. Nothing when the
    // memory for the marks is not there (`refused` says so).
    void tag_matches(const QString &name, QByteArrayView pattern);

    // Whether `bytes` more can be taken now for `what` (the end of a sentence, "copier la
    // sélection"); when not, `refused` says so. Small amounts are not looked at: the memory
    // kept in reserve covers them.
    bool room_for(qint64 bytes, const QString &what);
    // Where the memory left to the process is read; tests give their own.
    void set_available_memory(std::function<qint64()> source) { available_memory = std::move(source); }

    // The own modified flag: every edit sets it, and its rise is signalled once, queued.
    bool modified() const { return modified_flag; }
    void set_modified(bool modified) { modified_flag = modified; }

    // Whether the character before `offset` is white space.
    bool space_before(qsizetype offset) const;

Q_SIGNALS:
    void changed(const TextDocument::Change &change);
    // The looks of [from, to) changed.
    void looks_changed(qsizetype from, qsizetype to);
    void modified_changed();
    // An edit or a command was refused for want of memory or room; `message` says why, in French.
    void refused(const QString &message);

private:
    // Makes the edit; the bytes it took away come back.
    QByteArray apply(qsizetype pos, qsizetype removed, const QByteArray &added);
    // The memory that edit takes beyond what the document holds now.
    qint64 cost_of(qsizetype pos, qsizetype removed, QByteArrayView added) const;
    qint64 step_cost(const EditHistory::Step &step, bool undoing) const;
    // Whether an edit taking `bytes` and leaving a text of `new_size` bytes may go ahead.
    bool edit_fits(qint64 bytes, qint64 new_size);
    // Whether `bytes` more can be taken for `what`; when not, says so, followed by `outcome`.
    bool memory_for(qint64 bytes, const QString &what, const QString &outcome);
    void replace_whole(std::optional<QByteArray> chars);
    // Characters in [from, to), both within one line.
    qsizetype count_chars(qsizetype from, qsizetype to) const;

    TextBuffer text;
    TextCounts counts{text};
    LineIndex lines;
    TagTable tag_table;
    EditHistory edits;
    bool modified_flag = false;
    bool notification_queued = false;
    std::function<qint64()> available_memory;
};

Q_DECLARE_METATYPE(TextDocument::Change)
