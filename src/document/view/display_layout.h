#pragma once

#include "document/model/text_document.h"

#include <QFont>
#include <QTextLayout>
#include <map>
#include <memory>
#include <vector>

// One stretch of a line of text as the screen shows it: a line whole, or a long line in
// pieces of a few thousand bytes, cut after a space where there is one. A piece is laid out
// with the tags' looks and each display line's alignment; its rows (display lines) tile it
// from top to bottom, the first row of a line of text taking the space above it and the last
// row the space below.
struct DisplayPiece {
    int line = 0; // counted from 0
    int index = 0;
    qsizetype start = 0; // bytes [start, end) of the document; the line end is not in it
    qsizetype end = 0;
    bool first = true;
    bool last = true;
    QString shown;
    // The byte (from `start`) of each UTF-16 unit of `shown`, and one past its end; empty when
    // every character is one byte.
    std::vector<qsizetype> bytes;
    // An input method's text being composed, shown inside the piece but not in the document.
    int preedit_unit = -1;
    int preedit_length = 0;
    QTextLayout layout;
    qreal height = 0;
    quint64 used = 0;

    qsizetype offset_at(int unit) const;
    int unit_at(qsizetype offset) const;
    int rows() const { return layout.lineCount(); }
    int row_of(qsizetype offset) const { return row_of_unit(unit_at(offset)); }
    // The row a unit begins; a unit where a row wraps begins the row below.
    int row_of_unit(int unit) const;
    qreal row_top(int row) const;
    qreal row_bottom(int row) const;
    qsizetype row_start(int row) const;
    qsizetype row_end(int row) const;
};

// Lays out only what is asked for (what is on screen and around the cursor), from the
// document, and keeps the latest pieces: an edit lays out its own piece again and nothing
// else, so a key costs the same in a huge document, or in a huge line, as in a letter.
class DisplayLayout {
public:
    static constexpr qreal line_space = 2;
    static constexpr qreal tab_stop = 80;

    // A row: display line `row` of piece `index` of `line`.
    struct Row {
        int line = 0;
        int piece = 0;
        int row = 0;
        bool operator==(const Row &) const = default;
    };

    explicit DisplayLayout(const TextDocument &document);

    void set_font(const QFont &font);
    void set_width(qreal width);
    qreal width() const { return text_width; }
    // The text an input method is composing at `offset` (none when `offset` is negative).
    void set_preedit(qsizetype offset, const QString &text, int cursor, const QList<QTextLayout::FormatRange> &formats);
    qsizetype preedit_offset() const { return preedit.offset; }
    int preedit_cursor() const { return preedit.cursor; }

    void on_change(const TextDocument::Change &change);
    void on_looks_changed(qsizetype from, qsizetype to);
    // Lets go of the pieces used longest ago.
    void trim();

    int piece_count(int line) const;
    int piece_index(int line, qsizetype offset) const;
    DisplayPiece &piece(int line, int index);
    // The height of a piece laid out already, without laying it out.
    std::optional<qreal> laid_out_height(int line, int index) const;
    DisplayPiece &piece_at(qsizetype offset);
    Row row_at(qsizetype offset);
    bool next(Row &row);
    bool previous(Row &row);
    Row last_row();
    qreal height_of(const Row &row)
    {
        const DisplayPiece &p = piece(row.line, row.piece);
        return p.row_bottom(row.row) - p.row_top(row.row);
    }
    qsizetype start_of(const Row &row) { return piece(row.line, row.piece).row_start(row.row); }

private:
    qsizetype piece_start(int line, int index) const;
    void lay_out(DisplayPiece &piece) const;
    QList<QTextLayout::FormatRange> formats_of(const DisplayPiece &piece) const;

    const TextDocument &document;
    QFont font;
    qreal text_width = 100;
    struct Preedit {
        qsizetype offset = -1;
        QString text;
        int cursor = 0;
        QList<QTextLayout::FormatRange> formats;
    } preedit;
    std::map<int, std::map<int, std::unique_ptr<DisplayPiece>>> cache;
    quint64 tick = 0;
};
