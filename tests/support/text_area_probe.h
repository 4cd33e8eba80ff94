#pragma once

#include "document/view/text_area.h"

// What the tests look at inside the text area: how a line is laid out on screen.
struct TextAreaProbe {
    static const QTextLayout &layout(TextArea &area, int line, int piece = 0)
    {
        return area.display.piece(line, piece).layout;
    }
    static int piece_count(TextArea &area, int line) { return area.display.piece_count(line); }
};
