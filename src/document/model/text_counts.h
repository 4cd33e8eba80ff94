#pragma once

#include "document/model/chunk_list.h"
#include "document/model/text_buffer.h"

#include <cstdint>

// The characters and words of a text, kept per chunk of a few kilobytes with how each chunk
// starts and ends, so that a word running across chunks counts once. An edit counts again the
// chunks it touches and nothing else, and the characters before any place (a screen reader's
// offset, a column) are summed in logarithmic time, wherever the place is.
class TextCounts {
public:
    // From this size on, a stretch of text is counted on two threads.
    static constexpr qsizetype parallel_from = 1 << 22;

    // `chunk_bytes` is the size chunks are cut to; a chunk holds from a quarter of it to twice.
    explicit TextCounts(const TextBuffer &text, qsizetype chunk_bytes = 4096);

    // `removed` bytes at `pos` gave way to `added` bytes, which the text already holds.
    void on_edit(qsizetype pos, qsizetype removed, qsizetype added);

    qsizetype chars() const { return chunks.empty() ? 0 : chunks.total().chars; }
    qsizetype words() const { return chunks.empty() ? 0 : chunks.total().words; }
    // Characters before `offset`, which lies within the text.
    qsizetype char_index(qsizetype offset) const;
    // Where character `index` starts: the end of the text past its last character.
    qsizetype offset_of_char(qsizetype index) const;
    // Whether the character starting at `offset` is white space.
    bool space_at(qsizetype offset) const;

private:
    struct Chunk {
        struct Sum {
            qsizetype bytes = 0;
            qsizetype chars = 0;
            qsizetype words = 0;
            Sum operator+(const Sum &o) const { return Sum{bytes + o.bytes, chars + o.chars, words + o.words}; }
            Sum operator-(const Sum &o) const { return Sum{bytes - o.bytes, chars - o.chars, words - o.words}; }
        };
        std::int32_t bytes = 0;
        std::int32_t chars = 0;
        // Words starting in the chunk, its first character taken as following white space.
        std::int32_t word_starts = 0;
        bool first_space = true;
        bool last_space = true;
        // Its first word goes on from the chunk before: it was counted there.
        bool joined = false;
        Sum sum() const { return Sum{bytes, chars, word_starts - joined}; }
    };

    Chunk count(qsizetype from, qsizetype to) const;
    // The chunks [from, to) of the text is cut into, counted.
    std::vector<Chunk> cut(qsizetype from, qsizetype to) const;
    qsizetype last_char(qsizetype end) const;

    const TextBuffer &text;
    qsizetype chunk_bytes;
    ChunkList<Chunk> chunks;
};
