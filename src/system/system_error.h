#pragma once

#include "system/system_file.h"

#include <QString>

// What the system's error codes (errno values, or Windows error codes) mean: why a file
// operation was refused, in French, chosen by the code alone (the message catalogue of the
// process may speak any language, or none); and what a save makes of them.
class SystemError {
public:
    // The codes the file code gives itself: the file found is no longer the one at the path,
    // and a file does not hold what was written.
    static const int file_changed;
    static const int short_write;

    // The system's own wording for `code`, in French where it is known, else whatever the
    // system says.
    static QString text(int code);
    // Why what is of `kind` is not a file Velmor reads or replaces; empty for a file.
    static QString not_a_regular_file(FileStatus::Kind kind);

    // Nothing is at the path (or at the folder it names).
    static bool is_missing(int code);
    // This user may not do it, as the permissions stand.
    static bool is_denied(int code);
    // Another file has the name.
    static bool is_name_taken(int code);
    // The name is too long for the folder.
    static bool is_name_too_long(int code);
    // The folder refuses a new name: a file there can still be written where it is.
    static bool refuses_new_names(int code);
    // The file cannot be replaced by another, though it may be written: one mounted in
    // place, another user's in a sticky folder, one another program holds open.
    static bool blocks_replacing(int code);
    // The folder takes no copy of a file: no room, no right to add a name, or a disk that
    // takes no writes.
    static bool leaves_no_room(int code);
};
