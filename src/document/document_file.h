#pragma once

#include "document/file_stamp.h"
#include "document/text_file_format.h"

#include <QString>
#include <QStringView>
#include <limits>

struct ReadResult
{
    bool ok = false;
    QString text;
    QString error;
    // The file as it was read.
    FileStamp stamp;
};

struct WriteResult
{
    bool ok = false;
    QString error;
    // The file as it was written.
    FileStamp stamp;
};

// Loading and saving a whole document; errors come back as French sentences for the user.
// A file holds the document followed by its closing line end: the last line end of a file
// is that closing line end, not a line of the document, so a file read and written again
// keeps its bytes (but for the line ends, written the platform's way).
class DocumentFile
{
public:
    // The most a document holds: the text view counts its positions in `int`.
    static constexpr qint64 largest_size = std::numeric_limits<int>::max() - 1;

    static ReadResult read(const QString &path);
    // The document `text` and its closing line end, replacing the file whole (see SafeSave).
    static WriteResult write(const QString &path, QStringView text,
                             LineEnding ending = TextFileFormat::native_line_ending());
};
