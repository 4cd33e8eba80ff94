#pragma once

#include "document/view/text_area.h"

// What the tests look at inside the text area, beyond what the program itself asks of it:
// its whole text, its tags and history, where the caret and lines are drawn, how a line is
// laid out.
struct TextAreaProbe {
    // The text without, and with, the closing line end.
    static QString content(const TextArea &area) { return area.document().chars(0, area.document().size()); }
    static QString full_text(const TextArea &area) { return area.document().chars(0, area.document().size() + 1); }
    static const TagTable &tag_table(const TextArea &area) { return area.document().tags(); }
    static const EditHistory &history(const TextArea &area) { return area.document().history(); }
    // Where the caret is drawn, in viewport coordinates, also a few pages off the view.
    static QRect cursor_rect(const TextArea &area) { return area.caret_rect(area.far_reach()); }
    // How the first display line of `line` (counted from 1) is placed.
    static Qt::Alignment line_alignment(const TextArea &area, int line)
    {
        if (line < 1 || line > area.document().line_count())
            return Qt::AlignLeft;
        const DisplayPiece &piece = area.display.piece(line - 1, 0);
        if (piece.layout.textOption().alignment() & Qt::AlignJustify)
            return Qt::AlignJustify;
        const QTextLine first = piece.layout.lineAt(0);
        const qreal room = area.display.width() - first.naturalTextWidth();
        if (first.x() < 0.5)
            return Qt::AlignLeft;
        return first.x() > room - 0.5 ? Qt::AlignRight : Qt::AlignHCenter;
    }
    static const QTextLayout &layout(const TextArea &area, int line, int piece = 0)
    {
        return area.display.piece(line, piece).layout;
    }
    static int piece_count(const TextArea &area, int line) { return area.display.piece_count(line); }
    // Where piece `piece` of `line` starts, in bytes.
    static qsizetype piece_start(const TextArea &area, int line, int piece)
    {
        return area.display.piece(line, piece).start;
    }
};
