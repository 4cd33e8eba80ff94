#include "document/view/display_layout.h"

#include "document/model/utf8.h"
#include "document/view/tag_formats.h"

#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace {

// A long line is cut into pieces of about this many bytes, after the first space within
// `snap` bytes of each cut where there is one. A key lays out, shapes and draws its piece
// again: half as many bytes made a key in a long line without spaces half as dear.
constexpr qsizetype piece_bytes = 2048;
constexpr qsizetype snap = 256;
// Pieces kept laid out.
constexpr size_t kept_pieces = 512;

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

} // namespace

// ---- pieces ----------------------------------------------------------------------------

qsizetype DisplayPiece::offset_at(int unit) const
{
    if (preedit_unit >= 0 && unit > preedit_unit)
        unit = std::max(preedit_unit, unit - preedit_length);
    unit = std::clamp(unit, 0, static_cast<int>(shown.size()));
    return start + (bytes.empty() ? unit : bytes[static_cast<size_t>(unit)]);
}

int DisplayPiece::unit_at(qsizetype offset) const
{
    const qsizetype relative = std::clamp<qsizetype>(offset - start, 0, end - start);
    int unit = 0;
    if (bytes.empty())
        unit = static_cast<int>(relative);
    else
        unit = static_cast<int>(std::lower_bound(bytes.begin(), bytes.end(), relative) - bytes.begin());
    if (preedit_unit >= 0 && unit > preedit_unit)
        unit += preedit_length;
    return unit;
}

int DisplayPiece::row_of_unit(int unit) const
{
    for (int r = rows() - 1; r > 0; --r) {
        if (layout.lineAt(r).textStart() <= unit)
            return r;
    }
    return 0;
}

qreal DisplayPiece::row_top(int row) const
{
    return row == 0 ? 0 : layout.lineAt(row).y();
}

qreal DisplayPiece::row_bottom(int row) const
{
    return row + 1 >= rows() ? height : layout.lineAt(row + 1).y();
}

qsizetype DisplayPiece::row_start(int row) const
{
    return row == 0 ? start : offset_at(layout.lineAt(row).textStart());
}

qsizetype DisplayPiece::row_end(int row) const
{
    if (row + 1 >= rows())
        return end;
    return offset_at(layout.lineAt(row + 1).textStart());
}

// ---- the layout ------------------------------------------------------------------------

DisplayLayout::DisplayLayout(const TextDocument &doc) : document(doc) {}

void DisplayLayout::set_font(const QFont &base)
{
    if (base == font && base.resolveMask() == font.resolveMask())
        return;
    font = base;
    cache.clear();
}

void DisplayLayout::set_width(qreal width)
{
    width = std::max<qreal>(width, 1);
    if (width == text_width)
        return;
    text_width = width;
    cache.clear();
}

void DisplayLayout::set_preedit(qsizetype offset, const QString &text, int cursor,
                                const QList<QTextLayout::FormatRange> &formats)
{
    if (preedit.offset >= 0)
        on_looks_changed(preedit.offset, preedit.offset);
    preedit = Preedit{text.isEmpty() ? -1 : offset, text, cursor, formats};
    if (preedit.offset >= 0)
        on_looks_changed(preedit.offset, preedit.offset);
}

qsizetype DisplayLayout::piece_start(int line, int index) const
{
    const qsizetype line_start = document.line_start(line);
    if (index == 0)
        return line_start;
    const qsizetype line_end = document.line_end(line);
    const qsizetype cut = line_start + index * piece_bytes;
    if (cut >= line_end)
        return line_end;
    const qsizetype stop = std::min(cut + snap, line_end);
    for (qsizetype at = cut; at < stop; ++at) {
        if (document.byte_at(at) == ' ')
            return at + 1;
    }
    // No space near: cut at the start of a character.
    return document.char_start(cut);
}

int DisplayLayout::piece_count(int line) const
{
    const qsizetype length = document.line_end(line) - document.line_start(line);
    if (length <= piece_bytes)
        return 1;
    int count = static_cast<int>((length + 3) / piece_bytes) + 1;
    while (count > 1 && piece_start(line, count - 1) >= document.line_end(line))
        --count;
    return count;
}

int DisplayLayout::piece_index(int line, qsizetype offset) const
{
    const int count = piece_count(line);
    if (count == 1)
        return 0;
    int index =
        static_cast<int>(std::clamp<qsizetype>((offset - document.line_start(line)) / piece_bytes, 0, count - 1));
    if (index > 0 && piece_start(line, index) > offset)
        --index;
    else if (index + 1 < count && piece_start(line, index + 1) <= offset)
        ++index;
    return index;
}

DisplayPiece &DisplayLayout::piece(int line, int index)
{
    std::unique_ptr<DisplayPiece> &slot = cache[line][index];
    if (!slot) {
        slot = std::make_unique<DisplayPiece>();
        DisplayPiece &made = *slot;
        made.line = line;
        made.index = index;
        const int count = piece_count(line);
        made.start = piece_start(line, index);
        made.end = index + 1 < count ? piece_start(line, index + 1) : document.line_end(line);
        made.first = index == 0;
        made.last = index + 1 == count;
        lay_out(made);
    }
    slot->used = ++tick;
    return *slot;
}

std::optional<qreal> DisplayLayout::laid_out_height(int line, int index) const
{
    const auto pieces = cache.find(line);
    if (pieces == cache.end())
        return std::nullopt;
    const auto made = pieces->second.find(index);
    if (made == pieces->second.end())
        return std::nullopt;
    return made->second->height;
}

DisplayPiece &DisplayLayout::piece_at(qsizetype offset)
{
    const int line = document.line_of(offset);
    return piece(line, piece_index(line, offset));
}

QList<QTextLayout::FormatRange> DisplayLayout::formats_of(const DisplayPiece &made) const
{
    QList<QTextLayout::FormatRange> formats;
    for (const TagTable::Run &run : document.tags().resolve(made.start, made.end)) {
        TagOptions looks = run.options;
        looks.justify.reset();
        if (looks == TagOptions{})
            continue;
        const QTextCharFormat format = TagFormats::format_for(looks, font);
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
    for (const QTextLayout::FormatRange &composed : preedit.formats) {
        if (made.preedit_unit >= 0)
            formats.append(
                QTextLayout::FormatRange{made.preedit_unit + composed.start, composed.length, composed.format});
    }
    return formats;
}

void DisplayLayout::lay_out(DisplayPiece &made) const
{
    const QByteArray bytes = document.bytes(made.start, made.end);
    made.shown = Utf8::to_utf16(bytes);
    if (made.shown.size() != bytes.size()) {
        // Where each unit starts in the bytes, for turning places on screen into offsets.
        made.bytes.reserve(static_cast<size_t>(made.shown.size()) + 1);
        for (qsizetype at = 0; at < bytes.size();) {
            const int length = Utf8::sequence_length(bytes[at]);
            made.bytes.push_back(at);
            if (length == 4)
                made.bytes.push_back(at);
            at += length;
        }
        made.bytes.push_back(bytes.size());
    }
    char16_t *units = reinterpret_cast<char16_t *>(made.shown.data());
    const qsizetype size = made.shown.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = units[i];
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(units[i + 1]))
            ++i;
        else if (QChar::isSurrogate(c) || shown_as_mark(c))
            units[i] = QChar::ReplacementCharacter;
    }

    made.preedit_unit = -1;
    made.preedit_length = 0;
    QTextLayout &layout = made.layout;
    if (preedit.offset >= made.start && preedit.offset <= made.end
        && piece_index(made.line, preedit.offset) == made.index && document.line_of(preedit.offset) == made.line) {
        made.preedit_unit = made.unit_at(preedit.offset);
        made.preedit_length = static_cast<int>(preedit.text.size());
        layout.setPreeditArea(made.preedit_unit, preedit.text);
    } else {
        layout.setPreeditArea(-1, QString());
    }
    layout.setText(made.shown);
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(tab_stop);
    const TagTable &tags = document.tags();
    option.setAlignment(tags.resolve_at(made.start).justify == Justify::Full ? Qt::AlignJustify : Qt::AlignLeft);
    layout.setTextOption(option);
    layout.setFormats(formats_of(made));
    layout.setCacheEnabled(true);

    qreal y = made.first ? line_space : 0;
    layout.beginLayout();
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLineWidth(text_width);
        row.setPosition(QPointF(0, y));
        // Whole pixels a row, so that rows stand at the same steps wherever they are drawn.
        y += std::ceil(row.height());
    }
    layout.endLayout();
    made.height = y + (made.last ? line_space : 0);

    // Each display line is placed as the tag on its first character says.
    if (option.alignment() != Qt::AlignJustify) {
        for (int r = 0; r < layout.lineCount(); ++r) {
            QTextLine row = layout.lineAt(r);
            const std::optional<Justify> justify = tags.resolve_at(made.row_start(r)).justify;
            const qreal room = text_width - row.naturalTextWidth();
            if (justify == Justify::Center)
                row.setPosition(QPointF(room / 2, row.y()));
            else if (justify == Justify::Right)
                row.setPosition(QPointF(room, row.y()));
        }
    }
}

DisplayLayout::Row DisplayLayout::row_at(qsizetype offset)
{
    offset = std::clamp<qsizetype>(offset, 0, document.size());
    const int line = document.line_of(offset);
    const int index = piece_index(line, offset);
    return Row{line, index, piece(line, index).row_of(offset)};
}

bool DisplayLayout::next(Row &row)
{
    if (row.row + 1 < piece(row.line, row.piece).rows()) {
        ++row.row;
        return true;
    }
    if (row.piece + 1 < piece_count(row.line)) {
        row = Row{row.line, row.piece + 1, 0};
        return true;
    }
    if (row.line + 1 < document.line_count()) {
        row = Row{row.line + 1, 0, 0};
        return true;
    }
    return false;
}

bool DisplayLayout::previous(Row &row)
{
    if (row.row > 0) {
        --row.row;
        return true;
    }
    if (row.piece > 0) {
        const int index = row.piece - 1;
        row = Row{row.line, index, piece(row.line, index).rows() - 1};
        return true;
    }
    if (row.line > 0) {
        const int line = row.line - 1;
        const int index = piece_count(line) - 1;
        row = Row{line, index, piece(line, index).rows() - 1};
        return true;
    }
    return false;
}

DisplayLayout::Row DisplayLayout::last_row()
{
    const int line = document.line_count() - 1;
    const int index = piece_count(line) - 1;
    return Row{line, index, piece(line, index).rows() - 1};
}

void DisplayLayout::on_change(const TextDocument::Change &change)
{
    const int line = change.line;
    const int lines_delta = change.added_lines - change.removed_lines;
    const qsizetype delta = change.added - change.removed;
    std::map<int, std::map<int, std::unique_ptr<DisplayPiece>>> kept;
    for (auto &[number, pieces] : cache) {
        if (number < line) {
            kept[number] = std::move(pieces);
        } else if (number > line + change.removed_lines) {
            // Lines after the edit keep their layout, further down the text.
            for (auto &[index, made] : pieces) {
                made->line = number + lines_delta;
                made->start += delta;
                made->end += delta;
            }
            kept[number + lines_delta] = std::move(pieces);
        } else if (number == line && change.removed_lines == 0 && change.added_lines == 0) {
            // In the edited line, pieces well before the edit stay as they are: their ends
            // cannot move.
            std::map<int, std::unique_ptr<DisplayPiece>> before;
            for (auto &[index, made] : pieces) {
                if (made->end + snap + 4 < change.pos)
                    before[index] = std::move(made);
            }
            if (!before.empty())
                kept[number] = std::move(before);
        }
    }
    cache = std::move(kept);
    if (preedit.offset > change.pos)
        preedit.offset = std::max(change.pos, preedit.offset + delta);
}

void DisplayLayout::on_looks_changed(qsizetype from, qsizetype to)
{
    const int first = document.line_of(from);
    const int last = document.line_of(to);
    cache.erase(cache.lower_bound(first), cache.upper_bound(last));
}

void DisplayLayout::trim()
{
    size_t count = 0;
    for (const auto &[line, pieces] : cache)
        count += pieces.size();
    if (count <= kept_pieces)
        return;
    std::vector<quint64> uses;
    uses.reserve(count);
    for (const auto &[line, pieces] : cache) {
        for (const auto &[index, made] : pieces)
            uses.push_back(made->used);
    }
    // The latest half stays.
    std::nth_element(uses.begin(), uses.begin() + static_cast<std::ptrdiff_t>(count - kept_pieces / 2), uses.end());
    const quint64 oldest_kept = uses[count - kept_pieces / 2];
    for (auto line = cache.begin(); line != cache.end();) {
        auto &pieces = line->second;
        for (auto it = pieces.begin(); it != pieces.end();)
            it = it->second->used < oldest_kept ? pieces.erase(it) : std::next(it);
        line = pieces.empty() ? cache.erase(line) : std::next(line);
    }
}
