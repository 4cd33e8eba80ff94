#pragma once

#include "document/view/text_area.h"

#include <QStringList>

// Numbered lines of text: "line 1 of the text", "line 2 of the text"...
inline QString numbered_lines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("line %1 of the text").arg(i);
    return lines.join(u'\n');
}

// The line of text at the top of the view, and the one at its bottom.
inline int top_line(const TextArea &area)
{
    return area.pos_of(area.offset_at(QPointF(1, 1))).line;
}

inline int bottom_line(const TextArea &area)
{
    return area.pos_of(area.offset_at(QPointF(1, area.viewport()->height() - 2))).line;
}
