/*
 * Keeps its entries in the order they were added, and that order is also their priority for space.
 * The geometry pass walks them once, narrowing a free gap from its left or right end, so what
 * comes late gets what is left. The layout owns the items until one is taken out, while the
 * widgets belong to their parent widget.
 */
#include "ui/pack_row_layout.h"

#include <QWidget>
#include <QWidgetItem>
#include <algorithm>

PackRowLayout::PackRowLayout(QWidget *parent) : QLayout(parent) {}

// Deleting an item leaves its widget alive.
PackRowLayout::~PackRowLayout()
{
    for (const Entry &entry : entries)
        delete entry.item;
}

void PackRowLayout::add(QWidget *widget, Side side, int margin, bool fill)
{
    // A squeezed-away control must keep asking for its room, or it would never come back.
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
    addChildWidget(widget);
    entries.push_back(Entry{new QWidgetItem(widget), side, margin, fill});
    invalidate();
}

void PackRowLayout::addItem(QLayoutItem *item)
{
    entries.push_back(Entry{item, Side::Left, 0, false});
}

QLayoutItem *PackRowLayout::itemAt(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < entries.size() ? entries[static_cast<size_t>(index)].item
                                                                     : nullptr;
}

// The caller becomes the owner of the item. Null past the end is what stops a loop that keeps
// taking index 0.
QLayoutItem *PackRowLayout::takeAt(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= entries.size())
        return nullptr;
    QLayoutItem *item = entries[static_cast<size_t>(index)].item;
    entries.erase(entries.begin() + index);
    return item;
}

int PackRowLayout::count() const
{
    return static_cast<int>(entries.size());
}

QSize PackRowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const Entry &entry : entries) {
        const QSize hint = entry.item->sizeHint();
        width += hint.width() + 2 * entry.margin;
        // A full-height control follows the row's height, so its own hint must not set it.
        if (!entry.fill)
            height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize PackRowLayout::minimumSize() const
{
    // Any width will do: what does not fit is squeezed away.
    const QMargins m = contentsMargins();
    return QSize(m.left() + m.right(), sizeHint().height());
}

void PackRowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    int left = area.left();
    // QRect's right edge is its last pixel, so one is added to make right - left the free width:
    // an area from 0 to 199 gives 200.
    int right = area.right() + 1;
    for (const Entry &entry : entries) {
        const QSize hint = entry.item->sizeHint();
        const int room = std::max(0, right - left);
        const int wanted = hint.width() + 2 * entry.margin;
        // With 50 pixels left, a control 60 wide with margins of 5 wants 70, takes 50 and is drawn
        // 40 wide. The next one finds no room, gets width 0 and is hidden.
        const int taken = std::min(wanted, room);
        const int width = std::max(0, taken - 2 * entry.margin);
        const int height = entry.fill ? area.height() : std::min(hint.height(), area.height());
        const int top = area.top() + (area.height() - height) / 2;
        // Right-hand controls are placed inwards, the first added being outermost: with right at
        // 200, 50 taken and a margin of 5, x is 155.
        const int x = entry.side == Side::Left ? left + entry.margin : right - taken + entry.margin;
        if (entry.side == Side::Left)
            left += taken;
        else
            right -= taken;
        // Decided again at every pass, so a control comes back as soon as the row is wide enough.
        if (QWidget *widget = entry.item->widget())
            widget->setVisible(width > 0);
        entry.item->setGeometry(QRect(x, top, width, height));
    }
}
