#pragma once

#include <QString>
#include <string_view>

// A text from its code points, built by hand: QString::fromUcs4 would drop a leading U+FEFF.
inline QString from_code_points(std::u32string_view code_points)
{
    QString text;
    for (const char32_t code_point : code_points) {
        if (QChar::requiresSurrogates(code_point)) {
            text += QChar(QChar::highSurrogate(code_point));
            text += QChar(QChar::lowSurrogate(code_point));
        } else {
            text += QChar(static_cast<char16_t>(code_point));
        }
    }
    return text;
}
