#pragma once

#include "document/model/text_document.h"

#include <utility>

// The word, sentence or paragraph around a place of the document, as a screen reader asks
// for them, found from the place's neighbourhood alone: a query converts a few kilobytes at
// most, whatever the length of the line.
//
// Words and sentences follow Unicode's text segmentation within a line; a paragraph is a line
// with its line end. A line end is a word of its own and ends its line's last sentence. One
// longer than `longest` bytes is given in pieces, cut at fixed places of its line every
// `longest` bytes, so that the pieces follow one another without overlapping.
class TextSegments {
public:
    enum class Kind { Word, Sentence, Paragraph };
    static constexpr qsizetype longest = 2048;

    // The segment holding the character at `place` (a byte offset), as byte offsets; at the
    // end of the text, an empty one there.
    static std::pair<qsizetype, qsizetype> around(const TextDocument &document, qsizetype place, Kind kind);
};
