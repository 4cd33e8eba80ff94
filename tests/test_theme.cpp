/*
 * Drives a real TextEditor through its themes and checks the colours found in images grabbed from
 * its widgets, along with some stored state and console output. A fresh editor with scripted
 * dialogs is built before each data row and deleted after it. set_theme writes the setting and
 * then applies it, and the tests show the window before they read pixels. shown_looks turns the
 * grabbed images into a Looks value, which compare holds against light_looks or dark_looks.
 * Several tests apply the opposite theme first, so that a pass needs a real change of colour.
 */
#include "app/text_editor.h"
#include "support/scripted_dialogs.h"
#include "support/text_area_probe.h"
#include "ui/document_scroll_bar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <iostream>
#include <sstream>

using namespace Qt::StringLiterals;

namespace {

// What a theme shows, as the test reads it back from the drawn pixels.
struct Looks {
    QString text_background;
    QString text_colour;
    QString found;
    QString select_background;
    QString select_foreground;
    QString insertion;
    QString status_background;
    QString status_colour;
};

// Also the expected result for the start-up look and for an unknown theme name, so a change here
// moves three rows of theme_colours.
Looks light_looks()
{
    // The values are positional: their order must follow the fields of Looks, and as all are
    // strings, a swap would still compile.
    return Looks{QStringLiteral("#ffffff"), QStringLiteral("#2c2c2c"), QStringLiteral("#fff2cc"),
                 QStringLiteral("#b168fa"), QStringLiteral("#000000"), QStringLiteral("#000000"),
                 QStringLiteral("#f5f5f5"), QStringLiteral("#2c2c2c")};
}

// The selection background is the same as in the light theme; the other seven colours differ.
Looks dark_looks()
{
    return Looks{QStringLiteral("#1e1e1e"), QStringLiteral("#e0e0e0"), QStringLiteral("#44475a"),
                 QStringLiteral("#b168fa"), QStringLiteral("#ffffff"), QStringLiteral("#ffffff"),
                 QStringLiteral("#2b2b2b"), QStringLiteral("#e0e0e0")};
}

// The colour that covers most of `area` (the background behind a few glyphs), or most of what
// is not `besides` (the glyphs' own colour, which their big stems show unblended).
QString dominant_colour(const QImage &image, const QRect &area, const QString &besides = QString())
{
    // Counts the pixels of each exact colour. A null `besides` equals no colour name, so then
    // every pixel counts.
    QMap<QRgb, int> counts;
    // Clipping keeps pixel() within the image; an area wholly outside it leaves the map empty.
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (QColor(image.pixel(x, y)).name() != besides)
                ++counts[image.pixel(x, y)];
        }
    }
    QRgb best = 0;
    // Starting at -1 lets the first entry win. Only a strictly larger count replaces it, so of two
    // equally common colours the one with the lower QRgb value is returned, as QMap iterates in
    // key order. With nothing counted the result is #000000.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor(best).name();
}

// Sends standard output to a string for as long as it lives.
class CapturedOutput {
public:
    // rdbuf installs the new buffer and returns the old one, which is kept for the destructor.
    CapturedOutput() : previous(std::cout.rdbuf(buffer.rdbuf())) {}
    // Runs before `buffer` is destroyed, since members go after the destructor's body; otherwise
    // std::cout would be left pointing at a dead buffer.
    ~CapturedOutput() { std::cout.rdbuf(previous); }
    // A copy would hold the same `previous` and put it back a second time, at its own end of life.
    CapturedOutput(const CapturedOutput &) = delete;
    CapturedOutput &operator=(const CapturedOutput &) = delete;
    QString text() const { return QString::fromStdString(buffer.str()); }

private:
    // Must stay declared before `previous`: members are initialised in this order, and the
    // initialiser of `previous` already uses `buffer`.
    std::ostringstream buffer;
    std::streambuf *previous;
};

} // namespace

// Makes Looks usable as a QTest data column. The macro has to stand at global scope, after the
// complete type.
Q_DECLARE_METATYPE(Looks)

class TestTheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // QTest pairs a slot with the one of the same name plus _data, which fills its rows; renaming
    // one means renaming both.
    void theme_colours_data();
    void theme_colours();
    void light_again_restores_every_colour();
    void background_drawn_data();
    void background_drawn();
    void highlight_shows_through_selection();
    void failing_step_reports_one_line();
    void tool_button_hover_look();
    void scrollbar_colours_data();
    void scrollbar_colours();
    void unstyled_widgets_follow_the_theme_data();
    void unstyled_widgets_follow_the_theme();
    void status_text_padding_data();
    void status_text_padding();

private:
    void set_theme(const QString &theme);
    void show_editor();
    Looks shown_looks();
    void compare(const Looks &actual, const Looks &expected);
    QRect text_rect(int from, int to) const;

    TextEditor *editor = nullptr;
    // Not owned here: the object was handed to the editor in init.
    ScriptedDialogs *answers = nullptr;
};

void TestTheme::init()
{
    auto dialogs = std::make_unique<ScriptedDialogs>();
    // Taken before the move, which leaves `dialogs` empty.
    answers = dialogs.get();
    editor = new TextEditor(std::move(dialogs));
}

// QTest calls this after a failed row too, so a test may return early without deleting the editor.
void TestTheme::cleanup()
{
    delete editor;
    editor = nullptr;
    answers = nullptr;
}

void TestTheme::set_theme(const QString &theme)
{
    // Null is not the same as empty here: QString() skips the call, so the row sees the look that
    // construction left.
    if (theme.isNull())
        return; // the theme of the start-up
    // The setting has to be in place first, as apply_theme takes no argument.
    editor->settings.theme = theme;
    editor->apply_theme();
}

void TestTheme::show_editor()
{
    editor->show();
    // On failure QVERIFY leaves only this helper: the row is marked as failed, but the calling
    // test runs on.
    QVERIFY(QTest::qWaitForWindowExposed(editor));
}

// One line of big letters, plain, found and selected, with the caret after them; and the
// status line.
Looks TestTheme::shown_looks()
{
    show_editor();
    editor->activateWindow();
    // The result is dropped, so a window that does not become active is no failure by itself.
    static_cast<void>(QTest::qWaitForWindowActive(editor));
    TextArea *text = editor->text;
    text->setFocus();
    text->set_base_font(text->actual_base_font().family(), 36);
    // Offsets 0 to 3 stay plain, 4 to 7 get the tag and 8 to 11 the selection; the three spaces
    // from 11 on give the caret empty ground.
    text->replace_all("MMM MMM MMM   "_ba);
    text->tag_add(QStringLiteral("found"), TextPos{1, 4}, TextPos{1, 7});
    text->set_cursor(11, 8);
    const QImage selected = text->viewport()->grab().toImage();
    // Equal arguments leave no selection. At 13 the caret stands between two spaces, so no glyph's
    // pixels fall into its rectangle.
    text->set_cursor(13, 13);
    const QImage caret = text->viewport()->grab().toImage();
    const QImage status = editor->status->grab().toImage();

    Looks shown;
    shown.text_background = dominant_colour(selected, text_rect(0, 3));
    // The background has to be known first: leaving it out of the second count lets the glyphs'
    // colour win.
    shown.text_colour = dominant_colour(selected, text_rect(0, 3), shown.text_background);
    shown.found = dominant_colour(selected, text_rect(4, 7));
    shown.select_background = dominant_colour(selected, text_rect(8, 11));
    shown.select_foreground = dominant_colour(selected, text_rect(8, 11), shown.select_background);
    shown.insertion = dominant_colour(caret, TextAreaProbe::cursor_rect(*text));
    shown.status_background = dominant_colour(status, status.rect());
    shown.status_colour = dominant_colour(status, status.rect(), shown.status_background);
    return shown;
}

// Stops at the first field that differs, as QCOMPARE returns from this method; later fields then
// go unreported.
void TestTheme::compare(const Looks &actual, const Looks &expected)
{
    QCOMPARE(actual.text_background, expected.text_background);
    QCOMPARE(actual.text_colour, expected.text_colour);
    QCOMPARE(actual.found, expected.found);
    QCOMPARE(actual.select_background, expected.select_background);
    QCOMPARE(actual.select_foreground, expected.select_foreground);
    QCOMPARE(actual.insertion, expected.insertion);
    QCOMPARE(actual.status_background, expected.status_background);
    QCOMPARE(actual.status_colour, expected.status_colour);
}

// Takes character offsets. Both must lie on one line, as the height comes from the first alone.
// With the characters at x 100 and 190, the rectangle spans the columns 103 to 188.
QRect TestTheme::text_rect(int from, int to) const
{
    const QRect start = editor->text->character_rect(from);
    const QRect end = editor->text->character_rect(to);
    // Between the places of the two characters, clear of the caret's pixels.
    return QRect(QPoint(start.left() + 3, start.top()), QPoint(end.left() - 2, start.bottom()));
}

void TestTheme::theme_colours_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<Looks>("expected");
    QTest::newRow("start-up") << QString() << light_looks();
    QTest::newRow("light") << QStringLiteral("light") << light_looks();
    QTest::newRow("dark") << QStringLiteral("dark") << dark_looks();
    // A name that stands for no theme must give the light look.
    QTest::newRow("unknown theme") << QStringLiteral("sepia") << light_looks();
}

void TestTheme::theme_colours()
{
    QFETCH(QString, theme);
    QFETCH(Looks, expected);
    set_theme(theme);
    compare(shown_looks(), expected);
}

void TestTheme::light_again_restores_every_colour()
{
    // A colour that is set for dark but not set back for light would survive the second call and
    // fail the second comparison.
    set_theme(QStringLiteral("dark"));
    compare(shown_looks(), dark_looks());
    set_theme(QStringLiteral("light"));
    compare(shown_looks(), light_looks());
}

void TestTheme::background_drawn_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("background");
    QTest::newRow("light") << QStringLiteral("light") << QStringLiteral("#ffffff");
    QTest::newRow("dark") << QStringLiteral("dark") << QStringLiteral("#1e1e1e");
}

void TestTheme::background_drawn()
{
    QFETCH(QString, theme);
    QFETCH(QString, background);
    // Dark first and back, so that the light row shows a real change too.
    set_theme(theme == u"dark" ? QStringLiteral("light") : QStringLiteral("dark"));
    show_editor();
    // Applied while the window is already visible, so the widgets on screen have to pick up the
    // change.
    set_theme(theme);

    QWidget *viewport = editor->text->viewport();
    const QImage image = viewport->grab().toImage();
    QCOMPARE(QColor(image.pixel(image.width() - 3, image.height() - 3)).name(), background);
    // The text area's padding around the viewport has the same colour.
    const QImage area = editor->text->grab().toImage();
    QCOMPARE(QColor(area.pixel(2, 2)).name(), background);
}

void TestTheme::highlight_shows_through_selection()
{
    show_editor();
    editor->text->insert(TextPos{1, 0}, QStringLiteral("MMMMMM WWWWWW"));
    editor->text->set_cursor(6, 0);
    // The answer has to be queued before toggle_highlight asks for a colour.
    answers->colour_answers.enqueue(QStringLiteral("#00ff00"));
    editor->toggle_highlight();

    // Now all 13 characters are selected: 0 to 6 must still show the highlight's green, while 7 to
    // 13, never highlighted, show the selection's colour.
    editor->text->set_cursor(13, 0);

    const QImage image = editor->text->viewport()->grab().toImage();
    QCOMPARE(dominant_colour(image, text_rect(0, 6)), QStringLiteral("#00ff00"));
    QCOMPARE(dominant_colour(image, text_rect(7, 13)), QStringLiteral("#b168fa"));
}

void TestTheme::failing_step_reports_one_line()
{
    // Removes the status label so that apply_theme fails part way. The pointer has to be null,
    // since using a dangling one would be undefined behaviour and not a reported failure. A
    // deleted QWidget also leaves its parent, so cleanup does not delete it twice.
    delete editor->status;
    editor->status = nullptr;
    editor->settings.theme = QStringLiteral("dark");

    QString output;
    {
        CapturedOutput captured;
        editor->apply_theme();
        output = captured.text();
    }

    // Without SkipEmptyParts the closing newline would add an empty part and make the count 2.
    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("Erreur lors de l'application du thème: ")),
             qPrintable(lines.first()));
    // Longer than the prefix alone: some reason must follow it.
    QVERIFY(lines.first().size() > QStringLiteral("Erreur lors de l'application du thème: ").size());
    QVERIFY(output.endsWith(u'\n'));
    // Steps before the failure stay done.
    QCOMPARE(TextAreaProbe::tag_table(*editor->text).options(QStringLiteral("found")).background,
             std::optional<QString>(QStringLiteral("#44475a")));
    QCOMPARE(editor->text->colours().background, QStringLiteral("#1e1e1e"));
    // The program goes on: the theme can still be applied.
    editor->settings.theme = QStringLiteral("light");
    {
        // The status label is still gone, so this call may print again; the capture keeps that out
        // of the test's own output.
        CapturedOutput captured;
        editor->apply_theme();
    }
    QCOMPARE(editor->text->colours().background, QStringLiteral("#ffffff"));
}

void TestTheme::tool_button_hover_look()
{
    show_editor();
    QPushButton *bold = editor->bold_btn;
    QPushButton *italic = editor->italic_btn;
    const auto corner = [](QWidget *w) { return QColor(w->grab().toImage().pixel(2, 2)).name(); };
    // The pointer starts on the other button, so that bold is first seen without hover. Mouse
    // events arrive later, hence the retrying checks.
    QTest::mouseMove(italic);
    QTRY_VERIFY(italic->underMouse());
    QCOMPARE(corner(bold), QStringLiteral("#f5f5f5"));

    QTest::mouseMove(bold);
    QTRY_VERIFY(bold->underMouse());
    QTRY_COMPARE(corner(bold), QStringLiteral("#e6e6e6"));
    QCOMPARE(corner(italic), QStringLiteral("#f5f5f5"));
}

void TestTheme::scrollbar_colours_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("trough");
    QTest::addColumn<QString>("arrows");

    // A height of 0 stands for the bar as the window lays it out.
    QTest::newRow("start-up") << QString() << 0 << QStringLiteral("#f0f0f0") << QStringLiteral("#c1c1c1");
    // The heights run from a roomy bar down to a tiny one: 20 is the lowest at which
    // scrollbar_colours demands the arrows, and 6 checks the colours alone.
    for (const int height : {0, 400, 40, 20, 6}) {
        QTest::addRow("light, %d", height)
            << QStringLiteral("light") << height << QStringLiteral("#f0f0f0") << QStringLiteral("#c1c1c1");
        QTest::addRow("dark, %d", height)
            << QStringLiteral("dark") << height << QStringLiteral("#2b2b2b") << QStringLiteral("#686868");
    }
}

void TestTheme::scrollbar_colours()
{
    QFETCH(QString, theme);
    QFETCH(int, height);
    QFETCH(QString, trough);
    QFETCH(QString, arrows);

    // From the other theme, so that the colours must change; or as the window first shows.
    if (!theme.isNull())
        set_theme(theme == u"dark" ? QStringLiteral("light") : QStringLiteral("dark"));
    show_editor();
    set_theme(theme);
    // 300 lines overflow the window, so the bar gets a range to scroll.
    editor->text->insert(TextPos{1, 0}, QStringLiteral("ligne\n").repeated(300));
    QTRY_VERIFY(editor->scroll_y->maximum() > 0);

    // The window's bar shows the theme; a bar of its own, with the same colours, every size.
    DocumentScrollBar alone;
    QScrollBar *bar = editor->scroll_y;
    if (height > 0) {
        // This bar belongs to no editor, so it gets the row's colours by hand. Value 50 of 100
        // puts the slider midway, and the width is that of the window's bar.
        alone.set_colours(QColor(trough), QColor(arrows));
        alone.setRange(0, 100);
        alone.setValue(50);
        alone.resize(editor->scroll_y->width(), height);
        bar = &alone;
    }
    const QImage image = bar->grab().toImage();

    // Flat: the trough and the arrows' colour, and no other, no shading anywhere.
    QSet<QString> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            colours.insert(QColor(image.pixel(x, y)).name());
    }
    // At most two and not exactly two, since a very low bar may show nothing but the trough.
    QVERIFY2(colours.size() <= 2 && colours.contains(trough),
             qPrintable(QStringList(colours.cbegin(), colours.cend()).join(u' ')));
    QCOMPARE(dominant_colour(image, image.rect()), trough);
    // Each end shows its arrow, once there is room for one.
    if (image.height() >= 20) {
        // A square as wide as the bar at each end. With a width of 14 and a height of 400 these
        // are the rows 0 to 13 and 386 to 399.
        const QRect top(0, 0, image.width(), image.width());
        const QRect bottom(0, image.height() - image.width(), image.width(), image.width());
        for (const QRect &end : {top, bottom}) {
            bool arrow = false;
            for (int y = end.top(); y <= end.bottom(); ++y) {
                for (int x = end.left(); x <= end.right(); ++x)
                    arrow = arrow || QColor(image.pixel(x, y)).name() == arrows;
            }
            QVERIFY(arrow);
        }
    }
}

void TestTheme::unstyled_widgets_follow_the_theme_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("dark_desktop");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("field");

    // The expected colours depend on the theme alone: each theme has the same pair under both
    // desktops.
    for (const bool dark_desktop : {false, true}) {
        const char *desktop = dark_desktop ? "dark desktop" : "light desktop";
        QTest::addRow("light, %s", desktop) << u"light"_s << dark_desktop << u"#f5f5f5"_s << u"#ffffff"_s;
        QTest::addRow("dark, %s", desktop) << u"dark"_s << dark_desktop << u"#2b2b2b"_s << u"#1e1e1e"_s;
    }
}

void TestTheme::unstyled_widgets_follow_the_theme()
{
    QFETCH(QString, theme);
    QFETCH(bool, dark_desktop);
    QFETCH(QString, background);
    QFETCH(QString, field);

    // The colours a dark desktop theme hands every Qt program before it builds a widget.
    const QPalette before = QApplication::palette();
    // A guard, because a failing QCOMPARE returns early and the palette belongs to the whole
    // application: later rows would inherit it.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
    if (dark_desktop) {
        // The editor from init was built under the old palette, so it is replaced by one built
        // after the desktop's palette is set.
        delete editor;
        QPalette desktop(QColor(u"#353535"_s));
        desktop.setColor(QPalette::Window, QColor(u"#303030"_s));
        desktop.setColor(QPalette::WindowText, Qt::white);
        desktop.setColor(QPalette::Base, QColor(u"#181818"_s));
        desktop.setColor(QPalette::Text, Qt::white);
        QApplication::setPalette(desktop);
        editor = new TextEditor(std::make_unique<ScriptedDialogs>());
    }
    set_theme(theme == u"dark" ? u"light"_s : u"dark"_s);
    show_editor();
    set_theme(theme);

    // The menu bar beside its menus' titles, the font box's field beside the name it shows.
    const QImage bar = editor->menuBar()->grab().toImage();
    QCOMPARE(QColor(bar.pixel(bar.width() - 3, bar.height() / 2)).name(), background);
    const QImage box = editor->font_box->lineEdit()->grab().toImage();
    QCOMPARE(QColor(box.pixel(box.width() - 3, box.height() / 2)).name(), field);

    // The opened list and a menu: dark on dark, light on light, whatever Fusion shades them.
    const bool dark = theme == u"dark";
    editor->font_box->showPopup();
    QTRY_VERIFY(editor->font_box->view()->isVisible());
    const QImage list = editor->font_box->view()->viewport()->grab().toImage();
    // 128 halves the lightness range of 0 to 255. Only the side is checked, so the exact shade may
    // vary.
    QCOMPARE(QColor(dominant_colour(list, list.rect())).lightness() < 128, dark);
    editor->font_box->hidePopup();
    QMenu *menu = editor->menuBar()->actions().constFirst()->menu();
    const QImage entries = menu->grab().toImage();
    const QColor menu_background(dominant_colour(entries, entries.rect()));
    QCOMPARE(menu_background.lightness() < 128, dark);

    // The dialogs keep Qt's own light colours, in both themes and under any desktop.
    QDialog dialog(editor);
    // The dialog is a local child of the editor: it is destroyed when this function ends, before
    // cleanup deletes its parent. At 60 by 60, pixel 30, 30 is its middle.
    dialog.resize(60, 60);
    QCOMPARE(QColor(dialog.grab().toImage().pixel(30, 30)).name(), u"#efefef"_s);
}

void TestTheme::status_text_padding_data()
{
    QTest::addColumn<bool>("rights");
    QTest::newRow("status line") << false;
    QTest::newRow("rights notice") << true;
}

void TestTheme::status_text_padding()
{
    QFETCH(bool, rights);

    show_editor();
    QLabel *label = rights ? editor->copyright : editor->status;
    const QImage image = label->grab().toImage();
    // The top left corner serves as the background. `first` and `last` start outside the image, so
    // a label without ink leaves `last` below `first` and fails the check after the loops.
    const QRgb background = image.pixel(0, 0);
    int first = image.width();
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    QVERIFY(last >= first);

    // The ink starts 6 pixels in, beyond the glyph's own side bearing (a pixel either way for
    // anti-aliasing), at the label's left edge or ends so at its right edge.
    const QFontMetrics metrics = label->fontMetrics();
    const QString text = label->text();
    if (rights) {
        // A negative bearing counts as 0. With a width of 200 and a bearing of 1 the last ink
        // column should be 192, as 200 - 1 - 192 = 7.
        const int bearing = std::max(0, metrics.rightBearing(text.back()));
        QVERIFY2(std::abs(image.width() - 1 - last - (6 + bearing)) <= 1, qPrintable(QString::number(last)));
    } else {
        // With a bearing of 1 the ink should start at column 7, and 6 to 8 pass.
        const int bearing = std::max(0, metrics.leftBearing(text.front()));
        QVERIFY2(std::abs(first - (6 + bearing)) <= 1, qPrintable(QString::number(first)));
    }
}

QTEST_MAIN(TestTheme)
#include "test_theme.moc"
