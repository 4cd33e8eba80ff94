#pragma once

#include "document/view/text_stretch.h"

#include <QTextLayout>
#include <algorithm>
#include <memory>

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
