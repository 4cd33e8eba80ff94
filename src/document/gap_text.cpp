#include "document/gap_text.h"

#include <algorithm>
#include <cstring>

QString GapText::mid(qsizetype pos, qsizetype length) const
{
    length = std::clamp<qsizetype>(length, 0, size() - pos);
    QString part(length, Qt::Uninitialized);
    const qsizetype before = std::clamp<qsizetype>(gap_start - pos, 0, length);
    std::memcpy(part.data(), buffer.constData() + pos, static_cast<size_t>(before) * sizeof(QChar));
    std::memcpy(part.data() + before, buffer.constData() + pos + before + (gap_end - gap_start),
                static_cast<size_t>(length - before) * sizeof(QChar));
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
        std::memmove(data + gap_end - count, data + pos, static_cast<size_t>(count) * sizeof(QChar));
        gap_start = pos;
        gap_end -= count;
    } else {
        const qsizetype count = pos - gap_start;
        std::memmove(data + gap_start, data + gap_end, static_cast<size_t>(count) * sizeof(QChar));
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
        std::memcpy(grown.data(), buffer.constData(), static_cast<size_t>(gap_start) * sizeof(QChar));
        std::memcpy(grown.data() + gap_start + gap, buffer.constData() + gap_end,
                    static_cast<size_t>(tail) * sizeof(QChar));
        buffer = std::move(grown);
        gap_end = gap_start + gap;
    }
    std::memcpy(buffer.data() + gap_start, added.data(), static_cast<size_t>(added.size()) * sizeof(QChar));
    gap_start += added.size();
}
