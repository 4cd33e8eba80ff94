/*
 * Gives Windows error codes their French wording and sorts them into the conditions a save reacts
 * to. `text` tries its own table first and then asks the system, adding the number only in that
 * second case. The predicates compare the code with fixed lists, which overlap:
 * ERROR_ACCESS_DENIED answers yes to `is_denied`, `refuses_new_names`, `blocks_replacing` and
 * `leaves_no_room` alike, so the order in which a caller asks can matter.
 */
#include "system/system_error.h"

#include <utility>

#include <windows.h>

// Another program swapped the file meanwhile: trying again finds the new one.
const int SystemError::file_changed = ERROR_RETRY;
// Windows may report this code itself, so it does not prove that the shortfall was found by the
// file code. `text` words both as "Erreur d'écriture sur le périphérique".
const int SystemError::short_write = ERROR_WRITE_FAULT;

QString SystemError::text(int code)
{
    // Velmor's own French for the errors that reading and saving meet, whatever the language
    // of the system's messages.
    static constexpr std::pair<DWORD, const char *> french[] = {
        {ERROR_FILE_NOT_FOUND, "Le fichier spécifié est introuvable"},
        {ERROR_PATH_NOT_FOUND, "Le chemin d'accès spécifié est introuvable"},
        {ERROR_TOO_MANY_OPEN_FILES, "Trop de fichiers ouverts"},
        {ERROR_ACCESS_DENIED, "Accès refusé"},
        {ERROR_INVALID_HANDLE, "Descripteur non valide"},
        {ERROR_NOT_ENOUGH_MEMORY, "Mémoire insuffisante"},
        {ERROR_OUTOFMEMORY, "Mémoire insuffisante"},
        {ERROR_INVALID_DRIVE, "Le lecteur spécifié est introuvable"},
        {ERROR_NOT_SAME_DEVICE, "Impossible de déplacer le fichier vers un autre lecteur"},
        {ERROR_WRITE_PROTECT, "Le support est protégé en écriture"},
        {ERROR_NOT_READY, "Le périphérique n'est pas prêt"},
        {ERROR_CRC, "Erreur de données (contrôle de redondance cyclique)"},
        {ERROR_WRITE_FAULT, "Erreur d'écriture sur le périphérique"},
        {ERROR_READ_FAULT, "Erreur de lecture sur le périphérique"},
        {ERROR_GEN_FAILURE, "Un périphérique attaché au système ne fonctionne pas correctement"},
        {ERROR_SHARING_VIOLATION,
         "Le processus ne peut pas accéder au fichier car ce fichier est utilisé par un autre processus"},
        {ERROR_LOCK_VIOLATION,
         "Le processus ne peut pas accéder au fichier car un autre processus en a verrouillé une partie"},
        {ERROR_HANDLE_DISK_FULL, "Le disque est plein"},
        {ERROR_NOT_SUPPORTED, "Cette opération n'est pas prise en charge"},
        {ERROR_BAD_NETPATH, "Le chemin réseau est introuvable"},
        {ERROR_UNEXP_NET_ERR, "Erreur réseau inattendue"},
        {ERROR_NETNAME_DELETED, "Le nom réseau spécifié n'est plus disponible"},
        {ERROR_BAD_NET_NAME, "Le nom réseau est introuvable"},
        {ERROR_FILE_EXISTS, "Le fichier existe"},
        {ERROR_CANNOT_MAKE, "Impossible de créer le dossier ou le fichier"},
        {ERROR_INVALID_PARAMETER, "Paramètre incorrect"},
        {ERROR_DISK_FULL, "Espace insuffisant sur le disque"},
        {ERROR_INVALID_NAME, "La syntaxe du nom de fichier, de dossier ou de volume est incorrecte"},
        {ERROR_DIR_NOT_EMPTY, "Le dossier n'est pas vide"},
        {ERROR_BAD_PATHNAME, "Le chemin d'accès spécifié n'est pas valide"},
        {ERROR_ALREADY_EXISTS, "Impossible de créer un fichier déjà existant"},
        {ERROR_FILENAME_EXCED_RANGE, "Le nom du fichier ou de l'extension est trop long"},
        {ERROR_FILE_TOO_LARGE, "La taille du fichier dépasse la limite autorisée"},
        {ERROR_DIRECTORY, "Nom de dossier non valide"},
        {ERROR_DELETE_PENDING, "Le fichier est en cours de suppression"},
        {ERROR_OPERATION_ABORTED, "L'opération d'entrée/sortie a été abandonnée"},
        {ERROR_FILE_INVALID, "Le volume du fichier a été modifié de l'extérieur"},
        {ERROR_IO_DEVICE, "Erreur de périphérique d'entrée/sortie"},
        {ERROR_UNABLE_TO_REMOVE_REPLACED, "Impossible de supprimer le fichier à remplacer"},
        {ERROR_UNABLE_TO_MOVE_REPLACEMENT, "Impossible de mettre le nouveau fichier à la place de l'ancien"},
        {ERROR_USER_MAPPED_FILE, "Un autre programme a projeté ce fichier en mémoire"},
        {ERROR_RETRY, "L'opération n'a pas pu être achevée ; il faut la recommencer"},
        {ERROR_PRIVILEGE_NOT_HELD, "Le client ne dispose pas d'un privilège nécessaire"},
        {ERROR_NO_SYSTEM_RESOURCES, "Ressources système insuffisantes"},
        {ERROR_CANT_ACCESS_FILE, "Le système ne peut pas accéder au fichier"},
        {ERROR_CANT_RESOLVE_FILENAME, "Le système ne peut pas résoudre le nom du fichier"},
        {ERROR_FILE_READ_ONLY, "Le fichier est en lecture seule"},
    };
    for (const auto &[known, message] : french) {
        // Windows codes are DWORDs carried as int, and the cast back restores the value for an
        // unsigned comparison. The message is decoded as UTF-8, not by the system's code page,
        // which could garble the accents.
        if (known == static_cast<DWORD>(code))
            return QString::fromUtf8(message);
    }
    wchar_t *message = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `message`,
    // which is why a pointer to the pointer is passed under a cast. IGNORE_INSERTS is needed
    // because no arguments are given for a message that expects some. Language 0 lets the system
    // choose the language.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t *>(&message), 0, nullptr);
    // System messages usually end with a line break, which trimming removes so that the number
    // follows on the same line. Should the call fail, the length is 0 and the wording is empty,
    // leaving just the number in its parentheses.
    const QString system = QString::fromWCharArray(message, static_cast<qsizetype>(length)).trimmed();
    // The buffer came from LocalAlloc, so it goes back this way once copied into `system`; a null
    // pointer is accepted.
    LocalFree(message);
    return QStringLiteral("%1 (erreur système %2)").arg(system).arg(code);
}

bool SystemError::is_missing(int code)
{
    // Windows tells a missing file from a missing folder on the way to it; both count, where POSIX
    // has ENOENT for the two. `SaveTarget::resolve` turns either into success, since a save may
    // create the file.
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

bool SystemError::is_denied(int code)
{
    return code == ERROR_ACCESS_DENIED;
}

bool SystemError::is_name_taken(int code)
{
    // Which of the two codes comes back depends on the call that met the existing name.
    // `create_in` draws a new random name on either, and gives up at once on other errors.
    return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
}

bool SystemError::is_name_too_long(int code)
{
    return code == ERROR_FILENAME_EXCED_RANGE;
}

bool SystemError::refuses_new_names(int code)
{
    // A write-protected disk is not counted here, only in `leaves_no_room`: the file there could
    // not be written in place either.
    return code == ERROR_ACCESS_DENIED || code == ERROR_PRIVILEGE_NOT_HELD;
}

// Another program holds the file open without letting it be deleted, or the file replaced
// could not be removed: it may still be written where it is.
bool SystemError::blocks_replacing(int code)
{
    // A sharing violation counts here and in no other predicate, as it concerns the file being
    // replaced and not its folder.
    return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION || code == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// A write-protected disk refuses the file's own writes next.
bool SystemError::leaves_no_room(int code)
{
    // Windows has two codes for a full disk, and both count. The refusals of `refuses_new_names`
    // are repeated here, because a copy needs a new name as well as room.
    return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL || code == ERROR_ACCESS_DENIED
        || code == ERROR_PRIVILEGE_NOT_HELD || code == ERROR_WRITE_PROTECT;
}
