#pragma once

#include <QIdentityProxyModel>

// The file dialogs' list as Qt's file model gives it, but with sizes and dates written in the
// application's locale: Qt's model writes them in the system's, English under most systems.
class LocaleFileModel : public QIdentityProxyModel {
    Q_OBJECT

public:
    explicit LocaleFileModel(QObject *parent);

    QVariant data(const QModelIndex &index, int role) const override;
};
