#pragma once

#include "document/model/big_allocator.h"
#include "document/model/tag_options.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Named tags over ranges of the text, in creation order: a tag created later outranks every
// earlier one. Offsets are UTF-8 byte offsets into the full text (closing line end included).
class TagTable {
public:
    struct Range {
        qsizetype start = 0;
        qsizetype end = 0;
        bool operator==(const Range &) const = default;
    };
    struct Run {
        qsizetype start = 0;
        qsizetype end = 0;
        TagOptions options;
    };

    // Creates the tag on first mention; gives its rank.
    int ensure(const QString &name);
    QStringList names() const;

    void add(const QString &name, qsizetype start, qsizetype end);
    // Gives the stretch that lost the tag, or nothing.
    std::optional<Range> remove(const QString &name, qsizetype start, qsizetype end);
    void configure(const QString &name, const TagOptions &options);
    // Every tag leaves every character; the tags stay defined.
    void clear_ranges();
    TagOptions options(const QString &name) const;
    std::vector<Range> ranges(const QString &name) const;
    // Where the tag's first range starts and its last one ends; nothing when it has none.
    std::optional<Range> extent(const QString &name) const;
    // Room for `count` more ranges of the tag, added in order after the last one.
    void reserve(const QString &name, qsizetype count);
    bool has(const QString &name, qsizetype pos) const;
    QStringList names_at(qsizetype pos) const;
    // Whether any tag justifies its lines to both edges.

    // Keeps the ranges on their characters through an edit. Inserted text joins a range only
    // when the characters on both sides of it carry the tag.
    void on_insert(qsizetype pos, qsizetype length);
    void on_delete(qsizetype pos, qsizetype length);

    // The looks over [start, end): one run per stretch of identical resolved options.
    std::vector<Run> resolve(qsizetype start, qsizetype end) const;
    TagOptions resolve_at(qsizetype pos) const;

private:
    struct Tag {
        QString name;
        TagOptions options;
        std::vector<Range, BigAllocator<Range>> ranges; // sorted, disjoint, never adjacent, never empty
    };
    static bool covers(const Tag &tag, qsizetype pos);
    Tag &tag(const QString &name);

    std::vector<Tag> tags;
    QHash<QString, int> index;
    int last_rank = -1; // the tag named last
};
