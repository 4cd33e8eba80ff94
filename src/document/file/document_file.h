#pragma once

#include "document/file/text_file_format.h"
#include "document/model/text_document.h"
#include "system/file_stamp.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

struct ReadResult {
    bool ok = false;
    QByteArray text; // UTF-8, line ends as '\n'
    QString error;
    // The file as it was read.
    FileStamp stamp;
};

struct WriteResult {
    bool ok = false;
    QString error;
    // The file as it was written.
    FileStamp stamp;
};

// Loading and saving a whole document; errors come back as French sentences for the user.
// A file holds the document followed by its closing line end: the last line end of a file
// is that closing line end, not a line of the document, so a file read and written again
// keeps its bytes (but for the line ends, written the platform's way).
class DocumentFile {
public:
    static constexpr qint64 largest_size = TextDocument::largest_size;

    static ReadResult read(const QString &path);
    // The document `text` (UTF-8, line ends as '\n') and its closing line end, replacing the
    // file whole (see SafeSave).
    static WriteResult write(const QString &path, QByteArrayView text,
                             LineEnding ending = TextFileFormat::native_line_ending());
};
