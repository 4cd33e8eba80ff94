#pragma once

#include "document/model/text_document.h"
#include "document/view/row_map.h"
#include "document/view/text_boundaries.h"
#include "document/view/text_stretch.h"

#include <QFont>
#include <QTextLayout>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// One stretch of a line of text as the screen shows it: a line whole, or a long line in pieces
// of a few thousand bytes. A piece starts where one of the line's display rows starts and ends
// where one ends, so that its rows are exactly those the whole line would get: it is laid out
// with the row before it (which gives the first letters their shapes and directions) and a
// little of the text after it (so that its last row breaks where it would), both hidden. Its
// rows tile it from top to bottom, the first row of a line of text taking the space above it
// and the last row the space below.
struct DisplayPiece {
    int line = 0;        // counted from 0
    qsizetype start = 0; // bytes [start, end) of the document shown; the line end is not in it
    qsizetype end = 0;
    // Where the hidden row before the piece starts (`start` when there is none).
    qsizetype context = 0;
    bool first = true;
    bool last = true;
    // The text laid out: the hidden row before, the piece, and the text after it.
    TextStretch stretch;
    // The layout's lines shown: `rows()` of them from `row_from`.
    int row_from = 0;
    int row_count = 0;
    // An input method's text being composed, shown inside the piece but not in the document.
    int preedit_unit = -1;
    int preedit_length = 0;
    // Let go when the piece has not been used for long; its place in its line stays known.
    std::unique_ptr<QTextLayout> layout;
    qreal height = 0;
    quint64 used = 0;

    qsizetype offset_at(int unit) const;
    int unit_at(qsizetype offset) const;
    int rows() const { return row_count; }
    QTextLine row_line(int row) const { return layout->lineAt(row_from + std::clamp(row, 0, row_count - 1)); }
    int row_of(qsizetype offset) const { return row_of_unit(unit_at(offset)); }
    // The row a unit begins; a unit where a row wraps begins the row below.
    int row_of_unit(int unit) const;
    qreal row_top(int row) const;
    qreal row_bottom(int row) const;
    qsizetype row_start(int row) const;
    qsizetype row_end(int row) const;
};

// Lays out only what is asked for (what is on screen and around the cursor), from the
// document, and keeps the latest pieces: an edit lays out again the rows it touches and
// nothing else, so a key costs the same in a huge document, or in a huge line, as in a letter.
class DisplayLayout : public RowMap {
public:
    static constexpr qreal line_space = 2;
    static constexpr qreal tab_stop = 80;

    // A row: display line `row` of the piece starting at `piece` in `line`.
    struct Row {
        int line = 0;
        qsizetype piece = 0;
        int row = 0;
        bool operator==(const Row &) const = default;
    };
    // What an edit changed on screen: the display rows from the one starting at `first` to the
    // one starting at `last`, and everything below them too when `below`.
    struct Damage {
        qsizetype first = 0;
        qsizetype last = 0;
        bool below = true;
    };

    explicit DisplayLayout(const TextDocument &document);

    void set_font(const QFont &font);
    void set_width(qreal width);
    qreal width() const { return text_width; }
    // The text an input method is composing at `offset` (none when `offset` is negative).
    void set_preedit(qsizetype offset, const QString &text, int cursor, const QList<QTextLayout::FormatRange> &formats);
    qsizetype preedit_offset() const { return preedit.offset; }
    int preedit_cursor() const { return preedit.cursor; }

    Damage on_change(const TextDocument::Change &change);
    void on_looks_changed(qsizetype from, qsizetype to);
    // Lets go of the layouts used longest ago.
    void trim();

    DisplayPiece &piece(const Row &row);
    DisplayPiece &piece_at(qsizetype offset);
    Row row_at(qsizetype offset);
    bool next(Row &row);
    bool previous(Row &row);
    Row last_row();
    qreal height_of(const Row &row)
    {
        const DisplayPiece &p = piece(row);
        return p.row_bottom(row.row) - p.row_top(row.row);
    }
    qsizetype start_of(const Row &row) { return piece(row).row_start(row.row); }
    qsizetype end_of(const Row &row) { return piece(row).row_end(row.row); }

    // What the edit controller asks.
    qsizetype row_home(qsizetype offset) override;
    qsizetype row_end(qsizetype offset) override;
    qreal x_of(qsizetype offset) override;
    qsizetype beside(qsizetype offset, qreal dy, qreal x) override;

private:
    // The pieces of one line known so far, by where they start.
    using Pieces = std::map<qsizetype, std::unique_ptr<DisplayPiece>>;
    struct Line {
        Pieces pieces;
        std::optional<bool> right_to_left;
    };

    bool is_long(int line) const;
    bool right_to_left(int line);
    // The piece holding `offset` in a line, laid out; found, or made from the pieces around.
    DisplayPiece &piece_in(int line, qsizetype offset);
    // Makes pieces from the nearest piece known before `offset` (or a fresh start near it) on,
    // until one holds it.
    DisplayPiece &fill_to(int line, qsizetype offset);
    // Lays out a new piece at `start` and fits it among the known pieces after it: where it
    // meets one at a row start it stops there; a known piece it runs across without meeting
    // goes. Gives the piece.
    DisplayPiece &make_piece(int line, qsizetype start, qsizetype context);
    // A place near `target` to start laying out from when nothing before it is known.
    qsizetype fresh_start(int line, qsizetype target, qsizetype not_before) const;
    void lay_out(DisplayPiece &piece);
    void ensure_laid_out(DisplayPiece &piece);
    QList<QTextLayout::FormatRange> formats_of(const DisplayPiece &piece) const;
    // The pieces whose text [from, to] reaches, and the one before them.
    static std::pair<Pieces::iterator, Pieces::iterator> touched(Pieces &pieces, qsizetype from, qsizetype to);
    // Forgets those pieces of `line`.
    void forget(int line, qsizetype from, qsizetype to);

    const TextDocument &document;
    TextBoundaries boundaries;
    QFont font;
    qreal text_width = 100;
    struct Preedit {
        qsizetype offset = -1;
        QString text;
        int cursor = 0;
        QList<QTextLayout::FormatRange> formats;
    } preedit;
    std::map<int, Line> lines;
    quint64 tick = 0;
};
