#pragma once

#include <QClipboard>
#include <QString>

// The system's clipboards as the text area uses them: the clipboard for Cut, Copy and Paste,
// and the X selection, which holds what is selected for other programs' middle button.
class TextClipboard {
public:
    virtual ~TextClipboard() = default;

    virtual QString text(QClipboard::Mode mode) const;
    virtual void set_text(const QString &chars, QClipboard::Mode mode);
    virtual bool supports_selection() const;
};
