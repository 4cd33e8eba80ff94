#include "ui/qt_french.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <utility>

bool QtFrench::install(QCoreApplication &app)
{
    // Numbers, sizes and dates too, whatever the system's own language.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QTranslator *catalogue = load_catalogue(QLibraryInfo::path(QLibraryInfo::TranslationsPath), &app);
    if (catalogue)
        QCoreApplication::installTranslator(catalogue);
    // Installed last, so asked first; what it does not know goes on to Qt's catalogue.
    QCoreApplication::installTranslator(new QtFrench(&app));
    return catalogue != nullptr;
}

QTranslator *QtFrench::load_catalogue(const QString &folder, QObject *parent)
{
    // qt_fr holds every Qt module's texts: on Debian it loads the modules' own catalogues, and
    // Qt's deployment tool merges them all into it, leaving no qtbase_fr beside it. A Qt
    // without it still has qtbase_fr.
    auto *catalogue = new QTranslator(parent);
    for (const QString &name : {QStringLiteral("qt_fr"), QStringLiteral("qtbase_fr")}) {
        if (catalogue->load(name, folder))
            return catalogue;
    }
    delete catalogue;
    return nullptr;
}

QtFrench::QtFrench(QObject *parent) : QTranslator(parent) {}

QString QtFrench::translate(const char *context, const char *source, const char *, int) const
{
    // The file dialogs' "Type" column: Qt 6 asks for these under a context its French
    // catalogue (6.4) does not have.
    static constexpr std::pair<const char *, const char *> file_types[] = {
        {"Folder", "Dossier"}, {"File Folder", "Dossier de fichiers"}, {"Drive", "Lecteur"}, {"Shortcut", "Raccourci"},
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
