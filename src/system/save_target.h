#pragma once

#include <QByteArray>

// Which file a save writes for the path the user gave. A link there is followed to the file
// it names, which gets the text while the link stays; but never, on POSIX, a link that
// someone else may have planted in a shared folder such as /tmp.
class SaveTarget {
public:
    // The path of the file itself (in the system's form), which may not exist yet; or an
    // empty path and the system's error code in `code`.
    static QByteArray resolve(const QByteArray &path, int &code);
};
