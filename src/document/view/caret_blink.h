#pragma once

#include <QBasicTimer>
#include <QObject>
#include <QRect>
#include <functional>

// The caret's blinking: 600 ms shown and 400 ms hidden while the view has the focus, shown
// again at every move. Only its old and new places are drawn again.
class CaretBlink : public QObject {
    Q_OBJECT

public:
    // `locate` says where the caret stands now.
    explicit CaretBlink(std::function<QRect()> locate, QObject *parent = nullptr);

    bool shown() const { return on; }
    void restart(bool focused);
    void stop();
    // The caret was drawn at `rect`.
    void drawn_at(const QRect &rect) { drawn = rect; }

Q_SIGNALS:
    void redraw(const QRect &area);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void update();

    std::function<QRect()> locate;
    QBasicTimer timer;
    bool on = true;
    QRect drawn;
};
