#pragma once

#include <memory>

class SystemFile;

// What a file is besides its text, that a save keeps: on POSIX its owner, group and
// permission bits, and its extended attributes, among them the access control list and
// security labels; on Windows its owner and attribute flags (replacing the file keeps its
// access list and the rest).
class FileAttributes {
public:
    // Those of `file`. Attributes this user may not read make them incomplete.
    static FileAttributes of(const SystemFile &file);

    // Gives them all to `file`, a file this user has just created: true when it now has
    // exactly these, and nothing else (not the access list the folder gives new files).
    // False as soon as one is not this user's to give, or could not be read.
    bool give_to(SystemFile &file) const;

private:
    // What each system keeps of a file.
    struct Kept;
    std::shared_ptr<const Kept> kept;
};
