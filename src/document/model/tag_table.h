#pragma once

#include "document/model/chunk_list.h"
#include "document/model/tag_options.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Named tags over ranges of the text, in creation order: a tag created later outranks every
// earlier one. Offsets are UTF-8 byte offsets into the full text (closing line end included).
//
// The ranges are kept relative to the start of stretches of the text that hold a few hundred
// of them, as an editor keeps moving ranges per block of text: an edit moves only the ranges
// of the stretch it falls in, and a place's stretch is found in logarithmic time, however
// many ranges there are (Find leaves one on every match).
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

    // A stretch holds from a few to twice `stretch_ranges` ranges (or pieces of ranges).
    explicit TagTable(qsizetype stretch_ranges = 256);

    // Creates the tag on first mention; gives its rank.
    int ensure(const QString &name);
    QStringList names() const;

    void add(const QString &name, qsizetype start, qsizetype end);
    // Adds the tag over every range `next` gives, in order from left to right, until it gives
    // none.
    void add_each(const QString &name, const std::function<std::optional<Range>()> &next);
    // Gives the stretch that lost the tag, or nothing.
    std::optional<Range> remove(const QString &name, qsizetype start, qsizetype end);
    void configure(const QString &name, const TagOptions &options);
    // Every tag leaves every character; the tags stay defined.
    void clear_ranges();
    TagOptions options(const QString &name) const;
    std::vector<Range> ranges(const QString &name) const;
    // Where the tag's first range starts and its last one ends; nothing when it has none.
    std::optional<Range> extent(const QString &name) const;
    bool has(const QString &name, qsizetype pos) const;
    QStringList names_at(qsizetype pos) const;

    // Keeps the ranges on their characters through an edit. Inserted text joins a range only
    // when the characters on both sides of it carry the tag.
    void on_insert(qsizetype pos, qsizetype length);
    void on_delete(qsizetype pos, qsizetype length);

    // The looks over [start, end): one run per stretch of identical resolved options.
    std::vector<Run> resolve(qsizetype start, qsizetype end) const;
    TagOptions resolve_at(qsizetype pos) const;

private:
    // A range, or its piece within a stretch, from the stretch's start.
    struct Span {
        std::uint32_t start = 0;
        std::uint32_t end = 0;
    };
    using Spans = std::vector<Span>; // sorted, disjoint, never adjacent, never empty
    struct Marks {
        int rank = 0;
        Spans spans;
    };
    struct Stretch {
        struct Sum {
            qsizetype length = 0;
            Sum operator+(const Sum &o) const { return Sum{length + o.length}; }
            Sum operator-(const Sum &o) const { return Sum{length - o.length}; }
        };
        qsizetype length = 0;
        std::vector<Marks> marks; // by rank, each with spans

        Sum sum() const { return Sum{length}; }
        qsizetype span_count() const;
        const Spans *spans_of(int rank) const;
        Spans &spans_for(int rank);
        void drop_empty();
    };
    using Place = ChunkList<Stretch>::Place;
    struct Tag {
        QString name;
        TagOptions options;
    };

    qsizetype length() const { return stretches.total().length; }
    // The stretch holding `pos`, or the last one.
    Place stretch_at(qsizetype pos) const;
    // Lengthens the tagged text to `end` at least.
    void reach(qsizetype end);
    // The ranks of the tags on the character at `pos`, lowest first.
    std::vector<int> ranks_at(qsizetype pos) const;
    // Calls `visit(start, end, rank)` for every piece of a range within [start, end).
    template <typename Visit>
    void for_each_piece(qsizetype start, qsizetype end, Visit visit) const;
    // The stretches over [from, to], and their neighbours, changed: stretches grown too
    // full or too long are cut, and small ones join.
    void settle(qsizetype from, qsizetype to);
    std::vector<Stretch> cut(Stretch stretch) const;
    // Cuts `stretch` at `at`: what lies after goes into the stretch given back.
    static Stretch split_off(Stretch &stretch, qsizetype at);

    std::vector<Tag> tags;
    QHash<QString, int> index;
    int last_rank = -1; // the tag named last
    qsizetype stretch_ranges;
    ChunkList<Stretch> stretches;
};
