#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

// The help window: the keyboard shortcuts, the toolbar and a few tips.
class HelpWindow : public QWidget {
    Q_OBJECT

public:
    explicit HelpWindow(QWidget *parent);

    static QString help_text_content();

    QPlainTextEdit *help_text = nullptr;
    QPushButton *close_button = nullptr;
};
