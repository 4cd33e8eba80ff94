#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

enum class LineEnding { Lf, CrLf };

struct DecodeResult {
    bool ok = false;
    QByteArray text; // UTF-8, every line end as '\n'
    QString error;
};

// Bytes on disk <-> document text. The document holds UTF-8 with '\n' line ends; everything
// else in the file is kept byte for byte.
class TextFileFormat {
public:
    // Strict UTF-8 -> document text with every line end as '\n'. The bytes are checked and
    // their line ends made '\n' in place: a big file is never held twice.
    static DecodeResult decode(QByteArray bytes);
    // Document text (line ends as '\n') -> file bytes, each '\n' written as `ending`. A lone
    // surrogate, which the document can hold but UTF-8 cannot, is written as U+FFFD.
    static QByteArray encode(QByteArrayView text, LineEnding ending);
    // A whole document (its text, then its closing line end) as file bytes, given to `put` a
    // piece at a time, each ending at the start of a character: a big text never needs a
    // second whole copy. Stops at the first piece `put` refuses, and says whether all went.
    static bool encode_in_pieces(QByteArrayView text, LineEnding ending,
                                 const std::function<bool(QByteArrayView)> &put);
    // The size of encode(text, ending), without encoding it.
    static qint64 encoded_size(QByteArrayView text, LineEnding ending);
    // CrLf on Windows, Lf elsewhere.
    static LineEnding native_line_ending();
};
