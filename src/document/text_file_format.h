#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

enum class LineEnding { Lf, CrLf };

struct DecodeResult
{
    bool ok = false;
    QString text;
    QString error;
};

// Bytes on disk <-> document text. The document always holds '\n' line ends;
// everything else in the file is kept character for character.
class TextFileFormat
{
public:
    // Strict UTF-8 -> document text with every line end as '\n'.
    static DecodeResult decode(const QByteArray &bytes);
    // Document text (line ends as '\n') -> file bytes, each '\n' written as `ending`.
    static QByteArray encode(QStringView text, LineEnding ending);
    // CrLf on Windows, Lf elsewhere.
    static LineEnding native_line_ending();
};
