/*
 * Converts between document offsets, layout units and shown rows, stepping over composed text;
 * reading a row's line needs `layout` present.
 */
#include "document/view/display_piece.h"

qsizetype DisplayPiece::offset_at(int unit) const
{
    // With `preedit_unit` 5 and length 3, units 6 to 8 all give 5 and 9 gives 6.
    if (preedit_unit >= 0 && unit > preedit_unit)
        unit = std::max(preedit_unit, unit - preedit_length);
    return stretch.offset_at(unit);
}

int DisplayPiece::unit_at(qsizetype offset) const
{
    auto unit = static_cast<int>(stretch.unit_at(offset));
    if (preedit_unit >= 0 && unit > preedit_unit)
        unit += preedit_length;
    return unit;
}

int DisplayPiece::row_of_unit(int unit) const
{
    for (int r = rows() - 1; r > 0; --r) {
        if (row_line(r).textStart() <= unit)
            return r;
    }
    // Units in the hidden row before the piece land here too.
    return 0;
}

qreal DisplayPiece::row_top(int row) const
{
    return row == 0 ? 0 : row_line(row).y();
}

qreal DisplayPiece::row_bottom(int row) const
{
    return row + 1 >= rows() ? height : row_line(row + 1).y();
}

qsizetype DisplayPiece::row_start(int row) const
{
    return row == 0 ? start : offset_at(row_line(row).textStart());
}

qsizetype DisplayPiece::row_end(int row) const
{
    return row + 1 >= rows() ? end : offset_at(row_line(row + 1).textStart());
}
