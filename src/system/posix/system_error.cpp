/*
 * Turns errno values into French wording and into the yes-or-no answers a save acts on. `text`
 * looks the code up in a fixed table and falls back on the C library, while the predicates compare
 * the code alone and keep no state. Their sets overlap, so one code can answer yes to several of
 * them: EPERM does for `refuses_new_names`, `blocks_replacing` and `leaves_no_room`.
 */
#include "system/system_error.h"

#include <cerrno>
#include <cstring>
#include <utility>

const int SystemError::file_changed = EAGAIN;
// Both constants are real errno values, so `text` finds them in its table: this one reads "Erreur
// d'entrée/sortie", exactly like an EIO from the disk. The code alone does not tell the two apart.
const int SystemError::short_write = EIO;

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
    for (const auto &[known, message] : french) {
        if (known == code)
            return QString::fromUtf8(message);
    }
    // Reached only by a code outside the table. strerror follows the process's locale, hence the
    // decoding from the local 8-bit form; the number identifies the error whatever the language.
    return QStringLiteral("%1 (erreur système %2)").arg(QString::fromLocal8Bit(std::strerror(code))).arg(code);
}

bool SystemError::is_missing(int code)
{
    return code == ENOENT;
}

bool SystemError::is_denied(int code)
{
    // EPERM does not count here, though `refuses_new_names` takes both codes.
    return code == EACCES;
}

bool SystemError::is_name_taken(int code)
{
    return code == EEXIST;
}

bool SystemError::is_name_too_long(int code)
{
    return code == ENAMETOOLONG;
}

bool SystemError::refuses_new_names(int code)
{
    return code == EACCES || code == EPERM;
}

// A file mounted in place (EBUSY), another user's file in a sticky folder (EPERM).
bool SystemError::blocks_replacing(int code)
{
    return code == EBUSY || code == EPERM;
}

// A read-only file system refuses the file's own writes next.
bool SystemError::leaves_no_room(int code)
{
    // EDQUOT is tested only where the system defines it; a used-up quota then counts like a full
    // disk.
    return code == ENOSPC || code == EACCES || code == EPERM || code == EROFS
#ifdef EDQUOT
        || code == EDQUOT
#endif
        ;
}
