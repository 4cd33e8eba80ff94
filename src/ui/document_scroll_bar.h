#pragma once

#include <QRect>
#include <QScrollBar>

// The document's scrollbar. A big document's range grows with every line typed, but its
// slider seldom moves by a whole pixel: the bar is drawn again only when what it shows changes,
// since the widget theme paints it with gradients that cost more than the keystroke itself.
class DocumentScrollBar : public QScrollBar {
    Q_OBJECT

public:
    explicit DocumentScrollBar(QWidget *parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Look {
        QRect slider;
        bool at_minimum = false;
        bool at_maximum = false;
        bool operator==(const Look &) const = default;
    };
    Look look() const;

    Look drawn;
};
