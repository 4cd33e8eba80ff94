#pragma once

#include "document/model/text_document.h"
#include "document/view/display_layout.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <optional>
#include <vector>

class QScrollBar;
class QWidget;

// Where the view stands, and every scrollbar that shows it. The view is anchored to the
// display line at its top (and how much of it is scrolled out), never to a sum of estimated
// heights, so that scrolling, a resize or a new font leave the user where they were. Every
// scrollbar shown for it, the text area's own and any other, takes the same range, page, step
// and place, and moves the view the same way.
class ViewScroll : public QObject {
    Q_OBJECT

public:
    // The display line starting at `offset` is at the top, `pixel` of it scrolled out above.
    struct Top {
        qsizetype offset = 0;
        qreal pixel = 0;
        auto operator<=>(const Top &) const = default;
    };

    ViewScroll(const TextDocument &document, DisplayLayout &display, QWidget &viewport, QObject *parent = nullptr);

    // Shows the view on `bar` too, from now on.
    void show_on(QScrollBar *bar);

    const Top &top() const { return top_place; }
    void set_top(Top place);
    void scroll_by(qreal dy);
    // Scrolls so that `offset` is on screen.
    void show_offset(qsizetype offset);
    void show_start() { set_top(Top{}); }
    // The layout was made anew (a new width or font): the same text stays at the top.
    void relayout();
    void on_change(const TextDocument::Change &change);
    void on_looks_changed();

    // The top of `row` in viewport coordinates, when it lies within `reach` pixels of the
    // view: only rows as far as that are laid out to find it.
    std::optional<qreal> row_y(const DisplayLayout::Row &row, qreal reach) const;
    // How far beyond the view places are looked for when asked from outside.
    qreal far_reach() const;
    // Where the character at `offset` is drawn (empty when it lies far outside the view), and
    // the offset at a point of the viewport.
    QRect character_rect(qsizetype offset) const;
    qsizetype offset_at(QPointF point) const;

Q_SIGNALS:
    // The view shows another stretch of the text.
    void top_moved();

private:
    Top top_of(qsizetype offset) const;
    Top moved(Top from, qreal dy) const;
    Top last_page() const;
    // Brings the scrollbars up to date once the current event is handled.
    void schedule_sync();
    void sync_bars(std::optional<int> value);
    void on_bar_moved(const QScrollBar &bar, int value);
    qsizetype units_of(qsizetype offset) const;
    qsizetype offset_of_units(qsizetype units) const;
    qsizetype units_scale() const;

    const TextDocument &document;
    // The layout is a cache that queries fill in.
    DisplayLayout &display;
    QWidget &viewport;
    std::vector<QPointer<QScrollBar>> bars;
    Top top_place;
    mutable std::optional<Top> last_page_top;
    bool moving_bars = false;
    bool sync_scheduled = false;
};
