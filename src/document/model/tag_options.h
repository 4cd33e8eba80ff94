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
        for_each_option([&](auto option) {
            if (other.*option)
                this->*option = other.*option;
        });
    }

    // Fills only the options still unset here: used to resolve from the highest rank down.
    void fill_from(const TagOptions &lower)
    {
        for_each_option([&](auto option) {
            if (!(this->*option))
                this->*option = lower.*option;
        });
    }

private:
    template <typename Visit>
    static void for_each_option(Visit visit)
    {
        visit(&TagOptions::font);
        visit(&TagOptions::foreground);
        visit(&TagOptions::background);
        visit(&TagOptions::underline);
        visit(&TagOptions::overstrike);
        visit(&TagOptions::offset);
        visit(&TagOptions::justify);
    }
};
