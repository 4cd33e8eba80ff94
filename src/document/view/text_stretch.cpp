/*
 * Reads a byte range of the document as UTF-16 and then maps positions both ways. The byte table
 * is filled only when the two lengths differ; otherwise units and bytes coincide, and both lookups
 * just add or subtract the start.
 */
#include "document/view/text_stretch.h"

#include "document/model/utf8.h"

#include <algorithm>

TextStretch TextStretch::read(const TextDocument &document, qsizetype from, qsizetype to)
{
    TextStretch stretch;
    stretch.start = from;
    stretch.end = std::max(from, to);
    const QByteArray chars = document.bytes(stretch.start, stretch.end);
    stretch.text = Utf8::to_utf16(chars);
    if (stretch.text.size() != chars.size()) {
        stretch.bytes.reserve(static_cast<size_t>(stretch.text.size()) + 1);
        for (qsizetype at = 0; at < chars.size();) {
            const int length = Utf8::sequence_length(chars[at]);
            stretch.bytes.push_back(at);
            // A character beyond U+FFFF is two units.
            if (length == 4)
                stretch.bytes.push_back(at);
            at += length;
        }
        stretch.bytes.push_back(chars.size());
    }
    return stretch;
}

qsizetype TextStretch::offset_at(qsizetype unit) const
{
    unit = std::clamp<qsizetype>(unit, 0, text.size());
    return start + (bytes.empty() ? unit : bytes[static_cast<size_t>(unit)]);
}

qsizetype TextStretch::unit_at(qsizetype offset) const
{
    const qsizetype relative = std::clamp<qsizetype>(offset - start, 0, end - start);
    if (bytes.empty())
        return relative;
    // For "aé" the table is 0, 1, 3, so relative byte 2, inside the é, gives unit 2, the position
    // after it. A surrogate pair's two equal entries give its first unit.
    return std::lower_bound(bytes.begin(), bytes.end(), relative) - bytes.begin();
}
