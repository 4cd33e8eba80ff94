#pragma once

#include <QtGlobal>

// What the edit controller asks of whatever lays the text out in display rows: where a row
// starts and ends, where a place is across it, and what lies above or below it. The text
// view's layout answers; a plain stand-in answers in tests.
class RowMap {
public:
    virtual ~RowMap() = default;

    // Where the display row holding `offset` starts, and where the cursor goes at its end:
    // before the space a wrapped row broke at, so that it stays on that row.
    virtual qsizetype row_home(qsizetype offset) = 0;
    virtual qsizetype row_end(qsizetype offset) = 0;
    // How far across its row `offset` is drawn, in pixels.
    virtual qreal x_of(qsizetype offset) = 0;
    // The place nearest `x` on the row `dy` pixels below the row holding `offset` (above when
    // `dy` is negative), at least one row away; the start or the end of the text when there is
    // no such row.
    virtual qsizetype beside(qsizetype offset, qreal dy, qreal x) = 0;
};
