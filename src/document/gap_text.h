#pragma once

#include <QString>

// Text with a gap at the place of the latest edit: typing anywhere, even at the top of a huge
// document, moves only the characters between the previous edit and this one. A contiguous
// view closes the gap (moves it to the end) once, until the next edit elsewhere.
class GapText {
public:
    qsizetype size() const { return buffer.size() - (gap_end - gap_start); }
    QChar at(qsizetype i) const { return buffer.at(i < gap_start ? i : i + (gap_end - gap_start)); }
    QString mid(qsizetype pos, qsizetype length) const;
    QStringView view() const;
    void replace(qsizetype pos, qsizetype removed, QStringView added);
    // The whole text becomes `chars`, sharing its memory rather than copying it: a big text
    // is held once.
    void assign(const QString &chars);

private:
    void move_gap(qsizetype pos) const;

    mutable QString buffer;
    mutable qsizetype gap_start = 0;
    mutable qsizetype gap_end = 0;
};
