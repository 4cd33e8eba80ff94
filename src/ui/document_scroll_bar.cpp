#include "ui/document_scroll_bar.h"

#include <QStyle>
#include <QStyleOptionSlider>

DocumentScrollBar::DocumentScrollBar(QWidget *parent) : QScrollBar(Qt::Vertical, parent) {}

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

void DocumentScrollBar::paintEvent(QPaintEvent *event)
{
    drawn = look();
    QScrollBar::paintEvent(event);
}
