#pragma once

#include <QByteArrayView>
#include <cstdint>
#include <vector>

// Where every line of a text starts (byte offsets), kept edit by edit: finding a line, or the
// line of an offset, is a binary search however long the text. Starts are kept in chunks of
// 32-bit offsets from the chunk's base, four bytes a line: a text of nothing but line ends
// costs four times its size here, not eight, and an edit moves the bases of the chunks after
// it rather than every later start.
class LineIndex {
public:
    LineIndex();

    // `removed` bytes at `pos` gave way to `added`.
    void on_edit(qsizetype pos, qsizetype removed, QByteArrayView added);

    int count() const { return line_count; }
    // Lines are counted from 0 here.
    qsizetype start(int line) const;
    int line_of(qsizetype offset) const;

private:
    struct Chunk {
        qsizetype base = 0;
        std::vector<std::uint32_t> starts; // from base, ascending
        qsizetype at(size_t i) const { return base + static_cast<qsizetype>(starts[i]); }
    };
    static constexpr size_t chunk_size = 4096;
    static constexpr qsizetype small_edit = 1 << 16;

    size_t chunk_of_line(int line) const;
    size_t chunk_of_offset(qsizetype offset) const;
    void erase_lines(int first, int last);
    // The starts of the lines that `added`, put at `offset`, ends.
    void insert_starts(int after_line, QByteArrayView added, qsizetype offset);
    void merge_after(size_t chunk);
    void shift_from_line(int line, qsizetype delta);
    void renumber(size_t from_chunk);

    std::vector<Chunk> chunks;
    std::vector<int> first_lines; // the first line of each chunk
    int line_count = 1;
};
