#pragma once

#include "document/text_file_format.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <initializer_list>

struct ReadResult
{
    bool ok = false;
    QByteArray text;  // UTF-8, line ends as '\n'
    QString error;
};

struct WriteResult
{
    bool ok = false;
    QString error;
};

// Loading and saving a whole document; errors come back as French sentences for the user.
class DocumentFile
{
public:
    static ReadResult read(const QString &path);
    // Atomic: the text goes to a temporary file that replaces the target only once
    // fully written, so a failure at any moment leaves the old file whole.
    static WriteResult write(const QString &path, QByteArrayView text,
                             LineEnding ending = TextFileFormat::native_line_ending());
    // The same for a text (UTF-8, line ends as '\n') given in consecutive parts.
    static WriteResult write(const QString &path, std::initializer_list<QByteArrayView> parts,
                             LineEnding ending = TextFileFormat::native_line_ending());
};
