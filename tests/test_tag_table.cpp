/*
 * Tests the table that records which stretches of a text carry which tags, as half-open ranges
 * [start, end). The table-driven tests add and remove tags, or report insertions and deletions of
 * text, and compare the resulting ranges, which must stay sorted, apart and never empty. Other
 * tests check how the options of overlapping tags combine. The last test applies the same random
 * steps to the table and to PlainTags, a byte-by-byte model, and compares the two.
 */
#include "document/model/tag_table.h"
#include "support/tagged_bytes.h"

#include <QRandomGenerator>
#include <QTest>

using Ranges = std::vector<TagTable::Range>;
// Lets a Ranges value travel through the QVariant-based columns of the test data.
Q_DECLARE_METATYPE(Ranges)

class TestTagTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ranges_follow_adds_and_removes_data();
    void ranges_follow_adds_and_removes();
    void insertion_joins_a_tag_only_between_two_tagged_characters_data();
    void insertion_joins_a_tag_only_between_two_tagged_characters();
    void deletion_shrinks_drops_and_joins_ranges_data();
    void deletion_shrinks_drops_and_joins_ranges();
    void later_tags_win_option_by_option();
    void a_font_is_one_option();
    void mentioning_a_tag_creates_it_once_in_order();
    void follows_a_plain_model_through_random_edits_data();
    void follows_a_plain_model_through_random_edits();
};

// Each step: "+" add, "-" remove, over [start, end).
struct Step {
    char op;
    qsizetype start;
    qsizetype end;
};
using Steps = std::vector<Step>;
Q_DECLARE_METATYPE(Steps)

void TestTagTable::ranges_follow_adds_and_removes_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<Ranges>("expected");
    QTest::newRow("add twice changes nothing") << Steps{{'+', 2, 5}, {'+', 2, 5}} << Ranges{{2, 5}};
    QTest::newRow("overlapping adds merge") << Steps{{'+', 2, 5}, {'+', 4, 8}} << Ranges{{2, 8}};
    QTest::newRow("touching adds merge") << Steps{{'+', 2, 5}, {'+', 5, 7}} << Ranges{{2, 7}};
    // Added in reverse order, the ranges still come back sorted by start.
    QTest::newRow("apart stay apart") << Steps{{'+', 7, 9}, {'+', 2, 5}} << Ranges{{2, 5}, {7, 9}};
    // The last add, [1, 6), touches [0, 1) and [6, 7) and covers [3, 4), so all become [0, 7).
    QTest::newRow("add bridges three") << Steps{{'+', 0, 1}, {'+', 3, 4}, {'+', 6, 7}, {'+', 1, 6}} << Ranges{{0, 7}};
    QTest::newRow("remove middle splits") << Steps{{'+', 0, 10}, {'-', 3, 6}} << Ranges{{0, 3}, {6, 10}};
    QTest::newRow("remove over the edge") << Steps{{'+', 2, 6}, {'-', 0, 4}} << Ranges{{4, 6}};
    QTest::newRow("remove untagged stretch") << Steps{{'+', 2, 6}, {'-', 7, 9}} << Ranges{{2, 6}};
    QTest::newRow("remove across several")
        << Steps{{'+', 0, 2}, {'+', 4, 6}, {'+', 8, 10}, {'-', 1, 9}} << Ranges{{0, 1}, {9, 10}};
    QTest::newRow("empty add is nothing") << Steps{{'+', 4, 4}} << Ranges{};
}

void TestTagTable::ranges_follow_adds_and_removes()
{
    QFETCH(Steps, steps);
    QFETCH(Ranges, expected);
    TagTable tags;
    for (const Step &step : steps) {
        if (step.op == '+')
            tags.add(QStringLiteral("t"), step.start, step.end);
        else
            tags.remove(QStringLiteral("t"), step.start, step.end);
    }
    QCOMPARE(tags.ranges(QStringLiteral("t")), expected);
}

void TestTagTable::insertion_joins_a_tag_only_between_two_tagged_characters_data()
{
    QTest::addColumn<qsizetype>("at");
    QTest::addColumn<Ranges>("expected");
    // The tag covers [2, 5); three characters go in at `at`.
    QTest::newRow("before the range") << qsizetype(0) << Ranges{{5, 8}};
    // The character before position 2 is untagged, so the new text stays outside and the range
    // moves from [2, 5) to [5, 8).
    QTest::newRow("at its first character") << qsizetype(2) << Ranges{{5, 8}};
    // Both neighbours carry the tag, so the three characters take it and the end moves from 5 to
    // 8.
    QTest::newRow("inside") << qsizetype(3) << Ranges{{2, 8}};
    QTest::newRow("right after its last character") << qsizetype(5) << Ranges{{2, 5}};
    QTest::newRow("after the range") << qsizetype(7) << Ranges{{2, 5}};
}

void TestTagTable::insertion_joins_a_tag_only_between_two_tagged_characters()
{
    QFETCH(qsizetype, at);
    QFETCH(Ranges, expected);
    TagTable tags;
    tags.add(QStringLiteral("bold"), 2, 5);
    tags.on_insert(at, 3);
    QCOMPARE(tags.ranges(QStringLiteral("bold")), expected);
}

void TestTagTable::deletion_shrinks_drops_and_joins_ranges_data()
{
    QTest::addColumn<Ranges>("before");
    QTest::addColumn<qsizetype>("pos");
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<Ranges>("expected");
    QTest::newRow("inside") << Ranges{{2, 8}} << qsizetype(3) << qsizetype(2) << Ranges{{2, 6}};
    QTest::newRow("before shifts") << Ranges{{5, 8}} << qsizetype(0) << qsizetype(2) << Ranges{{3, 6}};
    // Deleting [1, 6) swallows [2, 4) whole. The range must disappear rather than stay as an empty
    // one.
    QTest::newRow("whole range goes") << Ranges{{2, 4}} << qsizetype(1) << qsizetype(5) << Ranges{};
    QTest::newRow("head cut") << Ranges{{2, 8}} << qsizetype(0) << qsizetype(4) << Ranges{{0, 4}};
    // Without the gap [2, 4), the second range moves to [2, 4) and touches [0, 2), so the two must
    // become one.
    QTest::newRow("gap closes into one") << Ranges{{0, 2}, {4, 6}} << qsizetype(2) << qsizetype(2) << Ranges{{0, 4}};
    QTest::newRow("after untouched") << Ranges{{0, 2}} << qsizetype(3) << qsizetype(2) << Ranges{{0, 2}};
    // Deleting [1, 8) leaves [0, 1) of the first range and moves [8, 10) to [1, 3), which join to
    // [0, 3).
    QTest::newRow("several, middle ones vanish")
        << Ranges{{0, 2}, {3, 4}, {5, 6}, {8, 10}} << qsizetype(1) << qsizetype(7) << Ranges{{0, 3}};
}

void TestTagTable::deletion_shrinks_drops_and_joins_ranges()
{
    QFETCH(Ranges, before);
    QFETCH(qsizetype, pos);
    QFETCH(qsizetype, length);
    QFETCH(Ranges, expected);
    TagTable tags;
    for (const auto &r : before)
        tags.add(QStringLiteral("t"), r.start, r.end);
    tags.on_delete(pos, length);
    QCOMPARE(tags.ranges(QStringLiteral("t")), expected);
    // A character typed where the two sides carry the tag joins it.
    if (!expected.empty() && expected.front().start < pos && pos < expected.front().end) {
        // Reached only when pos lies strictly inside the first range. In the gap row pos is 2 in
        // [0, 4), so one more character makes the end 5. It would stay 4 if the table had kept two
        // touching ranges.
        tags.on_insert(pos, 1);
        QCOMPARE(tags.ranges(QStringLiteral("t")).front().end, expected.front().end + 1);
    }
}

void TestTagTable::later_tags_win_option_by_option()
{
    TagTable tags;
    TagOptions found;
    found.background = QStringLiteral("#fff2cc");
    // The order in which tags are first mentioned sets their priority: "highlight" comes after
    // "found", so its background wins where both apply.
    tags.configure(QStringLiteral("found"), found);
    TagOptions highlight;
    highlight.background = QStringLiteral("#ffff00");
    tags.configure(QStringLiteral("highlight"), highlight);
    TagOptions colour;
    colour.foreground = QStringLiteral("#ff0000");
    tags.configure(QStringLiteral("color"), colour);

    tags.add(QStringLiteral("found"), 0, 10);
    tags.add(QStringLiteral("highlight"), 3, 6);
    tags.add(QStringLiteral("color"), 5, 8);

    QCOMPARE(tags.resolve_at(1).background, QStringLiteral("#fff2cc"));
    QCOMPARE(tags.resolve_at(4).background, QStringLiteral("#ffff00"));
    QCOMPARE(tags.resolve_at(5).background, QStringLiteral("#ffff00"));
    // "color" sets no background, so at 5 its foreground joins the background of "highlight"
    // instead of replacing all the looks.
    QCOMPARE(tags.resolve_at(5).foreground, QStringLiteral("#ff0000"));
    QVERIFY(!tags.resolve_at(4).foreground);

    const auto runs = tags.resolve(0, 10);
    // The looks change at 3, 5, 6 and 8, which cuts [0, 10) into five runs. From 6 to 8,
    // "highlight" has ended and the background of "found" shows again under the foreground of
    // "color".
    QCOMPARE(runs.size(), size_t(5));
    QCOMPARE(runs[1].start, qsizetype(3));
    QCOMPARE(runs[2].start, qsizetype(5));
    QCOMPARE(runs[3].start, qsizetype(6));
    QCOMPARE(runs[4].start, qsizetype(8));
}

void TestTagTable::a_font_is_one_option()
{
    TagTable tags;
    TagOptions bold;
    bold.font = TagFont{QStringLiteral("Arial"), 12, true, false};
    TagOptions italic;
    italic.font = TagFont{QStringLiteral("Arial"), 12, false, true};
    TagOptions underline;
    underline.underline = true;
    tags.configure(QStringLiteral("bold"), bold);
    tags.configure(QStringLiteral("italic"), italic);
    tags.configure(QStringLiteral("underline"), underline);
    for (const char *name : {"bold", "italic", "underline"})
        tags.add(QString::fromLatin1(name), 0, 4);

    // The font of "italic" replaces that of "bold" as a whole, so bold is off and the two do not
    // add up. Underline is an option of its own and survives beside the font.
    const TagOptions looks = tags.resolve_at(2);
    QVERIFY(looks.font);
    QVERIFY(looks.font->italic);
    QVERIFY(!looks.font->bold);
    QCOMPARE(looks.underline, std::optional<bool>(true));
}

void TestTagTable::mentioning_a_tag_creates_it_once_in_order()
{
    TagTable tags;
    // Removing a tag that does not exist yet still creates it and so fixes its place in the order.
    // The later add of "superscript" does not move it.
    tags.remove(QStringLiteral("superscript"), 0, 3);
    tags.remove(QStringLiteral("subscript"), 0, 3);
    tags.add(QStringLiteral("bold"), 0, 1);
    tags.add(QStringLiteral("superscript"), 0, 1);
    QCOMPARE(tags.names(), (QStringList{"superscript", "subscript", "bold"}));
    QVERIFY(tags.has(QStringLiteral("superscript"), 0));
    QVERIFY(!tags.has(QStringLiteral("subscript"), 0));
    QCOMPARE(tags.names_at(0), (QStringList{"superscript", "bold"}));
}

namespace {

// Tags the plain way: for each tag, whether each byte of the text carries it.
struct PlainTags {
    // Indexed by tag, then by byte. The vectors keep one common length because insert() and
    // remove() change all of them.
    std::vector<std::vector<bool>> carried;

    Ranges ranges(size_t tag) const { return ranges_of(carried[tag]); }
    void insert(qsizetype pos, qsizetype length)
    {
        for (std::vector<bool> &on : carried) {
            // New bytes carry a tag only if the bytes on both sides do, so text put at the very
            // start or end never joins. The bounds are tested first, since pos may equal the size.
            const bool joins = pos > 0 && size_t(pos) < on.size() && on[size_t(pos) - 1] && on[size_t(pos)];
            on.insert(on.begin() + pos, size_t(length), joins);
        }
    }
    void remove(qsizetype pos, qsizetype length)
    {
        for (std::vector<bool> &on : carried)
            on.erase(on.begin() + pos, on.begin() + pos + length);
    }
};

} // namespace

void TestTagTable::follows_a_plain_model_through_random_edits_data()
{
    QTest::addColumn<qsizetype>("per_stretch");
    QTest::addColumn<quint32>("seed");
    // Stretches of a few ranges, so that ranges and edits cross their ends all the time.
    QTest::newRow("two ranges a stretch") << qsizetype(2) << 21u;
    QTest::newRow("five ranges a stretch") << qsizetype(5) << 2121u;
    QTest::newRow("the default") << qsizetype(256) << 212121u;
}

// Adds, removes, Find-like runs of adds, insertions and deletions at random, several tags over
// one text: every tag's ranges, the tags at every place, the looks of every stretch and the
// stretch a removal took must be what the same steps give byte by byte.
void TestTagTable::follows_a_plain_model_through_random_edits()
{
    QFETCH(qsizetype, per_stretch);
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    const QStringList names{QStringLiteral("found"), QStringLiteral("bold"), QStringLiteral("highlight")};
    TagTable tags(per_stretch);
    PlainTags plain{std::vector<std::vector<bool>>(size_t(names.size()), std::vector<bool>(400, false))};
    // Gives the table the 400 untagged bytes that the plain model starts with.
    tags.on_insert(0, 400);
    // "found" and "highlight" both set a background, so their order shows in the result, while
    // "bold" sets only a font and must mix with either.
    TagOptions looks[3];
    looks[0].background = QStringLiteral("#fff2cc");
    looks[1].font = TagFont{QStringLiteral("Arial"), 12, true, false};
    looks[2].background = QStringLiteral("#ffff00");
    for (int t = 0; t < 3; ++t)
        tags.configure(names[t], looks[t]);
    const auto length = [&plain] { return qsizetype(plain.carried[0].size()); };
    // Returns a number from 0 to room, both included. room must not be negative, because it is
    // converted to an unsigned type.
    const auto place = [&](qsizetype room) { return qsizetype(random.bounded(quint32(room + 1))); };

    for (int step = 0; step < 1500; ++step) {
        const auto t = size_t(random.bounded(3u));
        const qsizetype start = place(length());
        // Mostly up to 13 bytes long, but on each 50th step it may reach across the whole text.
        // When start is at the end of the text the stretch is empty, so the operations must cope
        // with that too.
        const qsizetype end = std::min(length(), start + 1 + place(step % 50 == 0 ? length() : 12));
        // Values 0 to 6 are drawn: adds and insertions have two each, removal and the Find-like
        // run one each, and deletion takes 6 through the default.
        switch (random.bounded(7u)) {
        case 0:
        case 1:
            tags.add(names[qsizetype(t)], start, end);
            std::fill(plain.carried[t].begin() + start, plain.carried[t].begin() + end, true);
            break;
        case 2: {
            // remove() reports the stretch from the first to the last byte that lost the tag, gaps
            // included, or nothing if none carried it. Removing [0, 10) from [2, 4) and [6, 8)
            // gives [2, 8).
            const std::optional<TagTable::Range> lost = tags.remove(names[qsizetype(t)], start, end);
            std::optional<TagTable::Range> expected;
            for (qsizetype i = start; i < end; ++i) {
                if (plain.carried[t][size_t(i)]) {
                    if (!expected)
                        expected = TagTable::Range{i, 0};
                    expected->end = i + 1;
                }
            }
            QCOMPARE(lost, expected);
            // Cleared only now, because the expected stretch is worked out from the bytes as they
            // were before the removal.
            std::fill(plain.carried[t].begin() + start, plain.carried[t].begin() + end, false);
            break;
        }
        case 3: {
            // As Find marks: short ranges from left to right, some touching.
            qsizetype at = start;
            // The callback hands out one range per call until it returns nullopt, and marks the
            // plain model as it goes. Each range starts at or after the end of the previous one,
            // and place(3) giving 0 makes two of them touch.
            tags.add_each(names[qsizetype(t)], [&]() -> std::optional<TagTable::Range> {
                const qsizetype from = at + place(3);
                const qsizetype to = from + 1 + place(2);
                // Tested before the fill, which would otherwise write past the end of the plain
                // model.
                if (to > length())
                    return std::nullopt;
                std::fill(plain.carried[t].begin() + from, plain.carried[t].begin() + to, true);
                at = to;
                return TagTable::Range{from, to};
            });
            break;
        }
        case 4:
        case 5: {
            const qsizetype added = 1 + place(step % 40 == 0 ? 200 : 6);
            // start can equal the length, so appending at the end is covered as well.
            tags.on_insert(start, added);
            plain.insert(start, added);
            break;
        }
        default:
            tags.on_delete(start, end - start);
            plain.remove(start, end - start);
            break;
        }
        for (size_t k = 0; k < 3; ++k)
            QCOMPARE(tags.ranges(names[qsizetype(k)]), plain.ranges(k));
        // The ranges are compared after each step. The checks below visit each byte and run on
        // every 25th step.
        if (step % 25 != 0)
            continue;
        for (qsizetype pos = 0; pos < length(); ++pos) {
            QStringList expected;
            TagOptions expected_looks;
            for (size_t k = 0; k < 3; ++k) {
                if (plain.carried[k][size_t(pos)])
                    expected.append(names[qsizetype(k)]);
            }
            // Goes from the last tag to the first, so that later tags win if fill_from() leaves
            // options already set alone. The decrement inside the condition makes k run 2, 1, 0
            // without wrapping below zero.
            for (size_t k = 3; k-- > 0;) {
                if (plain.carried[k][size_t(pos)])
                    expected_looks.fill_from(looks[k]);
            }
            QCOMPARE(tags.names_at(pos), expected);
            QVERIFY(tags.resolve_at(pos) == expected_looks);
        }
        // The runs over a random stretch: each byte's looks, and no two neighbours alike.
        const qsizetype from = place(length());
        // Can equal from, in which case there must be no runs and the comparison of at with to
        // still holds.
        const qsizetype to = from + place(length() - from);
        const std::vector<TagTable::Run> runs = tags.resolve(from, to);
        qsizetype at = from;
        for (size_t r = 0; r < runs.size(); ++r) {
            // at is where the previous run ended, so the runs may leave no gap and may not
            // overlap. The comparison with to after the loop shows that they also reach the end.
            QCOMPARE(runs[r].start, at);
            QVERIFY(runs[r].end > at);
            QVERIFY(r == 0 || !(runs[r - 1].options == runs[r].options));
            for (; at < runs[r].end; ++at)
                QVERIFY(runs[r].options == tags.resolve_at(at));
        }
        QCOMPARE(at, to);
        for (size_t k = 0; k < 3; ++k) {
            const Ranges expected = plain.ranges(k);
            // The extent goes from the start of the first range to the end of the last, whatever
            // gaps lie between. A tag without ranges has none.
            const std::optional<TagTable::Range> extent = tags.extent(names[qsizetype(k)]);
            QCOMPARE(extent.has_value(), !expected.empty());
            if (extent)
                QCOMPARE(*extent, (TagTable::Range{expected.front().start, expected.back().end}));
        }
    }
}

// The table needs no application object, so the test runs without one.
QTEST_APPLESS_MAIN(TestTagTable)
#include "test_tag_table.moc"
