#include "ui/document_scroll_bar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

namespace {

// A triangle pointing up or down, centred in `button` and scaled to it, so that it stays
// inside however small the theme makes the button.
QPolygon arrow(const QRect &button, bool up)
{
    const int half = std::max(1, std::min(button.width(), button.height()) / 3);
    const QPoint centre = button.center();
    const int tip = up ? centre.y() - half / 2 : centre.y() + half / 2;
    const int base = up ? tip + half : tip - half;
    return QPolygon({QPoint(centre.x() - half, base), QPoint(centre.x() + half, base), QPoint(centre.x(), tip)});
}

} // namespace

DocumentScrollBar::DocumentScrollBar(QWidget *parent)
    : QScrollBar(Qt::Vertical, parent), background(palette().color(QPalette::Window)),
      arrows(palette().color(QPalette::WindowText))
{
}

void DocumentScrollBar::set_colours(const QColor &background_colour, const QColor &arrow_colour)
{
    background = background_colour;
    arrows = arrow_colour;
    update();
}

DocumentScrollBar::Look DocumentScrollBar::look() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return Look{style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
                value() == minimum(), value() == maximum()};
}

void DocumentScrollBar::sliderChange(SliderChange change)
{
    if (change != SliderOrientationChange && look() == drawn)
        return;
    QScrollBar::sliderChange(change);
}

void DocumentScrollBar::paintEvent(QPaintEvent *)
{
    drawn = look();
    QStyleOptionSlider option;
    initStyleOption(&option);
    const auto part = [&](QStyle::SubControl control) {
        return style()->subControlRect(QStyle::CC_ScrollBar, &option, control, this);
    };
    // The widget theme places the parts, so clicks land where they show; the colours are the
    // bar's own, with no shading, so it shows exactly those two at every size.
    QPainter painter(this);
    painter.fillRect(rect(), background);
    painter.setPen(Qt::NoPen);
    painter.setBrush(arrows);
    painter.drawPolygon(arrow(part(QStyle::SC_ScrollBarSubLine), true));
    painter.drawPolygon(arrow(part(QStyle::SC_ScrollBarAddLine), false));
    const QRect slider = part(QStyle::SC_ScrollBarSlider);
    if (slider.width() > 1 && slider.height() > 1) {
        painter.setPen(arrows);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(slider.adjusted(0, 0, -1, -1));
    }
}
