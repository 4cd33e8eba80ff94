#pragma once

#include <QByteArray>

// Which file a save writes for the path the user gave. A link there is followed to the file
// it names, which gets the text while the link stays; but never a link that someone else may
// have planted in a shared folder such as /tmp (see may_follow).
class SaveTarget {
public:
    // The path of the file itself, which may not exist yet; or an empty path and the system's
    // error code in `code` (EACCES for a link it must not follow, ELOOP for a loop).
    static QByteArray resolve(const QByteArray &path, int &code);
};
