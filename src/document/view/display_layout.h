#pragma once

#include "document/model/text_document.h"
#include "document/view/piece_shaper.h"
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

// Lays out only what is asked for (what is on screen and around the cursor), from the
// document, and keeps the latest pieces: an edit lays out again the rows it touches and
// nothing else, so a key costs the same in a huge document, or in a huge line, as in a letter.
class DisplayLayout : public RowMap {
public:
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
    qreal width() const { return shaper.width(); }
    // The text an input method is composing at `offset` (none when `offset` is negative).
    void set_preedit(qsizetype offset, const QString &text, int cursor, const QList<QTextLayout::FormatRange> &formats);
    qsizetype preedit_offset() const { return shaper.preedit().offset; }
    int preedit_cursor() const { return shaper.preedit().cursor; }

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
        // From the line's start: an edit after this keeps the direction.
        qsizetype direction_decided_at = 0;
    };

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
    void ensure_laid_out(DisplayPiece &piece);
    // The pieces whose text [from, to] reaches, and the one before them.
    static std::pair<Pieces::iterator, Pieces::iterator> touched(Pieces &pieces, qsizetype from, qsizetype to);
    // Forgets those pieces of `line`.
    void forget(int line, qsizetype from, qsizetype to);

    const TextDocument &document;
    TextBoundaries boundaries;
    PieceShaper shaper;
    std::map<int, Line> lines;
    quint64 tick = 0;
};
