#include "document/view/view_scroll.h"

#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <tuple>

namespace {

// Each line counts this many scroll units beside its bytes, so that the scrollbar moves about
// as much for a line as for a display line's worth of text.
constexpr qsizetype units_per_line = 64;

} // namespace

ViewScroll::ViewScroll(const TextDocument &doc, DisplayLayout &layout, QWidget &view, QObject *parent)
    : QObject(parent), document(doc), display(layout), viewport(view)
{
}

void ViewScroll::show_on(QScrollBar *bar)
{
    bars.emplace_back(bar);
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) { on_bar_moved(*bar, value); });
    sync_bars(std::nullopt);
}

ViewScroll::Top ViewScroll::top_of(qsizetype offset) const
{
    return Top{display.start_of(display.row_at(offset)), 0};
}

ViewScroll::Top ViewScroll::moved(Top from, qreal dy) const
{
    DisplayLayout::Row row = display.row_at(from.offset);
    qreal pixel = from.pixel + dy;
    while (pixel < 0) {
        if (!display.previous(row)) {
            pixel = 0;
            break;
        }
        pixel += display.height_of(row);
    }
    for (qreal height = display.height_of(row); pixel >= height; height = display.height_of(row)) {
        DisplayLayout::Row next = row;
        if (!display.next(next)) {
            pixel = height;
            break;
        }
        pixel -= height;
        row = next;
    }
    return Top{display.start_of(row), pixel};
}

// Where the view stands when it shows the end of the text at its bottom.
ViewScroll::Top ViewScroll::last_page() const
{
    if (last_page_top)
        return *last_page_top;
    DisplayLayout::Row row = display.last_row();
    qreal room = viewport.height();
    Top place;
    for (;;) {
        const qreal height = display.height_of(row);
        if (height >= room) {
            place = Top{display.start_of(row), height - room};
            break;
        }
        room -= height;
        if (!display.previous(row))
            break;
    }
    last_page_top = place;
    return place;
}

void ViewScroll::set_top(Top place)
{
    place = std::min(place, last_page());
    const DisplayLayout::Row row = display.row_at(place.offset);
    place.offset = display.start_of(row);
    place.pixel = std::clamp<qreal>(place.pixel, 0, std::max<qreal>(display.height_of(row) - 1, 0));
    if (place != top_place) {
        top_place = place;
        viewport.update();
        Q_EMIT top_moved();
    }
    // While the user moves a bar, the bars stay where it was put.
    if (!moving_bars)
        sync_bars(std::nullopt);
}

void ViewScroll::scroll_by(qreal dy)
{
    set_top(moved(top_place, dy));
}

void ViewScroll::show_offset(qsizetype offset)
{
    const DisplayLayout::Row row = display.row_at(offset);
    const Top wanted{display.start_of(row), 0};
    if (wanted < top_place) {
        set_top(wanted);
        return;
    }
    const std::optional<qreal> y = row_y(row, 0);
    const qreal height = display.height_of(row);
    if (y && *y + height <= viewport.height())
        return;
    // Below the view: the row comes up to its bottom.
    set_top(moved(wanted, height - viewport.height()));
}

void ViewScroll::relayout()
{
    last_page_top.reset();
    set_top(top_place);
}

void ViewScroll::on_change(const TextDocument::Change &change)
{
    // The top line stays put when text comes in right where it starts (Enter there pushes the
    // rest down).
    const qsizetype removed_end = change.pos + change.removed;
    if (top_place.offset > change.pos)
        top_place.offset =
            top_place.offset >= removed_end ? top_place.offset + change.added - change.removed : change.pos;
    last_page_top.reset();
    schedule_sync();
}

void ViewScroll::on_looks_changed()
{
    last_page_top.reset();
    schedule_sync();
}

std::optional<qreal> ViewScroll::row_y(const DisplayLayout::Row &row, qreal reach) const
{
    DisplayLayout::Row at = display.row_at(top_place.offset);
    qreal y = -top_place.pixel;
    const auto order = [](const DisplayLayout::Row &r) { return std::tuple{r.line, r.piece, r.row}; };
    if (order(row) >= order(at)) {
        const qreal bottom = viewport.height() + reach;
        while (y < bottom) {
            if (at == row)
                return y;
            y += display.height_of(at);
            if (!display.next(at))
                break;
        }
    } else {
        while (y > -reach && display.previous(at)) {
            y -= display.height_of(at);
            if (at == row)
                return y;
        }
    }
    return std::nullopt;
}

qreal ViewScroll::far_reach() const
{
    return 8.0 * viewport.height();
}

QRect ViewScroll::character_rect(qsizetype offset) const
{
    offset = std::clamp<qsizetype>(offset, 0, document.size());
    const DisplayLayout::Row row = display.row_at(offset);
    const std::optional<qreal> y = row_y(row, far_reach());
    if (!y)
        return {};
    const DisplayPiece &piece = display.piece(row);
    const QTextLine line = piece.row_line(row.row);
    const qreal x = line.cursorToX(piece.unit_at(offset));
    const qreal next_x = offset < piece.end ? line.cursorToX(piece.unit_at(document.next_char(offset))) : x;
    const qreal text_top = *y + line.y() - piece.row_top(row.row);
    return QRectF(QPointF(std::min(x, next_x), text_top), QPointF(std::max(x, next_x), text_top + line.height()))
        .toAlignedRect();
}

qsizetype ViewScroll::offset_at(QPointF point) const
{
    DisplayLayout::Row row = display.row_at(top_place.offset);
    qreal y = -top_place.pixel;
    while (point.y() < y && display.previous(row))
        y -= display.height_of(row);
    for (;;) {
        const qreal height = display.height_of(row);
        DisplayLayout::Row next = row;
        if (point.y() < y + height || !display.next(next))
            break;
        y += height;
        row = next;
    }
    const DisplayPiece &piece = display.piece(row);
    return piece.offset_at(piece.row_line(row.row).xToCursor(point.x()));
}

// ---- the scrollbars ----------------------------------------------------------------------

void ViewScroll::schedule_sync()
{
    if (sync_scheduled)
        return;
    sync_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            sync_scheduled = false;
            // The text may now end above the view: it comes down to show the end.
            set_top(top_place);
        },
        Qt::QueuedConnection);
}

qsizetype ViewScroll::units_scale() const
{
    const qsizetype total = document.size() + qsizetype(document.line_count()) * units_per_line;
    return total / (qsizetype(1) << 30) + 1;
}

// The scrollbars count a unit a byte and `units_per_line` a line: about even steps through
// short lines and through one long line alike.
qsizetype ViewScroll::units_of(qsizetype offset) const
{
    return (offset + qsizetype(document.line_of(offset)) * units_per_line) / units_scale();
}

qsizetype ViewScroll::offset_of_units(qsizetype units) const
{
    const qsizetype target = units * units_scale();
    int low = 0;
    int high = document.line_count() - 1;
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (document.line_start(middle) + qsizetype(middle) * units_per_line <= target)
            low = middle;
        else
            high = middle - 1;
    }
    return document.char_start(
        std::clamp(target - qsizetype(low) * units_per_line, document.line_start(low), document.line_end(low)));
}

// Every bar gets the same range, page, step and place: the place given, where the user put
// one of them, or where the view stands.
void ViewScroll::sync_bars(std::optional<int> value)
{
    const Top last = last_page();
    const auto maximum = static_cast<int>(units_of(last.offset) + (last.pixel > 0 ? 1 : 0));
    const qsizetype bottom = offset_at(QPointF(0, viewport.height()));
    const auto page = static_cast<int>(std::max<qsizetype>(units_of(bottom) - units_of(top_place.offset), 1));
    if (!value)
        value = top_place == last ? maximum : std::min(static_cast<int>(units_of(top_place.offset)), maximum);
    const bool moving = moving_bars;
    moving_bars = true;
    for (const QPointer<QScrollBar> &bar : bars) {
        if (!bar)
            continue;
        bar->setRange(0, maximum);
        bar->setPageStep(page);
        bar->setSingleStep(std::max(page / 20, 1));
        bar->setValue(*value);
    }
    moving_bars = moving;
}

void ViewScroll::on_bar_moved(const QScrollBar &bar, int value)
{
    if (moving_bars)
        return;
    // The view follows where the user puts a scrollbar; every bar stays where it was put.
    moving_bars = true;
    if (value >= bar.maximum())
        set_top(last_page());
    else
        set_top(value <= 0 ? Top{} : top_of(offset_of_units(value)));
    moving_bars = false;
    sync_bars(value);
}
