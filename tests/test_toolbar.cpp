/*
 * Works the toolbar of a real TextEditor as a person would, with mouse, wheel and keys, and checks
 * what reaches the text's font, the fields and the row's layout. A fresh editor is built before
 * each data row and deleted after it; tests that need input or geometry first call show_editor,
 * which waits for an active window. laid_out reads the controls in layout order, and button
 * searches that list by label. The rule behind the typing, wheel and pick tests is that only a
 * pick from a list changes the text's font, and that it then applies both fields.
 */
#include "app/text_editor.h"
#include "app/toolbar.h"
#include "support/scripted_dialogs.h"
#include "support/text_area_probe.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QWheelEvent>

class TestToolbar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void button_texts_in_order();
    void size_list_entries();
    void font_list_entries();
    void font_list_plain_names_data();
    void font_list_plain_names();
    void font_list_drops_generic_names_data();
    void font_list_drops_generic_names();
    void typing_in_field_applies_nothing_data();
    void typing_in_field_applies_nothing();
    void pick_applies_both_fields_data();
    void pick_applies_both_fields();
    void pick_of_shown_entry_applies_again();
    void wheel_and_arrows_apply_nothing_data();
    void wheel_and_arrows_apply_nothing();
    void button_click_keeps_focus_and_selection();
    void list_box_widths_data();
    void list_box_widths();
    void narrow_window_squeezes_last_control();
    void wide_window_shows_everything();

private:
    void show_editor(int width);
    QList<QWidget *> laid_out() const;
    QPushButton *button(const QString &label) const;
    QComboBox *box(const QString &which) const;
    // Opens the list and clicks the entry, as a person picks one.
    static void pick(QComboBox *box, int row);
    static void retype(QComboBox *box, const QString &chars);

    TextEditor *editor = nullptr;
};

void TestToolbar::init()
{
    editor = new TextEditor(std::make_unique<ScriptedDialogs>());
}

void TestToolbar::cleanup()
{
    delete editor;
    editor = nullptr;
}

// Key presses and focus checks need an active window, not just a visible one. The last check
// catches a window that was not given the width asked for, on which the layout tests rely.
void TestToolbar::show_editor(int width)
{
    editor->resize(width, 500);
    editor->show();
    QVERIFY(QTest::qWaitForWindowActive(editor));
    QCOMPARE(editor->width(), width);
}

// Returns the widgets in the order of the layout, which the narrow window test takes as left to
// right. Without a toolbar or a layout the list is empty, so loops over it do nothing.
QList<QWidget *> TestToolbar::laid_out() const
{
    QList<QWidget *> widgets;
    auto *toolbar = editor->findChild<Toolbar *>();
    if (!toolbar || !toolbar->layout())
        return widgets;
    for (int i = 0; i < toolbar->layout()->count(); ++i) {
        // widget() is null for a spacer or a nested layout; those are left out.
        if (QWidget *w = toolbar->layout()->itemAt(i)->widget())
            widgets.append(w);
    }
    return widgets;
}

// Compares the whole text and returns the first match. No match gives null, so callers check the
// result before they use it.
QPushButton *TestToolbar::button(const QString &label) const
{
    for (QWidget *w : laid_out()) {
        auto *b = qobject_cast<QPushButton *>(w);
        if (b && b->text() == label)
            return b;
    }
    return nullptr;
}

// Any name but "font" gives the size box, a misspelt one included.
QComboBox *TestToolbar::box(const QString &which) const
{
    return which == u"font" ? editor->font_box : editor->size_box;
}

void TestToolbar::pick(QComboBox *box, int row)
{
    box->showPopup();
    QAbstractItemView *view = box->view();
    QTRY_VERIFY(view->isVisible());
    const QModelIndex index = box->model()->index(row, 0);
    // An entry out of view has its rectangle outside the viewport, where the click would miss. So
    // the scroll comes first and the rectangle is read after it.
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    // The list closes once the click has been taken, so callers can check the outcome straight
    // away.
    QTRY_VERIFY(!view->isVisible());
}

void TestToolbar::retype(QComboBox *box, const QString &chars)
{
    // Keys go where a person's would: to the focus widget, which passes them to the field.
    QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
    QTRY_VERIFY(box->hasFocus());
    // Real keys empty and fill the field, so it emits textEdited as it does for a person;
    // QLineEdit::setText would not.
    box->lineEdit()->selectAll();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QTest::keyClicks(QApplication::focusWidget(), chars);
}

// Widgets other than push buttons fail the cast and are skipped, so the list boxes may stand
// anywhere in the row without upsetting this order.
void TestToolbar::button_texts_in_order()
{
    QStringList texts;
    for (QWidget *w : laid_out()) {
        if (auto *b = qobject_cast<QPushButton *>(w))
            texts.append(b->text());
    }
    // The symbols are given by code point: U+0336 is the combining stroke that strikes through the
    // c, U+00B2 and U+2082 are the raised and the lowered two.
    const QStringList expected{
        QStringLiteral("B"),
        QStringLiteral("I"),
        QStringLiteral("U"),
        QString(QChar(0x2190)),
        QString(QChar(0x2194)),
        QString(QChar(0x2192)),
        QString(QChar(0x2261)),
        QStringLiteral("Couleur"),
        QStringLiteral("abc") + QChar(0x0336),
        QStringLiteral("x") + QChar(0x00B2),
        QStringLiteral("x") + QChar(0x2082),
        QStringLiteral("H"),
        QStringLiteral("Trouver"),
    };
    QCOMPARE(texts, expected);
    // Compares pointers: the editor's members must be the very widgets in the row, not others with
    // the same text.
    QCOMPARE(editor->bold_btn, button(QStringLiteral("B")));
    QCOMPARE(editor->align_justify_btn, button(QString(QChar(0x2261))));
}

void TestToolbar::size_list_entries()
{
    QComboBox *sizes = editor->size_box;
    // 32 entries counting up from 8 end at 8 + 31 = 39, which is why 40 must be absent.
    QCOMPARE(sizes->count(), 32);
    for (int i = 0; i < sizes->count(); ++i)
        QCOMPARE(sizes->itemText(i), QString::number(8 + i));
    QCOMPARE(sizes->findText(QStringLiteral("40")), -1);
    QCOMPARE(sizes->currentText(), QStringLiteral("12"));
}

void TestToolbar::font_list_entries()
{
    QComboBox *fonts = editor->font_box;
    // With fewer than two entries the loop below would compare nothing.
    QVERIFY(fonts->count() > 1);
    for (int i = 1; i < fonts->count(); ++i) {
        const QString before = fonts->itemText(i - 1);
        const QString after = fonts->itemText(i);
        // Strictly ascending, so a duplicate fails too. The order is by code point: "Z" (0x5A)
        // comes before "a" (0x61), and characters beyond U+FFFF come last, which a comparison of
        // UTF-16 units would not guarantee.
        QVERIFY2(before.toUcs4() < after.toUcs4(), qPrintable(before + QStringLiteral(" / ") + after));
    }
    QCOMPARE(fonts->currentText(), QStringLiteral("Arial"));
    QCOMPARE(fonts->lineEdit()->text(), QStringLiteral("Arial"));
    QCOMPARE(editor->current_font, QStringLiteral("Arial"));
}

void TestToolbar::font_list_plain_names_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("foundries");

    // fonts-urw-base35 installs its families as made by two or three foundries.
    QTest::newRow("two foundries") << QStringLiteral("C059") << 2;
    QTest::newRow("three foundries") << QStringLiteral("Nimbus Sans") << 3;
    QTest::newRow("one foundry") << QStringLiteral("DejaVu Sans") << 1;
}

void TestToolbar::font_list_plain_names()
{
    QFETCH(QString, family);
    QFETCH(int, foundries);
#ifdef Q_OS_WIN
    if (foundries > 1)
        QSKIP("Families made by several foundries come from fontconfig, which Windows has not.");
#endif

    const QStringList installed = QFontDatabase::families();
    // Matches the family alone or followed by a bracketed tag, such as "C059" or "C059 [x]". The
    // anchors keep longer names out, such as "Nimbus Sans Narrow" for "Nimbus Sans". escape()
    // keeps characters of the name from acting as pattern signs.
    const QStringList tagged = installed.filter(
        QRegularExpression(QStringLiteral("^%1( \\[.*\\])?$").arg(QRegularExpression::escape(family))));
    // fonts-urw-base35 and fonts-dejavu-core are among the test dependencies.
    QVERIFY2(tagged.size() == foundries, qPrintable(QStringLiteral("installed: ") + tagged.join(QStringLiteral(", "))));

    QStringList entries;
    for (int i = 0; i < editor->font_box->count(); ++i)
        entries.append(editor->font_box->itemText(i));
    // However many tagged families are installed, the box must list the plain name once: three for
    // "Nimbus Sans" still make one entry.
    QCOMPARE(entries.count(family), 1);
    for (const QString &entry : std::as_const(entries))
        QVERIFY2(!entry.endsWith(u']'), qPrintable(entry));
}

void TestToolbar::font_list_drops_generic_names_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("monospace") << QStringLiteral("Monospace");
    QTest::newRow("sans-serif") << QStringLiteral("Sans Serif");
    QTest::newRow("serif") << QStringLiteral("Serif");
}

void TestToolbar::font_list_drops_generic_names()
{
    QFETCH(QString, name);
#ifdef Q_OS_WIN
    QSKIP("Generic family names come from fontconfig, which Windows has not.");
#endif

    // fontconfig names a generic family, and Qt lists it beside the real ones.
    QVERIFY(QFontDatabase::families().contains(name));
    // The whole name has to match: a real family such as "DejaVu Serif", which merely contains a
    // generic name, stays in the list.
    QCOMPARE(editor->font_box->findText(name, Qt::MatchExactly), -1);
}

void TestToolbar::typing_in_field_applies_nothing_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("then"); // "", "enter" or "leave"
    // Three endings with five texts each give 15 rows. The texts cover a prefix of an entry and a
    // complete entry, the two cases in which a list box could complete or select something by
    // itself.
    for (const char *then : {"", "enter", "leave"}) {
        const QString t = QString::fromLatin1(then);
        // The empty ending adds no suffix, so those rows keep their short names.
        const QByteArray suffix = *then ? QByteArray(", then ") + then : QByteArray();
        QTest::newRow("size 14" + suffix) << QStringLiteral("size") << QStringLiteral("14") << t;
        QTest::newRow("size 2, prefix of an entry" + suffix) << QStringLiteral("size") << QStringLiteral("2") << t;
        QTest::newRow("size 33, an entry" + suffix) << QStringLiteral("size") << QStringLiteral("33") << t;
        QTest::newRow("font prefix" + suffix) << QStringLiteral("font") << QStringLiteral("DejaVu") << t;
        QTest::newRow("font, an entry" + suffix) << QStringLiteral("font") << QStringLiteral("DejaVu Serif") << t;
    }
}

void TestToolbar::typing_in_field_applies_nothing()
{
    QFETCH(QString, which);
    QFETCH(QString, typed);
    QFETCH(QString, then);
    show_editor(1000);
    QComboBox *field = box(which);

    retype(field, typed);
    // With an empty `then` the focus stays in the field. Return and the loss of focus are the
    // moments at which an editable box might take its text as chosen.
    if (then == u"enter")
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    else if (then == u"leave")
        QTest::mouseClick(editor->text->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    // Runs events still waiting in the queue, so that a late change of the font would be seen by
    // the checks.
    QCoreApplication::processEvents();

    // The editor's current_font and current_size follow the typing, while the text area keeps
    // Arial 12. The field has to hold exactly what was typed: "2" must not be completed to "20".
    const QString &value = which == u"font" ? editor->current_font : editor->current_size;
    QCOMPARE(value, typed);
    QCOMPARE(field->currentText(), typed);
    QCOMPARE(editor->text->font().family(), QStringLiteral("Arial"));
    QCOMPARE(editor->text->font().pointSize(), 12);
}

// In each row one box holds a typed value that is not yet applied, and the pick in the other box
// must carry it along.
void TestToolbar::pick_applies_both_fields_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("size");
    QTest::newRow("font picked, size typed") << QStringLiteral("font") << QStringLiteral("20")
                                             << QStringLiteral("DejaVu Serif") << QStringLiteral("DejaVu Serif") << 20;
    QTest::newRow("size picked, font typed") << QStringLiteral("size") << QStringLiteral("DejaVu Sans Mono")
                                             << QStringLiteral("30") << QStringLiteral("DejaVu Sans Mono") << 30;
}

void TestToolbar::pick_applies_both_fields()
{
    QFETCH(QString, which);
    QFETCH(QString, typed);
    QFETCH(QString, picked);
    QFETCH(QString, family);
    QFETCH(int, size);
    show_editor(1000);
    QComboBox *picked_box = box(which);
    QComboBox *typed_box = which == u"font" ? editor->size_box : editor->font_box;
    // Looked up by text, since the row of a font depends on what is installed. A missing font
    // gives -1 and fails here, before pick would use the row.
    const int row = picked_box->findText(picked);
    QVERIFY(row >= 0);

    // Typing has to come before the pick, which can only apply what the other field already holds.
    retype(typed_box, typed);
    pick(picked_box, row);

    QCOMPARE(picked_box->currentText(), picked);
    QCOMPARE(editor->text->font().family(), family);
    QCOMPARE(editor->text->font().pointSize(), size);
    QCOMPARE(editor->current_font, family);
    QCOMPARE(editor->current_size, QString::number(size));
}

void TestToolbar::pick_of_shown_entry_applies_again()
{
    show_editor(1000);
    const int row = editor->font_box->findText(QStringLiteral("DejaVu Serif"));
    QVERIFY(row >= 0);
    pick(editor->font_box, row);
    QCOMPARE(editor->text->font().pointSize(), 12);

    retype(editor->size_box, QStringLiteral("22"));
    QCOMPARE(editor->text->font().pointSize(), 12);
    // The same row as before, so the box's current index does not change. Code that waited for a
    // change of index would leave the size at 12; the click itself has to apply the 22.
    pick(editor->font_box, row);

    QCOMPARE(editor->text->font().family(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(editor->text->font().pointSize(), 22);
}

void TestToolbar::wheel_and_arrows_apply_nothing_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("input");
    // Two boxes with three inputs each give six rows.
    for (const char *which : {"font", "size"}) {
        for (const char *input : {"wheel", "down", "up"})
            QTest::addRow("%s, %s", which, input) << QString::fromLatin1(which) << QString::fromLatin1(input);
    }
}

void TestToolbar::wheel_and_arrows_apply_nothing()
{
    QFETCH(QString, which);
    QFETCH(QString, input);
    show_editor(1000);
    QComboBox *field = box(which);
    const QString shown = field->currentText();
    if (input == u"wheel") {
        const QPoint centre = field->rect().center();
        // An angle delta of -120 is one notch of a common wheel, turned towards the user. The
        // event is sent straight to the box, so the pointer need not be over it.
        QWheelEvent wheel(centre, field->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(field, &wheel);
    } else {
        QTest::mouseClick(field->lineEdit(), Qt::LeftButton);
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), input == u"down" ? Qt::Key_Down : Qt::Key_Up);
        // The arrows open the list to pick from, at the entry shown.
        QTRY_VERIFY(field->view()->isVisible());
        // The field may show a name that the list lacks, and then there is no entry for the view
        // to stand on.
        if (field->findText(shown) >= 0)
            QCOMPARE(field->view()->currentIndex().data().toString(), shown);
        // Closes the list without a pick, so the checks below see what the arrow key did by
        // itself.
        field->hidePopup();
    }
    QCoreApplication::processEvents();
    QCOMPARE(field->currentText(), shown);
    QCOMPARE(editor->text->font().family(), QStringLiteral("Arial"));
    QCOMPARE(editor->text->font().pointSize(), 12);
}

void TestToolbar::button_click_keeps_focus_and_selection()
{
    show_editor(1000);
    editor->text->insert(TextPos{1, 0}, QStringLiteral("one two three"));
    editor->text->setFocus();
    QTRY_VERIFY(editor->text->hasFocus());
    // Offsets 4 to 7 are the word "two".
    editor->text->set_cursor(7, 4);

    QTest::mouseClick(editor->bold_btn, Qt::LeftButton);

    // The tag table counts offsets from the start of the text and the selection counts line and
    // column; on the first line both read 4 and 7.
    QCOMPARE(TextAreaProbe::tag_table(*editor->text).ranges(QStringLiteral("bold")),
             (std::vector<TagTable::Range>{{4, 7}}));
    // A button that took the focus on a click would fail here, and typing would no longer go to
    // the text.
    QVERIFY(editor->text->hasFocus());
    QCOMPARE(editor->text->selection_range(), (TextArea::Selection{TextPos{1, 4}, TextPos{1, 7}}));
}

void TestToolbar::list_box_widths_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("characters");
    QTest::newRow("font") << QStringLiteral("font") << 20;
    QTest::newRow("size") << QStringLiteral("size") << 4;
}

// Measures the box from one pixel row of the toolbar's image, not from its geometry, because the
// field's inner width and the start of the arrow's button show only in what is drawn.
void TestToolbar::list_box_widths()
{
    QFETCH(QString, which);
    QFETCH(int, characters);

    show_editor(1000);
    QComboBox *list = box(which);
    // An empty field, so that only the box itself is drawn across its middle row.
    list->setEditText(QString());
    auto *toolbar = editor->findChild<Toolbar *>();
    const QImage image = toolbar->grab().toImage();
    const int y = list->geometry().center().y();
    // Two reference colours: the toolbar just left of the box, and the empty field 4 pixels inside
    // it. The scans below depend on these being different, which the next check makes sure of.
    const QRgb strip = image.pixel(list->x() - 2, y);
    const QRgb field = image.pixel(list->x() + 4, y);
    QVERIFY(field != strip);

    // The box's outer border, from the toolbar's strip on either side, and the first pixel
    // that is no longer the field's: where the arrow's button begins.
    int left = list->x() - 2;
    // Moves in from the left until the toolbar's colour ends, so `left` is the first column of the
    // border. The next loop does the same from the right.
    while (image.pixel(left, y) == strip)
        ++left;
    int right = list->geometry().right() + 2;
    while (image.pixel(right, y) == strip)
        --right;
    // Skips the one border column and runs over the field, so `arrow` is the first column past it.
    int arrow = left + 1;
    while (image.pixel(arrow, y) == field)
        ++arrow;

    // The field holds the characters and no more than its own margins (Qt's line edit keeps
    // 2 pixels each side, its frame 1): the rest of the box is the arrow's button, a narrow one.
    const int average = list->fontMetrics().averageCharWidth();
    // Counts the field's columns between the border and the button. With left 10 and arrow 155
    // that is 144; at an average of 7 pixels, 20 characters allow 140 to 150.
    const int inside = arrow - left - 1;
    QVERIFY2(inside >= characters * average && inside <= characters * average + 10,
             qPrintable(QStringLiteral("%1 pixels for %2 characters of %3").arg(inside).arg(characters).arg(average)));
    QVERIFY(right - arrow < 3 * average);
}

// At 700 pixels the row cannot hold all its controls. "Trouver" has to give way, while "B" keeps
// its width and the toolbar its height.
void TestToolbar::narrow_window_squeezes_last_control()
{
    show_editor(1000);
    QPushButton *bold = button(QStringLiteral("B"));
    QPushButton *find = button(QStringLiteral("Trouver"));
    QVERIFY(bold && find);
    const int bold_width = bold->width();
    const int row_height = editor->findChild<Toolbar *>()->height();

    editor->resize(700, 500);
    QTRY_COMPARE(editor->width(), 700);
    // Both a hidden button and one of no width count as squeezed away. The layout may follow the
    // resize with a delay, hence the retry.
    QTRY_VERIFY(find->isHidden() || find->width() == 0);

    QCOMPARE(bold->width(), bold_width);
    QVERIFY(bold->isVisible());
    auto *toolbar = editor->findChild<Toolbar *>();
    QCOMPARE(toolbar->height(), row_height);
    // One row: every control still shown sits inside it, left to right without overlap.
    int right = 0;
    for (QWidget *w : laid_out()) {
        if (w == find || !w->isVisible() || w->width() == 0)
            continue;
        QVERIFY2(w->geometry().top() >= 0 && w->geometry().bottom() < toolbar->height(), qPrintable(w->objectName()));
        QVERIFY(w->x() >= right);
        // Becomes the limit for the next control, which must not start left of it.
        right = w->geometry().right();
    }

    // Room again: what was squeezed away comes back.
    editor->resize(1000, 500);
    // It has to return at its full preferred width, not just reappear.
    QTRY_VERIFY(find->isVisible() && find->width() == find->sizeHint().width());
    for (QWidget *w : laid_out())
        QVERIFY(w->isVisible() && w->width() > 0);
}

void TestToolbar::wide_window_shows_everything()
{
    show_editor(1000);
    auto *toolbar = editor->findChild<Toolbar *>();
    QPushButton *highlight = button(QStringLiteral("H"));
    QPushButton *find = button(QStringLiteral("Trouver"));
    QVERIFY(highlight && find);
    for (QWidget *w : laid_out()) {
        QVERIFY(w->isVisible());
        QVERIFY(w->width() > 0);
    }
    // The free space of the row lies between "H" and "Trouver", which keeps to the right edge.
    const int free_space = toolbar->width() - toolbar->sizeHint().width();
    QVERIFY(free_space > 0);
    QVERIFY(find->x() - highlight->geometry().right() > free_space);
    // The 12 pixels leave room for a margin at the right end of the row.
    QVERIFY(toolbar->width() - find->geometry().right() <= 12);
    QCOMPARE(find->width(), find->sizeHint().width());
}

QTEST_MAIN(TestToolbar)
#include "test_toolbar.moc"
