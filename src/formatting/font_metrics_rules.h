#pragma once

#include <QStringView>
#include <optional>

// The arithmetic behind the script tags and the size field, kept apart from any widget.
class FontMetricsRules {
public:
    // Whole part of size × 0.7 in double precision: 90 gives 62, not 63.
    static int script_size(int size);
    static int superscript_offset(int size); // size ÷ 2, truncated, upwards
    static int subscript_offset(int size);   // size ÷ 3, truncated, downwards (negative)
    // A whole decimal number with optional blanks around it and an optional sign.
    static std::optional<int> parse_size(QStringView text);
};
