#pragma once

#include <QLayout>
#include <vector>

// One row of controls placed in order, each from the left or from the right, with its own
// side margins. Controls get their natural width while room lasts: when the row is too narrow,
// the last ones are squeezed first and then vanish, and the row never wraps.
class PackRowLayout : public QLayout {
public:
    enum class Side { Left, Right };

    explicit PackRowLayout(QWidget *parent = nullptr);
    ~PackRowLayout() override;

    // A control that stretches over the full height of the row (a separator) sets `fill`.
    void add(QWidget *widget, Side side, int margin, bool fill = false);

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    struct Entry {
        QLayoutItem *item;
        Side side;
        int margin;
        bool fill;
    };
    std::vector<Entry> entries;
};
