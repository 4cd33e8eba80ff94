#pragma once

#include <QFileIconProvider>
#include <QMimeDatabase>

// The file dialogs' icons and "Type" column from a file's name and kind alone. Qt's own provider
// reads a file whose name says nothing, to guess its type from its first bytes: on a file that
// never ends (/proc/kmsg) or a slow network share that read holds the program for good.
class FileKindIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;

private:
    // The type the name's extension gives, or the default type when it gives none.
    QMimeType type_by_name(const QFileInfo &info) const;

    QMimeDatabase types;
};
