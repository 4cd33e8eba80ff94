#pragma once

#include <QByteArray>
#include <QList>
#include <utility>

class SystemFile;
struct stat;

// What a file is besides its text, that a save keeps: its owner, group and permission bits,
// and its extended attributes, among them the access control list and security labels.
class FileAttributes {
public:
    // Those of `file`, whose status is `info`. Attributes this user may not read make it
    // incomplete.
    static FileAttributes of(const SystemFile &file, const struct stat &info);

    // Gives them all to `file`, a file this user has just created: true when it now has
    // exactly these, and nothing else (not the access list the folder gives new files).
    // False as soon as one is not this user's to give, or could not be read.
    bool give_to(SystemFile &file) const;

private:
    unsigned owner = 0;
    unsigned group = 0;
    unsigned mode = 0;
    QList<std::pair<QByteArray, QByteArray>> extended;
    bool complete = true;
};
