/*
 * Flips the caret on a timer that is started again at each tick, since its two phases differ in
 * length.
 */
#include "document/view/caret_blink.h"

#include <QTimerEvent>

CaretBlink::CaretBlink(std::function<QRect()> where, QObject *parent) : QObject(parent), locate(std::move(where)) {}

void CaretBlink::restart(bool focused)
{
    on = true;
    if (focused)
        timer.start(600, this);
    update();
}

void CaretBlink::stop()
{
    timer.stop();
}

void CaretBlink::update()
{
    // Asked for before `locate` replaces the old place, whose caret could otherwise stay on
    // screen.
    Q_EMIT redraw(drawn.adjusted(-2, -2, 2, 2));
    drawn = locate();
    Q_EMIT redraw(drawn.adjusted(-2, -2, 2, 2));
}

void CaretBlink::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    on = !on;
    timer.start(on ? 600 : 400, this);
    update();
}
