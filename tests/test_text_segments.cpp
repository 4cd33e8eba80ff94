#include "document/model/text_segments.h"
#include "document/model/utf8.h"

#include <QTest>
#include <QTextBoundaryFinder>

using Kind = TextSegments::Kind;
using Segment = std::pair<qsizetype, qsizetype>;
Q_DECLARE_METATYPE(Kind)

namespace {

// The segment of `kind` around `place`, found the plain way: over the whole line, long ones
// cut every `longest` bytes from the line's start.
Segment plain_segment(const TextDocument &doc, qsizetype place, Kind kind)
{
    const int line = doc.line_of(place);
    const qsizetype start = doc.line_start(line);
    const qsizetype end = doc.line_end(line);
    const qsizetype after = end < doc.size() ? end + 1 : end;
    Segment whole{start, after};
    if (kind != Kind::Paragraph) {
        if (place == end && (kind == Kind::Word || start == end))
            return {end, after};
        const qsizetype at = place == end ? doc.previous_char(place) : place;
        const QString chars = doc.chars(start, end);
        QTextBoundaryFinder finder(kind == Kind::Word ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Sentence,
                                   chars);
        const auto units = doc.chars(start, at).size();
        const auto bytes = [&](qsizetype unit) { return start + Utf8::length_of(QStringView(chars).first(unit)); };
        finder.setPosition(static_cast<int>(units));
        const qsizetype previous = finder.isAtBoundary() ? units : finder.toPreviousBoundary();
        finder.setPosition(static_cast<int>(units));
        whole = {bytes(previous), bytes(finder.toNextBoundary())};
        if (kind == Kind::Sentence && whole.second == end)
            whole.second = after;
    }
    if (whole.second - whole.first <= TextSegments::longest)
        return whole;
    std::vector<qsizetype> cuts{start};
    for (qsizetype k = 1; start + k * TextSegments::longest < after; ++k)
        cuts.push_back(doc.char_start(start + k * TextSegments::longest));
    cuts.push_back(after);
    // At the end of the text, the last piece.
    const auto cell = std::upper_bound(cuts.begin(), cuts.end() - 1, place) - 1;
    return {std::max(whole.first, *cell), std::min(whole.second, *(cell + 1))};
}

QString prose(int sentences)
{
    static const QString said[] = {
        QStringLiteral("Le chat dort sur la fen\u00eatre. "),
        QStringLiteral("L'\u00e9t\u00e9 est l\u00e0, d\u00e9j\u00e0\u00a0! "),
        QStringLiteral("Qui a dit \u00ab\u00a0non\u00a0\u00bb ? "),
        QStringLiteral("Un gar\u00e7on\u2026 et puis 3,14 \U0001F600 encore. "),
        QStringLiteral("Les mots-cl\u00e9s (et les autres) restent ensemble; voil\u00e0. "),
    };
    QString text;
    for (int i = 0; i < sentences; ++i)
        text += said[i % 5];
    return text;
}

} // namespace

// Words, sentences and paragraphs read around a place, against the same found over the whole
// line: in lines much longer than the stretch read around the place, where the text is kept
// in several chunks.
class TestTextSegments : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void are_those_of_the_whole_line_data();
    void are_those_of_the_whole_line();
};

void TestTextSegments::are_those_of_the_whole_line_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Kind>("kind");
    const QString lines = prose(160) + QStringLiteral("\n\nfin.\n") + prose(3) + QStringLiteral("\n") + prose(80);
    // No full stop in 5 kB, and a word of 6 kB: each is given in pieces.
    QString words;
    for (int i = 0; i < 900; ++i)
        words += QStringLiteral("mot%1 ").arg(i % 10);
    const QString long_word = QStringLiteral("un ") + QString(6000, u'x') + QStringLiteral(" deux\ntrois");
    for (const auto &[name, kind] : {std::pair{"word", Kind::Word}, std::pair{"sentence", Kind::Sentence},
                                     std::pair{"paragraph", Kind::Paragraph}}) {
        QTest::addRow("prose, %s", name) << lines << kind;
        QTest::addRow("no full stop, %s", name) << words << kind;
        QTest::addRow("a long word, %s", name) << long_word << kind;
    }
}

// At every place of the text the segment is the whole line's, and segments follow one another:
// the next starts where one ends.
void TestTextSegments::are_those_of_the_whole_line()
{
    QFETCH(QString, text);
    QFETCH(Kind, kind);
    TextDocument doc;
    doc.replace(0, 0, Utf8::from_utf16(text), EditHistory::Grouping::NewStep);
    for (qsizetype place = 0; place <= doc.size(); place = doc.next_char(place)) {
        const Segment found = TextSegments::around(doc, place, kind);
        QCOMPARE(found, plain_segment(doc, place, kind));
        QVERIFY(found.first <= place && (place < found.second || place == doc.size()));
        if (found.second < doc.size())
            QCOMPARE(TextSegments::around(doc, found.second, kind).first, found.second);
    }
}

QTEST_APPLESS_MAIN(TestTextSegments)
#include "test_text_segments.moc"
