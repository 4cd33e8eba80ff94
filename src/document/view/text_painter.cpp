#include "document/view/text_painter.h"

#include <QPainter>
#include <cmath>

TextPainter::TextPainter(const TextDocument &doc, DisplayLayout &layout, const ViewScroll &view)
    : document(doc), display(layout), scroll(view)
{
}

QRect TextPainter::caret_rect(qsizetype cursor, qreal reach) const
{
    const DisplayLayout::Row row = display.row_at(cursor);
    const std::optional<qreal> y = scroll.row_y(row, reach);
    if (!y)
        return {};
    const DisplayPiece &piece = display.piece(row);
    int unit = piece.unit_at(cursor);
    if (piece.preedit_unit >= 0)
        unit = piece.preedit_unit + display.preedit_cursor();
    // The text being composed may carry the caret onto the next row.
    const QTextLine line = piece.row_line(piece.row_of_unit(unit));
    const qreal x = line.cursorToX(unit);
    const qreal text_top = *y + line.y() - piece.row_top(row.row);
    return QRect(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(text_top)), 2,
                 static_cast<int>(std::ceil(line.height())));
}

QList<QTextLayout::FormatRange> TextPainter::selection_looks(const DisplayPiece &piece, const Scene &scene) const
{
    // The selection's colours show only where no tag sets that colour.
    QList<QTextLayout::FormatRange> looks;
    const qsizetype from = std::max(scene.selection_from, piece.start);
    const qsizetype to = std::min(scene.selection_to, piece.end);
    if (from >= to)
        return looks;
    for (const TagTable::Run &run : document.tags().resolve(from, to)) {
        QTextLayout::FormatRange range;
        range.start = piece.unit_at(run.start);
        range.length = piece.unit_at(run.end) - range.start;
        if (!run.options.background)
            range.format.setBackground(scene.select_background);
        if (!run.options.foreground)
            range.format.setForeground(scene.select_foreground);
        if (range.format.hasProperty(QTextFormat::BackgroundBrush)
            || range.format.hasProperty(QTextFormat::ForegroundBrush))
            looks.append(range);
    }
    return looks;
}

void TextPainter::paint_piece(QPainter &painter, DisplayPiece &piece, qreal y, const QRect &clip, const Scene &scene)
{
    // Only the piece's own rows are drawn: the clip keeps out the rows laid out beside them.
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    piece.layout->draw(&painter, QPointF(0, y), selection_looks(piece, scene), clip);
    painter.restore();
    // A selected line end shows as a space's width of selection after its line.
    if (piece.last && scene.selection_from <= piece.end && scene.selection_to > piece.end) {
        const QTextLine last = piece.row_line(piece.rows() - 1);
        const qreal x = last.x() + last.naturalTextWidth();
        painter.fillRect(QRectF(x, y + last.y(), scene.space_width, last.height()), scene.select_background);
    }
}

void TextPainter::paint(QPainter &painter, const QRegion &dirty, int width, const Scene &scene)
{
    // Only the stretches asked for are drawn: a letter typed and the caret's old and new
    // places are apart, and what lies between them has not changed.
    const QRect clip = dirty.boundingRect();
    painter.setClipRegion(dirty);
    for (const QRect &part : dirty)
        painter.fillRect(part, scene.background);
    painter.setPen(scene.foreground);

    const ViewScroll::Top &top = scroll.top();
    DisplayLayout::Row row = display.row_at(top.offset);
    DisplayPiece *piece = &display.piece(row);
    qreal y = -top.pixel - piece->row_top(row.row);
    for (;;) {
        const QRect shown = QRectF(0, y, width, piece->height).toAlignedRect();
        if (dirty.intersects(shown))
            paint_piece(painter, *piece, y, (dirty & shown).boundingRect(), scene);
        y += piece->height;
        DisplayLayout::Row next{row.line, piece->start, piece->rows() - 1};
        if (y > clip.bottom() || !display.next(next))
            break;
        row = next;
        piece = &display.piece(row);
    }
    if (!scene.caret.isEmpty())
        painter.fillRect(scene.caret, scene.insertion);
    if (!scene.drop.isEmpty())
        painter.fillRect(scene.drop, scene.insertion);
    display.trim();
}
