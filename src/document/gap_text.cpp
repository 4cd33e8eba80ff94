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
    if (gap_end - gap_start < added.size()) {
        // Grow with room to spare, so a run of typing does not copy the text each time.
        const qsizetype content = size();
        const qsizetype gap = added.size() + std::max<qsizetype>(4096, content / 16);
        QString grown(content + gap, Qt::Uninitialized);
        const qsizetype tail = buffer.size() - gap_end;
        copy_chars(grown.data(), buffer.constData(), gap_start);
        copy_chars(grown.data() + gap_start + gap, buffer.constData() + gap_end, tail);
        buffer = std::move(grown);
        gap_end = gap_start + gap;
    }
    copy_chars(buffer.data() + gap_start, reinterpret_cast<const QChar *>(added.data()), added.size());
    gap_start += added.size();
}
