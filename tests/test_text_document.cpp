#include "document/model/text_document.h"
#include "document/model/utf8.h"
#include "document/model/word_count.h"
#include "support/tagged_bytes.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

using Grouping = EditHistory::Grouping;

namespace {

// The place of `column` characters into `line` of `text`, counted the plain way.
QString pos_text(const QString &text, qsizetype utf16_offset)
{
    const QString before = text.first(utf16_offset);
    const qsizetype line_start = before.lastIndexOf(u'\n') + 1;
    const auto column = QStringView(before).sliced(line_start).toUcs4().size();
    return QStringLiteral("%1.%2").arg(before.count(u'\n') + 1).arg(column);
}

} // namespace

// The document without any window: its text, places, edits, undo and memory.
class TestTextDocument : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void places_convert_both_ways_data();
    void places_convert_both_ways();
    void follows_a_plain_string_through_random_edits();
    void an_opened_text_is_held_once();
    void undo_hands_an_insertion_its_bytes_and_redo_takes_them_back();
    void a_rewrite_that_changes_nothing_shares_the_old_text();
    void history_stays_within_its_budget_through_big_rewrites();
    void every_change_is_announced_with_what_went();
    void words_are_counted_as_a_reader_would();
    void marks_stay_on_their_text_through_edits_undo_and_redo();
};

void TestTextDocument::places_convert_both_ways_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii lines") << QStringLiteral("one\ntwo\n\nfour");
    QTest::newRow("accents") << QStringLiteral("l'\u00e9t\u00e9 \u00e0\nna\u00efve");
    QTest::newRow("beyond U+FFFF") << QStringLiteral("a\U0001F600b\n\U0001F601\U0001F602c");
    QTest::newRow("lone surrogate") << QStringLiteral("x") + QChar(0xDC00) + QStringLiteral("y\nz");
}

// Every place of the text: line.column from a byte offset and back, and the character index
// (what a screen reader counts) from a byte offset and back, against counts made the plain way.
void TestTextDocument::places_convert_both_ways()
{
    QFETCH(QString, text);
    TextDocument doc;
    doc.replace(0, 0, Utf8::from_utf16(text), Grouping::NewStep);
    QCOMPARE(doc.chars(0, doc.size()), text);
    QCOMPARE(doc.char_count(), text.toUcs4().size() + 1);
    qsizetype characters = 0;
    // Walked forward, then backward, so that the remembered places are crossed both ways.
    std::vector<std::pair<qsizetype, qsizetype>> places; // UTF-16 offset, byte offset
    for (qsizetype at = 0; at <= text.size(); ++at) {
        if (at > 0 && text.at(at - 1).isHighSurrogate() && at < text.size() && text.at(at).isLowSurrogate())
            continue;
        places.emplace_back(at, Utf8::from_utf16(text.first(at)).size());
    }
    for (const auto &[utf16, offset] : places) {
        QCOMPARE(doc.pos_of(offset).to_string(), pos_text(text, utf16));
        QCOMPARE(doc.offset_of(doc.pos_of(offset)), offset);
        QCOMPARE(doc.char_index(offset), characters);
        QCOMPARE(doc.offset_of_char(characters), offset);
        ++characters;
    }
    for (auto it = places.rbegin(); it != places.rend(); ++it) {
        --characters;
        QCOMPARE(doc.offset_of_char(characters), it->second);
        QCOMPARE(doc.pos_of(it->second).to_string(), pos_text(text, it->first));
    }
}

// Insertions, removals, undo and redo at random places must leave the text, its lines, its
// words and its characters exactly as the same edits on a plain string.
void TestTextDocument::follows_a_plain_string_through_random_edits()
{
    QRandomGenerator random(1215);
    TextDocument doc;
    const QString pieces[] = {QStringLiteral("mot"),
                              QStringLiteral(" "),
                              QStringLiteral("\n"),
                              QStringLiteral("\u00A0"),
                              QStringLiteral("l'\u00e9t\u00e9"),
                              QStringLiteral("\u200B"),
                              QStringLiteral("\U0001F600"),
                              QStringLiteral("a b\nc"),
                              QStringLiteral("\t-\t")};
    std::vector<QString> states{QString()}; // the text after each step, for undo and redo
    size_t current = 0;
    for (int i = 0; i < 3000; ++i) {
        const qsizetype characters = doc.char_count() - 1;
        const qsizetype from =
            doc.offset_of_char(static_cast<qsizetype>(random.bounded(static_cast<quint32>(characters + 1))));
        const auto choice = random.bounded(6);
        if (choice <= 2) {
            qsizetype to = from;
            for (quint32 k = choice == 2 ? random.bounded(5u) : 0u; k > 0; --k)
                to = std::min(doc.next_char(to), doc.size());
            doc.replace(from, to, Utf8::from_utf16(pieces[random.bounded(9)]), Grouping::NewStep);
            doc.history().close_step();
            states.resize(++current);
            states.push_back(doc.chars(0, doc.size()));
        } else if (choice == 3) {
            if (doc.undo())
                --current;
        } else if (choice == 4) {
            if (doc.redo())
                ++current;
        } else {
            qsizetype to = from;
            for (quint32 k = random.bounded(1u, 6u); k > 0; --k)
                to = std::min(doc.next_char(to), doc.size());
            if (from == to)
                continue;
            doc.replace(from, to, QByteArray(), Grouping::NewStep);
            doc.history().close_step();
            states.resize(++current);
            states.push_back(doc.chars(0, doc.size()));
        }
        const QString text = doc.chars(0, doc.size());
        QCOMPARE(text, states[current]);
        QCOMPARE(doc.word_count(), WordCount::count(text.toUtf8()));
        QCOMPARE(doc.char_count() - 1, text.toUcs4().size());
        QCOMPARE(doc.line_count(), text.count(u'\n') + 1);
        const int line = static_cast<int>(random.bounded(static_cast<quint32>(doc.line_count())));
        QCOMPARE(doc.chars(doc.line_start(line), doc.line_end(line)), text.split(u'\n').at(line));
    }
}

// An opened file's text goes into the document as it is, and its insertion keeps no copy.
void TestTextDocument::an_opened_text_is_held_once()
{
    TextDocument doc;
    const QByteArray opened = QByteArray("une ligne\n").repeated(100000);
    doc.replace_all(opened);
    QCOMPARE(doc.view().data(), opened.constData());
    QCOMPARE(doc.history().bytes(), qsizetype(0));
    QCOMPARE(doc.line_count(), 100001);
    QCOMPARE(doc.word_count(), qsizetype(200000));

    // Opening another file keeps the first one's text, once, for undo.
    const QByteArray second = QByteArray("autre\n").repeated(1000);
    doc.replace_all(second);
    QCOMPARE(doc.history().bytes(), opened.size());
    QCOMPARE(doc.view(), QByteArrayView(second));
}

void TestTextDocument::undo_hands_an_insertion_its_bytes_and_redo_takes_them_back()
{
    TextDocument doc;
    doc.replace(0, 0, "abc def", Grouping::NewStep);
    QCOMPARE(doc.history().bytes(), qsizetype(0));
    QCOMPARE(doc.undo(), std::optional<qsizetype>(0));
    QCOMPARE(doc.view(), QByteArrayView());
    QCOMPARE(doc.history().bytes(), qsizetype(7));
    QCOMPARE(doc.redo(), std::optional<qsizetype>(7));
    QCOMPARE(doc.view(), "abc def");
    QCOMPARE(doc.history().bytes(), qsizetype(0));
    // A deletion keeps what it took while it stands, and gives it back when undone.
    doc.replace(3, 7, QByteArray(), Grouping::NewStep);
    QCOMPARE(doc.history().bytes(), qsizetype(4));
    QCOMPARE(doc.undo(), std::optional<qsizetype>(7));
    QCOMPARE(doc.view(), "abc def");
    QCOMPARE(doc.history().bytes(), qsizetype(0));
    QCOMPARE(doc.redo(), std::optional<qsizetype>(3));
    QCOMPARE(doc.view(), "abc");
    QCOMPARE(doc.history().bytes(), qsizetype(4));
}

void TestTextDocument::a_rewrite_that_changes_nothing_shares_the_old_text()
{
    TextDocument doc;
    doc.replace_all(QByteArray("ligne sans le mot cherché\n").repeated(50000));
    const qsizetype size = doc.size();
    doc.replace_all(std::nullopt);
    QCOMPARE(doc.size(), size);
    // The text held for undo and the document's text are one and the same.
    QCOMPARE(doc.history().bytes(), size);
    QCOMPARE(doc.undo(), std::optional<qsizetype>(0));
    QCOMPARE(doc.size(), qsizetype(0));
    QCOMPARE(doc.undo(), std::optional<qsizetype>(size));
    QCOMPARE(doc.size(), size);
}

// Big rewrites one after another: the history lets its oldest steps go and never holds more
// than its budget beyond the latest step, and the latest steps still undo.
void TestTextDocument::history_stays_within_its_budget_through_big_rewrites()
{
    constexpr qsizetype budget = 1 << 20;
    TextDocument doc(nullptr, budget);
    const QByteArray text = QByteArray("0123456789abcdef\n").repeated(40000);
    for (int i = 0; i < 20; ++i) {
        QByteArray next = text;
        next[0] = static_cast<char>('A' + i);
        doc.replace_all(next);
        QVERIFY(doc.history().bytes() <= budget + text.size());
    }
    QCOMPARE(doc.undo(), std::optional<qsizetype>(0));
    QVERIFY(doc.undo());
    QCOMPARE(doc.view().first(1), "S");
}

void TestTextDocument::every_change_is_announced_with_what_went()
{
    TextDocument doc;
    doc.replace(0, 0, "one\ntwo\nthree", Grouping::NewStep);
    QSignalSpy changed(&doc, &TextDocument::changed);
    doc.replace(2, 9, "X\nY", Grouping::NewStep);
    QCOMPARE(changed.count(), 1);
    const auto change = changed.takeFirst().at(0).value<TextDocument::Change>();
    QCOMPARE(change.pos, qsizetype(2));
    QCOMPARE(change.removed, qsizetype(7));
    QCOMPARE(change.added, qsizetype(3));
    QCOMPARE(change.line, 0);
    QCOMPARE(change.removed_lines, 2);
    QCOMPARE(change.added_lines, 1);
    QCOMPARE(change.removed_text, QByteArray("e\ntwo\nt"));
    QCOMPARE(doc.view(), "onX\nYhree");
}

// The fast count, sixteen bytes at a time, against a count character by character, on
// random texts full of white space beyond ASCII at every place of a block.
void TestTextDocument::words_are_counted_as_a_reader_would()
{
    QRandomGenerator random(16);
    const QString pieces[] = {QStringLiteral("a"),
                              QStringLiteral("mot"),
                              QStringLiteral(" "),
                              QStringLiteral("\n"),
                              QStringLiteral("\t"),
                              QStringLiteral("\u00a0"),
                              QStringLiteral("\u0085"),
                              QStringLiteral("\u2028"),
                              QStringLiteral("\u3000"),
                              QStringLiteral("\u2009"),
                              QStringLiteral("\u1680"),
                              QStringLiteral("\u2019"),
                              QStringLiteral("\u00e9t\u00e9"),
                              QStringLiteral("\u200b"),
                              QStringLiteral("\U0001F600"),
                              QStringLiteral("\u001f")};
    for (int round = 0; round < 4000; ++round) {
        QString text;
        for (quint32 k = random.bounded(60u); k > 0; --k)
            text += pieces[random.bounded(16)];
        qsizetype expected = 0;
        bool after_space = true;
        for (const char32_t c : text.toUcs4()) {
            const bool space = QChar::isSpace(c) || (c >= 0x1C && c <= 0x1F);
            expected += !space && after_space;
            after_space = space;
        }
        QCOMPARE(WordCount::count(text.toUtf8()), expected);
    }
}

// Find's marks on every « e » of a text kept in many stretches of marks, through random edits
// on and beside them, undo and redo: the marks are where a plain model, tagging byte by byte,
// puts them.
void TestTextDocument::marks_stay_on_their_text_through_edits_undo_and_redo()
{
    QRandomGenerator random(2121);
    TextDocument doc;
    QByteArray text;
    for (int i = 0; i < 3000; ++i)
        text += i % 7 == 0 ? "une phrase.\n" : "le mot ";
    doc.replace(0, 0, text, Grouping::NewStep);
    doc.tag_matches(QStringLiteral("found"), "e");
    // Tagged or not, each byte and the closing line end.
    std::vector<bool> plain(size_t(doc.size()) + 1, false);
    for (qsizetype at = doc.find("e", 0, doc.size()); at >= 0; at = doc.find("e", at + 1, doc.size()))
        plain[size_t(at)] = true;
    QVERIFY(std::count(plain.begin(), plain.end(), true) > 3000);
    connect(&doc, &TextDocument::changed, this, [&plain](const TextDocument::Change &change) {
        const auto pos = plain.begin() + change.pos;
        plain.erase(pos, pos + change.removed);
        const bool joins = change.pos > 0 && plain[size_t(change.pos) - 1] && plain[size_t(change.pos)];
        plain.insert(plain.begin() + change.pos, size_t(change.added), joins);
    });
    const QByteArray pieces[] = {"e", "x", "le ", "\n", "\xc3\xa9t\xc3\xa9"};
    for (int step = 0; step < 1500; ++step) {
        const auto place = qsizetype(random.bounded(quint32(doc.size() + 1)));
        const quint32 choice = random.bounded(5u);
        if (choice == 0) {
            doc.undo();
        } else if (choice == 1) {
            doc.redo();
        } else {
            const qsizetype from = doc.char_start(place);
            qsizetype to = from;
            for (quint32 k = random.bounded(choice == 2 ? 40u : 3u); k > 0 && to < doc.size(); --k)
                to = doc.next_char(to);
            doc.replace(from, to, choice == 2 ? QByteArray() : pieces[random.bounded(5u)], Grouping::NewStep);
            doc.history().close_step();
        }
        QCOMPARE(doc.tags().ranges(QStringLiteral("found")), ranges_of(plain));
    }
}

QTEST_GUILESS_MAIN(TestTextDocument)
#include "test_text_document.moc"
