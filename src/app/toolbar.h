#pragma once

#include <QFrame>

class QComboBox;
class QPushButton;
class TextEditor;

// The row of formatting, alignment, font and search controls across the top of the window.
class Toolbar : public QFrame {
    Q_OBJECT

public:
    Toolbar(TextEditor &editor, QWidget *parent);

    // Installed families, each once by its plain name, in code-point order.
    static QStringList font_list();
    // "8" to "39".
    static QStringList size_list();

private:
    // `action` is the accessible description: what the button does, in words.
    QPushButton *button(const QString &label, const QString &action, int width_in_chars);
    QComboBox *list_box(const QStringList &entries, const QString &start, int width_in_chars,
                        QString TextEditor::*field);

    TextEditor &editor;
};
