#include "document/view/text_area.h"
#include "support/shown_text_area.h"
#include "support/text_area_probe.h"

#include <QAccessible>
#include <QTest>
#include <QTextBoundaryFinder>

namespace {

QAccessibleTextInterface *text_of(TextArea *area)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(area);
    return iface ? iface->textInterface() : nullptr;
}

} // namespace

// What a screen reader gets from the text area through Qt's accessibility interface: the
// document's own characters, the caret and the selection, where each character is drawn.
class TestTextAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void reads_the_documents_own_characters();
    void caret_and_selection_follow_both_ways();
    void every_line_has_its_own_character_rectangles();
    void boundaries_are_found_around_an_offset_data();
    void boundaries_are_found_around_an_offset();
    void editing_through_the_interface_is_undoable();
    void text_put_in_by_a_screen_reader_is_typed_text_data();
    void text_put_in_by_a_screen_reader_is_typed_text();
    void a_reader_walks_every_boundary_through_long_lines_data();
    void a_reader_walks_every_boundary_through_long_lines();
    void words_and_sentences_at_piece_borders_are_the_lines_own();

private:
    ShownTextArea fixture;
    TextArea *area = nullptr;
};

void TestTextAccessibility::init()
{
    area = fixture.open({420, 320});
    QVERIFY(area);
}

void TestTextAccessibility::cleanup()
{
    fixture.close();
    area = nullptr;
}

void TestTextAccessibility::reads_the_documents_own_characters()
{
    // Line ends, and the characters a display would turn into structure or a mark.
    const QString text =
        QStringLiteral("un\ndeux \u2028 \u2029 \uFDD0 \uFFFC") + QChar(0) + QStringLiteral("\n\U0001F600 fin");
    area->insert(TextPos{1, 0}, text);
    QAccessibleTextInterface *iface = text_of(area);
    QVERIFY(iface);
    const auto characters = static_cast<int>(text.toUcs4().size());
    QCOMPARE(iface->characterCount(), characters);
    QCOMPARE(iface->text(0, characters), text);
    QCOMPARE(iface->text(3, 7), QStringLiteral("deux"));
    // Offsets count characters: the face is one.
    QCOMPARE(iface->text(characters - 5, characters), QStringLiteral("\U0001F600 fin"));
}

void TestTextAccessibility::caret_and_selection_follow_both_ways()
{
    QAccessibleTextInterface *iface = text_of(area);
    for (const QString &letter : {QStringLiteral("\u00e9"), QStringLiteral("t"), QStringLiteral("\u00e9")})
        QTest::sendKeyEvent(QTest::Click, area, Qt::Key_unknown, letter, Qt::NoModifier);
    QCOMPARE(iface->cursorPosition(), 3);
    QTest::keyClick(area, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(iface->selectionCount(), 1);
    int start = -1;
    int end = -1;
    iface->selection(0, &start, &end);
    QCOMPARE(start, 2);
    QCOMPARE(end, 3);

    iface->setCursorPosition(1);
    QCOMPARE(area->insert_position(), (TextPos{1, 1}));
    QCOMPARE(iface->selectionCount(), 0);
    iface->setSelection(0, 0, 2);
    QCOMPARE(area->selection_range(), (TextArea::Selection{TextPos{1, 0}, TextPos{1, 2}}));
    iface->removeSelection(0);
    QVERIFY(!area->selection_range());
}

// Each line's characters have rectangles of their own height, one below the other, and a
// point inside a character's rectangle leads back to that character.
void TestTextAccessibility::every_line_has_its_own_character_rectangles()
{
    QStringList lines;
    for (int i = 0; i < 30; ++i)
        lines << QStringLiteral("ligne %1 du texte").arg(i);
    area->insert(TextPos{1, 0}, lines.join(u'\n'));
    area->set_insert(TextPos{1, 0});
    QAccessibleTextInterface *iface = text_of(area);
    int previous_top = -1;
    int offset = 0;
    for (int line = 0; line < 8; ++line) {
        const QRect first = iface->characterRect(offset);
        QVERIFY(first.isValid());
        QVERIFY2(first.top() > previous_top, qPrintable(QStringLiteral("line %1").arg(line)));
        QVERIFY(first.height() >= area->fontMetrics().height() - 1);
        QVERIFY(first.height() <= area->fontMetrics().height() + 4);
        QCOMPARE(iface->characterRect(offset + 1).top(), first.top());
        QVERIFY(iface->characterRect(offset + 1).left() > first.left());
        QCOMPARE(iface->offsetAtPoint(iface->characterRect(offset + 3).center()), offset + 3);
        previous_top = first.top();
        offset += static_cast<int>(lines.at(line).size()) + 1;
    }
    // The rectangles are on the screen where the text is drawn.
    const QRect shown = area->viewport()->rect().translated(area->viewport()->mapToGlobal(QPoint(0, 0)));
    QVERIFY(shown.contains(iface->characterRect(0)));
}

void TestTextAccessibility::boundaries_are_found_around_an_offset_data()
{
    QTest::addColumn<int>("boundary");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("at");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // "Le chat dort.\nLa souris aussi."
    QTest::newRow("character") << int(QAccessible::CharBoundary) << 3 << "c"
                               << " "
                               << "h";
    QTest::newRow("word") << int(QAccessible::WordBoundary) << 4 << "chat"
                          << " "
                          << " ";
    QTest::newRow("line") << int(QAccessible::LineBoundary) << 5 << "Le chat dort.\n"
                          << ""
                          << "La souris aussi.";
    QTest::newRow("line, second") << int(QAccessible::LineBoundary) << 16 << "La souris aussi."
                                  << "Le chat dort.\n"
                                  << "";
    QTest::newRow("paragraph") << int(QAccessible::ParagraphBoundary) << 16 << "La souris aussi."
                               << "Le chat dort.\n"
                               << "";
}

void TestTextAccessibility::boundaries_are_found_around_an_offset()
{
    QFETCH(int, boundary);
    QFETCH(int, offset);
    QFETCH(QString, at);
    QFETCH(QString, before);
    QFETCH(QString, after);
    area->insert(TextPos{1, 0}, QStringLiteral("Le chat dort.\nLa souris aussi."));
    QAccessibleTextInterface *iface = text_of(area);
    const auto type = static_cast<QAccessible::TextBoundaryType>(boundary);
    int start = -1;
    int end = -1;
    QCOMPARE(iface->textAtOffset(offset, type, &start, &end), at);
    QCOMPARE(iface->text(start, end), at);
    QCOMPARE(iface->textBeforeOffset(offset, type, &start, &end), before);
    QCOMPARE(iface->textAfterOffset(offset, type, &start, &end), after);
}

void TestTextAccessibility::editing_through_the_interface_is_undoable()
{
    area->insert(TextPos{1, 0}, QStringLiteral("un deux trois"));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(area);
    QAccessibleEditableTextInterface *editable = iface->editableTextInterface();
    QVERIFY(editable);
    editable->replaceText(3, 7, QStringLiteral("2"));
    QCOMPARE(TextAreaProbe::content(*area), QStringLiteral("un 2 trois"));
    editable->insertText(0, QStringLiteral("« "));
    editable->deleteText(2, 5);
    QCOMPARE(TextAreaProbe::content(*area), QStringLiteral("« 2 trois"));
    area->edit_undo();
    area->edit_undo();
    area->edit_undo();
    QCOMPARE(TextAreaProbe::content(*area), QStringLiteral("un deux trois"));
}

void TestTextAccessibility::text_put_in_by_a_screen_reader_is_typed_text_data()
{
    QTest::addColumn<QString>("chars");
    QTest::addColumn<QString>("result");
    QTest::newRow("carriage return") << QStringLiteral("a\rb") << QStringLiteral("una\nb deux");
    QTest::newRow("carriage return and line feed") << QStringLiteral("a\r\nb") << QStringLiteral("una\nb deux");
    QTest::newRow("line feed") << QStringLiteral("a\nb") << QStringLiteral("una\nb deux");
}

// Text a screen reader puts in goes the way of a paste: line ends of any kind become the
// document's own, and the caret ends after it.
void TestTextAccessibility::text_put_in_by_a_screen_reader_is_typed_text()
{
    QFETCH(QString, chars);
    QFETCH(QString, result);
    area->insert(TextPos{1, 0}, QStringLiteral("un deux"));
    QAccessibleEditableTextInterface *editable = QAccessible::queryAccessibleInterface(area)->editableTextInterface();
    editable->insertText(2, chars);
    QCOMPARE(TextAreaProbe::content(*area), result);
    QCOMPARE(area->insert_position(), (TextPos{2, 1}));
    area->edit_undo();
    QCOMPARE(TextAreaProbe::content(*area), QStringLiteral("un deux"));
}

namespace {

// Lines longer than the pieces a long line is laid out in and than the chunks the text is kept
// in: prose with accents and a face, a word of 6,000 letters, short and empty lines.
QString long_lines()
{
    static const QString said[] = {
        QStringLiteral("Le chat dort sur la fen\u00eatre. "),
        QStringLiteral("L'\u00e9t\u00e9 est l\u00e0, d\u00e9j\u00e0\u00a0! "),
        QStringLiteral("Un gar\u00e7on \U0001F600 et puis 3,14 encore. "),
    };
    QString prose;
    for (int i = 0; i < 420; ++i)
        prose += said[i % 3];
    return prose + QStringLiteral("\n\nun ") + QString(6000, u'x') + QStringLiteral(" deux\ncourt.\n") + prose;
}

} // namespace

void TestTextAccessibility::a_reader_walks_every_boundary_through_long_lines_data()
{
    QTest::addColumn<int>("boundary");
    QTest::newRow("characters") << int(QAccessible::CharBoundary);
    QTest::newRow("words") << int(QAccessible::WordBoundary);
    QTest::newRow("sentences") << int(QAccessible::SentenceBoundary);
    QTest::newRow("lines") << int(QAccessible::LineBoundary);
    QTest::newRow("paragraphs") << int(QAccessible::ParagraphBoundary);
}

// Moving from one boundary to the next, as a reader's "next word" does, and back: the
// stretches follow one another without a gap or an overlap, each is what is asked at any of
// its characters, and together they are the text, line ends included.
void TestTextAccessibility::a_reader_walks_every_boundary_through_long_lines()
{
    QFETCH(int, boundary);
    const auto type = static_cast<QAccessible::TextBoundaryType>(boundary);
    const QString text = long_lines();
    area->insert(TextPos{1, 0}, text);
    QAccessibleTextInterface *iface = text_of(area);
    const int count = iface->characterCount();
    QVERIFY(TextAreaProbe::piece_count(*area, 0) > 3);

    QString forward;
    int start = -1;
    int end = -1;
    QString piece = iface->textAtOffset(0, type, &start, &end);
    QCOMPARE(start, 0);
    while (end > start) {
        forward += piece;
        int again_start = -1;
        int again_end = -1;
        QCOMPARE(iface->textAtOffset(end - 1, type, &again_start, &again_end), piece);
        QCOMPARE(again_start, start);
        const int previous_end = end;
        piece = iface->textAfterOffset(start, type, &start, &end);
        if (previous_end == count) {
            QCOMPARE(piece, QString());
            break;
        }
        QCOMPARE(start, previous_end);
    }
    QCOMPARE(forward, text);

    // From the stretch of the last character back.
    QString backward = iface->textAtOffset(count - 1, type, &start, &end);
    QCOMPARE(end, count);
    for (;;) {
        piece = iface->textBeforeOffset(start, type, &start, &end);
        if (piece.isEmpty())
            break;
        backward.prepend(piece);
    }
    QCOMPARE(backward, text);
}

// Around every end of a piece of the long line, and of the stretches a long word is given in,
// the word and the sentence a reader gets are those of the whole line.
void TestTextAccessibility::words_and_sentences_at_piece_borders_are_the_lines_own()
{
    const QString text = long_lines();
    area->insert(TextPos{1, 0}, text);
    QAccessibleTextInterface *iface = text_of(area);
    const QString line = text.first(text.indexOf(u'\n'));
    const QList<uint> characters = line.toUcs4();
    for (const auto type : {QAccessible::WordBoundary, QAccessible::SentenceBoundary}) {
        QTextBoundaryFinder finder(
            type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Sentence, line);
        const auto index_of = [&line](qsizetype unit) {
            return static_cast<int>(QStringView(line).first(unit).toUcs4().size());
        };
        for (int piece = 1; piece < TextAreaProbe::piece_count(*area, 0); ++piece) {
            const int border =
                static_cast<int>(area->document().char_index(TextAreaProbe::piece_start(*area, 0, piece)));
            for (int at = border - 3; at <= border + 3; ++at) {
                const QString before =
                    QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()), at);
                finder.setPosition(static_cast<int>(before.size()));
                const qsizetype from = finder.isAtBoundary() ? before.size() : finder.toPreviousBoundary();
                finder.setPosition(static_cast<int>(before.size()));
                const qsizetype to = finder.toNextBoundary();
                int start = -1;
                int end = -1;
                iface->textAtOffset(at, type, &start, &end);
                QCOMPARE(start, index_of(from));
                QCOMPARE(end, index_of(to));
            }
        }
    }
}

QTEST_MAIN(TestTextAccessibility)
#include "test_text_accessibility.moc"
