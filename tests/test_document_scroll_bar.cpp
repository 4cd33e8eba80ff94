/*
 * Puts a DocumentScrollBar on screen, gives it a new range and value, and counts the paint events
 * that follow to learn whether it redrew itself. Each data row holds the starting value, the new
 * maximum and value, and whether a redraw is expected; the range starts as 0 to 10'000'000 for all
 * of them.
 */
#include "support/paint_counter.h"
#include "ui/document_scroll_bar.h"

#include <QTest>

class TestDocumentScrollBar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void redraws_only_when_its_look_changes_data();
    void redraws_only_when_its_look_changes();
};

void TestDocumentScrollBar::redraws_only_when_its_look_changes_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("redrawn");

    // A long document: a line more moves the slider by far less than a pixel.
    QTest::newRow("a line more") << 5'000'123 << 10'000'020 << 5'000'123 << false;
    // The bar is 600 pixels tall for 10'000'000 steps, so a pixel stands for over 16'000 of them
    // and these 20 are about a thousandth of one.
    QTest::newRow("a line scrolled") << 5'000'123 << 10'000'000 << 5'000'143 << false;
    QTest::newRow("half as long") << 5'000'123 << 5'000'123 << 5'000'123 << true;
    QTest::newRow("scrolled far") << 5'000'123 << 10'000'000 << 9'000'000 << true;
    QTest::newRow("to the very end") << 5'000'123 << 10'000'000 << 10'000'000 << true;
    // The ends show, even when the slider moves by less than a pixel to reach them.
    QTest::newRow("onto the end") << 9'999'990 << 10'000'000 << 10'000'000 << true;
    QTest::newRow("off the end") << 10'000'000 << 10'000'000 << 9'999'990 << true;
    QTest::newRow("onto the start") << 10 << 10'000'000 << 0 << true;
    QTest::newRow("nothing to scroll") << 5'000'123 << 0 << 0 << true;
}

void TestDocumentScrollBar::redraws_only_when_its_look_changes()
{
    QFETCH(int, from);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(bool, redrawn);

    DocumentScrollBar bar;
    bar.resize(16, 600);
    bar.setPageStep(700);
    bar.setRange(0, 10'000'000);
    bar.setValue(from);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // Paints still due from showing the bar are spent here, before the counter is installed, or
    // they would count as redraws.
    QCoreApplication::processEvents();

    PaintCounter counter;
    bar.installEventFilter(&counter);
    bar.setRange(0, maximum);
    bar.setValue(value);
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints > 0, redrawn);
    QCOMPARE(bar.value(), value);
}

QTEST_MAIN(TestDocumentScrollBar)
#include "test_document_scroll_bar.moc"
