#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// Every non-overlapping occurrence of `find`, scanned left to right, replaced by
// `replacement`; inserted text is not scanned again. Exact, byte for byte, over UTF-8. `find`
// must not be empty.
class TextReplace {
public:
    // What the replacement gives, counted before anything is made: how big it is and how
    // many line ends it holds. A size past what a qint64 holds reads as its largest value.
    struct Outcome {
        qint64 matches = 0;
        qint64 size = 0;
        qint64 line_ends = 0;
    };

    // Nothing when `find` does not occur: the text stays as it is.
    static std::optional<Outcome> measure(QByteArrayView text, QByteArrayView find, QByteArrayView replacement);
    // The new text, in one piece of the size `measure` gave.
    static QByteArray build(QByteArrayView text, QByteArrayView find, QByteArrayView replacement,
                            const Outcome &outcome);
};
