#pragma once

#include "document/tag_options.h"

#include <QSyntaxHighlighter>

class TagTable;

// Shows the tags of each line as display-only formats: they never enter the document's
// own undo, nor its text.
class TagHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    TagHighlighter(const TagTable &tags, QTextDocument *document);

    // The character look of a set of resolved tag options over `base`, the text area's font.
    static QTextCharFormat format_for(const TagOptions &options, const QFont &base);

protected:
    void highlightBlock(const QString &block_text) override;

private:
    const TagTable &tags;
};
