#pragma once

#include <QAccessibleWidget>

class QComboBox;

// A list box announced by its own accessible name on every platform, its shown text as its
// value; its children are the opened list and, when editable, the field.
class AccessibleListBox : public QAccessibleWidget {
public:
    explicit AccessibleListBox(QComboBox *box);

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *focusChild() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;

    QStringList actionNames() const override;
    void doAction(const QString &action) override;

private:
    QComboBox *box() const;
};
