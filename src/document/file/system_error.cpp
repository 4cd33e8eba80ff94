/*
 * Turns an errno value or a file type into French text that can be shown to the user. Codes are
 * looked up in a fixed table, with the C library's message as the fallback. File types are tested
 * one by one, and a folder borrows its wording from the table. Nothing is kept between calls.
 */
#include "document/file/system_error.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/stat.h>

QString SystemError::text(int code)
{
    // The C library's own French messages for the errors file operations meet.
    static constexpr std::pair<int, const char *> french[] = {
        {EPERM, "Opération non permise"},
        {ENOENT, "Aucun fichier ou dossier de ce type"},
        {EINTR, "Appel système interrompu"},
        {EIO, "Erreur d'entrée/sortie"},
        {ENXIO, "Aucun périphérique ou adresse"},
        {EBADF, "Mauvais descripteur de fichier"},
        {EAGAIN, "Ressource temporairement non disponible"},
        {ENOMEM, "Ne peut allouer de la mémoire"},
        {EACCES, "Permission non accordée"},
        {EBUSY, "Périphérique ou ressource occupé"},
        {EEXIST, "Le fichier existe"},
        {EXDEV, "Lien physique inter-périphérique invalide"},
        {ENODEV, "Aucun périphérique de ce type"},
        {ENOTDIR, "N'est pas un dossier"},
        {EISDIR, "Est un dossier"},
        {EINVAL, "Argument invalide"},
        {ENFILE, "Trop de fichiers ouverts dans le système"},
        {EMFILE, "Trop de fichiers ouverts"},
        {ETXTBSY, "Fichier texte occupé"},
        {EFBIG, "Fichier trop gros"},
        {ENOSPC, "Aucun espace disponible sur le périphérique"},
        {EROFS, "Système de fichiers accessible en lecture seulement"},
        {EMLINK, "Trop de liens"},
        {ENAMETOOLONG, "Nom de fichier trop long"},
        {ENOLCK, "Aucun verrou disponible"},
        {ENOSYS, "Fonction non implantée"},
        {ENOTEMPTY, "Le dossier n'est pas vide"},
        {ELOOP, "Trop de niveaux de liens symboliques"},
        {EOVERFLOW, "Valeur trop grande pour le type défini de données"},
        {ENOTSUP, "Opération non supportée"},
        {ETIMEDOUT, "Connexion terminée par expiration du délai d'attente"},
        {ECANCELED, "Opération annulée"},
#ifdef EDQUOT
        {EDQUOT, "Débordement du quota d'espace disque"},
#endif
#ifdef ESTALE
        {ESTALE, "Panne d'accès au fichier"},
#endif
#ifdef ENOMEDIUM
        {ENOMEDIUM, "Aucun médium trouvé"},
#endif
#ifdef EREMOTEIO
        {EREMOTEIO, "Erreur d'entrée/sortie sur l'hôte cible"},
#endif
#ifdef EUCLEAN
        {EUCLEAN, "La structure a besoin d'un nettoyage"},
#endif
    };
    // The first match wins, so two names that share one number on some system do no harm here,
    // whereas a switch would not compile.
    for (const auto &[known, message] : french) {
        if (known == code)
            return QString::fromUtf8(message);
    }
    // strerror answers in the process's locale and encoding, hence fromLocal8Bit; the number is
    // added so that the error can be identified whatever the language.
    return QStringLiteral("%1 (erreur système %2)").arg(QString::fromLocal8Bit(std::strerror(code))).arg(code);
}

QString SystemError::not_a_regular_file(unsigned mode)
{
    // These macros look at the type bits alone: permissions may stay in `mode`, so 0100644 counts
    // as regular and 040755 as a folder.
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return text(EISDIR);
    if (S_ISFIFO(mode))
        return QStringLiteral("c'est un tube nommé (FIFO), pas un fichier ordinaire");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("c'est un périphérique, pas un fichier ordinaire");
    if (S_ISSOCK(mode))
        return QStringLiteral("c'est une prise réseau (socket), pas un fichier ordinaire");
    // Reached by a type none of the tests above knows, and by a mode of 0.
    return QStringLiteral("ce n'est pas un fichier ordinaire");
}
