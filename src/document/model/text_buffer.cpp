#include "document/model/text_buffer.h"

#include "system/memory_room.h"

#include <algorithm>
#include <cstring>

namespace {

// memcpy and memmove may not be given a null pointer, even for nothing to copy.
void copy_bytes(char *to, const char *from, qsizetype count)
{
    if (count > 0)
        std::memmove(to, from, static_cast<size_t>(count));
}

} // namespace

QByteArray TextBuffer::mid(qsizetype pos, qsizetype length) const
{
    length = std::clamp<qsizetype>(length, 0, size() - pos);
    const auto [before, after] = spans(pos, pos + length);
    QByteArray part(length, Qt::Uninitialized);
    copy_bytes(part.data(), before.data(), before.size());
    copy_bytes(part.data() + before.size(), after.data(), after.size());
    return part;
}

std::pair<QByteArrayView, QByteArrayView> TextBuffer::spans(qsizetype from, qsizetype to) const
{
    const char *data = buffer.constData();
    const qsizetype gap = gap_end - gap_start;
    const qsizetype split = std::clamp(gap_start, from, to);
    return {QByteArrayView(data + from, split - from), QByteArrayView(data + split + gap, to - split)};
}

QByteArrayView TextBuffer::view() const
{
    move_gap(size());
    return QByteArrayView(buffer.constData(), gap_start);
}

void TextBuffer::move_gap(qsizetype pos) const
{
    if (pos == gap_start)
        return;
    if (gap_start == gap_end) {
        gap_start = gap_end = pos;
        return;
    }
    char *data = buffer.data();
    if (pos < gap_start) {
        const qsizetype count = gap_start - pos;
        copy_bytes(data + gap_end - count, data + pos, count);
        gap_start = pos;
        gap_end -= count;
    } else {
        const qsizetype count = pos - gap_start;
        copy_bytes(data + gap_start, data + gap_end, count);
        gap_start = pos;
        gap_end += count;
    }
}

qsizetype TextBuffer::room_for(qsizetype removed, qsizetype added) const
{
    const qsizetype gap = gap_end - gap_start + removed;
    return gap >= added ? buffer.size()
                        : buffer.size() - gap + added + std::max<qsizetype>(4096, (size() - removed) / 64);
}

qsizetype TextBuffer::growth(qsizetype removed, qsizetype added) const
{
    return MemoryRoom::growth(buffer.capacity(), room_for(removed, added));
}

void TextBuffer::replace(qsizetype pos, qsizetype removed, QByteArrayView added)
{
    move_gap(pos);
    if (size() == removed && added.isEmpty()) {
        // An emptied text gives its memory back.
        *this = TextBuffer();
        return;
    }
    if (const qsizetype room = room_for(removed, added.size()); room > buffer.size()) {
        // Grow with room to spare, so a run of typing does not copy the text each time; by
        // exactly that much, where a byte array would double. Grown before anything changes,
        // so that the text stays whole if the memory is refused. The buffer grows in place
        // where it can, and what follows the gap moves to its new end.
        const qsizetype tail = buffer.size() - gap_end - removed;
        buffer.reserve(room);
        buffer.resize(room);
        char *data = buffer.data();
        const qsizetype gap_after = room - tail;
        copy_bytes(data + gap_after, data + gap_end + removed, tail);
        gap_end = gap_after;
    } else {
        gap_end += removed;
    }
    copy_bytes(buffer.data() + gap_start, added.data(), added.size());
    gap_start += added.size();
}

void TextBuffer::assign(QByteArray bytes)
{
    buffer = std::move(bytes);
    gap_start = gap_end = buffer.size();
}

QByteArray TextBuffer::take()
{
    move_gap(size());
    buffer.truncate(gap_start);
    QByteArray all = std::move(buffer);
    *this = TextBuffer();
    return all;
}
