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
    qsizetype start(int line) const
    {
        const auto at = static_cast<size_t>(line);
        return starts[at] + (at >= shift_from ? shift : 0);
    }
    int line_of(qsizetype offset) const;

private:
    // Makes the starts before `at` exact, and leaves the rest `shift` short.
    void move_shift_to(size_t at);

    std::vector<qsizetype> starts;  // the first is always 0
    // The starts from `shift_from` on are stored `shift` short: an edit moves this boundary
    // to itself instead of rewriting every later start, so typing near the top of a long text
    // touches a few starts, not all of them.
    size_t shift_from = 1;
    qsizetype shift = 0;
};
