#include "ui/accessibility.h"

#include "ui/accessible_list_box.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>

namespace {

// A widget leaves as soon as it starts being destroyed: what Qt asks of it after that (enter
// and leave events on the way out) goes to Qt's own factory, which turns it down.
QHash<const QObject *, QAccessible::Role> &marked()
{
    static QHash<const QObject *, QAccessible::Role> roles;
    return roles;
}

// Asked before Qt's own factory; answers for the marked widgets only.
QAccessibleInterface *marked_widgets(const QString &, QObject *object)
{
    const auto found = marked().constFind(object);
    if (found == marked().cend())
        return nullptr;
    if (auto *box = qobject_cast<QComboBox *>(object))
        return new AccessibleListBox(box);
    return new QAccessibleWidget(static_cast<QWidget *>(object), *found);
}

} // namespace

void Accessibility::set_role(QWidget *widget, QAccessible::Role role)
{
    // Qt keeps one copy of a factory however often it is installed, and asks it before its own.
    QAccessible::installFactory(marked_widgets);
    if (!marked().contains(widget))
        QObject::connect(widget, &QObject::destroyed, [](QObject *gone) { marked().remove(gone); });
    marked().insert(widget, role);

    // Qt reads a widget as soon as a change to it is announced, and keeps that reading: one
    // made before the mark is dropped, so that the next one comes from the factory above.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    const bool ours =
        qobject_cast<QComboBox *>(widget) ? dynamic_cast<AccessibleListBox *>(iface) != nullptr : iface->role() == role;
    if (!ours)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

void Accessibility::name_list_box(QComboBox *box, const QString &name, const QString &description)
{
    set_role(box, QAccessible::ComboBox);
    box->setAccessibleName(name);
    box->setAccessibleDescription(description);
    if (box->lineEdit())
        box->lineEdit()->setAccessibleName(name);
    box->view()->setAccessibleName(name);
}
