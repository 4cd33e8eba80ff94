#pragma once

#include <QTranslator>

class QCoreApplication;

// Qt's own French translations, found at run time wherever Qt is installed, the few texts of
// its standard dialogs that they leave in English, and the French locale.
class QtFrench : public QTranslator {
public:
    // Makes French the default locale and puts both catalogues in front of the application's
    // texts; false when Qt's catalogue is missing.
    static bool install(QCoreApplication &app);
    // Qt's French catalogue in `folder`, owned by `parent`, or null when there is none.
    static QTranslator *load_catalogue(const QString &folder, QObject *parent);

    explicit QtFrench(QObject *parent);

    QString translate(const char *context, const char *source, const char *disambiguation, int n) const override;
    bool isEmpty() const override;
};
