#pragma once

#include <QString>
#include <compare>

// A place between two characters: line counted from 1, column from 0, both in characters
// (a character beyond U+FFFF counts one).
struct TextPos {
    int line = 1;
    int column = 0;

    auto operator<=>(const TextPos &) const = default;

    // "line.column".
    QString to_string() const;
};
