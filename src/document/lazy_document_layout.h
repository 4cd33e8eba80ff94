#pragma once

#include <QAbstractTextDocumentLayout>
#include <vector>

class LineIndex;
class QTextBlock;
class TagTable;

// Lays the document out one block (a run of lines of text) at a time, when it is drawn or
// asked about, and keeps only each block's height: an edit re-lays its own block and never
// touches the blocks after it, so typing costs the same at the top of a huge document as in a
// letter.
//
// Every line of text gets 2 pixels above and below it; wrapped display lines of one line of
// text sit together. The tags give each line its character formats when it is laid out, and each
// display line its alignment, from the tag on its first character.
class LazyDocumentLayout : public QAbstractTextDocumentLayout {
    Q_OBJECT

public:
    static constexpr qreal line_space = 2;

    LazyDocumentLayout(QTextDocument *document, const TagTable &tags, const LineIndex &lines);

    // The looks of the characters [from, to) changed: their lines are laid out again.
    void invalidate(qsizetype from, qsizetype to);

    void draw(QPainter *painter, const PaintContext &context) override;
    int hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override;
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame *frame) const override;
    QRectF blockBoundingRect(const QTextBlock &block) const override;

protected:
    void documentChanged(int from, int chars_removed, int chars_added) override;

private:
    static constexpr int chunk = 512;

    qreal text_width() const;
    qreal estimate(const QTextBlock &block) const;
    void lay_out(const QTextBlock &block) const;
    qreal top_of(int block_number) const;
    int block_at(qreal y) const;
    void set_height(int block_number, qreal height) const;
    void rebuild_chunks(int from_chunk) const;
    void announce_size() const;
    void settle_stale() const;

    // Mutable: laying a block out on demand happens inside const queries.
    const TagTable &tags;
    const LineIndex &lines;
    mutable std::vector<qreal> heights;
    // Bytes rather than bits: blocks come and go at every Enter, and bits move one by one.
    mutable std::vector<char> laid_out;
    mutable std::vector<qreal> chunk_heights;
    mutable qreal total = 0;
    mutable bool size_announcement_queued = false;
    mutable bool laying_out = false;
    bool repaint_queued = false;
    mutable qsizetype stale_from = -1;
    // The block an edit changed, repainted alone until its new height is known.
    mutable int watched_block = -1;
    // Where each line of text of the block laid out last lies within it, so that a letter
    // typed there repaints its own line of text only.
    struct Span {
        int start;
        qreal top;
        qreal bottom;
    };
    mutable std::vector<Span> spans;
    mutable int spans_block = -1;
    mutable qsizetype stale_to = -1;
    qreal last_width = -1;
};
