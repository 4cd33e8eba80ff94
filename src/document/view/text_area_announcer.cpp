/*
 * Turns each change of text or cursor into QAccessible events sent for the area. Byte offsets from
 * the document become character indexes on the way. A replacement goes out as a removal and then
 * an insertion at the same index.
 */
#include "document/view/text_area_announcer.h"

#include "document/model/utf8.h"

#include <QAccessible>
#include <algorithm>

namespace {

// Beyond this many bytes, a change is announced with its text cut short.
constexpr qsizetype announced_bytes = 1 << 16;

} // namespace

void TextAreaAnnouncer::text_changed(const TextDocument::Change &change) const
{
    // Without an active accessibility client, the index is not worked out and no text is copied.
    if (!QAccessible::isActive())
        return;
    const auto index = static_cast<int>(document.char_index(change.pos));
    // A text cut short is cut before a character, never within one.
    if (change.removed > 0) {
        const QByteArrayView gone(change.removed_text);
        qsizetype cut = std::min(gone.size(), announced_bytes);
        // With the limit on the second byte of a two-byte character, the cut goes from 65536 back
        // to 65535.
        while (cut < gone.size() && Utf8::is_continuation(gone[cut]))
            --cut;
        QAccessibleTextRemoveEvent removed(&area, index, Utf8::to_utf16(gone.first(cut)));
        QAccessible::updateAccessibility(&removed);
    }
    if (change.added > 0) {
        qsizetype end = change.pos + std::min(change.added, announced_bytes);
        if (end < change.pos + change.added)
            end = document.char_start(end);
        // Inserted text is read from the document, so the change must already be in it; removed
        // text comes with the change.
        QAccessibleTextInsertEvent inserted(&area, index, document.chars(change.pos, end));
        QAccessible::updateAccessibility(&inserted);
    }
}

void TextAreaAnnouncer::cursor_moved(qsizetype cursor, qsizetype anchor, bool selection_changed) const
{
    if (!QAccessible::isActive())
        return;
    QAccessibleTextCursorEvent moved(&area, static_cast<int>(document.char_index(cursor)));
    QAccessible::updateAccessibility(&moved);
    if (selection_changed) {
        QAccessibleTextSelectionEvent selected(&area, static_cast<int>(document.char_index(std::min(cursor, anchor))),
                                               static_cast<int>(document.char_index(std::max(cursor, anchor))));
        QAccessible::updateAccessibility(&selected);
    }
}
