#pragma once

#include <QColor>
#include <QRect>
#include <QScrollBar>

// The document's scrollbar, drawn flat in two colours: the trough, the arrow buttons, the
// slider and the border in the background colour, the arrows and the slider's edge in the
// arrow colour. A big document's range grows with every line typed, but its slider seldom
// moves by a whole pixel: the bar is drawn again only when what it shows changes.
class DocumentScrollBar : public QScrollBar {
    Q_OBJECT

public:
    explicit DocumentScrollBar(QWidget *parent = nullptr);

    void set_colours(const QColor &background, const QColor &arrows);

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
    QColor background;
    QColor arrows;
};
