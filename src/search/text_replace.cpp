#include "search/text_replace.h"

#include "document/model/text_search.h"

#include <cstring>

std::optional<QByteArray> TextReplace::replace_all(QByteArrayView text, QByteArrayView find, QByteArrayView replacement)
{
    Q_ASSERT(!find.isEmpty());
    // Counted first, so that the new text is made in one piece of the right size: a big
    // document is held at most twice, old and new.
    qsizetype matches = 0;
    for (qsizetype at = TextSearch::index_of(text, find, 0); at >= 0;
         at = TextSearch::index_of(text, find, at + find.size()))
        ++matches;
    if (matches == 0)
        return std::nullopt;
    QByteArray result(text.size() + matches * (replacement.size() - find.size()), Qt::Uninitialized);
    char *out = result.data();
    const auto put = [&out](QByteArrayView part) {
        if (!part.isEmpty())
            std::memcpy(out, part.data(), static_cast<size_t>(part.size()));
        out += part.size();
    };
    qsizetype from = 0;
    for (qsizetype at = TextSearch::index_of(text, find, 0); at >= 0; at = TextSearch::index_of(text, find, from)) {
        put(text.sliced(from, at - from));
        put(replacement);
        from = at + find.size();
    }
    put(text.sliced(from));
    return result;
}
