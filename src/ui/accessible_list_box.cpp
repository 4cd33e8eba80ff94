/*
 * Answers assistive tools about a combo box by reading the live widget at each call, keeping no
 * copy of its state. Counting children, fetching one by index and finding the index of one share a
 * numbering, 0 for the list and 1 for the field, and have to change together. The expanded state
 * and the actions both go by whether the list is visible.
 */
#include "ui/accessible_list_box.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

AccessibleListBox::AccessibleListBox(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

QComboBox *AccessibleListBox::box() const
{
    return static_cast<QComboBox *>(widget());
}

int AccessibleListBox::childCount() const
{
    return box()->isEditable() ? 2 : 1;
}

QAccessibleInterface *AccessibleListBox::child(int index) const
{
    if (index == 0)
        return QAccessible::queryAccessibleInterface(box()->view());
    // On a box that is not editable, index 1 falls through to null, in line with the count of 1.
    if (index == 1 && box()->isEditable())
        return QAccessible::queryAccessibleInterface(box()->lineEdit());
    return nullptr;
}

int AccessibleListBox::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    if (child->object() == box()->view())
        return 0;
    if (box()->isEditable() && child->object() == box()->lineEdit())
        return 1;
    return -1;
}

QAccessibleInterface *AccessibleListBox::focusChild() const
{
    // The box holds the focus for its field, where the typing happens.
    return box()->isEditable() ? child(1) : nullptr;
}

QString AccessibleListBox::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return box()->currentText();
    return QAccessibleWidget::text(t);
}

QAccessible::State AccessibleListBox::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    state.expanded = box()->view()->isVisible();
    state.editable = box()->isEditable();
    return state;
}

QStringList AccessibleListBox::actionNames() const
{
    return {showMenuAction(), pressAction()};
}

void AccessibleListBox::doAction(const QString &action)
{
    if (action != showMenuAction() && action != pressAction())
        return;
    // Either action toggles: an open list is closed, a closed one opened.
    if (box()->view()->isVisible())
        box()->hidePopup();
    else
        box()->showPopup();
}
