#pragma once

#include "document/view/text_area.h"
#include "document/view/text_clipboard.h"

#include <vector>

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
    static QRect cursor_rect(const TextArea &area)
    {
        return area.painter.caret_rect(area.edits.cursor(), area.scroll.far_reach());
    }
    // How the first display line of `line` (counted from 1) is placed.
    static Qt::Alignment line_alignment(const TextArea &area, int line)
    {
        if (line < 1 || line > area.document().line_count())
            return Qt::AlignLeft;
        const DisplayPiece &piece = area.display.piece_at(area.document().line_start(line - 1));
        if (piece.layout->textOption().alignment() & Qt::AlignJustify)
            return Qt::AlignJustify;
        const QTextLine first = piece.row_line(0);
        const qreal room = area.display.width() - first.naturalTextWidth();
        if (first.x() < 0.5)
            return Qt::AlignLeft;
        return first.x() > room - 0.5 ? Qt::AlignRight : Qt::AlignHCenter;
    }
    // The layout of the piece of `line` (counted from 0) that holds `offset`, its start by default.
    static const QTextLayout &layout(const TextArea &area, int line, qsizetype offset = -1)
    {
        const qsizetype start = area.document().line_start(line);
        return *area.display.piece_at(offset < 0 ? start : offset).layout;
    }
    // Where the pieces of `line` (counted from 0) start and end, one after the other.
    static std::vector<std::pair<qsizetype, qsizetype>> pieces(const TextArea &area, int line)
    {
        std::vector<std::pair<qsizetype, qsizetype>> found;
        const qsizetype end = area.document().line_end(line);
        for (qsizetype at = area.document().line_start(line);;) {
            const DisplayPiece &piece = area.display.piece_at(at);
            found.emplace_back(piece.start, piece.end);
            if (piece.end >= end)
                return found;
            at = piece.end;
        }
    }
    static int piece_count(const TextArea &area, int line) { return static_cast<int>(pieces(area, line).size()); }
    // Where piece `piece` of `line` starts, in bytes.
    static qsizetype piece_start(const TextArea &area, int line, int piece)
    {
        return pieces(area, line).at(static_cast<size_t>(piece)).first;
    }

    // A display line as drawn: the bytes it shows and where its text starts and ends across.
    struct ShownRow {
        qsizetype start = 0;
        qsizetype end = 0;
        qreal left = 0;
        qreal right = 0;
    };
    // The display lines of `line` (counted from 0), top to bottom: all, or from the one holding
    // `since` on.
    static std::vector<ShownRow> rows(const TextArea &area, int line, qsizetype since = -1)
    {
        std::vector<ShownRow> shown;
        DisplayLayout::Row row = area.display.row_at(since < 0 ? area.document().line_start(line) : since);
        do {
            const DisplayPiece &piece = area.display.piece(row);
            const QTextLine drawn = piece.row_line(row.row);
            const qreal from = drawn.cursorToX(drawn.textStart());
            const qreal to = drawn.cursorToX(drawn.textStart() + drawn.textLength());
            shown.push_back({piece.row_start(row.row), piece.row_end(row.row), std::min(from, to), std::max(from, to)});
        } while (area.display.next(row) && row.line == line);
        return shown;
    }
    // Where the text an input method is composing shows, as an offset of the document; -1 when
    // none is.
    static qsizetype preedit_offset(const TextArea &area) { return area.display.preedit_offset(); }
    // Makes the text area use `clipboard` for the clipboard and the X selection.
    static void use_clipboard(TextArea &area, TextClipboard &clipboard) { area.input.set_clipboard(clipboard); }
};
