#include "document/view/piece_shaper.h"

#include "document/view/tag_formats.h"

#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace {

// Where the rows laid out but not shown are put: far above the piece.
constexpr qreal hidden_y = -1e6;

// Characters that cannot be drawn as they are (controls, and what a layout would take for a
// line or paragraph break or an object) are shown as U+FFFD; the text keeps the real ones.
bool shown_as_mark(char16_t c)
{
    if (c < 0x20)
        return c != u'\t';
    if (c >= 0x7F && c <= 0x9F)
        return true;
    return c == 0x2028 || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1 || c == 0xFFFC;
}

void mark_what_cannot_be_drawn(QString &shown)
{
    char16_t *units = reinterpret_cast<char16_t *>(shown.data());
    const qsizetype size = shown.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = units[i];
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(units[i + 1]))
            ++i;
        else if (QChar::isSurrogate(c) || shown_as_mark(c))
            units[i] = QChar::ReplacementCharacter;
    }
}

} // namespace

bool PieceShaper::set_font(const QFont &font)
{
    if (font == base_font && font.resolveMask() == base_font.resolveMask())
        return false;
    base_font = font;
    return true;
}

bool PieceShaper::set_width(qreal width)
{
    width = std::max<qreal>(width, 1);
    if (width == text_width)
        return false;
    text_width = width;
    return true;
}

QList<QTextLayout::FormatRange> PieceShaper::formats_of(const DisplayPiece &made) const
{
    QList<QTextLayout::FormatRange> formats;
    for (const TagTable::Run &run : document.tags().resolve(made.stretch.start, made.stretch.end)) {
        TagOptions looks = run.options;
        looks.justify.reset();
        if (looks == TagOptions{})
            continue;
        const QTextCharFormat format = TagFormats::format_for(looks, base_font);
        int from = made.unit_at(run.start);
        const int to = made.unit_at(run.end);
        // The text being composed keeps its own looks.
        if (made.preedit_unit >= 0 && from <= made.preedit_unit && to > made.preedit_unit) {
            formats.append(QTextLayout::FormatRange{from, made.preedit_unit - from, format});
            from = made.preedit_unit + made.preedit_length;
        }
        if (to > from)
            formats.append(QTextLayout::FormatRange{from, to - from, format});
    }
    for (const QTextLayout::FormatRange &composed : composing.formats) {
        if (made.preedit_unit >= 0)
            formats.append(
                QTextLayout::FormatRange{made.preedit_unit + composed.start, composed.length, composed.format});
    }
    return formats;
}

void PieceShaper::lay_out(DisplayPiece &made, bool backwards) const
{
    const qsizetype line_end = document.line_end(made.line);
    const TagTable &tags = document.tags();
    // A piece already placed keeps its end; a new one ends where its text's last row starts.
    const qsizetype known_end = made.layout || made.row_count > 0 ? made.end : -1;
    qsizetype until =
        line_end - made.start <= long_line ? line_end : boundaries.cluster_start(made.start + piece_bytes);
    if (until <= made.start)
        until = line_end;
    for (;;) {
        made.stretch = TextStretch::read(document, made.context, until);
        mark_what_cannot_be_drawn(made.stretch.text);
        made.preedit_unit = -1;
        made.preedit_length = 0;
        made.layout = std::make_unique<QTextLayout>();
        QTextLayout &layout = *made.layout;
        const bool holds_preedit = composing.offset >= made.start
            && (composing.offset < until || (until == line_end && composing.offset == line_end))
            && document.line_of(composing.offset) == made.line;
        if (holds_preedit) {
            made.preedit_unit = made.unit_at(composing.offset);
            made.preedit_length = static_cast<int>(composing.text.size());
            layout.setPreeditArea(made.preedit_unit, composing.text);
        }
        layout.setText(made.stretch.text);
        layout.setFont(base_font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTabStopDistance(tab_stop);
        option.setTextDirection(backwards ? Qt::RightToLeft : Qt::LeftToRight);
        // Alignment is placed by hand, row by row, and means the same for either direction.
        option.setAlignment(tags.resolve_at(made.start).justify == Justify::Full ? Qt::AlignJustify
                                                                                 : Qt::AlignLeft | Qt::AlignAbsolute);
        layout.setTextOption(option);
        layout.setFormats(formats_of(made));
        layout.setCacheEnabled(true);
        layout.beginLayout();
        for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine())
            row.setLineWidth(text_width);
        layout.endLayout();

        const int start_unit = made.unit_at(made.start);
        made.row_from = made.context < made.start ? 1 : 0;
        if (made.row_from == 1 && (layout.lineCount() < 2 || layout.lineAt(1).textStart() != start_unit)) {
            // The row before did not end where this piece starts: laid out alone it must do.
            made.context = made.start;
            continue;
        }
        const bool tail = until < line_end;
        made.row_count = layout.lineCount() - made.row_from - (tail ? 1 : 0);
        if (made.row_count < 1) {
            // So wide a row that the text read is not even one: read more.
            until = std::min(line_end, boundaries.cluster_start(until + piece_bytes));
            continue;
        }
        if (known_end >= 0) {
            for (int r = 1; r < made.row_count; ++r) {
                if (made.offset_at(made.row_line(r).textStart()) == known_end) {
                    made.row_count = r;
                    break;
                }
            }
        }
        break;
    }
    QTextLayout &layout = *made.layout;
    made.first = made.start == document.line_start(made.line);
    made.end = made.row_count + made.row_from < layout.lineCount()
        ? made.offset_at(layout.lineAt(made.row_from + made.row_count).textStart())
        : line_end;
    made.last = made.end == line_end;

    // Whole pixels a row, so that rows stand at the same steps wherever they are drawn. The row
    // laid out before the piece stands far above it, the text after it below it, both outside
    // the piece, where nothing is drawn; rows stay in order from top to bottom, as a layout
    // draws them.
    qreal y = made.first ? line_space : 0;
    for (int r = 0; r < layout.lineCount(); ++r) {
        QTextLine row = layout.lineAt(r);
        row.setPosition(QPointF(0, r < made.row_from ? hidden_y : y));
        if (r < made.row_from + made.row_count)
            made.height = y + std::ceil(row.height());
        if (r >= made.row_from)
            y += std::ceil(row.height());
    }
    if (made.last)
        made.height += line_space;

    // Each display line is placed as the tag on its first character says.
    if (layout.textOption().alignment() & Qt::AlignJustify)
        return;
    for (int r = 0; r < made.row_count; ++r) {
        QTextLine row = made.row_line(r);
        const std::optional<Justify> justify = tags.resolve_at(made.row_start(r)).justify;
        const qreal room = text_width - row.naturalTextWidth();
        if (justify == Justify::Center)
            row.setPosition(QPointF(room / 2, row.y()));
        else if (justify == Justify::Right)
            row.setPosition(QPointF(room, row.y()));
    }
}
