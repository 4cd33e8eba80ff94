#pragma once

#include <QTranslator>

class QCoreApplication;

// Qt's own French translations, found at run time wherever Qt is installed, and the few texts
// of its standard dialogs that they leave in English.
class QtFrench : public QTranslator {
public:
    // Puts both in front of the application's texts; false when Qt's catalogue is missing.
    static bool install(QCoreApplication &app);

    explicit QtFrench(QObject *parent);

    QString translate(const char *context, const char *source, const char *disambiguation,
                      int n) const override;
    bool isEmpty() const override;
};
