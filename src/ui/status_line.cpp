/*
 * Joins only the parts that are switched on, so a lone part has no separator and none at all gives
 * an empty string.
 */
#include "ui/status_line.h"

#include <QStringList>

QString StatusLine::compose(const Settings &settings, TextPos cursor, qsizetype words)
{
    QStringList parts;
    if (settings.show_position)
        parts.append(QStringLiteral("Ligne %1, Col %2").arg(cursor.line).arg(cursor.column));
    if (settings.show_words)
        parts.append(QStringLiteral("Mots: %1").arg(words));
    return parts.join(QStringLiteral(" | "));
}
