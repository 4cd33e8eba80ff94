#pragma once

#include "document/model/text_document.h"
#include "document/view/display_piece.h"
#include "document/view/text_boundaries.h"

#include <QFont>
#include <QList>
#include <QTextLayout>

// Lays out one piece of a line: its text read with the row before it and a little after, with
// the tags' looks and the text an input method is composing, every row as wide as the view and
// placed as its tag says; of what it laid out the piece keeps the rows the whole line gives.
class PieceShaper {
public:
    static constexpr qreal line_space = 2;
    static constexpr qreal tab_stop = 80;
    // A long line is laid out this many bytes at a time, a line up to `long_line` bytes whole:
    // with the row before, a piece stays under the 4096 UTF-16 units that Qt shapes a text in
    // at most, so that no piece has a place where its letters are shaped apart. A key lays
    // out, shapes and draws its piece again: the fewer its bytes, the closer a key in a long
    // line comes to one in a short line.
    static constexpr qsizetype piece_bytes = 1024;
    static constexpr qsizetype long_line = piece_bytes * 3 / 2;

    // The text an input method is composing at `offset` (none when `offset` is negative).
    struct Preedit {
        qsizetype offset = -1;
        QString text;
        int cursor = 0;
        QList<QTextLayout::FormatRange> formats;
    };

    explicit PieceShaper(const TextDocument &text) : document(text), boundaries(text) {}

    // Each says whether the font or the width changed: what was laid out before no longer holds.
    bool set_font(const QFont &font);
    bool set_width(qreal width);
    qreal width() const { return text_width; }
    Preedit &preedit() { return composing; }
    const Preedit &preedit() const { return composing; }

    bool is_long(int line) const { return document.line_end(line) - document.line_start(line) > long_line; }
    // Lays out `piece` from its start (and the row before it, from its context), in a line
    // read right to left when `backwards`.
    void lay_out(DisplayPiece &piece, bool backwards) const;

private:
    QList<QTextLayout::FormatRange> formats_of(const DisplayPiece &piece) const;

    const TextDocument &document;
    TextBoundaries boundaries;
    QFont base_font;
    qreal text_width = 100;
    Preedit composing;
};
