#include "document/model/tag_options.h"
#include "document/view/text_area.h"
#include "support/shown_text_area.h"
#include "support/text_area_probe.h"

#include <QPaintEvent>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTextLayout>

using ShownRow = TextAreaProbe::ShownRow;
using namespace Qt::StringLiterals;

namespace {

// How long a test paragraph is: several of the pieces a long line is laid out in. Qt shapes a
// text in items of at most 4096 UTF-16 units, and the letters either side of where it cuts one
// are shaped apart: a paragraph whose letters take their shapes from their neighbours (marks,
// emoji sequences, Arabic) stays under that, so that laid out whole it is exact.
constexpr qsizetype paragraph_bytes = 13000;
constexpr qsizetype shaped_units = 4000;

QString repeated_until_long(const QStringList &parts)
{
    QString text;
    for (int i = 0;
         text.toUtf8().size() < paragraph_bytes && text.size() + parts.at(i % parts.size()).size() < shaped_units; ++i)
        text += parts.at(i % parts.size());
    return text;
}

// Words of uneven lengths in an order that does not repeat soon, as prose has.
QString prose()
{
    const QStringList words{QStringLiteral("le"),     QStringLiteral("renard"),     QStringLiteral("brun"),
                            QStringLiteral("saute"),  QStringLiteral("par-dessus"), QStringLiteral("un"),
                            QStringLiteral("chien"),  QStringLiteral("paresseux,"), QStringLiteral("puis"),
                            QStringLiteral("repart"), QStringLiteral("à"),          QStringLiteral("travers"),
                            QStringLiteral("champs.")};
    QString text;
    for (quint32 i = 0; text.toUtf8().size() < paragraph_bytes; ++i)
        text += words.at(static_cast<int>((i * 7 + i / 5) % 13)) + u' ';
    return text;
}

// Each paragraph kind, long enough for several pieces.
QString paragraph(const QString &kind)
{
    if (kind == u"spaces")
        return prose();
    if (kind == u"no spaces")
        return QStringLiteral("abcdefghijklmnopqrstuvwxyz").repeated(500);
    if (kind == u"combining marks")
        return repeated_until_long({QStringLiteral("e\u0301a\u0300o\u0302u\u0308")});
    if (kind == u"emoji")
        return repeated_until_long({QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"),
                                    QStringLiteral("\U0001F1EB\U0001F1F7"), QStringLiteral("\U0001F44D\U0001F3FD"),
                                    QStringLiteral("\U0001F600")});
    if (kind == u"right to left")
        return repeated_until_long({QStringLiteral("مرحبا "), QStringLiteral("بكم "), QStringLiteral("في "),
                                    QStringLiteral("هذا "), QStringLiteral("العالم "), QStringLiteral("الجميل ")});
    // Arabic letters that join, with no space to break at: every row starts inside a word.
    return repeated_until_long({QStringLiteral("بسملة")});
}

const QStringList paragraph_kinds{QStringLiteral("spaces"),          QStringLiteral("no spaces"),
                                  QStringLiteral("combining marks"), QStringLiteral("emoji"),
                                  QStringLiteral("right to left"),   QStringLiteral("joined right to left")};

// The byte offset of every UTF-16 unit of `text`, and one past its end.
std::vector<qsizetype> byte_offsets(const QString &text)
{
    std::vector<qsizetype> offsets;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        offsets.push_back(bytes);
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size()) {
            offsets.push_back(bytes);
            bytes += 4;
            ++i;
        } else {
            bytes += c < 0x80 ? 1 : (c < 0x800 ? 2 : 3);
        }
    }
    offsets.push_back(bytes);
    return offsets;
}

// The display lines `text` gets when laid out whole, as a short paragraph is, with the text
// area's font, width, tab stops and alignment.
std::vector<ShownRow> laid_out_whole(const QString &text, const QFont &font, qreal width, Justify how)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(80);
    option.setAlignment(how == Justify::Full ? Qt::AlignJustify : Qt::AlignLeft | Qt::AlignAbsolute);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine())
        row.setLineWidth(width);
    layout.endLayout();
    const std::vector<qsizetype> offsets = byte_offsets(text);
    std::vector<ShownRow> rows;
    for (int r = 0; r < layout.lineCount(); ++r) {
        QTextLine row = layout.lineAt(r);
        const qreal room = width - row.naturalTextWidth();
        if (how == Justify::Center)
            row.setPosition(QPointF(room / 2, row.y()));
        else if (how == Justify::Right)
            row.setPosition(QPointF(room, row.y()));
        const int end = row.textStart() + row.textLength();
        const qreal from = row.cursorToX(row.textStart());
        const qreal to = row.cursorToX(end);
        rows.push_back({offsets[static_cast<size_t>(row.textStart())], offsets[static_cast<size_t>(end)],
                        std::min(from, to), std::max(from, to)});
    }
    return rows;
}

QString describe(const ShownRow &row)
{
    return QStringLiteral("[%1, %2) from %3 to %4").arg(row.start).arg(row.end).arg(row.left).arg(row.right);
}

// The grapheme cluster boundaries of `text`, as byte offsets.
std::vector<qsizetype> cluster_boundaries(const QString &text)
{
    const std::vector<qsizetype> offsets = byte_offsets(text);
    std::vector<qsizetype> boundaries;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = 0; at >= 0; at = clusters.toNextBoundary())
        boundaries.push_back(offsets[static_cast<size_t>(at)]);
    return boundaries;
}

// Where a widget was painted, gathered over paint events.
class PaintedArea : public QObject {
public:
    QRegion painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return QObject::eventFilter(watched, event);
    }
};

// Types a letter at `at` and tells where the view was painted beyond the rows whose text
// changed, if it was.
QString paints_beyond_changed_rows(TextArea &area, TextPos at)
{
    area.set_insert(at);
    QCoreApplication::processEvents();
    area.viewport()->repaint();
    // The rows from a little before the caret on: laying out all of a long line would make
    // pieces the view never needed.
    const qsizetype typed = area.offset_of(at);
    const qsizetype from = std::max<qsizetype>(typed - 1000, 0);
    const std::vector<ShownRow> before = TextAreaProbe::rows(area, 0, from);

    PaintedArea painted;
    area.viewport()->installEventFilter(&painted);
    QTest::keyClick(&area, Qt::Key_W);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    area.viewport()->removeEventFilter(&painted);

    // The rows that now show other text than before: the one typed in, and any the new letter
    // pushed a word onto.
    const std::vector<ShownRow> after = TextAreaProbe::rows(area, 0, from);
    QRect changed;
    for (size_t r = 0; r < after.size(); ++r) {
        const auto moved = [typed](qsizetype offset) { return offset > typed ? offset + 1 : offset; };
        const bool same = r < before.size() && moved(before[r].start) == after[r].start
            && moved(before[r].end) == after[r].end && !(after[r].start <= typed && typed < after[r].end);
        if (same)
            continue;
        const QRect first = area.character_rect(after[r].start);
        if (!first.isNull())
            changed |= QRect(0, first.top(), area.viewport()->width(), first.height());
    }
    if (changed.isEmpty() || painted.painted.isEmpty())
        return QStringLiteral("no row changed, or nothing painted");
    if (changed.adjusted(0, -4, 0, 4).contains(painted.painted.boundingRect()))
        return {};
    return QStringLiteral("painted rows %1 to %2, changed rows %3 to %4")
        .arg(painted.painted.boundingRect().top())
        .arg(painted.painted.boundingRect().bottom())
        .arg(changed.top())
        .arg(changed.bottom());
}

} // namespace

// Layout and painting: long lines are laid out in pieces that nobody sees, and an edit paints
// the rows it changed.
class TestTextLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void a_long_paragraph_wraps_as_a_short_one_data();
    void a_long_paragraph_wraps_as_a_short_one();
    void the_caret_and_delete_take_whole_clusters_data();
    void the_caret_and_delete_take_whole_clusters();
    void a_double_click_takes_a_whole_long_word();
    void every_row_on_screen_shows_its_text_data();
    void every_row_on_screen_shows_its_text();
    void a_letter_typed_paints_only_the_rows_it_changed_data();
    void a_letter_typed_paints_only_the_rows_it_changed();
    void a_word_pushed_into_the_next_piece_paints_only_its_rows();
    void a_long_line_takes_the_direction_of_its_first_strong_letter_data();
    void a_long_line_takes_the_direction_of_its_first_strong_letter();

private:
    ShownTextArea fixture;
    TextArea *area = nullptr;
};

void TestTextLayout::init()
{
    area = fixture.open({520, 360});
    QVERIFY(area);
    area->set_base_font(QStringLiteral("DejaVu Sans"), 11);
}

void TestTextLayout::cleanup()
{
    fixture.close();
    area = nullptr;
}

void TestTextLayout::a_long_paragraph_wraps_as_a_short_one_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("justify");
    const std::pair<const char *, Justify> alignments[] = {
        {"left", Justify::Left}, {"center", Justify::Center}, {"right", Justify::Right}, {"justify", Justify::Full}};
    for (const QString &kind : paragraph_kinds) {
        for (const auto &[name, how] : alignments)
            QTest::addRow("%s, %s", qPrintable(kind), name) << kind << static_cast<int>(how);
    }
}

// Row for row, a paragraph of many thousand bytes shows as the same text laid out whole: no
// short row where one piece of it ends, justified rows filled to both margins, every row
// aligned as its paragraph says.
void TestTextLayout::a_long_paragraph_wraps_as_a_short_one()
{
    QFETCH(QString, kind);
    QFETCH(int, justify);
    const auto how = static_cast<Justify>(justify);
    const QString text = paragraph(kind);
    area->insert(TextPos{1, 0}, text + QStringLiteral("\nfin"));
    TagOptions aligned;
    aligned.justify = how;
    area->tag_configure(QStringLiteral("align"), aligned);
    area->tag_add(QStringLiteral("align"), TextPos{1, 0}, TextPos{1, static_cast<int>(text.toUcs4().size())});
    QVERIFY(TextAreaProbe::piece_count(*area, 0) > 1);

    const std::vector<ShownRow> shown = TextAreaProbe::rows(*area, 0);
    const std::vector<ShownRow> whole = laid_out_whole(text, area->font(), area->viewport()->width(), how);
    for (size_t r = 0; r < std::min(shown.size(), whole.size()); ++r) {
        const ShownRow &got = shown[r];
        const ShownRow &want = whole[r];
        const bool same = got.start == want.start && got.end == want.end && std::abs(got.left - want.left) < 0.5
            && std::abs(got.right - want.right) < 0.5;
        QVERIFY2(same,
                 qPrintable(QStringLiteral("row %1 of %2: %3, laid out whole %4")
                                .arg(r)
                                .arg(whole.size())
                                .arg(describe(got), describe(want))));
    }
    QCOMPARE(shown.size(), whole.size());
}

void TestTextLayout::the_caret_and_delete_take_whole_clusters_data()
{
    QTest::addColumn<QString>("kind");
    for (const QString &kind : paragraph_kinds)
        QTest::newRow(qPrintable(kind)) << kind;
}

// Right goes from cluster to cluster along the whole paragraph, never between a letter and
// its marks; Delete takes a whole cluster, wherever the paragraph's pieces meet.
void TestTextLayout::the_caret_and_delete_take_whole_clusters()
{
    QFETCH(QString, kind);
    const QString text = paragraph(kind);
    area->insert(TextPos{1, 0}, text);
    area->set_insert(TextPos{1, 0});
    const std::vector<qsizetype> boundaries = cluster_boundaries(text);
    for (size_t k = 1; k < boundaries.size(); ++k) {
        QTest::keyClick(area, Qt::Key_Right);
        const qsizetype at = area->offset_of(area->insert_position());
        QVERIFY2(
            at == boundaries[k],
            qPrintable(QStringLiteral("stop %1 at byte %2, cluster boundary %3").arg(k).arg(at).arg(boundaries[k])));
    }
    // Delete at every cluster near where the paragraph's pieces meet, and where 4 KB pieces would.
    std::vector<qsizetype> seams;
    for (const auto &[start, end] : TextAreaProbe::pieces(*area, 0))
        seams.push_back(end);
    for (qsizetype at = 4096; at < text.toUtf8().size(); at += 4096)
        seams.push_back(at);
    for (size_t k = 0; k + 1 < boundaries.size(); ++k) {
        const bool near_a_seam = std::any_of(seams.begin(), seams.end(),
                                             [&](qsizetype seam) { return std::abs(boundaries[k] - seam) <= 16; });
        if (!near_a_seam)
            continue;
        area->set_cursor(boundaries[k], -1);
        QTest::keyClick(area, Qt::Key_Delete);
        const QByteArray left = TextAreaProbe::content(*area).toUtf8();
        const QByteArray whole = text.toUtf8();
        QCOMPARE(left, whole.left(boundaries[k]) + whole.mid(boundaries[k + 1]));
        area->edit_undo();
    }
    QCOMPARE(TextAreaProbe::content(*area), text);
}

// A word longer than a piece is still one word to a double click.
void TestTextLayout::a_double_click_takes_a_whole_long_word()
{
    const QString word = QStringLiteral("abcdefghij").repeated(1000);
    area->insert(TextPos{1, 0}, QStringLiteral("avant ") + word + QStringLiteral(" après"));
    // Somewhere in the middle of the word, on screen.
    area->set_insert(TextPos{1, 6 + 4100});
    const QRect caret = TextAreaProbe::cursor_rect(*area);
    QTest::mouseDClick(area->viewport(), Qt::LeftButton, {}, caret.center());
    QCOMPARE(area->selection_range(), (TextArea::Selection{TextPos{1, 6}, TextPos{1, 6 + 10000}}));
}

void TestTextLayout::every_row_on_screen_shows_its_text_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("piece"); // the piece whose last row the view shows
    for (const QString &kind : {QStringLiteral("spaces"), QStringLiteral("right to left")}) {
        for (const int piece : {0, 1, 5})
            QTest::addRow("%s, end of piece %d", qPrintable(kind), piece) << kind << piece;
    }
}

// Whichever piece of a long line the view shows, its rows are drawn with their text, and
// nothing of the rows laid out beside a piece shows.
void TestTextLayout::every_row_on_screen_shows_its_text()
{
    QFETCH(QString, kind);
    QFETCH(int, piece);
    const QString line = paragraph(kind).repeated(8);
    area->insert(TextPos{1, 0}, line);
    const qsizetype piece_end = TextAreaProbe::pieces(*area, 0).at(static_cast<size_t>(piece)).second;
    area->set_insert(area->pos_of(area->document().previous_char(piece_end)));
    QCoreApplication::processEvents();
    const QImage shown = area->viewport()->grab().toImage();
    const auto inked = [&](int top, int bottom) {
        int dark = 0;
        for (int y = std::max(top, 0); y < std::min(bottom, shown.height()); ++y) {
            for (int x = 0; x < shown.width(); ++x)
                dark += qGray(shown.pixel(x, y)) < 128 ? 1 : 0;
        }
        return dark;
    };
    int rows = 0;
    for (const ShownRow &row : TextAreaProbe::rows(*area, 0)) {
        const QRect first = area->character_rect(row.start);
        if (first.isNull() || first.top() < 0 || first.bottom() >= shown.height())
            continue;
        ++rows;
        QVERIFY2(inked(first.top(), first.bottom()) > 20,
                 qPrintable(QStringLiteral("the row at %1 shows nothing").arg(row.start)));
    }
    QVERIFY(rows > 5);
}

void TestTextLayout::a_letter_typed_paints_only_the_rows_it_changed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextPos>("at");
    QTest::addColumn<int>("rows_shown"); // 0: as many as the window holds
    const QString wrapped = prose().left(600);
    const QString long_line = prose() + prose() + prose() + prose();
    QTest::newRow("first row of a wrapped short line") << wrapped << TextPos{1, 9} << 0;
    QTest::newRow("start of a long line") << long_line << TextPos{1, 0} << 0;
    QTest::newRow("middle of a long line") << long_line << TextPos{1, 20000} << 0;
    QTest::newRow("last row of a long line") << long_line << TextPos{1, static_cast<int>(long_line.size()) - 3} << 0;
    // A column of -1: right where the line's first piece ends.
    QTest::newRow("where two pieces meet") << long_line << TextPos{1, -1} << 0;
    // A view a few rows high at the end of a line far from its start: the rows around the caret
    // are laid out afresh, with nothing known before them but the line's start. Lengths a
    // kilobyte apart, so that the caret falls in every part of a piece.
    for (int length = 200 * 1024 + 100; length < 208 * 1024; length += 1024) {
        const QString line = QStringLiteral("abc def ghi ").repeated(length / 12 + 1).left(length);
        QTest::addRow("end of a long line, three rows shown, %d bytes", length) << line << TextPos{1, length} << 3;
    }
}

// A letter typed repaints the rows whose text changed (and the caret on them), nothing below
// them, in short lines and in lines of many pieces.
void TestTextLayout::a_letter_typed_paints_only_the_rows_it_changed()
{
    QFETCH(QString, text);
    QFETCH(TextPos, at);
    QFETCH(int, rows_shown);
    area->insert(TextPos{1, 0}, text + QStringLiteral("\nune ligne\net une autre"));
    if (rows_shown > 0) {
        const int frame = area->height() - area->viewport()->height();
        area->resize(area->width(), rows_shown * area->character_rect(0).height() + frame);
        QCoreApplication::processEvents();
    }
    if (at.column < 0)
        at = area->pos_of(TextAreaProbe::pieces(*area, 0).front().second);
    const QString fault = paints_beyond_changed_rows(*area, at);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// A letter typed on the last row of a long line's first piece, where that row has no room
// for it, pushes the row's last word on into the next piece: the rows laid out again meet the
// rows that stayed further on, and only those down to there are painted. The view's width is
// narrowed step by step until typing there does push a word on.
void TestTextLayout::a_word_pushed_into_the_next_piece_paints_only_its_rows()
{
    const QString line = prose() + prose() + prose();
    int pushed = 0;
    for (int width = 520; width > 420 && pushed < 3; width -= 3) {
        fixture.close();
        area = fixture.open({width, 360});
        QVERIFY(area);
        area->set_base_font(QStringLiteral("DejaVu Sans"), 11);
        area->insert(TextPos{1, 0}, line + QStringLiteral("\nfin"));
        QCoreApplication::processEvents();
        const qsizetype seam = TextAreaProbe::pieces(*area, 0).front().second;
        const qsizetype last_row = TextAreaProbe::rows(*area, 0, seam - 1).front().start;
        // Rows of the next piece show below it.
        area->show_offset(seam + 600);
        const QString fault = paints_beyond_changed_rows(*area, area->pos_of(last_row));
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("%1 px wide: %2").arg(width).arg(fault)));
        // Pushed on: no row starts any more where the second piece did.
        const std::vector<ShownRow> rows = TextAreaProbe::rows(*area, 0, last_row);
        if (rows.size() > 1 && rows[1].start != seam + 1)
            ++pushed;
    }
    QVERIFY2(pushed > 0, "no width made a letter typed there push a word on");
}

void TestTextLayout::a_long_line_takes_the_direction_of_its_first_strong_letter_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("removed");
    QTest::addColumn<bool>("right_to_left");
    const QString alef = QStringLiteral("\u05d0");
    QTest::newRow("Hebrew typed before the first letter") << u"12 "_s << 0 << alef << 0 << true;
    QTest::newRow("Hebrew typed among the digits before it") << u"12 abc"_s << 1 << alef << 0 << true;
    QTest::newRow("Hebrew typed after the first letter") << u"12 abc"_s << 4 << alef << 0 << false;
    QTest::newRow("the first letter taken away") << alef + u" abc"_s << 0 << QString() << 1 << false;
    QTest::newRow("the letter after the first taken away") << alef + u"b abc"_s << 1 << QString() << 1 << true;
    // Right-to-left isolate: what is inside does not count.
    QTest::newRow("Hebrew typed inside an isolate") << u"\u2067\u2069 abc"_s << 1 << alef << 0 << false;
}

// Every piece of a long line is laid out in the direction of its first strong letter, and an
// edit before that letter (or of it) can turn the whole line around.
void TestTextLayout::a_long_line_takes_the_direction_of_its_first_strong_letter()
{
    QFETCH(QString, start);
    QFETCH(int, at);
    QFETCH(QString, typed);
    QFETCH(int, removed);
    QFETCH(bool, right_to_left);
    const QString line = start + prose() + prose();
    area->insert(TextPos{1, 0}, line);
    area->set_insert(TextPos{1, static_cast<int>(line.size())});
    QCoreApplication::processEvents();
    area->viewport()->repaint();

    if (removed > 0)
        area->remove(TextPos{1, at}, TextPos{1, at + removed});
    if (!typed.isEmpty())
        area->insert(TextPos{1, at}, typed);
    area->viewport()->repaint();

    const Qt::LayoutDirection wanted = right_to_left ? Qt::RightToLeft : Qt::LeftToRight;
    const qsizetype end = area->document().line_end(0);
    QCOMPARE(TextAreaProbe::layout(*area, 0).textOption().textDirection(), wanted);
    QCOMPARE(TextAreaProbe::layout(*area, 0, end).textOption().textDirection(), wanted);
}

QTEST_MAIN(TestTextLayout)
#include "test_text_layout.moc"
