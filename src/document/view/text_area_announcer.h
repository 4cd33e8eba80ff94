#pragma once

#include "document/model/text_document.h"

class QObject;

// What screen readers are told as the text area changes: every insertion and removal, in
// characters, and where the caret and the selection went.
class TextAreaAnnouncer {
public:
    TextAreaAnnouncer(QObject &view, const TextDocument &text) : area(view), document(text) {}

    void text_changed(const TextDocument::Change &change) const;
    void cursor_moved(qsizetype cursor, qsizetype anchor, bool selection_changed) const;

private:
    QObject &area;
    const TextDocument &document;
};
