#pragma once

#include "document/model/text_document.h"

#include <QString>
#include <vector>

// A stretch of the document's text as UTF-16, for the text engines that read it so, with the
// way back from each UTF-16 unit to the document's byte offsets.
struct TextStretch {
    qsizetype start = 0; // bytes [start, end) of the document
    qsizetype end = 0;
    QString text;
    // The byte (from `start`) of each unit of `text`, and one past its end; empty when every
    // character is one byte.
    std::vector<qsizetype> bytes;

    // [from, to) of `document`, both at the start of a character.
    static TextStretch read(const TextDocument &document, qsizetype from, qsizetype to);

    qsizetype offset_at(qsizetype unit) const;
    qsizetype unit_at(qsizetype offset) const;
};
