#include "search/text_replace.h"

#include "search/text_search.h"

QString TextReplace::replace_all(QStringView text, QStringView find, QStringView replacement)
{
    Q_ASSERT(!find.isEmpty());
    QString result;
    result.reserve(text.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = TextSearch::index_of(text, find, from);
        if (at < 0)
            break;
        result.append(text.mid(from, at - from));
        result.append(replacement);
        from = at + find.size();
    }
    result.append(text.mid(from));
    return result;
}
