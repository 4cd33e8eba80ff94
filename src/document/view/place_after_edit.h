#pragma once

#include "document/model/text_document.h"

// Where a place of the text is after `change`: what lies after the edit moves with it, a place
// inside what was removed goes to where the edit is, and a place right where text comes in
// ends up after it. The cursor, the anchor and the text being composed all move so.
inline qsizetype place_after_edit(const TextDocument::Change &change, qsizetype offset)
{
    const qsizetype removed_end = change.pos + change.removed;
    if (offset >= removed_end)
        return offset + change.added - change.removed;
    return offset > change.pos ? change.pos : offset;
}
