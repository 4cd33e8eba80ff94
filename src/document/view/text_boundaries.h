#pragma once

#include "document/model/text_document.h"
#include "document/view/text_stretch.h"

#include <optional>
#include <utility>

// Where clusters (a letter with its marks, an emoji sequence) and words begin and end, read
// straight from the document's text around a place: a long line's layout pieces play no part.
// Word moves stop at line ends, as if each line were a text of its own.
class TextBoundaries {
public:
    explicit TextBoundaries(const TextDocument &text) : document(text) {}

    // The next and previous cluster boundaries; from a line's end the next one is the start of
    // the next line, and the other way round.
    qsizetype next_cluster(qsizetype offset) const;
    qsizetype previous_cluster(qsizetype offset) const;
    // The start of the cluster that holds the byte at `offset`.
    qsizetype cluster_start(qsizetype offset) const;
    // Where Ctrl+Right and Ctrl+Left go: over a word (or a run of punctuation) and the spaces
    // after it, and back over spaces and the word before them.
    qsizetype next_word(qsizetype offset) const;
    qsizetype previous_word(qsizetype offset) const;
    // The word (or the run of spaces or punctuation) that a double click at `offset` takes.
    std::pair<qsizetype, qsizetype> word_at(qsizetype offset) const;

    // A paragraph's direction is that of its first strong character outside isolates (left to
    // right when it has none), as Qt takes it; read in [from, to). `decided_at` is where that
    // character starts, or `to`: an edit after it cannot change the direction.
    struct Direction {
        bool right_to_left = false;
        qsizetype decided_at = 0;
    };
    Direction direction(qsizetype from, qsizetype to) const;

private:
    // Where a move forward (back) from `offset` stops at once: at the end (start) of the text,
    // or over a line end to the next (previous) line; nothing when the move stays in its line.
    std::optional<qsizetype> forward_stop(qsizetype offset) const;
    std::optional<qsizetype> backward_stop(qsizetype offset) const;
    // The text of the line within reach of a cluster on each side of `offset`.
    TextStretch around(qsizetype offset) const;

    const TextDocument &document;
};
