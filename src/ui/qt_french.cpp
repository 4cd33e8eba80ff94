#include "ui/qt_french.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <utility>

bool QtFrench::install(QCoreApplication &app)
{
    auto *catalogue = new QTranslator(&app);
    const bool found = catalogue->load(QStringLiteral("qtbase_fr"),
                                       QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (found)
        QCoreApplication::installTranslator(catalogue);
    else
        delete catalogue;
    // Installed last, so asked first; what it does not know goes on to Qt's catalogue.
    QCoreApplication::installTranslator(new QtFrench(&app));
    return found;
}

QtFrench::QtFrench(QObject *parent) : QTranslator(parent) {}

QString QtFrench::translate(const char *context, const char *source, const char *, int) const
{
    // The file dialogs' "Type" column: Qt 6 asks for these under a context its French
    // catalogue (6.4) does not have.
    static constexpr std::pair<const char *, const char *> file_types[] = {
        {"Folder", "Dossier"},
        {"File Folder", "Dossier de fichiers"},
        {"Drive", "Lecteur"},
        {"Shortcut", "Raccourci"},
        {"Alias", "Alias"},
    };
    if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
        return {};
    for (const auto &[english, french] : file_types) {
        if (qstrcmp(source, english) == 0)
            return QString::fromUtf8(french);
    }
    return {};
}

bool QtFrench::isEmpty() const
{
    return false;
}
