/*
 * Writes a position as two decimal numbers joined by a dot: "3.0".
 */
#include "document/model/text_pos.h"

QString TextPos::to_string() const
{
    return QString::number(line) + u'.' + QString::number(column);
}
