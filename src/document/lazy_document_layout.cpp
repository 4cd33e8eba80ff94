/*
 * Lays out the blocks of a text document when they are drawn, hit or measured, and works with
 * estimated heights until then. Block heights are summed in chunks, so that finding a block from a
 * y position, or the reverse, need not walk the whole document. An edit arrives in
 * documentChanged, which keeps the per-block arrays aligned with the block numbers and asks for a
 * repaint; drawing then calls lay_out, which replaces an estimate with the measured height. Format
 * changes arrive through invalidate as a character range, turned into blocks to lay out again
 * before the next layout. Changes of total height are announced later, from the event loop.
 */
#include "document/lazy_document_layout.h"

#include "document/line_index.h"
#include "document/tag_formats.h"
#include "document/tag_table.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <numeric>

LazyDocumentLayout::LazyDocumentLayout(QTextDocument *document, const TagTable &tag_table,
                                       const LineIndex &line_index)
    : QAbstractTextDocumentLayout(document), tags(tag_table), lines(line_index)
{
    // With no heights stored yet, this takes the whole-document branch and fills the arrays with
    // estimates.
    documentChanged(0, 0, document->characterCount());
}

qreal LazyDocumentLayout::text_width() const
{
    // Until the view gives a width, lines are not wrapped.
    const qreal width = document()->pageSize().width();
    return width > 0 ? width : 1e6;
}

// Guesses a height from character counts, without any layout. The display lines are the larger of
// the lines of text and the wrapped lines: 250 characters in one line of text, at width 800 and an
// average character width of 8, give ceil(250 / 100) = 3 display lines, plus the spacing above and
// below one line of text.
qreal LazyDocumentLayout::estimate(const QTextBlock &block) const
{
    const QFontMetricsF metrics(document()->defaultFont());
    const qreal width = std::max<qreal>(text_width(), 1);
    const qreal chars_per_line = std::max<qreal>(1, width / std::max<qreal>(metrics.averageCharWidth(), 1));
    const qsizetype start = block.position();
    // The block's length counts its closing separator, which is not text.
    const qsizetype end = start + block.length() - 1;
    const int text_lines = lines.line_of(end) - lines.line_of(start) + 1;
    const qreal display_lines = std::max<qreal>(text_lines, std::ceil(static_cast<qreal>(end - start) / chars_per_line));
    return display_lines * metrics.height() + text_lines * 2 * line_space;
}

// Sums heights again from the given chunk on; the chunks before it must still hold the same
// heights. The chunk count is rounded up, so a last, partly filled chunk gets its own sum.
void LazyDocumentLayout::rebuild_chunks(int from_chunk) const
{
    const size_t chunks = (heights.size() + chunk - 1) / chunk;
    chunk_heights.resize(chunks);
    for (size_t c = static_cast<size_t>(std::max(from_chunk, 0)); c < chunks; ++c) {
        const auto begin = heights.begin() + static_cast<std::ptrdiff_t>(c * chunk);
        const auto end = heights.begin() + static_cast<std::ptrdiff_t>(std::min(heights.size(), (c + 1) * chunk));
        chunk_heights[c] = std::accumulate(begin, end, qreal(0));
    }
    total = std::accumulate(chunk_heights.begin(), chunk_heights.end(), qreal(0));
}

// Passes the difference on to the block's chunk and to the total, so a newly measured block costs
// no new summing. An unchanged height announces nothing.
void LazyDocumentLayout::set_height(int block_number, qreal height) const
{
    const auto n = static_cast<size_t>(block_number);
    const qreal change = height - heights[n];
    if (change == 0)
        return;
    heights[n] = height;
    chunk_heights[n / chunk] += change;
    total += change;
    announce_size();
}

void LazyDocumentLayout::announce_size() const
{
    // Told after the current drawing or query, never from inside it.
    if (size_announcement_queued)
        return;
    // Many blocks may be measured in one drawing: the flag folds their changes into one signal,
    // which reads the total when it is finally sent.
    size_announcement_queued = true;
    auto *self = const_cast<LazyDocumentLayout *>(this);
    QMetaObject::invokeMethod(self, [self] {
        self->size_announcement_queued = false;
        emit self->documentSizeChanged(self->documentSize());
    }, Qt::QueuedConnection);
}

// Adds the whole chunks above, then the blocks before this one in its own chunk. With chunks of
// 100, block 250 takes two chunk sums and the heights of blocks 200 to 249.
qreal LazyDocumentLayout::top_of(int block_number) const
{
    const auto n = static_cast<size_t>(block_number);
    const size_t c = n / chunk;
    qreal y = std::accumulate(chunk_heights.begin(), chunk_heights.begin() + static_cast<std::ptrdiff_t>(c), qreal(0));
    for (size_t i = c * chunk; i < n; ++i)
        y += heights[i];
    return y;
}

// The reverse of top_of: skips whole chunks, then single blocks. A y on a boundary belongs to the
// lower block: with heights 20 and 30, y = 20 gives block 1. Both loops stop short of the last
// entry, so a y below the text gives the last block, and a negative one gives block 0.
int LazyDocumentLayout::block_at(qreal y) const
{
    if (heights.empty())
        return 0;
    size_t c = 0;
    qreal top = 0;
    while (c + 1 < chunk_heights.size() && top + chunk_heights[c] <= y)
        top += chunk_heights[c++];
    size_t n = c * chunk;
    while (n + 1 < heights.size() && top + heights[n] <= y)
        top += heights[n++];
    return static_cast<int>(n);
}

void LazyDocumentLayout::lay_out(const QTextBlock &block) const
{
    // Must come before the test below, since a pending format change may concern this very block.
    settle_stale();
    const auto n = static_cast<size_t>(block.blockNumber());
    if (n >= heights.size() || laid_out[n])
        return;
    const qsizetype start = block.position();
    QTextLayout *layout = block.layout();
    layout->setFormats(TagFormats::formats(tags, start, block.length() - 1, document()->defaultFont()));
    // Setting formats leaves the line marked as changed in the document, which would widen
    // the next edit's report: settle it now.
    laying_out = true;
    // This comes back into documentChanged, which returns at once while laying_out is set;
    // otherwise the block would be marked for laying out again, and repainted, in the middle of
    // its own layout.
    document()->markContentsDirty(static_cast<int>(start), block.length());
    laying_out = false;
    // Justification stretches every display line but the last, so it is set for the whole
    // block, which then holds that one line of text; the other alignments are placed display
    // line by display line.
    const QString shown = block.text();
    QTextOption option = document()->defaultTextOption();
    const bool justified = !shown.contains(QChar::LineSeparator) && tags.resolve_at(start).justify == Justify::Full;
    option.setAlignment(justified ? Qt::AlignJustify : Qt::AlignLeft);
    layout->setTextOption(option);
    layout->setPosition(QPointF(0, 0));
    const qreal width = text_width();
    qreal y = line_space;
    // Keeps the vertical extent of each line of text in the block laid out last, for
    // documentChanged to repaint just the edited one.
    spans.clear();
    spans_block = static_cast<int>(n);
    layout->beginLayout();
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        // A line separator ends a line of text: the next one gets its own spacing.
        const bool new_text_line = line.textStart() == 0 || shown.at(line.textStart() - 1) == QChar::LineSeparator;
        if (line.textStart() > 0 && new_text_line)
            y += 2 * line_space;
        if (new_text_line)
            spans.push_back(Span{line.textStart(), y - line_space, 0});
        // Moves down with each wrapped display line, so the span covers the whole line of text.
        spans.back().bottom = y + line.height() + line_space;
        qreal x = 0;
        if (!justified) {
            const auto justify = tags.resolve_at(start + line.textStart()).justify;
            // The natural width can exceed the given one, for instance with a word too long to
            // break; the line then starts at the left edge instead of at a negative x.
            const qreal room = std::max<qreal>(0, width - line.naturalTextWidth());
            if (justify == Justify::Center)
                x = room / 2;
            else if (justify == Justify::Right)
                x = room;
        }
        line.setPosition(QPointF(x, y));
        y += line.height();
    }
    layout->endLayout();
    laid_out[n] = true;
    // Compared before set_height overwrites the old height. The watched block is one whose edit
    // repainted it alone, on the assumption that its height would stay the same.
    const bool moved = static_cast<int>(n) == watched_block && heights[n] != y + line_space;
    if (static_cast<int>(n) == watched_block)
        watched_block = -1;
    set_height(block.blockNumber(), y + line_space);
    // Everything below a block whose height changed moves.
    if (moved) {
        auto *self = const_cast<LazyDocumentLayout *>(this);
        emit self->update(QRectF(0, top_of(static_cast<int>(n)), std::max<qreal>(width, 1), 1e9));
    }
}

// The end of the range is exclusive. Ranges are merged into one that spans them all: 10 to 20 and
// 500 to 510 become 10 to 510, so blocks in between are laid out again too, which costs time but
// changes nothing on screen.
void LazyDocumentLayout::invalidate(qsizetype from, qsizetype to)
{
    // Find marks thousands of ranges in a row: they are gathered, and their lines are marked
    // for laying out again, and drawn, once.
    if (stale_from < 0) {
        stale_from = from;
        stale_to = to;
    } else {
        stale_from = std::min(stale_from, from);
        stale_to = std::max(stale_to, to);
    }
    if (repaint_queued)
        return;
    repaint_queued = true;
    QMetaObject::invokeMethod(this, [this] {
        repaint_queued = false;
        settle_stale();
        emit update();
    }, Qt::QueuedConnection);
}

// Turns the pending character range into cleared laid_out flags. The flags must already match the
// document's block numbers, which is why documentChanged calls this after resizing them.
void LazyDocumentLayout::settle_stale() const
{
    if (stale_from < 0)
        return;
    QTextDocument *doc = document();
    const QTextBlock first = doc->findBlock(static_cast<int>(stale_from));
    // The last character in the range is one before its end; an empty range still marks the block
    // at its start.
    QTextBlock last = doc->findBlock(static_cast<int>(std::max(stale_from, stale_to - 1)));
    stale_from = stale_to = -1;
    if (!first.isValid())
        return;
    if (!last.isValid())
        last = doc->lastBlock();
    for (int n = first.blockNumber(); n <= last.blockNumber(); ++n)
        laid_out[static_cast<size_t>(n)] = false;
}

void LazyDocumentLayout::documentChanged(int from, int chars_removed, int chars_added)
{
    if (laying_out)
        return;
    // What was marked stale before this change moves along with its text; it is settled on
    // the new block numbers, once they are known.
    if (stale_from >= 0) {
        // Inserting 5 characters at 50 moves a range of 100 to 120 to 105 to 125. Removing 80
        // there would give 20 to 40, so both ends are held at 50, the place of the edit.
        const qsizetype shift = chars_added - chars_removed;
        if (stale_from >= from)
            stale_from = std::max<qsizetype>(from, stale_from + shift);
        if (stale_to >= from)
            stale_to = std::max<qsizetype>(from, stale_to + shift);
    }
    QTextDocument *doc = document();
    const int new_count = doc->blockCount();
    const int old_count = static_cast<int>(heights.size());
    const qreal width = text_width();

    QTextBlock first = doc->findBlock(from);
    // The position just after the added text, so a block that was split or joined there is
    // included.
    QTextBlock last = doc->findBlock(from + chars_added);
    if (!first.isValid())
        first = doc->lastBlock();
    if (!last.isValid())
        last = doc->lastBlock();
    const int first_number = first.blockNumber();
    const int last_number = last.blockNumber();
    const int gained = new_count - old_count;

    // A report that starts at 0, covers all characters and adds as many as it removes is taken as
    // a change to the whole document, as is a new width or the first call.
    const bool whole = width != last_width || old_count == 0
                       || (from == 0 && chars_removed == chars_added && chars_added >= doc->characterCount());
    // An edit within one laid-out block (a typed letter) repaints that block alone, unless
    // laying it out again changes its height.
    const bool one_block = !whole && gained == 0 && first_number == last_number
                           && static_cast<size_t>(first_number) < laid_out.size()
                           && laid_out[static_cast<size_t>(first_number)]
                           && (watched_block < 0 || watched_block == first_number);
    // A block still waiting to show whether its height changed may move what lies below it.
    qreal repaint_from = whole ? 0 : top_of(first_number);
    if (watched_block >= 0 && !one_block && !whole)
        repaint_from = std::min(repaint_from, top_of(watched_block));

    if (whole) {
        // A new width (or a whole new document): every block is laid out again when needed.
        last_width = width;
        heights.resize(static_cast<size_t>(new_count));
        laid_out.assign(static_cast<size_t>(new_count), false);
        int n = 0;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            heights[static_cast<size_t>(n++)] = estimate(b);
        rebuild_chunks(0);
    } else if (gained == 0) {
        // The old heights stay in use until lay_out measures these blocks again, so the document
        // size does not jump meanwhile.
        for (int n = first_number; n <= last_number; ++n)
            laid_out[static_cast<size_t>(n)] = false;
    } else {
        // Blocks [first, last - gained] became [first, last].
        const auto begin = static_cast<std::ptrdiff_t>(first_number);
        // Splitting block 4 gives first 4, last 5 and gained 1: old block 4 is erased and two
        // estimates go in. Joining blocks 4 and 5 gives first and last 4 and gained -1: old blocks
        // 4 and 5 are erased and one goes in.
        const auto old_end = static_cast<std::ptrdiff_t>(last_number - gained + 1);
        heights.erase(heights.begin() + begin, heights.begin() + old_end);
        laid_out.erase(laid_out.begin() + begin, laid_out.begin() + old_end);
        std::vector<qreal> fresh;
        fresh.reserve(static_cast<size_t>(last_number - first_number + 1));
        for (QTextBlock b = first; b.isValid() && b.blockNumber() <= last_number; b = b.next())
            fresh.push_back(estimate(b));
        heights.insert(heights.begin() + begin, fresh.begin(), fresh.end());
        laid_out.insert(laid_out.begin() + begin, fresh.size(), false);
        // Chunks before the edit hold the same blocks as before; from here on, blocks have shifted
        // between chunks.
        rebuild_chunks(first_number / chunk);
        announce_size();
    }
    settle_stale();
    if (one_block) {
        // lay_out compares the new height with the stored one, and repaints what lies below if
        // they differ.
        watched_block = first_number;
        // Only the edited line of text, when the block's lines are known.
        QRectF changed(0, top_of(first_number), std::max<qreal>(width, 1), heights[static_cast<size_t>(first_number)]);
        if (spans_block == first_number) {
            // The spans date from the layout before this edit. The search finds the first line
            // starting after the position, and the one before it holds the edit: with starts 0, 10
            // and 25, position 12 falls in the line starting at 10.
            const int at = from - first.position();
            const auto span = std::upper_bound(spans.begin(), spans.end(), at,
                                               [](int pos, const Span &s) { return pos < s.start; });
            if (span != spans.begin()) {
                const Span &line = *std::prev(span);
                changed = QRectF(0, changed.top() + line.top, changed.width(), line.bottom - line.top);
            }
        }
        emit update(changed);
        return;
    }
    // Block numbers may have shifted, and the repaint down to the bottom covers what a watched
    // block could have moved.
    spans_block = -1;
    watched_block = -1;
    emit update(QRectF(0, repaint_from, std::max<qreal>(width, 1), 1e9));
}

void LazyDocumentLayout::draw(QPainter *painter, const PaintContext &context)
{
    if (heights.empty())
        return;
    const QRectF clip = context.clip.isValid() ? context.clip : QRectF(0, 0, text_width(), total);
    painter->setPen(context.palette.color(QPalette::Text));
    QTextBlock block = document()->findBlockByNumber(block_at(clip.top()));
    qreal y = top_of(block.blockNumber());
    for (; block.isValid() && y < clip.bottom(); block = block.next()) {
        // Laid out before its height is added to y below, so the next block is placed by the
        // measured height and not by an estimate.
        lay_out(block);
        const int start = block.position();
        const int end = start + block.length();
        QList<QTextLayout::FormatRange> selections;
        for (const Selection &s : context.selections) {
            // Selections are cut to this block and made relative to it: for a block at 100 of
            // length 20, a selection from 90 to 110 becomes start 0, length 10.
            const int from = std::max(s.cursor.selectionStart(), start);
            const int to = std::min(s.cursor.selectionEnd(), end);
            if (from >= to)
                continue;
            QTextLayout::FormatRange range;
            range.start = from - start;
            range.length = to - from;
            range.format = s.format;
            selections.append(range);
        }
        block.layout()->draw(painter, QPointF(0, y), selections, clip);
        y += heights[static_cast<size_t>(block.blockNumber())];
    }
}

// Outside the text, an exact hit gives -1, while a fuzzy one goes to the nearest end of the
// document.
int LazyDocumentLayout::hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const
{
    if (heights.empty())
        return 0;
    if (point.y() < 0)
        return accuracy == Qt::ExactHit ? -1 : 0;
    if (point.y() >= total)
        return accuracy == Qt::ExactHit ? -1 : document()->characterCount() - 1;
    const QTextBlock block = document()->findBlockByNumber(block_at(point.y()));
    lay_out(block);
    const QTextLayout *layout = block.layout();
    const qreal y = point.y() - top_of(block.blockNumber());
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        // The last line takes whatever is left, such as the spacing under it, or a y that fitted
        // the estimated height but lies below the measured one.
        if (y < line.y() + line.height() || i + 1 == layout->lineCount()) {
            if (accuracy == Qt::ExactHit && (point.x() < 0 || point.x() > line.naturalTextWidth() + line.x()))
                return -1;
            int at = line.xToCursor(point.x());
            // Past the end of a line of text is before its line separator, not after it.
            if (at > line.textStart() && at == line.textStart() + line.textLength()
                && document()->characterAt(block.position() + at - 1) == QChar::LineSeparator)
                --at;
            return block.position() + at;
        }
    }
    return block.position();
}

int LazyDocumentLayout::pageCount() const
{
    return 1;
}

// The height mixes measured and estimated blocks, so it shifts as more of the document is laid
// out.
QSizeF LazyDocumentLayout::documentSize() const
{
    return QSizeF(text_width(), total);
}

QRectF LazyDocumentLayout::frameBoundingRect(QTextFrame *) const
{
    return QRectF(QPointF(0, 0), documentSize());
}

QRectF LazyDocumentLayout::blockBoundingRect(const QTextBlock &block) const
{
    if (!block.isValid() || static_cast<size_t>(block.blockNumber()) >= heights.size())
        return {};
    // Measured first, so the rectangle never rests on an estimate of this block's own height; its
    // top may still depend on estimates for the blocks above. Asking can therefore change the
    // total and queue a size announcement.
    lay_out(block);
    return QRectF(0, top_of(block.blockNumber()), text_width(),
                  heights[static_cast<size_t>(block.blockNumber())]);
}
