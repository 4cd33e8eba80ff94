#include "support/editor_fixture.h"
#include "support/text_area_places.h"

#include <QScrollBar>
#include <QTest>

// Where the view stands and the scrollbars that show it: the window's scrollbar and the text
// area's are one.
class TestViewScroll : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void the_window_scrollbar_pages_through_the_text_data();
    void the_window_scrollbar_pages_through_the_text();
    void the_window_scrollbar_shows_what_the_view_shows();
    void every_bar_moves_the_view_and_follows_it();
};

void TestViewScroll::the_window_scrollbar_pages_through_the_text_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("direction");
    QTest::newRow("trough below the slider") << int(QAbstractSlider::SliderPageStepAdd) << 1;
    QTest::newRow("trough above the slider") << int(QAbstractSlider::SliderPageStepSub) << -1;
}

// A click in the trough of the window's scrollbar moves the view by a page: the line that was
// at the bottom comes near the top, or the other way round.
void TestViewScroll::the_window_scrollbar_pages_through_the_text()
{
    QFETCH(int, action);
    QFETCH(int, direction);
    EditorFixture fixture;
    TextArea &text = *fixture.editor->text;
    text.insert(TextPos{1, 0}, numbered_lines(3000));
    text.set_insert(TextPos{1500, 0});
    QCoreApplication::processEvents();
    const int top = top_line(text);
    const int bottom = bottom_line(text);
    const int page = bottom - top;
    QVERIFY(page > 5);

    fixture.editor->scroll_y->triggerAction(static_cast<QAbstractSlider::SliderAction>(action));
    QCoreApplication::processEvents();
    const int moved = top_line(text) - top;
    QVERIFY2(moved * direction >= page - 2 && moved * direction <= page + 1,
             qPrintable(QStringLiteral("a page is %1 lines; the view moved by %2").arg(page).arg(moved)));
}

// However the view moves (keys, a resize, new text), the window's scrollbar has the text
// area's range, page and place.
void TestViewScroll::the_window_scrollbar_shows_what_the_view_shows()
{
    EditorFixture fixture;
    TextArea &text = *fixture.editor->text;
    QScrollBar *shown = fixture.editor->scroll_y;
    QScrollBar *own = text.verticalScrollBar();
    const auto same = [&] {
        return shown->minimum() == own->minimum() && shown->maximum() == own->maximum()
            && shown->pageStep() == own->pageStep() && shown->singleStep() == own->singleStep()
            && shown->value() == own->value();
    };
    text.insert(TextPos{1, 0}, numbered_lines(2000));
    QCoreApplication::processEvents();
    QVERIFY(same());
    QTest::keyClick(&text, Qt::Key_PageDown);
    QCoreApplication::processEvents();
    QVERIFY(same());
    fixture.editor->resize(fixture.editor->width(), fixture.editor->height() + 200);
    QCoreApplication::processEvents();
    QVERIFY(same());
    shown->setValue(shown->maximum() / 3);
    QCoreApplication::processEvents();
    QVERIFY(same());
    QVERIFY(top_line(text) > 1);
}

// Any bar shown for the view scrolls it, and every other bar follows, page and all.
void TestViewScroll::every_bar_moves_the_view_and_follows_it()
{
    TextDocument document;
    TextArea area(document);
    area.resize(400, 300);
    QScrollBar other(Qt::Vertical);
    area.show_scroll_on(&other);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    area.insert(TextPos{1, 0}, numbered_lines(1000));
    QCoreApplication::processEvents();
    QScrollBar *own = area.verticalScrollBar();
    QCOMPARE(other.maximum(), own->maximum());
    QCOMPARE(other.pageStep(), own->pageStep());

    other.setValue(other.maximum() / 2);
    QCOMPARE(own->value(), other.value());
    const int middle = top_line(area);
    QVERIFY2(middle > 400 && middle < 600, qPrintable(QString::number(middle)));
    own->triggerAction(QAbstractSlider::SliderPageStepSub);
    QCOMPARE(other.value(), own->value());
    QVERIFY(top_line(area) < middle - 5);
    area.set_insert(TextPos{1000, 0});
    QCOMPARE(other.value(), other.maximum());
    QCOMPARE(own->value(), own->maximum());
}

QTEST_MAIN(TestViewScroll)
#include "test_view_scroll.moc"
