#pragma once

#include <QPlainTextEdit>

// A read-only text that wraps at word boundaries, has no scrollbars and asks for room for a
// given number of lines.
class HelpTextView : public QPlainTextEdit {
    Q_OBJECT

public:
    HelpTextView(int lines, QWidget *parent);

    QSize sizeHint() const override;

private:
    int lines;
};
