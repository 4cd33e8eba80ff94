#pragma once

#include "document/view/text_area.h"

// A single-line entry field that takes a text of any length: the text area's own document
// and view, one line high. A field holding megabytes costs about its text in memory, lays out
// only what shows, takes a key as fast as the text area and does nothing while idle, where a
// line edit lays the whole text out again at every key and every blink of its caret.
//
// As in any entry, Tab and Shift+Tab move the focus and Return belongs to the window. Line
// ends pasted in are kept, so that a search text may run over several lines; the field shows
// the line of its cursor.
class EntryField : public TextArea {
    Q_OBJECT

public:
    explicit EntryField(QWidget *parent = nullptr);

    QString text() const;
    void set_text(const QString &text);
    // A fixed width of `chars` average characters.
    void fit_width(int chars);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
