#pragma once

#include "system/file_stamp.h"

#include <QString>

// What a path leads to now, links followed, as a save would find it: what tells the user,
// before a save, what became of a file since Velmor read or wrote it.
struct PathState {
    enum class Kind { Missing, File, Other };

    Kind kind = Kind::Missing;
    // The file it leads to, for a File.
    FileStamp stamp;
    // Where the link at the path leads, when the path is a link (whether or not that exists);
    // empty otherwise.
    QString link_target;

    static PathState of(const QString &path);
};
