/*
 * Keeps the start of every line in ordered chunks, each holding a base offset and 32-bit distances
 * from it, beside a parallel list of the first line number in each chunk. A lookup picks the chunk
 * by binary search, then indexes or searches inside it. An edit drops the starts whose line ends
 * went, shifts the later ones and adds the new ones; past the chunk it touches, only bases and
 * first line numbers are rewritten. Chunk numbers hold only until chunks come or go, after which
 * the first line numbers must be counted again.
 */
#include "document/model/line_index.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Calls `take` with the start of each line that a line end of `text`, put at `offset`, begins.
template <typename Take>
void for_each_start(QByteArrayView text, qsizetype offset, Take take)
{
    // With "a\nb" put at offset 10, the line end is at index 1, so the one start reported is 12.
    const char *data = text.data();
    const char *end = data + text.size();
    for (const char *at = data; at < end;) {
        const void *found = std::memchr(at, '\n', static_cast<size_t>(end - at));
        if (!found)
            break;
        const char *line_end = static_cast<const char *>(found);
        take(offset + (line_end - data) + 1);
        at = line_end + 1;
    }
}

constexpr qsizetype max_relative = std::numeric_limits<std::uint32_t>::max();

} // namespace

LineIndex::LineIndex()
{
    chunks.push_back(Chunk{0, {0}});
    first_lines.push_back(0);
}

size_t LineIndex::chunk_of_line(int line) const
{
    const auto it = std::upper_bound(first_lines.begin(), first_lines.end(), line);
    return static_cast<size_t>(it - first_lines.begin()) - 1;
}

size_t LineIndex::chunk_of_offset(qsizetype offset) const
{
    // Compares first starts, not bases: erasing a chunk's leading lines leaves its base below the
    // first start that remains.
    const auto it =
        std::upper_bound(chunks.begin(), chunks.end(), offset, [](qsizetype o, const Chunk &c) { return o < c.at(0); });
    return it == chunks.begin() ? 0 : static_cast<size_t>(it - chunks.begin()) - 1;
}

qsizetype LineIndex::start(int line) const
{
    const size_t c = chunk_of_line(line);
    return chunks[c].at(static_cast<size_t>(line - first_lines[c]));
}

int LineIndex::line_of(qsizetype offset) const
{
    const size_t c = chunk_of_offset(offset);
    const Chunk &chunk = chunks[c];
    // A very long line can put the offset more than 32 bits past the base. Narrowing it would
    // wrap, so every start in the chunk counts as before it.
    const qsizetype relative = offset - chunk.base;
    const auto it = relative > max_relative
        ? chunk.starts.end()
        : std::upper_bound(chunk.starts.begin(), chunk.starts.end(),
                           static_cast<std::uint32_t>(std::max<qsizetype>(relative, 0)));
    return first_lines[c] + static_cast<int>(it - chunk.starts.begin()) - 1;
}

void LineIndex::renumber(size_t from_chunk)
{
    int line =
        from_chunk == 0 ? 0 : first_lines[from_chunk - 1] + static_cast<int>(chunks[from_chunk - 1].starts.size());
    // Numbers before `from_chunk` must already be right, as counting carries on from them.
    first_lines.resize(chunks.size());
    for (size_t c = from_chunk; c < chunks.size(); ++c) {
        first_lines[c] = line;
        line += static_cast<int>(chunks[c].starts.size());
    }
    line_count = line;
}

void LineIndex::erase_lines(int first, int last)
{
    // Lines [first, last), never line 0.
    if (first >= last)
        return;
    const size_t from = chunk_of_line(first);
    const size_t to = chunk_of_line(last - 1);
    // Runs backwards so that dropping an emptied chunk leaves the lower chunk numbers, and their
    // entries in `first_lines`, valid.
    for (size_t c = to + 1; c-- > from;) {
        Chunk &chunk = chunks[c];
        const int begin = std::max(first, first_lines[c]) - first_lines[c];
        const int end = std::min(last, first_lines[c] + static_cast<int>(chunk.starts.size())) - first_lines[c];
        chunk.starts.erase(chunk.starts.begin() + begin, chunk.starts.begin() + end);
        if (chunk.starts.empty())
            chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(c));
    }
    // Chunk `from` may be gone, so joining and renumbering begin one chunk earlier, which still
    // exists.
    const size_t before = from == 0 ? 0 : from - 1;
    merge_after(before);
    renumber(before);
}

void LineIndex::insert_starts(int after_line, QByteArrayView added, qsizetype offset)
{
    size_t c = chunk_of_line(after_line);
    const auto split = static_cast<size_t>(after_line - first_lines[c]) + 1;
    if (added.size() <= small_edit) {
        // A typed line end goes straight into its chunk.
        std::vector<qsizetype> fresh;
        for_each_start(added, offset, [&fresh](qsizetype start) { fresh.push_back(start); });
        if (fresh.empty())
            return;
        Chunk &host = chunks[c];
        if (host.starts.size() + fresh.size() <= chunk_size && fresh.back() - host.base <= max_relative) {
            std::vector<std::uint32_t> relative;
            for (const qsizetype start : fresh)
                relative.push_back(static_cast<std::uint32_t>(start - host.base));
            host.starts.insert(host.starts.begin() + static_cast<std::ptrdiff_t>(split), relative.begin(),
                               relative.end());
            renumber(c);
            return;
        }
    }
    // What follows in the chunk moves to a chunk of its own, and the new starts go into
    // chunks of their own between the two, as they are found.
    std::vector<Chunk> made;
    Chunk tail;
    Chunk &host = chunks[c];
    // The tail takes its own first start as base, so its distances begin again at 0.
    if (split < host.starts.size()) {
        tail.base = host.at(split);
        for (size_t i = split; i < host.starts.size(); ++i)
            tail.starts.push_back(static_cast<std::uint32_t>(host.at(i) - tail.base));
        host.starts.resize(split);
    }
    Chunk *filling = nullptr;
    for_each_start(added, offset, [&made, &filling](qsizetype start) {
        if (!filling || filling->starts.size() == chunk_size || start - filling->base > max_relative) {
            made.push_back(Chunk{start, {}});
            made.back().starts.reserve(chunk_size);
            // Taken again after each push, because growing `made` may move its chunks.
            filling = &made.back();
        }
        filling->starts.push_back(static_cast<std::uint32_t>(start - filling->base));
    });
    if (!tail.starts.empty())
        made.push_back(std::move(tail));
    chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(c) + 1, std::make_move_iterator(made.begin()),
                  std::make_move_iterator(made.end()));
    merge_after(c);
    renumber(c);
}

void LineIndex::merge_after(size_t c)
{
    // A chunk left small joins the one after it, so that edits do not leave a trail of them.
    while (c + 1 < chunks.size()) {
        Chunk &chunk = chunks[c];
        const Chunk &next = chunks[c + 1];
        // Stopping at half a chunk leaves room for typed line ends before the next split.
        if (chunk.starts.size() + next.starts.size() > chunk_size / 2
            || next.at(next.starts.size() - 1) - chunk.base > max_relative)
            break;
        for (size_t i = 0; i < next.starts.size(); ++i)
            chunk.starts.push_back(static_cast<std::uint32_t>(next.at(i) - chunk.base));
        chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(c) + 1);
    }
}

void LineIndex::shift_from_line(int line, qsizetype delta)
{
    if (delta == 0 || line >= line_count)
        return;
    size_t c = chunk_of_line(line);
    const auto first = static_cast<size_t>(line - first_lines[c]);
    // The line begins inside a chunk, so the base must stay for the lines before it and only the
    // later distances move. A negative `delta` cannot take them below zero here, since on_edit()
    // has already erased the starts within the removed text.
    if (first > 0) {
        Chunk &chunk = chunks[c];
        if (delta > 0 && static_cast<qsizetype>(chunk.starts.back()) + delta > max_relative) {
            // The shifted starts no longer fit this chunk's base: they get a chunk of their own.
            Chunk tail;
            tail.base = chunk.at(first);
            for (size_t i = first; i < chunk.starts.size(); ++i)
                tail.starts.push_back(static_cast<std::uint32_t>(chunk.at(i) - tail.base));
            chunk.starts.resize(first);
            chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(c) + 1, std::move(tail));
            renumber(c);
        } else {
            for (size_t i = first; i < chunk.starts.size(); ++i)
                chunk.starts[i] = static_cast<std::uint32_t>(static_cast<qsizetype>(chunk.starts[i]) + delta);
        }
        // Steps past the part already shifted, or on to the new tail, whose base the loop below
        // then moves.
        ++c;
    }
    for (; c < chunks.size(); ++c)
        chunks[c].base += delta;
}

void LineIndex::on_edit(qsizetype pos, qsizetype removed, QByteArrayView added)
{
    const int line = line_of(pos);
    // Lines that started inside (pos, pos + removed] began after a removed line end.
    const int last_removed = removed > 0 ? line_of(pos + removed) : line;
    // The order matters: shifting goes by line number, so starts inserted earlier would be shifted
    // too. With starts 0, 5, 9, replacing 3 bytes at 3 by "x\n" erases 5, shifts 9 to 8 and
    // inserts 5, giving 0, 5, 8.
    erase_lines(line + 1, last_removed + 1);
    shift_from_line(line + 1, added.size() - removed);
    insert_starts(line, added, pos);
}
