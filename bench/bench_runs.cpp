/*
 * Measures one scenario on one document and returns its figures by name. velmor drives the
 * editor's own window and run_stock a stock Qt widget through like steps: open, put the caret or a
 * selection somewhere, time keys there, then find, replace and save as the scenario asks. Both go
 * through type_at and extend_at, which time each key with keystroke and median_of. The typed keys
 * really edit the document, so later figures are taken on a text that earlier ones have changed.
 * find_field stands apart and measures one entry field holding a long text.
 */
#include "bench_runs.h"

#include "app/text_editor.h"
#include "document/file/document_file.h"
#include "search/find_replace_dialog.h"
#include "support/paint_counter.h"
#include "support/scripted_dialogs.h"
#include "ui/entry_field.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

namespace {

using Figures = BenchRuns::Figures;
using Scenario = BenchRuns::Scenario;

// What Find all marks in the document of marks: a letter that most words hold.
const QString marked_letter = QStringLiteral("e");

// The highest memory the process has held so far, 0 on other systems. Linux gives ru_maxrss in
// KiB, hence the division. The mark never goes down again, so a second run in the same process
// would inherit the first one's peak.
double peak_megabytes()
{
#ifdef Q_OS_LINUX
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
#else
    return 0;
#endif
}

// What the process holds in memory now, in bytes.
double resident_bytes()
{
    // The second field of statm counts resident pages, taken here as 4,096 bytes each. Without the
    // file the answer is 0.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toDouble() * 4096.0;
}

// The processor time the process has taken, in ms.
double processor_ms()
{
#ifdef Q_OS_LINUX
    // User and system time together: 1 s and 250,000 µs make 1,250 ms. Only the difference between
    // two calls says what a stretch of work took.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3)
        + (static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
#else
    return 0;
#endif
}

double median(std::vector<double> samples)
{
    // With an even count this picks the upper of the two middle samples. The list must not be
    // empty.
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

double milliseconds(const QElapsedTimer &timer)
{
    // Taken from nanoseconds, so that keys well under a millisecond still give a usable figure.
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void settle()
{
    // The second pass catches work that the handlers of the first one queued.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The median of 21 runs of `work`, each after `place`.
double median_of(const std::function<void()> &place, const std::function<void()> &work)
{
    std::vector<double> samples;
    for (int i = 0; i < 21; ++i) {
        // Placing stays outside the timer. What `work` does to the document stays, though: 21 runs
        // of a letter key leave 21 letters behind.
        place();
        QElapsedTimer timer;
        timer.start();
        work();
        samples.push_back(milliseconds(timer));
    }
    return median(samples);
}

// One keystroke (press and release), the queued work it causes (the status refresh) and the
// repaint it asks for, done as the event loop does it. A widget that asked for no repaint is
// repainted whole, so no figure ever leaves the drawing out.
double keystroke(QWidget *painted, const std::function<void()> &press, const std::function<void()> &place)
{
    // The counter must watch the widget that gets the paint events, which for a scroll area is its
    // viewport and not the area itself.
    PaintCounter counter;
    painted->installEventFilter(&counter);
    const double figure = median_of(
        [&] {
            place();
            settle();
            // Reset after placing has settled, so that the repaint caused by moving the caret is
            // not taken for the key's own.
            counter.paints = 0;
        },
        [&] {
            press();
            settle();
            // settle has already run any repaint the key asked for, and repainting again would
            // count the drawing twice.
            if (counter.paints == 0)
                painted->repaint();
        });
    // The counter lives on this stack frame, so it comes off the widget before the function
    // returns.
    painted->removeEventFilter(&counter);
    return figure;
}

std::function<void()> key(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The target is held as a bare pointer and must outlive the returned function.
    return [target, key, modifiers] { QTest::keyClick(target, key, modifiers); };
}

// A letter typed and Enter, at each of the three places.
void type_at(QWidget *target, QWidget *painted, const std::vector<std::pair<QString, std::function<void()>>> &places,
             Figures &figures, const QString &suffix = QString())
{
    for (const auto &[where, place] : places) {
        // Each place is typed at 21 times with the letter, then 21 times with Enter, so one call
        // adds 63 letters and 63 line ends over three places. The suffix keeps a second round from
        // overwriting the first one's figures.
        figures[QStringLiteral("key ") + where + suffix] = keystroke(painted, key(target, Qt::Key_A), place);
        figures[QStringLiteral("enter ") + where + suffix] = keystroke(painted, key(target, Qt::Key_Return), place);
    }
}

// Shift+Right and Shift+Down with half the text selected (from the middle to the start, from
// the start to the middle, from the middle to the end), each followed by what a screen reader
// asks when the caret and the selection move: where they now are, in characters.
void extend_at(QWidget *target, QWidget *painted,
               const std::vector<std::pair<QString, std::function<void()>>> &selections, Figures &figures)
{
    // The target must offer an accessible text interface. It is fetched once, so the lookup is not
    // part of the timing.
    QAccessibleTextInterface *reader = QAccessible::queryAccessibleInterface(target)->textInterface();
    for (const auto &[where, select] : selections) {
        for (const auto &[name, arrow] : {std::pair{QStringLiteral("shift+right "), Qt::Key_Right},
                                          std::pair{QStringLiteral("shift+down "), Qt::Key_Down}}) {
            // The reader's questions belong to the press, so they are timed with the key. An
            // editor that has to count characters from the start of the text to answer them shows
            // it here.
            const auto press = [target, reader, arrow] {
                QTest::keyClick(target, arrow, Qt::ShiftModifier);
                int start = 0;
                int end = 0;
                reader->cursorPosition();
                reader->selection(0, &start, &end);
            };
            // `select` runs before each press, so each key extends a fresh half-text selection and
            // not the one left by the key before.
            figures[name + where] = keystroke(painted, press, select);
        }
    }
}

// What a screen reader asks as the caret moves on a character: where the caret is, then the
// text around it, or where its character is drawn.
void read_at_caret(QWidget *area, Figures &figures)
{
    QAccessibleTextInterface *reader = QAccessible::queryAccessibleInterface(area)->textInterface();
    // The caret moves on before each question, outside the timer, so that a question is not asked
    // twice at the same offset while there is text left to the right.
    const auto move_on = [area] {
        QTest::keyClick(area, Qt::Key_Right);
        settle();
    };
    for (const auto &[name, boundary] : {std::pair{QStringLiteral("word query"), QAccessible::WordBoundary},
                                         std::pair{QStringLiteral("sentence query"), QAccessible::SentenceBoundary},
                                         std::pair{QStringLiteral("line query"), QAccessible::LineBoundary}}) {
        // Only the question is timed, with the caret lookup it needs. The four figures together
        // walk the caret 84 characters, 21 for each.
        figures[name] = median_of(move_on, [reader, boundary] {
            int start = 0;
            int end = 0;
            reader->textAtOffset(reader->cursorPosition(), boundary, &start, &end);
        });
    }
    figures[QStringLiteral("caret rectangle")] =
        median_of(move_on, [reader] { reader->characterRect(reader->cursorPosition()); });
}

std::unique_ptr<FindReplaceDialog> find_dialog(TextEditor *editor, const QString &find, const QString &replacement)
{
    // The caller owns the dialog, which works on the editor's text and so must go before the
    // editor does.
    auto dialog = std::make_unique<FindReplaceDialog>(*editor->text, editor);
    dialog->find_entry->set_text(find);
    dialog->replace_entry->set_text(replacement);
    return dialog;
}

// Find and Replace as the stock widgets can do them.
template <typename Widget>
void stock_find(Widget &widget, const QString &pattern, Figures &figures)
{
    QTextDocument *doc = widget.document();
    // Extra selections are drawn by walking all of them for every line, which never ends on
    // documents this big: the stock widgets mark matches with a character format instead.
    QElapsedTimer timer;
    // The time covers the search, the formatting, the layout that follows the edit block and one
    // repaint.
    timer.start();
    QTextCharFormat mark;
    mark.setBackground(QColor(0xfff2cc));
    QTextCursor found(doc);
    QTextCursor batch(doc);
    // One edit block around all the format changes: the document is laid out once at its end and
    // not after each match.
    batch.beginEditBlock();
    double marks = 0;
    for (;;) {
        // Searching from a cursor that holds a match goes on after that match, so the loop moves
        // forward and matches never overlap. A null cursor means none is left.
        found = doc->find(pattern, found, QTextDocument::FindCaseSensitively);
        if (found.isNull())
            break;
        found.mergeCharFormat(mark);
        ++marks;
    }
    batch.endEditBlock();
    widget.viewport()->repaint();
    figures[QStringLiteral("find")] = milliseconds(timer);
    figures[QStringLiteral("marks")] = marks;
}

template <typename Widget>
void stock_replace(Widget &widget, Figures &figures)
{
    // Qt's own undo cannot take a whole-text rewrite of this size: the stock widgets replace
    // their content outright.
    QElapsedTimer timer;
    timer.start();
    // Replaces inside words too: leçon becomes laçon. Setting the text afresh also drops the marks
    // that stock_find left, so the find figures have to be taken first.
    widget.setPlainText(widget.toPlainText().replace(QStringLiteral("le"), QStringLiteral("la")));
    widget.viewport()->repaint();
    figures[QStringLiteral("replace")] = milliseconds(timer);
}

template <typename Widget>
Figures run_stock(const QString &path, const QString &save_path, Scenario scenario)
{
    Figures figures;
    Widget widget;
    // The same size as the editor in velmor, so that both have a like area to paint.
    widget.resize(1000, 700);
    widget.show();
    // A window not yet exposed would not paint, and the figures would leave the drawing out.
    if (!QTest::qWaitForWindowExposed(&widget))
        qFatal("the widget never showed");
    QTextDocument *doc = widget.document();

    QElapsedTimer timer;
    timer.start();
    // Reading the file and decoding its UTF-8 both count in the open figure.
    const ReadResult read = DocumentFile::read(path);
    if (!read.ok)
        qFatal("the document did not open: %s", qPrintable(read.error));
    widget.setPlainText(QString::fromUtf8(read.text));
    widget.viewport()->repaint();
    figures[QStringLiteral("open")] = milliseconds(timer);
    settle();

    // The places are found again at each key: keys before may have moved them.
    const auto middle = [doc] {
        // Blocks count from 0: with 200 lines this is block 99, the hundredth line, where velmor's
        // own middle falls too. A one-line document has 64 lines after the 63 Enters of type_at,
        // still under 100, so its middle remains that of the text.
        const int lines = doc->blockCount();
        return lines > 100 ? doc->findBlockByNumber(lines / 2 - 1).position() : doc->characterCount() / 2;
    };
    const auto start = [] { return 0; };
    // characterCount includes the final paragraph separator, so the last caret position is one
    // less: 3 for "abc".
    const auto end = [doc] { return doc->characterCount() - 1; };
    // The places are passed as functions and worked out at each call. The same function for both
    // gives a bare caret, two different ones a selection with the caret at `position`.
    const auto put = [&widget, doc](std::function<int()> anchor, std::function<int()> position) {
        return [&widget, doc, anchor, position] {
            QTextCursor cursor(doc);
            cursor.setPosition(anchor());
            cursor.setPosition(position(), QTextCursor::KeepAnchor);
            widget.setTextCursor(cursor);
        };
    };
    if (scenario == Scenario::Selection) {
        extend_at(&widget, widget.viewport(),
                  {{QStringLiteral("start"), put(middle, start)},
                   {QStringLiteral("middle"), put(start, middle)},
                   {QStringLiteral("end"), put(middle, end)}},
                  figures);
    } else {
        const std::vector<std::pair<QString, std::function<void()>>> places{
            {QStringLiteral("start"), put(start, start)},
            {QStringLiteral("middle"), put(middle, middle)},
            {QStringLiteral("end"), put(end, end)}};
        type_at(&widget, widget.viewport(), places, figures);
        // The keys without marks come first, since the marks would weigh on them. The same places
        // then give the figures to compare.
        if (scenario == Scenario::Marks) {
            stock_find(widget, marked_letter, figures);
            type_at(&widget, widget.viewport(), places, figures, QStringLiteral(" +marks"));
        } else if (scenario == Scenario::Search) {
            stock_find(widget, QStringLiteral("le"), figures);
            stock_replace(widget, figures);
        }
    }
    if (scenario == Scenario::Plain || scenario == Scenario::Search) {
        timer.restart();
        // QSaveFile writes to a temporary file and puts it in place at commit, so the figure holds
        // the conversion to UTF-8, the writing and that last step.
        QSaveFile file(save_path);
        file.open(QIODevice::WriteOnly);
        file.write(widget.toPlainText().toUtf8());
        file.commit();
        figures[QStringLiteral("save")] = milliseconds(timer);
    }
    // Taken last, so that it covers everything the run did.
    figures[QStringLiteral("peak")] = peak_megabytes();
    return figures;
}

} // namespace

QString BenchRuns::name(Scenario scenario)
{
    // In the order of the enum, whose value is the index: a new scenario needs its name at the
    // same position here, and a place in the list of scenario() below.
    static const char *const names[] = {"plain", "search", "marks", "selection", "reader"};
    return QString::fromLatin1(names[static_cast<int>(scenario)]);
}

BenchRuns::Scenario BenchRuns::scenario(const QString &name)
{
    // The reverse of name(), used by a child process to read its argument. qFatal ends the
    // process, so nothing is returned for an unknown name.
    for (const Scenario s :
         {Scenario::Plain, Scenario::Search, Scenario::Marks, Scenario::Selection, Scenario::Reader}) {
        if (BenchRuns::name(s) == name)
            return s;
    }
    qFatal("no such scenario: %s", qPrintable(name));
}

Figures BenchRuns::velmor(const QString &path, const QString &save_path, Scenario scenario)
{
    Figures figures;
    // Queued answers take the place of the file dialogs: one path to open and one to save to, for
    // the single open_file and save_as of a run.
    auto dialogs = std::make_unique<ScriptedDialogs>();
    dialogs->open_answers.enqueue(path);
    dialogs->save_answers.enqueue(save_path);
    // The dialogs are about to be moved into the editor. This pointer stays only to look at what
    // was shown, and is good no longer than the editor.
    const ScriptedDialogs *asked = dialogs.get();
    auto *editor = new TextEditor(std::move(dialogs));
    editor->resize(1000, 700);
    editor->show();
    if (!QTest::qWaitForWindowExposed(editor))
        qFatal("the editor never showed");
    TextArea *text = editor->text;

    QElapsedTimer timer;
    timer.start();
    editor->open_file();
    text->viewport()->repaint();
    figures[QStringLiteral("open")] = milliseconds(timer);
    settle();
    // Looked at after settle, so that an error shown from queued work is seen as well.
    if (asked->count(QStringLiteral("error")) > 0)
        qFatal("the document did not open: %s", qPrintable(asked->shown.last().message));

    // The start, the start of the middle line (the middle of the text when it has few, long
    // lines) and the end, found again at each key: keys before may have moved them.
    const auto middle = [text] {
        const int lines = text->end_position().line - 1;
        return lines > 100 ? TextPos{lines / 2, 0} : text->pos_of(text->document().size() / 2);
    };
    const auto start = [] { return TextPos{1, 0}; };
    // Column 1 << 30 is 1,073,741,824, more than the gigabyte of the biggest document, so it lies
    // past the end of any line in the benchmark.
    const auto end = [text] { return TextPos{text->end_position().line - 1, 1 << 30}; };
    const auto put = [text](std::function<TextPos()> anchor, std::function<TextPos()> cursor) {
        return [text, anchor, cursor] {
            text->set_insert(cursor());
            text->select(anchor(), cursor());
        };
    };
    if (scenario == Scenario::Selection) {
        extend_at(text, text->viewport(),
                  {{QStringLiteral("start"), put(middle, start)},
                   {QStringLiteral("middle"), put(start, middle)},
                   {QStringLiteral("end"), put(middle, end)}},
                  figures);
    } else if (scenario == Scenario::Reader) {
        // The caret is placed once. read_at_caret then walks it to the right from there.
        text->set_insert(middle());
        settle();
        read_at_caret(text, figures);
    } else {
        const std::vector<std::pair<QString, std::function<void()>>> places{
            {QStringLiteral("start"), put(start, start)},
            {QStringLiteral("middle"), put(middle, middle)},
            {QStringLiteral("end"), put(end, end)}};
        type_at(text, text->viewport(), places, figures);
        if (scenario == Scenario::Marks) {
            // Built before the timer restarts, so that find holds the search, the marking and one
            // repaint. The dialog lives until the block ends, through the second round of keys.
            const auto dialog = find_dialog(editor, marked_letter, QString());
            timer.restart();
            dialog->do_find();
            text->viewport()->repaint();
            figures[QStringLiteral("find")] = milliseconds(timer);
            type_at(text, text->viewport(), places, figures, QStringLiteral(" +marks"));
        } else if (scenario == Scenario::Search) {
            // The same words as in the stock widgets' search, so that the figures can be compared.
            const auto dialog = find_dialog(editor, QStringLiteral("le"), QStringLiteral("la"));
            timer.restart();
            dialog->do_find();
            text->viewport()->repaint();
            figures[QStringLiteral("find")] = milliseconds(timer);

            // Restarted, so that replace does not include the search above.
            timer.restart();
            dialog->do_replace();
            // Work that the replacement leaves in the event queue counts in its time.
            settle();
            text->viewport()->repaint();
            figures[QStringLiteral("replace")] = milliseconds(timer);
        }
    }
    if (scenario == Scenario::Plain || scenario == Scenario::Search) {
        timer.restart();
        editor->save_as();
        figures[QStringLiteral("save")] = milliseconds(timer);
    }
    figures[QStringLiteral("peak")] = peak_megabytes();
    // Counted once the peak is taken: the marks are copied out to be counted.
    if (scenario == Scenario::Marks)
        figures[QStringLiteral("marks")] =
            static_cast<double>(text->document().tags().ranges(QStringLiteral("found")).size());
    // `asked` and `text` must not be used from here on, which is why the marks are counted above.
    delete editor;
    return figures;
}

Figures BenchRuns::text_edit(const QString &path, const QString &save_path, Scenario scenario)
{
    return run_stock<QTextEdit>(path, save_path, scenario);
}

Figures BenchRuns::plain_text_edit(const QString &path, const QString &save_path, Scenario scenario)
{
    return run_stock<QPlainTextEdit>(path, save_path, scenario);
}

Figures BenchRuns::find_field(const QString &path, bool stock)
{
    Figures figures;
    TextDocument searched;
    TextArea document(searched);
    // Null for the stock field, and to_end below tells the two cases apart by it. The text area it
    // works on is declared before it and outlives it, since the window is deleted before the
    // function returns.
    FindReplaceDialog *dialog = stock ? nullptr : new FindReplaceDialog(document, nullptr);
    QWidget *window = stock ? new QWidget : dialog;
    // The line edit is a child of the window and is deleted with it.
    QWidget *field = stock ? static_cast<QWidget *>(new QLineEdit(window)) : dialog->find_entry;
    // The dialog's entry draws in a viewport, a line edit draws on itself. keystroke has to watch
    // the one that paints.
    QWidget *painted = stock ? field : dialog->find_entry->viewport();
    // The default maximum of 32,767 characters would cut the pasted text.
    if (stock)
        static_cast<QLineEdit *>(field)->setMaxLength(std::numeric_limits<int>::max());
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        qFatal("the Find field never showed");
    // The field needs the focus for its caret to blink in the idle figures.
    field->setFocus();
    settle();
    // What the focused field takes while nothing happens, empty: its caret blinking.
    double taken = processor_ms();
    QTest::qWait(2000);
    // Halved to give ms per second: 10 ms of processor over the two seconds is a figure of 5.
    figures[QStringLiteral("idle, empty")] = (processor_ms() - taken) / 2;

    // Taken before the text is read. The file's bytes go at the end of the block and the clipboard
    // is cleared before the second reading, so what remains is mostly what the field keeps.
    const double before = resident_bytes();
    double bytes = 0;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read the text to paste");
        const QByteArray text = file.readAll();
        bytes = static_cast<double>(text.size());
        QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
    }
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    settle();
    // Painted whole on top of what settle did, so that the paste figure holds at least one full
    // drawing.
    painted->repaint();
    figures[QStringLiteral("paste")] = milliseconds(timer);
    QGuiApplication::clipboard()->clear();
    settle();
    // A ratio to the size of the file: 25 MB more for a 10 MB text gives 2.5.
    figures[QStringLiteral("memory")] = (resident_bytes() - before) / bytes;

    const auto to_end = [field, dialog] {
        if (dialog)
            dialog->find_entry->set_cursor(dialog->find_entry->document().size(), -1);
        else
            static_cast<QLineEdit *>(field)->end(false);
    };
    figures[QStringLiteral("key end")] = keystroke(painted, key(field, Qt::Key_A), to_end);

    // The same measure as for the empty field, now with the text in it, so that the two can be set
    // side by side.
    taken = processor_ms();
    QTest::qWait(2000);
    figures[QStringLiteral("idle")] = (processor_ms() - taken) / 2;

    timer.restart();
    // Takes the field and the dialog with it, so `field`, `painted` and `dialog` are not to be
    // used after this. Freeing the text is part of the close figure.
    delete window;
    settle();
    figures[QStringLiteral("close")] = milliseconds(timer);
    return figures;
}
