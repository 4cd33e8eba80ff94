/*
 * Hands each call on to the application's QClipboard, fetched anew every time; the mode picks the
 * clipboard or the selection.
 */
#include "document/view/text_clipboard.h"

#include <QGuiApplication>

QString TextClipboard::text(QClipboard::Mode mode) const
{
    return QGuiApplication::clipboard()->text(mode);
}

void TextClipboard::set_text(const QString &chars, QClipboard::Mode mode)
{
    QGuiApplication::clipboard()->setText(chars, mode);
}

bool TextClipboard::supports_selection() const
{
    return QGuiApplication::clipboard()->supportsSelection();
}
