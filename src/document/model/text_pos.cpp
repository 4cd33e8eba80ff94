#include "document/model/text_pos.h"

QString TextPos::to_string() const
{
    return QString::number(line) + u'.' + QString::number(column);
}

std::optional<TextPos> TextPos::parse(QStringView text)
{
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 0)
        return std::nullopt;
    bool line_ok = false;
    bool column_ok = false;
    const int line = text.left(dot).toInt(&line_ok);
    const int column = text.mid(dot + 1).toInt(&column_ok);
    if (!line_ok || !column_ok || line < 1 || column < 0)
        return std::nullopt;
    return TextPos{line, column};
}
