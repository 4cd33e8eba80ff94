#pragma once

#include <QStringView>

// Words are maximal runs of characters that are not white space. White space is every
// character with the Unicode White_Space property plus the information separators
// U+001C..U+001F; U+200B and U+FEFF are not white space.
class WordCount {
public:
    static bool is_space(char32_t c);
    static qsizetype count(QStringView text);
};
