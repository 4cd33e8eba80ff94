#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <utility>

// The document's bytes, with a gap at the place of the latest edit: typing anywhere, even at
// the top of a huge document, moves only the bytes between the previous edit and this one. A
// contiguous view closes the gap (moves it to the end) once, until the next edit elsewhere.
class TextBuffer {
public:
    qsizetype size() const { return buffer.size() - (gap_end - gap_start); }
    char at(qsizetype i) const { return buffer.constData()[i < gap_start ? i : i + (gap_end - gap_start)]; }
    QByteArray mid(qsizetype pos, qsizetype length) const;
    // The bytes [from, to) as the stretches before and after the gap; either may be empty.
    std::pair<QByteArrayView, QByteArrayView> spans(qsizetype from, qsizetype to) const;
    QByteArrayView view() const;

    void replace(qsizetype pos, qsizetype removed, QByteArrayView added);
    // The memory that replacing `removed` bytes by `added` takes beyond what the text holds.
    qsizetype growth(qsizetype removed, qsizetype added) const;
    // The whole text becomes `bytes`, sharing their memory rather than copying them.
    void assign(QByteArray bytes);
    // Gives the whole text away, gap closed, and leaves the buffer empty.
    QByteArray take();

private:
    void move_gap(qsizetype pos) const;
    // How big the buffer must be for such a replacement.
    qsizetype room_for(qsizetype removed, qsizetype added) const;

    mutable QByteArray buffer;
    mutable qsizetype gap_start = 0;
    mutable qsizetype gap_end = 0;
};
