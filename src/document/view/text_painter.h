#pragma once

#include "document/model/text_document.h"
#include "document/view/display_layout.h"
#include "document/view/view_scroll.h"

#include <QColor>
#include <QRect>
#include <QRegion>

class QPainter;

// Draws what the view shows, straight from the layout: the rows on screen with their tags'
// looks, the selection where no tag sets its colours, a selected line end, the caret and the
// place where dropped text would go.
class TextPainter {
public:
    struct Scene {
        qsizetype selection_from = 0;
        qsizetype selection_to = 0;
        QColor background;
        QColor foreground;
        QColor select_background;
        QColor select_foreground;
        QColor insertion;
        qreal space_width = 4;
        QRect caret; // none when empty
        QRect drop;  // none when empty
    };

    TextPainter(const TextDocument &document, DisplayLayout &display, const ViewScroll &scroll);

    // Draws the rows that meet `dirty`, a `width` wide.
    void paint(QPainter &painter, const QRegion &dirty, int width, const Scene &scene);
    // Where the caret stands for the cursor at `cursor`, after the text being composed there,
    // when it lies within `reach` pixels of the view; empty otherwise.
    QRect caret_rect(qsizetype cursor, qreal reach) const;

private:
    void paint_piece(QPainter &painter, DisplayPiece &piece, qreal y, const QRect &clip, const Scene &scene);
    QList<QTextLayout::FormatRange> selection_looks(const DisplayPiece &piece, const Scene &scene) const;

    const TextDocument &document;
    DisplayLayout &display;
    const ViewScroll &scroll;
};
