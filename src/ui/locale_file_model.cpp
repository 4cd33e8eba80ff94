/*
 * Replaces the display text of two columns and lets the base proxy answer everything else.
 */
#include "ui/locale_file_model.h"

#include <QFileSystemModel>
#include <QLocale>

namespace {

// The columns of Qt's file model.
constexpr int size_column = 1;
constexpr int date_column = 3;

} // namespace

LocaleFileModel::LocaleFileModel(QObject *parent) : QIdentityProxyModel(parent) {}

QVariant LocaleFileModel::data(const QModelIndex &index, int role) const
{
    // Without a Qt file model as its source, the proxy passes everything through unchanged.
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (!files || role != Qt::DisplayRole)
        return QIdentityProxyModel::data(index, role);
    // The file model's own queries accept only its own indexes, so the proxy's index is mapped
    // first.
    const QModelIndex source = mapToSource(index);
    // A folder skips this and keeps the text Qt's model gives it.
    if (index.column() == size_column && !files->isDir(source))
        return QLocale().formattedDataSize(files->size(source));
    if (index.column() == date_column)
        return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    return QIdentityProxyModel::data(index, role);
}
