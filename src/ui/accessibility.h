#pragma once

#include <QAccessible>
#include <QString>

class QComboBox;
class QWidget;

// What Qt's own accessibility cannot say of our widgets: a frame that is the toolbar or the
// status line, a window that is a dialog without being a QDialog, and a list box whose name
// says what it chooses (on Unix, Qt names a list box by the entry it shows).
class Accessibility {
public:
    // Announces a plain widget or frame with `role` rather than the generic one Qt gives it.
    static void set_role(QWidget *widget, QAccessible::Role role);
    // Names an editable list box, its field and its opened list alike.
    static void name_list_box(QComboBox *box, const QString &name, const QString &description);
};
