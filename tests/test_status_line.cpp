/*
 * Checks the word count and the status line first as plain functions over tables, then in a live
 * editor driven by key and mouse events. The tables fix what separates words and how the line is
 * put together from its two optional parts. The live tests fix when the line changes: a key or
 * mouse release refreshes it, a change of the settings alone does not.
 */
#include "support/editor_fixture.h"
#include "support/text_area_probe.h"

#include "document/model/word_count.h"
#include "ui/status_line.h"

#include <QLabel>
#include <QRandomGenerator>
#include <QTest>

class TestStatusLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void words_are_runs_of_non_white_space_data();
    void words_are_runs_of_non_white_space();
    void parts_follow_the_settings_data();
    void parts_follow_the_settings();
    void typing_and_clicking_refresh_the_line();
    void settings_show_at_the_next_refresh_only();
};

void TestStatusLine::words_are_runs_of_non_white_space_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("words");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("only white space") << " \t\n\r \u00A0\u3000\u2028" << 0;
    QTest::newRow("closing line end adds nothing") << "un deux\n" << 2;
    QTest::newRow("apostrophe and accents") << "l'été" << 1;
    QTest::newRow("no-break space separates") << "a\u00A0b" << 2;
    QTest::newRow("narrow no-break space separates") << "a\u202Fb" << 2;
    QTest::newRow("zero-width space joins") << "a\u200Bb" << 1;
    QTest::newRow("byte-order mark joins") << "\uFEFFa b" << 2;
    QTest::newRow("lone dash is a word") << "a - b" << 3;
    // U+001C to U+001F separate words although QChar::isSpace() rejects them, so the recount in
    // the random test has to add them by hand.
    QTest::newRow("information separators split") << "a\u001Cb\u001Fc" << 3;
    QTest::newRow("other controls do not") << "a\u0001b" << 1;
    QTest::newRow("vertical tab and form feed split") << "a\vb\fc" << 3;
    QTest::newRow("next line splits") << "a\u0085b" << 2;
    QTest::newRow("astral letters") << "\U0001F600 \U0001F600x" << 2;
}

void TestStatusLine::words_are_runs_of_non_white_space()
{
    QFETCH(QString, text);
    QFETCH(int, words);
    // The count runs on UTF-8 bytes, so separators such as U+00A0 or U+3000 have to be recognised
    // across several bytes.
    QCOMPARE(WordCount::count(text.toUtf8()), qsizetype(words));
}

void TestStatusLine::parts_follow_the_settings_data()
{
    QTest::addColumn<bool>("position");
    QTest::addColumn<bool>("words");
    QTest::addColumn<QString>("line");
    QTest::newRow("both") << true << true << "Ligne 3, Col 14 | Mots: 7";
    QTest::newRow("position only") << true << false << "Ligne 3, Col 14";
    QTest::newRow("words only") << false << true << "Mots: 7";
    // With both parts off the line is empty, with no " | " left over. The separator appears only
    // between two parts.
    QTest::newRow("none") << false << false << "";
}

void TestStatusLine::parts_follow_the_settings()
{
    QFETCH(bool, position);
    QFETCH(bool, words);
    QFETCH(QString, line);
    Settings settings;
    settings.show_position = position;
    settings.show_words = words;
    QCOMPARE(StatusLine::compose(settings, TextPos{3, 14}, 7), line);
}

void TestStatusLine::typing_and_clicking_refresh_the_line()
{
    EditorFixture f;
    f.type(QStringLiteral("Le petit\nchat"));
    QCOMPARE(f.editor->status->text(), QStringLiteral("Ligne 2, Col 4 | Mots: 3"));

    // A release that changes nothing still refreshes, to the same text.
    f.editor->status->setText(QString());
    // The line was blanked, so its text can only come back through a refresh. Shift alone neither
    // edits the text nor moves the cursor.
    QTest::keyClick(f.editor->text, Qt::Key_Shift);
    QCOMPARE(f.editor->status->text(), QStringLiteral("Ligne 2, Col 4 | Mots: 3"));

    // A click places the cursor: the line shows it on release.
    const QRect first_line = f.editor->text->character_rect(0);
    // One pixel inside the left edge is nearer to the front of the first character than to its
    // end, so the cursor lands at column 0.
    QTest::mouseClick(f.editor->text->viewport(), Qt::LeftButton, {},
                      QPoint(first_line.left() + 1, first_line.center().y()));
    QCOMPARE(f.editor->status->text(), QStringLiteral("Ligne 1, Col 0 | Mots: 3"));

    // Random edits: the count always equals a count from scratch of the whole text.
    QRandomGenerator random(7);
    // Letters mixed with several kinds of white space make the edits split and join words often.
    // The space stands twice and so is drawn twice as often.
    const QString alphabet = QStringLiteral("ab  \t\u00A0-é");
    for (int i = 0; i < 200; ++i) {
        // Of ten values, 0 to 6 type a character, 7 is Backspace, 8 is Left and 9 is Return. The
        // Left keys bring later edits inside the text, where one character can split a word or
        // join two.
        const int pick = static_cast<int>(random.bounded(10));
        if (pick < 7)
            EditorFixture::type_into(f.editor->text,
                                     alphabet.at(static_cast<qsizetype>(random.bounded(alphabet.size()))));
        else if (pick < 8)
            QTest::keyClick(f.editor->text, Qt::Key_Backspace);
        else if (pick < 9)
            QTest::keyClick(f.editor->text, Qt::Key_Left);
        else
            QTest::keyClick(f.editor->text, Qt::Key_Return);
    }
    QCoreApplication::processEvents();
    const QString full = TextAreaProbe::full_text(*f.editor->text);
    qsizetype expected = 0;
    bool in_word = false;
    for (const QChar c : full) {
        const bool space = c.isSpace() || (c.unicode() >= 0x1C && c.unicode() <= 0x1F);
        // Adds 1 only at the first character of a word. For "ab -" that is at "a" and at "-",
        // which gives 2.
        expected += !space && !in_word;
        in_word = !space;
    }
    // Compares only the end of the line, because the cursor position after random edits is not
    // tracked here.
    QVERIFY2(f.editor->status->text().endsWith(QStringLiteral("Mots: %1").arg(expected)),
             qPrintable(f.editor->status->text()));
}

void TestStatusLine::settings_show_at_the_next_refresh_only()
{
    EditorFixture f;
    f.type(QStringLiteral("deux mots"));
    f.editor->settings.show_words = false;
    QCOMPARE(f.editor->status->text(), QStringLiteral("Ligne 1, Col 9 | Mots: 2"));
    // The cursor moves from column 9 to 8 and the refresh leaves out the word count, although the
    // setting was changed before the key.
    QTest::keyClick(f.editor->text, Qt::Key_Left);
    QCOMPARE(f.editor->status->text(), QStringLiteral("Ligne 1, Col 8"));
    f.editor->settings.show_position = false;
    QTest::keyClick(f.editor->text, Qt::Key_Left);
    QCOMPARE(f.editor->status->text(), QString());
    QVERIFY(!f.editor->copyright->text().isEmpty());
}

QTEST_MAIN(TestStatusLine)
#include "test_status_line.moc"
