#pragma once

#include "document/tag_options.h"

#include <QTextCharFormat>
#include <QTextLayout>

class TagTable;

// How tags look on screen: the character formats that a line of text is drawn with.
class TagFormats {
public:
    // The look of one set of resolved tag options over `base`, the text area's font.
    static QTextCharFormat format_for(const TagOptions &options, const QFont &base);
    // The formats over the characters [start, start + length), relative to `start`.
    static QList<QTextLayout::FormatRange> formats(const TagTable &tags, qsizetype start, qsizetype length,
                                                  const QFont &base);
};
