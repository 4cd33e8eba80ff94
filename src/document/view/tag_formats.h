#pragma once

#include "document/model/tag_options.h"

#include <QTextCharFormat>

// How tags look on screen: the character formats that a line of text is drawn with.
class TagFormats {
public:
    // The look of one set of resolved tag options over `base`, the text area's font.
    static QTextCharFormat format_for(const TagOptions &options, const QFont &base);
};
