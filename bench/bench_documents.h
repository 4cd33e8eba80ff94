#pragma once

#include <QString>

// Deterministic documents for the benchmark, written straight to a file (the biggest is a
// gigabyte): French-looking text with accents, tabs and no-break spaces, and the long lines
// users meet in data files.
class BenchDocuments {
public:
    enum class Kind {
        Lines,      // ~75-character lines
        Paragraphs, // ~2,000-character lines
        OneLine,    // words without a single line end
        LineEnds,   // nothing but line ends
        Base64,     // one line of base64 characters: no space, no line end
        Json,       // minified JSON in a few lines of ~5 MB
    };
    // Writes about `bytes` bytes of the kind to `path`; the number of lines, or -1 on failure.
    static qsizetype write(const QString &path, Kind kind, qsizetype bytes);
};
