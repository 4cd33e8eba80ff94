/*
 * Settles folders and drives by their kind and other files by their name's extension, so neither
 * the icon nor the type text depends on what a file contains.
 */
#include "ui/file_kind_icon_provider.h"

#include <QFileInfo>

QIcon FileKindIconProvider::icon(const QFileInfo &info) const
{
    if (info.isRoot())
        return icon(Drive);
    // A root is a folder too, so the drive test above has to come first.
    if (info.isDir())
        return icon(Folder);
    const QMimeType named = type_by_name(info);
    if (!named.isDefault()) {
        // The type's own icon is tried before its broader family's, and a theme with neither leads
        // to Qt's plain file icon.
        for (const QString &name : {named.iconName(), named.genericIconName()}) {
            const QIcon themed = QIcon::fromTheme(name);
            if (!themed.isNull())
                return themed;
        }
    }
    return icon(File);
}

QString FileKindIconProvider::type(const QFileInfo &info) const
{
    // Folders, drives, links and special files: Qt names them without opening them.
    if (!info.isFile())
        return QFileIconProvider::type(info);
    const QMimeType named = type_by_name(info);
    if (named.isDefault())
        return QStringLiteral("Fichier");
    return named.comment().isEmpty() ? named.name() : named.comment();
}

QMimeType FileKindIconProvider::type_by_name(const QFileInfo &info) const
{
    // Only the bare name is passed, with extension matching, so the lookup has no reason to open
    // the file.
    return types.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
}
