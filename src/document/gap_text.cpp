#include "document/gap_text.h"

#include <algorithm>
#include <cstring>

namespace {

// memcpy and memmove may not be given a null pointer, even for nothing to copy.
void copy_chars(QChar *to, const QChar *from, qsizetype count)
{
    if (count > 0)
        std::memmove(to, from, static_cast<size_t>(count) * sizeof(QChar));
}

} // namespace

QString GapText::mid(qsizetype pos, qsizetype length) const
{
    length = std::clamp<qsizetype>(length, 0, size() - pos);
    QString part(length, Qt::Uninitialized);
    const qsizetype before = std::clamp<qsizetype>(gap_start - pos, 0, length);
    copy_chars(part.data(), buffer.constData() + pos, before);
    copy_chars(part.data() + before, buffer.constData() + pos + before + (gap_end - gap_start), length - before);
    return part;
}

QStringView GapText::view() const
{
    move_gap(size());
    return QStringView(buffer.constData(), gap_start);
}

void GapText::move_gap(qsizetype pos) const
{
    if (pos == gap_start)
        return;
    if (gap_start == gap_end) {
        // No gap: nothing to move.
        gap_start = gap_end = pos;
        return;
    }
    QChar *data = buffer.data();
    if (pos < gap_start) {
        const qsizetype count = gap_start - pos;
        copy_chars(data + gap_end - count, data + pos, count);
        gap_start = pos;
        gap_end -= count;
    } else {
        const qsizetype count = pos - gap_start;
        copy_chars(data + gap_start, data + gap_end, count);
        gap_start = pos;
        gap_end += count;
    }
}

void GapText::replace(qsizetype pos, qsizetype removed, QStringView added)
{
    move_gap(pos);
    gap_end += removed;
    if (size() == 0 && added.isEmpty()) {
        // An emptied text gives its memory back.
        *this = GapText();
        return;
    }
    if (gap_end - gap_start < added.size()) {
        // Grow with room to spare, so a run of typing does not copy the text each time. The
        // buffer grows in place where it can, and what follows the gap moves to its new end.
        const qsizetype tail = buffer.size() - gap_end;
        const qsizetype gap = added.size() + std::max<qsizetype>(4096, size() / 16);
        buffer.resize(gap_start + gap + tail);
        QChar *data = buffer.data();
        copy_chars(data + gap_start + gap, data + gap_end, tail);
        gap_end = gap_start + gap;
    }
    copy_chars(buffer.data() + gap_start, reinterpret_cast<const QChar *>(added.data()), added.size());
    gap_start += added.size();
}

void GapText::assign(const QString &chars)
{
    buffer = chars;
    gap_start = gap_end = buffer.size();
}
