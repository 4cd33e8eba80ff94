#pragma once

#include <QString>

// Deterministic documents for the benchmark: French-looking text with accents, tabs and
// no-break spaces, either in ~75-character lines or in ~2,000-character paragraphs.
class BenchDocuments {
public:
    static QString lines(qsizetype bytes);
    static QString paragraphs(qsizetype bytes);
};
