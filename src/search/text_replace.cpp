#include "search/text_replace.h"

#include "document/model/big_buffer.h"
#include "document/model/text_search.h"

#include <cstring>
#include <limits>

namespace {

constexpr qint64 largest = std::numeric_limits<qint64>::max();

// `base` and `count` times `step`, or the largest number when that does not fit. `count`
// matches that each take `step` away never take more than `base`.
qint64 grown(qint64 base, qint64 count, qint64 step)
{
    if (step > 0 && count > (largest - base) / step)
        return largest;
    return base + count * step;
}

} // namespace

std::optional<TextReplace::Outcome> TextReplace::measure(QByteArrayView text, QByteArrayView find,
                                                         QByteArrayView replacement)
{
    Q_ASSERT(!find.isEmpty());
    Outcome outcome;
    for (qsizetype at = TextSearch::index_of(text, find, 0); at >= 0;
         at = TextSearch::index_of(text, find, at + find.size()))
        ++outcome.matches;
    if (outcome.matches == 0)
        return std::nullopt;
    outcome.size = grown(text.size(), outcome.matches, replacement.size() - find.size());
    outcome.line_ends = grown(text.count('\n'), outcome.matches, replacement.count('\n') - find.count('\n'));
    return outcome;
}

QByteArray TextReplace::build(QByteArrayView text, QByteArrayView find, QByteArrayView replacement,
                              const Outcome &outcome)
{
    // Made in one piece of the right size: a big document is held at most twice, old and new.
    QByteArray result = BigBuffer::allocate(outcome.size);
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
