/*
 * Keeps running character and word totals for a text that is edited in place, by cutting it into
 * chunks and summing their counts. After the text has changed, an edit recounts the chunks around
 * it, splices them into the list and mends the word joins on both sides. Lookups go through the
 * chunk sums to one chunk, then count characters inside it. The text is read through `at` and
 * `spans`, which leave its gap where it is; `view` would move it, and `TextDocument::apply` may
 * run the count on another thread.
 */
#include "document/model/text_counts.h"

#include "document/model/utf8.h"
#include "document/model/word_count.h"

#include <algorithm>
#include <future>

namespace {

qsizetype chars_in(std::pair<QByteArrayView, QByteArrayView> spans)
{
    return Utf8::count_chars(spans.first) + Utf8::count_chars(spans.second);
}

} // namespace

TextCounts::TextCounts(const TextBuffer &buffer, qsizetype size) : text(buffer), chunk_bytes(size) {}

bool TextCounts::space_at(qsizetype offset) const
{
    const char lead = text.at(offset);
    const auto byte = static_cast<unsigned char>(lead);
    if (byte < 0x80)
        return WordCount::is_space(byte);
    // Most lead bytes are settled here, before any sequence is gathered.
    if (!WordCount::may_be_space(byte))
        return false;
    char sequence[4];
    // Capped at the end of the text, so a sequence cut short there is not read past it.
    const qsizetype length = std::min<qsizetype>(Utf8::sequence_length(lead), text.size() - offset);
    for (qsizetype k = 0; k < length; ++k)
        sequence[k] = text.at(offset + k);
    return WordCount::space_at(QByteArrayView(sequence, length), 0);
}

// `end` is exclusive and must be above 0.
qsizetype TextCounts::last_char(qsizetype end) const
{
    qsizetype at = end - 1;
    while (at > 0 && Utf8::is_continuation(text.at(at)))
        --at;
    return at;
}

TextCounts::Chunk TextCounts::count(qsizetype from, qsizetype to) const
{
    // The gap of the text may split the chunk, always between two characters.
    const auto [before, after] = text.spans(from, to);
    Chunk chunk;
    chunk.bytes = static_cast<std::int32_t>(to - from);
    chunk.chars = static_cast<std::int32_t>(chars_in({before, after}));
    // The second stretch needs to know what precedes it: with "wo" before the gap and "rd" after,
    // "rd" starts no new word. With nothing before the gap, the chunk itself starts there and
    // follows the chunk rule.
    const bool after_space = before.isEmpty() || space_at(last_char(from + before.size()));
    chunk.word_starts = static_cast<std::int32_t>(WordCount::count(before) + WordCount::count(after, after_space));
    chunk.first_space = space_at(from);
    chunk.last_space = space_at(last_char(to));
    return chunk;
}

std::vector<TextCounts::Chunk> TextCounts::cut(qsizetype from, qsizetype to) const
{
    if (from >= to)
        return {};
    // Cut into even chunks, each at the start of a character.
    std::vector<qsizetype> cuts{from};
    const qsizetype length = to - from;
    if (length > 2 * chunk_bytes) {
        // With chunks of 4096, 8192 bytes stay whole, while 10000 give 2 pieces cut at 5000.
        const qsizetype pieces = length / chunk_bytes;
        for (qsizetype i = 1; i < pieces; ++i) {
            qsizetype at = from + length * i / pieces;
            while (at > cuts.back() && Utf8::is_continuation(text.at(at)))
                --at;
            // Stepping back may reach the previous cut; a second cut there would make an empty
            // chunk, which `count` cannot take.
            if (at > cuts.back())
                cuts.push_back(at);
        }
    }
    cuts.push_back(to);
    std::vector<Chunk> made(cuts.size() - 1);
    // Each half writes its own elements of `made`, sized beforehand, so the threads need no lock.
    const auto count_part = [this, &cuts, &made](size_t first, size_t last) {
        for (size_t i = first; i < last; ++i)
            made[i] = count(cuts[i], cuts[i + 1]);
    };
    if (length >= parallel_from) {
        const size_t half = made.size() / 2;
        auto second = std::async(std::launch::async, count_part, half, made.size());
        count_part(0, half);
        second.get();
    } else {
        count_part(0, made.size());
    }
    // Needs both halves finished, since a join looks at the chunk before. The first chunk's join
    // is left to `on_edit`, which knows its neighbour.
    for (size_t i = 1; i < made.size(); ++i)
        made[i].joined = !made[i - 1].last_space && !made[i].first_space;
    return made;
}

void TextCounts::on_edit(qsizetype pos, qsizetype removed, qsizetype added)
{
    if (chunks.empty()) {
        chunks.replace(0, 0, cut(0, added));
        return;
    }
    // The chunks from the one holding `pos` to the one holding the last byte removed are
    // counted again; one left small takes in a neighbour.
    const auto bytes = [](const Chunk::Sum &sum) { return sum.bytes; };
    auto first = chunks.find(pos, bytes);
    // The last removed byte, not the one after it, so a deletion ending on a chunk's edge leaves
    // the next chunk alone.
    auto last = removed > 0 ? chunks.find(pos + removed - 1, bytes) : first;
    qsizetype from = first.before.bytes;
    // The chunk sums still describe the old text, while `to` is a place in the new one: removing
    // 100 bytes and adding 30 at 5000, in chunks of 4096, recounts 4096 to 8122.
    qsizetype to = last.before.bytes + chunks[last].bytes - removed + added;
    if (to - from < chunk_bytes / 4) {
        if (chunks.next(last)) {
            to += chunks[last].bytes;
        } else if (chunks.previous(first)) {
            from = first.before.bytes;
        }
    }
    std::vector<Chunk> made = cut(from, to);
    if (!made.empty() && first.ordinal > 0) {
        const Chunk &before = chunks[chunks.at(first.ordinal - 1)];
        made.front().joined = !before.last_space && !made.front().first_space;
    }
    // Taken before `made` is moved from.
    const size_t after = first.ordinal + made.size();
    chunks.replace(first.ordinal, last.ordinal - first.ordinal + 1, std::move(made));
    // The chunk after them may now go on from, or no longer from, a word before it.
    if (after < chunks.size()) {
        const auto next = chunks.at(after);
        const bool joined = after > 0 && !chunks[chunks.at(after - 1)].last_space && !chunks[next].first_space;
        if (chunks[next].joined != joined)
            chunks.change(next, [joined](Chunk &chunk) { chunk.joined = joined; });
    }
}

qsizetype TextCounts::char_index(qsizetype offset) const
{
    if (chunks.empty() || offset <= 0)
        return 0;
    if (offset >= chunks.total().bytes)
        return chunks.total().chars;
    const auto place = chunks.find(offset, [](const Chunk::Sum &sum) { return sum.bytes; });
    return place.before.chars + chars_in(text.spans(place.before.bytes, offset));
}

qsizetype TextCounts::offset_of_char(qsizetype index) const
{
    if (chunks.empty() || index <= 0)
        return 0;
    if (index >= chunks.total().chars)
        return chunks.total().bytes;
    const auto place = chunks.find(index, [](const Chunk::Sum &sum) { return sum.chars; });
    const qsizetype end = place.before.bytes + chunks[place].bytes;
    // A character is at least one byte: a jump of as many bytes as characters are left never
    // passes the place, and a stretch of one-byte characters is crossed in one jump.
    qsizetype at = place.before.bytes;
    for (qsizetype left = index - place.before.chars; left > 0 && at < end;) {
        qsizetype to = std::min(at + left, end);
        // Finishes the character the jump landed in. With 10 two-byte characters left, the jumps
        // cover 10, 6, 2 and 2 bytes, leaving 5, 2, 1 and 0 characters.
        while (to < end && Utf8::is_continuation(text.at(to)))
            ++to;
        left -= chars_in(text.spans(at, to));
        at = to;
    }
    return at;
}
