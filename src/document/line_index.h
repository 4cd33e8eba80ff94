#pragma once

#include <QStringView>
#include <vector>

// Where every line of a text starts (UTF-16 offsets), kept edit by edit: finding a line, or
// the line of an offset, is a binary search however long the text.
class LineIndex {
public:
    LineIndex() : starts{0} {}

    void reset(QStringView text);
    // `removed` characters at `pos` were `removed_text`; `added` came in their place.
    void on_edit(qsizetype pos, QStringView removed_text, QStringView added);

    int count() const { return static_cast<int>(starts.size()); }
    // Lines are counted from 0 here.
    qsizetype start(int line) const { return starts[static_cast<size_t>(line)]; }
    int line_of(qsizetype offset) const;

private:
    std::vector<qsizetype> starts;  // the first is always 0
};
