/*
 * Picks the French phrase saying why something that is not a regular file is turned down, by its
 * kind alone.
 */
#include "system/system_error.h"

QString SystemError::not_a_regular_file(FileStatus::Kind kind)
{
    switch (kind) {
    case FileStatus::Kind::File:
        return {};
    case FileStatus::Kind::Folder:
        return QStringLiteral("Est un dossier");
    case FileStatus::Kind::Pipe:
        return QStringLiteral("c'est un tube nommé (FIFO), pas un fichier ordinaire");
    case FileStatus::Kind::Device:
        return QStringLiteral("c'est un périphérique, pas un fichier ordinaire");
    case FileStatus::Kind::Socket:
        return QStringLiteral("c'est une prise réseau (socket), pas un fichier ordinaire");
    // A link, or a kind with no name of its own, gets the general phrase after the switch.
    case FileStatus::Kind::Link:
    case FileStatus::Kind::Other:
        break;
    }
    return QStringLiteral("ce n'est pas un fichier ordinaire");
}
