/*
 * Runs the text editor's formatting commands against a real TextEditor and checks their effect on
 * the tag table, the base font and the drawn layout. A typical test loads text with start_with(),
 * picks a range with select(), calls a command, then reads the result through TextAreaProbe.
 * Dialogs are answered from queues in a ScriptedDialogs object, so an answer must be queued before
 * the command that asks for it. Ranges are half-open character offsets into the whole text, with a
 * line break counting as one character, whereas TextPos holds a line counted from 1 and a column
 * counted from 0.
 */
#include "app/text_editor.h"
#include "support/scripted_dialogs.h"
#include "support/text_area_probe.h"

#include <QFile>
#include <QFontInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

namespace {

using Ranges = std::vector<TagTable::Range>;

// The family the system really draws for `family` at `size` points.
QString actual_family(const QString &family, int size)
{
    // QFontInfo reports the font after substitution, so expectations built from this also hold on
    // a machine where the requested family is missing.
    return QFontInfo(QFont(family, size)).family();
}

} // namespace

// Registering the element type is enough for Qt to accept std::vector of it, which lets Ranges be
// a test data column. The macro has to stand at global scope, outside the anonymous namespace
// above.
Q_DECLARE_METATYPE(TagTable::Range)

class TestFormatting : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before and cleanup() after every data row as well as every plain test,
    // so no tags, fonts or queued answers carry over from one row to the next.
    void init();
    void cleanup();

    // Qt Test pairs a slot with its rows by the _data suffix. Renaming one without the other
    // leaves the test without its rows, and QFETCH then fails.
    void commands_are_no_edit_data();
    void commands_are_no_edit();
    void formatting_is_not_saved();
    void nothing_selected_does_nothing_data();
    void nothing_selected_does_nothing();

    void bold_and_italic_fonts_data();
    void bold_and_italic_fonts();
    void underline_tag();
    void bold_on_bold_stays_bold();
    void later_first_use_outranks_data();
    void later_first_use_outranks();
    void underline_and_bold_combine();
    void display_follows_ranks();

    void strikethrough_first_character_decides_data();
    void strikethrough_first_character_decides();
    void strikethrough_twice_toggles();

    void script_metrics_data();
    void script_metrics();
    void script_tags_created_together_data();
    void script_tags_created_together();
    void subscript_replaces_superscript();
    void script_tag_is_shared();

    void colour_dialog_opens_without_selection_data();
    void colour_dialog_opens_without_selection();
    void dismissed_colour_dialog_changes_nothing_data();
    void dismissed_colour_dialog_changes_nothing();
    void last_colour_wins_everywhere_data();
    void last_colour_wins_everywhere();

    void font_size_parsing_data();
    void font_size_parsing();
    void family_passed_unchanged();
    void bold_keeps_its_font_until_applied_again();

    void alignment_tags_created_together_data();
    void alignment_tags_created_together();
    void alignment_takes_whole_lines_data();
    void alignment_takes_whole_lines();
    void new_alignment_clears_older();
    void empty_line_clears_every_alignment();
    void unknown_alignment_changes_nothing();
    void block_alignment_shows_data();
    void block_alignment_shows();

private:
    // Snapshot of what an edit would alter. Taken before and after a command, two equal snapshots
    // show that formatting counts as neither a text change nor an undo step.
    struct Persisted {
        bool modified;
        QString title;
        size_t undo_depth;
        QString text;
    };

    // Puts `chars` in the text area and takes the document to a clean, saved-looking state.
    void start_with(const QString &chars);
    // Reads the current state without changing it. The undo depth is only meaningful compared with
    // an earlier snapshot, since start_with() does not empty the history.
    Persisted persisted() const;
    // Selects the half-open range from..to in whole-text offsets. In "one two three", select(4, 7)
    // covers "two".
    void select(qsizetype from, qsizetype to);
    // Runs a command by its short name and first supplies what it needs, such as a queued colour
    // or font fields. An unknown name fails the test.
    void run(const QString &command);
    // Tags created since the editor started (the theme creates some of its own).
    QStringList new_tags() const;
    // Ranges that carry the tag, as half-open offset pairs. An empty result means that no
    // character has it, even if the tag itself exists.
    Ranges ranges(const QString &tag) const;

    // Created in init() and deleted in cleanup(), so it is valid only while a test runs.
    TextEditor *editor = nullptr;
    // Borrowed pointer to the dialogs handed over to the editor. It must not be deleted here or
    // used once the editor is gone.
    ScriptedDialogs *answers = nullptr;
    // Tag names present right after construction, which new_tags() subtracts.
    QStringList initial_tags;
};

void TestFormatting::init()
{
    auto dialogs = std::make_unique<ScriptedDialogs>();
    // The raw pointer has to be taken before the move, because the unique_ptr is null afterwards.
    // The object keeps its address when ownership passes on.
    answers = dialogs.get();
    editor = new TextEditor(std::move(dialogs));
    // Recorded before any test command runs, so that a tag created by a command cannot be mistaken
    // for a start-up tag.
    initial_tags = TextAreaProbe::tag_table(*editor->text).names();
}

void TestFormatting::cleanup()
{
    delete editor;
    editor = nullptr;
    // The pointer was only borrowed from what the editor was given, so it is cleared along with
    // the editor instead of being deleted.
    answers = nullptr;
}

void TestFormatting::start_with(const QString &chars)
{
    editor->text->insert(TextPos{1, 0}, chars);
    // Lets events queued by the insertion run before the flag is reset. Handled later, they could
    // mark the document as modified again and spoil a before-and-after comparison.
    QCoreApplication::processEvents();
    editor->is_modified = false;
    // The title is refreshed after the flag is cleared so that it is built from the clean state.
    // In the opposite order it could still reflect the modified one.
    editor->update_title();
}

TestFormatting::Persisted TestFormatting::persisted() const
{
    return Persisted{editor->is_modified, editor->windowTitle(), TextAreaProbe::history(*editor->text).undo_depth(),
                     TextAreaProbe::full_text(*editor->text)};
}

void TestFormatting::select(qsizetype from, qsizetype to)
{
    // set_cursor() takes the end first and the start second, the reverse of this helper's own
    // parameters.
    editor->text->set_cursor(to, from);
}

void TestFormatting::run(const QString &command)
{
    if (command == u"bold")
        editor->toggle_bold();
    else if (command == u"italic")
        editor->toggle_italic();
    else if (command == u"underline")
        editor->toggle_underline();
    else if (command == u"strikethrough")
        editor->toggle_strikethrough();
    else if (command == u"super" || command == u"sub")
        editor->set_script(command);
    else if (command == u"color") {
        // The answer is queued before the call because the dialog is asked for while
        // choose_color() runs. With an empty queue the dialog counts as dismissed and no colour is
        // applied.
        answers->colour_answers.enqueue(QStringLiteral("#ff0000"));
        editor->choose_color();
    } else if (command == u"highlight") {
        answers->colour_answers.enqueue(QStringLiteral("#ffff00"));
        editor->toggle_highlight();
    } else if (command == u"font") {
        // apply_font() takes its input from these two fields, so both are set first. Size 20 is
        // the value that commands_are_no_edit() later looks for.
        editor->current_font = QStringLiteral("DejaVu Serif");
        editor->current_size = QStringLiteral("20");
        editor->apply_font();
    } else if (command == u"center") {
        editor->set_alignment(command);
    } else {
        // QFAIL returns from this helper only. The calling test goes on, but it is already
        // recorded as failed.
        QFAIL(qPrintable(QStringLiteral("unknown command ") + command));
    }
}

QStringList TestFormatting::new_tags() const
{
    // Works on a copy of the name list. What remains keeps the table's order, so comparing it with
    // an expected list also checks the order of the new tags.
    QStringList names = TextAreaProbe::tag_table(*editor->text).names();
    for (const QString &name : initial_tags)
        names.removeOne(name);
    return names;
}

Ranges TestFormatting::ranges(const QString &tag) const
{
    return TextAreaProbe::tag_table(*editor->text).ranges(tag);
}

// ---- no edit -----------------------------------------------------------------------------

void TestFormatting::commands_are_no_edit_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("tag"); // empty: the command changes the base font
    QTest::newRow("bold") << QStringLiteral("bold") << QStringLiteral("bold");
    QTest::newRow("italic") << QStringLiteral("italic") << QStringLiteral("italic");
    QTest::newRow("underline") << QStringLiteral("underline") << QStringLiteral("underline");
    QTest::newRow("strikethrough") << QStringLiteral("strikethrough") << QStringLiteral("strikethrough");
    // From here on the command name and the tag name can differ: "super" yields the tag
    // "superscript", "sub" yields "subscript" and "center" yields "align_center".
    QTest::newRow("superscript") << QStringLiteral("super") << QStringLiteral("superscript");
    QTest::newRow("subscript") << QStringLiteral("sub") << QStringLiteral("subscript");
    QTest::newRow("colour") << QStringLiteral("color") << QStringLiteral("color");
    QTest::newRow("highlight") << QStringLiteral("highlight") << QStringLiteral("highlight");
    QTest::newRow("alignment") << QStringLiteral("center") << QStringLiteral("align_center");
    QTest::newRow("font") << QStringLiteral("font") << QString();
}

void TestFormatting::commands_are_no_edit()
{
    QFETCH(QString, command);
    QFETCH(QString, tag);
    start_with(QStringLiteral("alpha beta\ngamma"));
    // Offsets 2 to 13 run from inside "alpha" over the line break at 10 into "gamma", so the
    // commands are tried on a selection that spans two lines.
    select(2, 13);
    const Persisted before = persisted();

    run(command);
    // Gives delayed change notifications a chance to arrive before the second snapshot, otherwise
    // a late modification would go unnoticed.
    QCoreApplication::processEvents();

    // Proves first that the command had an effect. Without this check, a command that did nothing
    // would pass the comparisons below.
    if (tag.isEmpty())
        QCOMPARE(editor->text->font().pointSize(), 20);
    else
        QVERIFY(!ranges(tag).empty());
    const Persisted after = persisted();
    QCOMPARE(after.modified, before.modified);
    QCOMPARE(after.title, before.title);
    QCOMPARE(after.undo_depth, before.undo_depth);
    QCOMPARE(after.text, before.text);
    // The text area keeps a modified flag of its own besides the editor's is_modified, and
    // persisted() does not read it.
    QVERIFY(!editor->text->modified_flag());
}

void TestFormatting::formatting_is_not_saved()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("note.txt"));
    start_with(QStringLiteral("alpha beta\ngamma"));
    // The text is 16 characters long: ten on the first line, one line break and five in "gamma".
    // The whole text is therefore formatted.
    select(0, 16);
    for (const char *command :
         {"bold", "italic", "underline", "strikethrough", "super", "color", "highlight", "center"})
        run(QString::fromLatin1(command));

    // save_as() asks for its target through the dialogs, so the path must be waiting in the queue
    // beforehand.
    answers->save_answers.enqueue(path);
    editor->save_as();

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Carriage returns are dropped so that the comparison holds with either line-ending style. The
    // file ends with a line break that the inserted text did not have.
    QCOMPARE(QString::fromUtf8(file.readAll()).remove(u'\r'), QStringLiteral("alpha beta\ngamma\n"));
}

void TestFormatting::nothing_selected_does_nothing_data()
{
    QTest::addColumn<QString>("command");
    // Alignment and font are left out because they work without a selection: alignment acts on the
    // line of the insert position and font changes the base font.
    for (const char *command : {"bold", "italic", "underline", "strikethrough", "super", "sub", "color", "highlight"})
        QTest::newRow(command) << QString::fromLatin1(command);
}

void TestFormatting::nothing_selected_does_nothing()
{
    QFETCH(QString, command);
    start_with(QStringLiteral("alpha beta"));
    editor->text->set_insert(TextPos{1, 3});

    run(command);

    // Not even an unused tag may appear. A tag created too early would matter, because the order
    // of creation decides which tag wins where two overlap.
    QCOMPARE(new_tags(), QStringList());
    // Goes through the start-up tags too, so a command that wrongly used one of those would also
    // be caught.
    for (const QString &name : TextAreaProbe::tag_table(*editor->text).names())
        QVERIFY2(ranges(name).empty(), qPrintable(name));
}

// ---- bold, italic, underline -------------------------------------------------------------

void TestFormatting::bold_and_italic_fonts_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("family"); // empty: the start-up font
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::newRow("bold") << QStringLiteral("bold") << QString() << 12 << true << false;
    QTest::newRow("italic") << QStringLiteral("italic") << QString() << 12 << false << true;
    QTest::newRow("bold, other font") << QStringLiteral("bold") << QStringLiteral("DejaVu Serif") << 20 << true
                                      << false;
    QTest::newRow("italic, other font") << QStringLiteral("italic") << QStringLiteral("DejaVu Serif") << 20 << false
                                        << true;
}

void TestFormatting::bold_and_italic_fonts()
{
    QFETCH(QString, command);
    QFETCH(QString, family);
    QFETCH(int, size);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    start_with(QStringLiteral("one two three"));
    // The base font is applied before the command because the bold and italic tags take over the
    // family and size in force at the moment they are used.
    if (!family.isEmpty()) {
        editor->current_font = family;
        editor->current_size = QString::number(size);
        editor->apply_font();
    }
    select(4, 7);

    run(command);

    // Arial at 12 is the start-up font. The tag holds the family really drawn, not the one
    // requested, so the expected name goes through the same substitution.
    const QString expected_family = actual_family(family.isEmpty() ? QStringLiteral("Arial") : family, size);
    const TagOptions options = TextAreaProbe::tag_table(*editor->text).options(command);
    // The font is optional. QVERIFY leaves the test when it is unset, so the dereferences below
    // are reached only with a value.
    QVERIFY(options.font);
    QCOMPARE(options.font->family, expected_family);
    QCOMPARE(options.font->size, size);
    QCOMPARE(options.font->bold, bold);
    QCOMPARE(options.font->italic, italic);
    QCOMPARE(ranges(command), (Ranges{{4, 7}}));
}

void TestFormatting::underline_tag()
{
    start_with(QStringLiteral("one two three"));
    select(4, 7);
    editor->toggle_underline();
    const TagOptions options = TextAreaProbe::tag_table(*editor->text).options(QStringLiteral("underline"));
    // Comparing with an optional tells an option that is set to true from one that was never set.
    QCOMPARE(options.underline, std::optional<bool>(true));
    QCOMPARE(ranges(QStringLiteral("underline")), (Ranges{{4, 7}}));
}

void TestFormatting::bold_on_bold_stays_bold()
{
    start_with(QStringLiteral("one two three"));
    select(4, 7);
    editor->toggle_bold();
    // Despite its name, toggle_bold() does not take bold away: a second call on the same selection
    // leaves range 4 to 7 tagged.
    editor->toggle_bold();
    QCOMPARE(ranges(QStringLiteral("bold")), (Ranges{{4, 7}}));
    const auto font = TextAreaProbe::tag_table(*editor->text).resolve_at(5).font;
    QVERIFY(font);
    QVERIFY(font->bold);
}

void TestFormatting::later_first_use_outranks_data()
{
    QTest::addColumn<bool>("italic_used_earlier");
    QTest::addColumn<bool>("shows_bold");
    QTest::addColumn<bool>("shows_italic");
    // Bold and italic each carry a complete font, so where they overlap one replaces the other
    // instead of giving bold italic. The tag created later wins: italic in this row, bold in the
    // next, where italic already existed.
    QTest::newRow("bold first") << false << false << true;
    QTest::newRow("italic used earlier") << true << true << false;
}

void TestFormatting::later_first_use_outranks()
{
    QFETCH(bool, italic_used_earlier);
    QFETCH(bool, shows_bold);
    QFETCH(bool, shows_italic);
    start_with(QStringLiteral("one two three"));
    if (italic_used_earlier) {
        // Using italic on "three" creates its tag before bold. Applying italic again on "one" does
        // not raise its rank, so bold wins there although italic was applied last.
        select(8, 13);
        editor->toggle_italic();
    }
    select(0, 3);
    editor->toggle_bold();
    editor->toggle_italic();

    const auto font = TextAreaProbe::tag_table(*editor->text).resolve_at(1).font;
    QVERIFY(font);
    QCOMPARE(font->bold, shows_bold);
    QCOMPARE(font->italic, shows_italic);
}

void TestFormatting::underline_and_bold_combine()
{
    start_with(QStringLiteral("one two three"));
    select(4, 7);
    editor->toggle_underline();
    editor->toggle_bold();
    // resolve_at() merges the tags covering a character option by option. Underline and font come
    // from different tags here, so neither hides the other.
    const TagOptions looks = TextAreaProbe::tag_table(*editor->text).resolve_at(5);
    QVERIFY(looks.font);
    QVERIFY(looks.font->bold);
    QCOMPARE(looks.underline, std::optional<bool>(true));
}

void TestFormatting::display_follows_ranks()
{
    start_with(QStringLiteral("one two three"));
    select(4, 7);
    editor->toggle_bold();
    editor->toggle_italic();
    editor->toggle_underline();
    bool seen = false;
    // Checks the formats handed to the text layout, not just the tag table, so an error in passing
    // resolved options on to drawing would show up here.
    for (const QTextLayout::FormatRange &range : TextAreaProbe::layout(*editor->text, 0).formats()) {
        // Skips formats that do not cover offset 5. A format from 4 with length 3 covers 4 to 6
        // and is kept, while one from 0 with length 4 ends before it.
        if (range.start > 5 || range.start + range.length <= 5)
            continue;
        seen = true;
        QVERIFY(range.format.fontItalic());
        // Italic was created after bold, so its non-bold font replaces the bold one. Underline
        // belongs to a third tag and is still drawn.
        QVERIFY(range.format.fontWeight() < QFont::Bold);
        QVERIFY(range.format.fontUnderline());
    }
    // Guards against an empty pass: if no format covered the offset, the checks inside the loop
    // would never run.
    QVERIFY(seen);
}

// ---- strikethrough -----------------------------------------------------------------------

void TestFormatting::strikethrough_first_character_decides_data()
{
    QTest::addColumn<int>("struck_from");
    QTest::addColumn<int>("struck_to");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<Ranges>("expected");
    // "abcdefgh"
    QTest::newRow("plain first character") << 3 << 5 << 1 << 7 << Ranges{{1, 7}};
    // Characters 1 and 2 are struck and the selection 2 to 7 starts on a struck one, so the tag is
    // removed from the whole selection and only {1, 2} is left. In the row above, the selection
    // starts on plain character 1, so all of 1 to 7 becomes struck.
    QTest::newRow("struck first character") << 1 << 3 << 2 << 7 << Ranges{{1, 2}};
    QTest::newRow("struck first, plain rest") << 2 << 3 << 2 << 6 << Ranges{};
}

void TestFormatting::strikethrough_first_character_decides()
{
    QFETCH(int, struck_from);
    QFETCH(int, struck_to);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(Ranges, expected);
    start_with(QStringLiteral("abcdefgh"));
    select(struck_from, struck_to);
    editor->toggle_strikethrough();

    // The second call is the one under test. The first only prepared a struck stretch, starting
    // from plain text.
    select(from, to);
    editor->toggle_strikethrough();

    QCOMPARE(ranges(QStringLiteral("strikethrough")), expected);
}

void TestFormatting::strikethrough_twice_toggles()
{
    start_with(QStringLiteral("abcdefgh"));
    select(2, 6);
    editor->toggle_strikethrough();
    QCOMPARE(ranges(QStringLiteral("strikethrough")), (Ranges{{2, 6}}));
    QCOMPARE(TextAreaProbe::tag_table(*editor->text).options(QStringLiteral("strikethrough")).overstrike,
             std::optional<bool>(true));
    editor->toggle_strikethrough();
    QCOMPARE(ranges(QStringLiteral("strikethrough")), Ranges{});
}

// ---- scripts -----------------------------------------------------------------------------

void TestFormatting::script_metrics_data()
{
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("super_offset");
    QTest::addColumn<int>("sub_offset");
    QTest::addColumn<int>("script_size");
    // The offsets are half the base size upwards and a third downwards, both cut towards zero: 8
    // gives 4 and -2. The script size matches 0.7 times the base, cut to an integer: 5.6 becomes
    // 5.
    QTest::newRow("8") << 8 << 4 << -2 << 5;
    QTest::newRow("10") << 10 << 5 << -3 << 7;
    QTest::newRow("12") << 12 << 6 << -4 << 8;
    QTest::newRow("39") << 39 << 19 << -13 << 27;
    // The exact product of 90 and 0.7 is 63, but in double arithmetic it falls just below and is
    // cut to 62. Integer arithmetic or rounding would give 63 and break this row.
    QTest::newRow("90") << 90 << 45 << -30 << 62;
}

void TestFormatting::script_metrics()
{
    QFETCH(int, base);
    QFETCH(int, super_offset);
    QFETCH(int, sub_offset);
    QFETCH(int, script_size);
    start_with(QStringLiteral("x2 y3"));
    editor->current_size = QString::number(base);
    // Must come before set_script(), which derives the offset and the font size from the base font
    // in force at that time.
    editor->apply_font();

    select(1, 2);
    editor->set_script(QStringLiteral("super"));
    select(4, 5);
    editor->set_script(QStringLiteral("sub"));

    const TagOptions super = TextAreaProbe::tag_table(*editor->text).options(QStringLiteral("superscript"));
    const TagOptions sub = TextAreaProbe::tag_table(*editor->text).options(QStringLiteral("subscript"));
    QCOMPARE(super.offset, std::optional<int>(super_offset));
    QCOMPARE(sub.offset, std::optional<int>(sub_offset));
    QVERIFY(super.font && sub.font);
    QCOMPARE(super.font->size, script_size);
    QCOMPARE(sub.font->size, script_size);
    QCOMPARE(ranges(QStringLiteral("superscript")), (Ranges{{1, 2}}));
    QCOMPARE(ranges(QStringLiteral("subscript")), (Ranges{{4, 5}}));
}

void TestFormatting::script_tags_created_together_data()
{
    QTest::addColumn<QString>("script");
    QTest::newRow("superscript first") << QStringLiteral("super");
    QTest::newRow("subscript first") << QStringLiteral("sub");
}

void TestFormatting::script_tags_created_together()
{
    QFETCH(QString, script);
    start_with(QStringLiteral("x2"));
    select(1, 2);
    editor->set_script(script);
    // Either command creates both tags, superscript first, so their relative rank does not depend
    // on which one the user reaches for first.
    QCOMPARE(new_tags(), (QStringList{QStringLiteral("superscript"), QStringLiteral("subscript")}));
}

void TestFormatting::subscript_replaces_superscript()
{
    start_with(QStringLiteral("H2O"));
    select(1, 2);
    editor->set_script(QStringLiteral("super"));
    editor->set_script(QStringLiteral("sub"));
    QCOMPARE(ranges(QStringLiteral("superscript")), Ranges{});
    QCOMPARE(ranges(QStringLiteral("subscript")), (Ranges{{1, 2}}));
    QCOMPARE(editor->text->tag_names(TextPos{1, 1}), QStringList{QStringLiteral("subscript")});
}

void TestFormatting::script_tag_is_shared()
{
    start_with(QStringLiteral("alpha beta"));
    select(0, 5);
    editor->set_script(QStringLiteral("super"));
    editor->current_size = QStringLiteral("24");
    editor->apply_font();
    select(6, 10);
    // The second use reconfigures the one superscript tag for base size 24: the offset becomes 12
    // and the font size 16, from 16.8 cut down. The first word, tagged at base size 12, changes
    // with it.
    editor->set_script(QStringLiteral("super"));

    const TagOptions options = TextAreaProbe::tag_table(*editor->text).options(QStringLiteral("superscript"));
    QCOMPARE(options.offset, std::optional<int>(12));
    QVERIFY(options.font);
    QCOMPARE(options.font->size, 16);
    QCOMPARE(ranges(QStringLiteral("superscript")), (Ranges{{0, 5}, {6, 10}}));
    const auto first_word = TextAreaProbe::tag_table(*editor->text).resolve_at(1);
    QVERIFY(first_word.font);
    QCOMPARE(first_word.font->size, 16);
}

// ---- colours -----------------------------------------------------------------------------

namespace {

// Shared rows for the three colour tests. The command doubles as the tag name, and background
// tells which of the two colour options the tag must set.
void colour_rows()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("background");
    QTest::newRow("text colour") << QStringLiteral("color") << QStringLiteral("Choisir la couleur du texte") << false;
    QTest::newRow("highlight") << QStringLiteral("highlight") << QStringLiteral("Choisir la couleur de surlignage")
                               << true;
}

// Unlike run(), this queues no colour, which leaves the test free to choose the answer or to have
// the dialog dismissed.
void run_colour(TextEditor *editor, const QString &command)
{
    if (command == u"color")
        editor->choose_color();
    else
        editor->toggle_highlight();
}

} // namespace

void TestFormatting::colour_dialog_opens_without_selection_data()
{
    colour_rows();
}

void TestFormatting::colour_dialog_opens_without_selection()
{
    QFETCH(QString, command);
    QFETCH(QString, title);
    start_with(QStringLiteral("alpha beta"));
    editor->text->set_insert(TextPos{1, 2});
    answers->colour_answers.enqueue(QStringLiteral("#ff0000"));

    run_colour(editor, command);

    QCOMPARE(answers->shown.size(), 1);
    QCOMPARE(answers->shown.first().kind, QStringLiteral("colour"));
    QCOMPARE(answers->shown.first().title, title);
    // The empty queue shows that the dialog was really answered with a colour. The tag stays
    // unconfigured because nothing was selected, not because the dialog was dismissed.
    QVERIFY(answers->colour_answers.isEmpty());
    QCOMPARE(ranges(command), Ranges{});
    QCOMPARE(TextAreaProbe::tag_table(*editor->text).options(command), TagOptions{});
}

void TestFormatting::dismissed_colour_dialog_changes_nothing_data()
{
    colour_rows();
}

void TestFormatting::dismissed_colour_dialog_changes_nothing()
{
    QFETCH(QString, command);
    QFETCH(QString, title);
    QFETCH(bool, background);
    start_with(QStringLiteral("alpha beta"));
    select(0, 5);
    answers->colour_answers.enqueue(QStringLiteral("#ff0000"));
    run_colour(editor, command);

    select(6, 10);
    run_colour(editor, command); // nothing queued: dismissed

    QCOMPARE(answers->count(QStringLiteral("colour")), 2);
    QCOMPARE(answers->shown.last().title, title);
    // The second word stays untagged and the first keeps its colour, so dismissing must neither
    // apply the tag nor reset its options.
    QCOMPARE(ranges(command), (Ranges{{0, 5}}));
    const TagOptions options = TextAreaProbe::tag_table(*editor->text).options(command);
    QCOMPARE(background ? options.background : options.foreground, std::optional<QString>(QStringLiteral("#ff0000")));
}

void TestFormatting::last_colour_wins_everywhere_data()
{
    colour_rows();
}

void TestFormatting::last_colour_wins_everywhere()
{
    QFETCH(QString, command);
    QFETCH(bool, background);
    start_with(QStringLiteral("alpha beta gamma"));
    select(0, 5);
    answers->colour_answers.enqueue(QStringLiteral("#ff0000"));
    run_colour(editor, command);
    select(11, 16);
    answers->colour_answers.enqueue(QStringLiteral("#0000ff"));
    run_colour(editor, command);

    QCOMPARE(ranges(command), (Ranges{{0, 5}, {11, 16}}));
    const TagOptions options = TextAreaProbe::tag_table(*editor->text).options(command);
    // A colour command has a single tag, so choosing blue for "gamma" also recolours "alpha". The
    // ranges add up while the colour is replaced.
    QCOMPARE(background ? options.background : options.foreground, std::optional<QString>(QStringLiteral("#0000ff")));
    // The opposite option must stay unset, so that a text colour and a highlight can be combined
    // on the same characters.
    QVERIFY(!(background ? options.foreground : options.background));
    const TagOptions first_word = TextAreaProbe::tag_table(*editor->text).resolve_at(2);
    QCOMPARE(background ? first_word.background : first_word.foreground,
             std::optional<QString>(QStringLiteral("#0000ff")));
}

// ---- base font ---------------------------------------------------------------------------

void TestFormatting::font_size_parsing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("size"); // 0: nothing changes
    QTest::newRow("plain") << QStringLiteral("14") << 14;
    QTest::newRow("blanks around") << QStringLiteral(" 16 ") << 16;
    QTest::newRow("plus sign") << QStringLiteral("+15") << 15;
    // Only a complete whole number is accepted, with blanks around it or a plus sign allowed.
    // Cutting 12.5 to 12 or reading 14 out of "14pt" would break these rows.
    QTest::newRow("decimal") << QStringLiteral("12.5") << 0;
    QTest::newRow("word") << QStringLiteral("douze") << 0;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("blanks only") << QStringLiteral("  ") << 0;
    QTest::newRow("digits then letters") << QStringLiteral("14pt") << 0;
}

void TestFormatting::font_size_parsing()
{
    QFETCH(QString, field);
    QFETCH(int, size);
    editor->current_font = QStringLiteral("DejaVu Serif");
    editor->current_size = field;

    editor->apply_font();

    const QFont font = editor->text->font();
    if (size == 0) {
        // A size that cannot be read rejects the family as well. The start-up font stays complete,
        // not half updated.
        QCOMPARE(font.family(), QStringLiteral("Arial"));
        QCOMPARE(font.pointSize(), 12);
    } else {
        QCOMPARE(font.family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(font.pointSize(), size);
        QCOMPARE(editor->text->actual_base_font().pointSize(), size);
    }
}

void TestFormatting::family_passed_unchanged()
{
    // Not installed here: the name is kept as typed, the system substitutes when drawing.
    editor->current_font = QStringLiteral("some MISSING Face");
    editor->current_size = QStringLiteral("13");
    editor->apply_font();
    QCOMPARE(editor->text->font().family(), QStringLiteral("some MISSING Face"));
    QCOMPARE(editor->text->font().pointSize(), 13);
}

void TestFormatting::bold_keeps_its_font_until_applied_again()
{
    start_with(QStringLiteral("alpha beta"));
    const QString old_family = actual_family(QStringLiteral("Arial"), 12);
    select(0, 5);
    editor->toggle_bold();

    editor->current_font = QStringLiteral("DejaVu Serif");
    editor->current_size = QStringLiteral("20");
    editor->apply_font();

    auto font = TextAreaProbe::tag_table(*editor->text).resolve_at(1).font;
    QVERIFY(font);
    // The bold tag holds a copy of the font from when it was applied, so changing the base font
    // alone does not reach text that is already bold.
    QCOMPARE(font->family, old_family);
    QCOMPARE(font->size, 12);

    select(6, 10);
    editor->toggle_bold();
    // Offset 1 lies in the first word, which was not selected this time. It changes because both
    // words share the tag that was just given the new font.
    font = TextAreaProbe::tag_table(*editor->text).resolve_at(1).font;
    QVERIFY(font);
    QCOMPARE(font->family, actual_family(QStringLiteral("DejaVu Serif"), 20));
    QCOMPARE(font->size, 20);
}

// ---- alignment ---------------------------------------------------------------------------

namespace {

// Lines 1 to 5, each line start noted beside it.
const QString five_lines = QStringLiteral("first\n"       // 0
                                          "second line\n" // 6
                                          "third line\n"  // 18
                                          "fourth line\n" // 29
                                          "fifth");       // 41

} // namespace

void TestFormatting::alignment_tags_created_together_data()
{
    QTest::addColumn<QString>("align");
    for (const char *align : {"left", "center", "right", "justify"})
        QTest::newRow(align) << QString::fromLatin1(align);
}

void TestFormatting::alignment_tags_created_together()
{
    QFETCH(QString, align);
    start_with(five_lines);
    editor->text->set_insert(TextPos{2, 3});
    editor->set_alignment(align);
    // One call creates all four alignment tags in a fixed order, whichever alignment is asked for.
    QCOMPARE(new_tags(),
             (QStringList{QStringLiteral("align_left"), QStringLiteral("align_center"), QStringLiteral("align_right"),
                          QStringLiteral("align_justify")}));
    QCOMPARE(ranges(QStringLiteral("align_") + align), (Ranges{{6, 17}}));
}

void TestFormatting::alignment_takes_whole_lines_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<Ranges>("expected");
    QTest::newRow("middle of line 2 to middle of line 4") << 9 << 33 << Ranges{{6, 40}};
    QTest::newRow("ends at column 0 of line 5") << 9 << 41 << Ranges{{6, 46}};
    QTest::newRow("inside one line") << 20 << 22 << Ranges{{18, 28}};
    QTest::newRow("whole of line 3 with its line end") << 18 << 29 << Ranges{{18, 40}};
}

void TestFormatting::alignment_takes_whole_lines()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(Ranges, expected);
    start_with(five_lines);
    select(from, to);
    editor->set_alignment(QStringLiteral("center"));
    QCOMPARE(ranges(QStringLiteral("align_center")), expected);
}

void TestFormatting::new_alignment_clears_older()
{
    start_with(five_lines);
    editor->text->set_insert(TextPos{1, 2});
    editor->set_alignment(QStringLiteral("right"));
    editor->text->set_insert(TextPos{3, 2});
    editor->set_alignment(QStringLiteral("center"));

    QCOMPARE(ranges(QStringLiteral("align_right")), Ranges{});
    QCOMPARE(ranges(QStringLiteral("align_center")), (Ranges{{18, 28}}));
    QCOMPARE(TextAreaProbe::line_alignment(*editor->text, 1), Qt::AlignLeft);
    QCOMPARE(TextAreaProbe::line_alignment(*editor->text, 3), Qt::AlignHCenter);
}

void TestFormatting::empty_line_clears_every_alignment()
{
    start_with(QStringLiteral("first\n\nthird"));
    select(0, 12);
    editor->set_alignment(QStringLiteral("justify"));
    QVERIFY(!ranges(QStringLiteral("align_justify")).empty());

    editor->text->set_insert(TextPos{2, 0});
    editor->set_alignment(QStringLiteral("right"));

    for (const char *align : {"align_left", "align_center", "align_right", "align_justify"})
        QCOMPARE(ranges(QString::fromLatin1(align)), Ranges{});
    for (int line = 1; line < editor->text->end_position().line; ++line)
        QCOMPARE(TextAreaProbe::line_alignment(*editor->text, line), Qt::AlignLeft);
}

void TestFormatting::unknown_alignment_changes_nothing()
{
    start_with(five_lines);
    editor->text->set_insert(TextPos{2, 1});
    editor->set_alignment(QStringLiteral("right"));
    // Taken after a valid alignment, when the alignment tags already exist, so any later
    // difference would come from the unknown name.
    const QStringList tags = TextAreaProbe::tag_table(*editor->text).names();

    editor->text->set_insert(TextPos{3, 1});
    editor->set_alignment(QStringLiteral("middle"));

    QCOMPARE(TextAreaProbe::tag_table(*editor->text).names(), tags);
    QCOMPARE(ranges(QStringLiteral("align_right")), (Ranges{{6, 17}}));
}

void TestFormatting::block_alignment_shows_data()
{
    QTest::addColumn<QString>("align");
    QTest::addColumn<Qt::Alignment>("shown");
    QTest::newRow("left") << QStringLiteral("left") << Qt::Alignment(Qt::AlignLeft);
    QTest::newRow("center") << QStringLiteral("center") << Qt::Alignment(Qt::AlignHCenter);
    QTest::newRow("right") << QStringLiteral("right") << Qt::Alignment(Qt::AlignRight);
    QTest::newRow("justify") << QStringLiteral("justify") << Qt::Alignment(Qt::AlignJustify);
}

void TestFormatting::block_alignment_shows()
{
    QFETCH(QString, align);
    QFETCH(Qt::Alignment, shown);
    start_with(five_lines);
    select(9, 33);
    editor->set_alignment(align);

    for (int line = 1; line <= 5; ++line) {
        const Qt::Alignment expected = line >= 2 && line <= 4 ? shown : Qt::Alignment(Qt::AlignLeft);
        QCOMPARE(TextAreaProbe::line_alignment(*editor->text, line), expected);
    }
}

// Supplies main() with the application object that widgets need. The moc output is included
// afterwards because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFormatting)
#include "test_formatting.moc"
