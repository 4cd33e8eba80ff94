/*
 * Fixes the wrapping and scrollbar behaviour once, then computes the preferred height from the
 * current font each time a layout asks.
 */
#include "ui/help_text_view.h"

namespace {

constexpr int padding = 6; // between the frame and the text, on every side

} // namespace

HelpTextView::HelpTextView(int line_count, QWidget *parent) : QPlainTextEdit(parent), lines(line_count)
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WordWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(padding);
}

QSize HelpTextView::sizeHint() const
{
    // With 15 lines of 20 pixels this gives 15 * 20 + 2 * 6 = 312, to which the frame is added
    // twice. The padding must stay the document margin set in the constructor.
    const int text_height = fontMetrics().lineSpacing() * lines + 2 * padding;
    return {QPlainTextEdit::sizeHint().width(), text_height + 2 * frameWidth()};
}
