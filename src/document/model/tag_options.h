#pragma once

#include <QString>
#include <optional>

// A tag font: family, size in points and at most one style word.
struct TagFont {
    QString family;
    int size = 12;
    bool bold = false;
    bool italic = false;

    bool operator==(const TagFont &) const = default;
};

enum class Justify { Left, Center, Right, Full };

// The display options of a tag. An option that is not set leaves the character's look to
// lower-ranked tags, and in the end to the text area itself.
struct TagOptions {
    std::optional<TagFont> font;
    std::optional<QString> foreground; // #rrggbb
    std::optional<QString> background; // #rrggbb
    std::optional<bool> underline;
    std::optional<bool> overstrike;
    std::optional<int> offset; // pixels; positive raises
    std::optional<Justify> justify;

    bool operator==(const TagOptions &) const = default;

    // Takes every option that `other` sets; the others keep their values.
    void merge(const TagOptions &other)
    {
        if (other.font)
            font = other.font;
        if (other.foreground)
            foreground = other.foreground;
        if (other.background)
            background = other.background;
        if (other.underline)
            underline = other.underline;
        if (other.overstrike)
            overstrike = other.overstrike;
        if (other.offset)
            offset = other.offset;
        if (other.justify)
            justify = other.justify;
    }

    // Fills only the options still unset here: used to resolve from the highest rank down.
    void fill_from(const TagOptions &lower)
    {
        if (!font)
            font = lower.font;
        if (!foreground)
            foreground = lower.foreground;
        if (!background)
            background = lower.background;
        if (!underline)
            underline = lower.underline;
        if (!overstrike)
            overstrike = lower.overstrike;
        if (!offset)
            offset = lower.offset;
        if (!justify)
            justify = lower.justify;
    }
};
