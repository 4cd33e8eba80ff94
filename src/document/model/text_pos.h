#pragma once

#include <QString>
#include <compare>
#include <optional>

// A place between two characters: line counted from 1, column from 0, both in characters
// (a character beyond U+FFFF counts one).
struct TextPos {
    int line = 1;
    int column = 0;

    auto operator<=>(const TextPos &) const = default;

    // "line.column", as the status line writes it.
    QString to_string() const;
};
