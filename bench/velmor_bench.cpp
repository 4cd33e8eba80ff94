// Measures Velmor's own code paths on big documents, beside a stock QTextEdit and a stock
// QPlainTextEdit on the same documents, and prints every figure beside its target.
//
//   velmor_bench            all documents, all widgets (each run in a child process, so that
//                           the peak memory is that run's own)
//   velmor_bench --quick    the 10 MB line document only
//   velmor_bench --huge     also a gigabyte of lines (Velmor alone: the stock widgets cannot)
//   velmor_bench --runs N   every figure the median of N runs
//   velmor_bench --only S   only the documents whose name holds S
//   velmor_bench --alone    Velmor only, without the stock widgets
//
// Last, a long text pasted into the Find field, beside a stock QLineEdit.

#include "app/text_editor.h"
#include "bench_documents.h"
#include "document/file/document_file.h"
#include "search/find_replace_dialog.h"
#include "support/paint_counter.h"
#include "support/scripted_dialogs.h"
#include "ui/entry_field.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

namespace {

using Figures = QMap<QString, double>;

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
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toDouble() * 4096.0;
}

// The processor time the process has taken, in ms.
double processor_ms()
{
#ifdef Q_OS_LINUX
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
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

double milliseconds(const QElapsedTimer &timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// One keystroke (press and release), the queued work it causes (the status refresh) and the
// repaint it asks for, done as the event loop does it. A widget that asked for no repaint is
// repainted whole, so no figure ever leaves the drawing out.
template <typename Place>
double keystroke(QWidget *target, QWidget *painted, Qt::Key key, char ch, Place place)
{
    PaintCounter counter;
    painted->installEventFilter(&counter);
    std::vector<double> samples;
    for (int i = 0; i < 21; ++i) {
        place();
        settle();
        counter.paints = 0;
        QElapsedTimer timer;
        timer.start();
        if (key == Qt::Key_Return)
            QTest::keyClick(target, Qt::Key_Return);
        else
            QTest::keyClick(target, ch);
        settle();
        if (counter.paints == 0)
            painted->repaint();
        samples.push_back(milliseconds(timer));
    }
    painted->removeEventFilter(&counter);
    return median(samples);
}

Figures run_velmor(const QString &path, const QString &save_path, bool search)
{
    Figures figures;
    auto dialogs = std::make_unique<ScriptedDialogs>();
    dialogs->open_answers.enqueue(path);
    dialogs->save_answers.enqueue(save_path);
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
    if (asked->count(QStringLiteral("error")) > 0)
        qFatal("the document did not open: %s", qPrintable(asked->shown.last().message));

    // The start, the start of the middle line (the middle of the line when there is one) and
    // the end.
    const int lines = text->end_position().line - 1;
    const TextPos middle = lines > 1 ? TextPos{lines / 2, 0} : text->pos_of(text->document().size() / 2);
    for (const auto &[name, place] :
         {std::pair{QStringLiteral("start"), TextPos{1, 0}}, std::pair{QStringLiteral("middle"), middle},
          std::pair{QStringLiteral("end"), TextPos{lines, 1 << 30}}}) {
        const auto put = [text, place] { text->set_insert(place); };
        figures[QStringLiteral("key ") + name] = keystroke(text, text->viewport(), Qt::Key_A, 'a', put);
        figures[QStringLiteral("enter ") + name] = keystroke(text, text->viewport(), Qt::Key_Return, 0, put);
    }

    if (search) {
        auto *dialog = new FindReplaceDialog(*editor->text, editor);
        dialog->find_entry->set_text(QStringLiteral("le"));
        dialog->replace_entry->set_text(QStringLiteral("la"));
        timer.restart();
        dialog->do_find();
        text->viewport()->repaint();
        figures[QStringLiteral("find")] = milliseconds(timer);

        timer.restart();
        dialog->do_replace();
        settle();
        text->viewport()->repaint();
        figures[QStringLiteral("replace")] = milliseconds(timer);
        delete dialog;
    }

    timer.restart();
    editor->save_as();
    figures[QStringLiteral("save")] = milliseconds(timer);
    figures[QStringLiteral("peak")] = peak_megabytes();
    delete editor;
    return figures;
}

template <typename Widget>
void find_and_replace(Widget &widget, Figures &figures);

template <typename Widget>
Figures run_stock(const QString &path, const QString &save_path, bool search)
{
    Figures figures;
    Widget widget;
    widget.resize(1000, 700);
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget))
        qFatal("the widget never showed");
    QTextDocument *doc = widget.document();

    QElapsedTimer timer;
    timer.start();
    const ReadResult read = DocumentFile::read(path);
    if (!read.ok)
        qFatal("the document did not open: %s", qPrintable(read.error));
    widget.setPlainText(QString::fromUtf8(read.text));
    widget.viewport()->repaint();
    figures[QStringLiteral("open")] = milliseconds(timer);
    settle();

    const int lines = doc->blockCount();
    const int middle = lines > 1 ? doc->findBlockByNumber(lines / 2 - 1).position() : doc->characterCount() / 2;
    for (const auto &[name, place] :
         {std::pair{QStringLiteral("start"), 0}, std::pair{QStringLiteral("middle"), middle},
          std::pair{QStringLiteral("end"), doc->characterCount() - 1}}) {
        const auto put = [&widget, doc, place] {
            QTextCursor cursor(doc);
            cursor.setPosition(place);
            widget.setTextCursor(cursor);
        };
        figures[QStringLiteral("key ") + name] = keystroke(&widget, widget.viewport(), Qt::Key_A, 'a', put);
        figures[QStringLiteral("enter ") + name] = keystroke(&widget, widget.viewport(), Qt::Key_Return, 0, put);
    }
    if (search)
        find_and_replace(widget, figures);

    timer.restart();
    QSaveFile file(save_path);
    file.open(QIODevice::WriteOnly);
    file.write(widget.toPlainText().toUtf8());
    file.commit();
    figures[QStringLiteral("save")] = milliseconds(timer);
    figures[QStringLiteral("peak")] = peak_megabytes();
    return figures;
}

// Find and Replace as the stock widgets can do them.
template <typename Widget>
void find_and_replace(Widget &widget, Figures &figures)
{
    QTextDocument *doc = widget.document();
    // Extra selections are drawn by walking all of them for every line, which never ends on
    // documents this big: the stock widgets mark matches with a character format instead.
    QElapsedTimer timer;
    timer.start();
    QTextCharFormat mark;
    mark.setBackground(QColor(0xfff2cc));
    QTextCursor found(doc);
    QTextCursor batch(doc);
    batch.beginEditBlock();
    for (;;) {
        found = doc->find(QStringLiteral("le"), found, QTextDocument::FindCaseSensitively);
        if (found.isNull())
            break;
        found.mergeCharFormat(mark);
    }
    batch.endEditBlock();
    widget.viewport()->repaint();
    figures[QStringLiteral("find")] = milliseconds(timer);

    // Qt's own undo cannot take a whole-text rewrite of this size: the stock widgets replace
    // their content outright.
    timer.restart();
    widget.setPlainText(widget.toPlainText().replace(QStringLiteral("le"), QStringLiteral("la")));
    widget.viewport()->repaint();
    figures[QStringLiteral("replace")] = milliseconds(timer);
}

// The text of `path` pasted into the Find field, as from another program: the paste, a key at
// its end, what the field holds in memory for it (over the text's size), the processor it
// takes in two seconds of doing nothing (ms a second), empty and then holding the text, and
// closing the dialog. The same with a stock QLineEdit when `stock`.
Figures run_field(const QString &path, bool stock)
{
    Figures figures;
    TextDocument searched;
    TextArea document(searched);
    FindReplaceDialog *dialog = stock ? nullptr : new FindReplaceDialog(document, nullptr);
    QWidget *window = stock ? new QWidget : dialog;
    QWidget *field = stock ? static_cast<QWidget *>(new QLineEdit(window)) : dialog->find_entry;
    QWidget *painted = stock ? field : dialog->find_entry->viewport();
    if (stock)
        static_cast<QLineEdit *>(field)->setMaxLength(std::numeric_limits<int>::max());
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        qFatal("the Find field never showed");
    field->setFocus();
    settle();
    // What the focused field takes while nothing happens, empty: its caret blinking.
    double taken = processor_ms();
    QTest::qWait(2000);
    figures[QStringLiteral("idle, empty")] = (processor_ms() - taken) / 2;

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
    painted->repaint();
    figures[QStringLiteral("paste")] = milliseconds(timer);
    QGuiApplication::clipboard()->clear();
    settle();
    figures[QStringLiteral("memory")] = (resident_bytes() - before) / bytes;

    const auto to_end = [field, dialog] {
        if (dialog)
            dialog->find_entry->set_cursor(dialog->find_entry->document().size(), -1);
        else
            static_cast<QLineEdit *>(field)->end(false);
    };
    figures[QStringLiteral("key end")] = keystroke(field, painted, Qt::Key_A, 'a', to_end);

    taken = processor_ms();
    QTest::qWait(2000);
    figures[QStringLiteral("idle")] = (processor_ms() - taken) / 2;

    timer.restart();
    delete window;
    settle();
    figures[QStringLiteral("close")] = milliseconds(timer);
    return figures;
}

int run_one(const QStringList &args)
{
    const QString widget = args.value(0);
    const QString path = args.value(1);
    const QString save_path = args.value(2);
    const bool search = args.value(3) != u"no-search";
    Figures figures;
    if (widget == u"field" || widget == u"qlineedit")
        figures = run_field(path, widget == u"qlineedit");
    else if (widget == u"velmor")
        figures = run_velmor(path, save_path, search);
    else if (widget == u"qtextedit")
        figures = run_stock<QTextEdit>(path, save_path, search);
    else
        figures = run_stock<QPlainTextEdit>(path, save_path, search);
    for (auto it = figures.cbegin(); it != figures.cend(); ++it)
        std::printf("%s=%.3f\n", qPrintable(it.key()), it.value());
    return 0;
}

// One run in a child process, stopped after `limit` ms (none when 0): nothing comes back then.
Figures run_child(const QString &widget, const QString &path, const QString &save_path, bool search, int limit)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--run"), widget, path, save_path,
                 search ? QStringLiteral("search") : QStringLiteral("no-search")});
    if (!child.waitForFinished(limit > 0 ? limit : -1)) {
        child.kill();
        child.waitForFinished(-1);
        return {};
    }
    Figures figures;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            figures[QString::fromUtf8(line.left(eq))] = line.mid(eq + 1).toDouble();
    }
    return figures;
}

// The median of each figure over `runs` runs.
Figures run_median(int runs, const QString &widget, const QString &path, const QString &save_path, bool search,
                   int limit)
{
    QMap<QString, std::vector<double>> samples;
    for (int i = 0; i < runs; ++i) {
        const Figures figures = run_child(widget, path, save_path, search, limit);
        if (figures.isEmpty())
            return {};
        for (auto it = figures.cbegin(); it != figures.cend(); ++it)
            samples[it.key()].push_back(it.value());
    }
    Figures medians;
    for (auto it = samples.cbegin(); it != samples.cend(); ++it)
        medians[it.key()] = median(it.value());
    return medians;
}

struct Document {
    const char *name;
    BenchDocuments::Kind kind;
    qsizetype bytes;
    // The limit of each figure, in ms or times the file's size; none for a 10 MB document,
    // which is held to the stock widgets' own figures instead.
    QMap<QString, double> targets;
    bool search = true;
    bool stock = true;
    // The stock widgets are stopped after this long (ms; 0: never).
    int stock_limit = 0;
};

const char *const figure_order[] = {"open",      "key start", "key middle", "key end", "enter start", "enter middle",
                                    "enter end", "find",      "replace",    "save",    "peak"};

QMap<QString, double> targets(double open, double key, double enter_middle, double find, double replace, double save,
                              double peak)
{
    QMap<QString, double> limits{
        {QStringLiteral("open"), open}, {QStringLiteral("save"), save}, {QStringLiteral("peak"), peak}};
    for (const char *where : {"start", "middle", "end"}) {
        limits[QStringLiteral("key ") + QLatin1String(where)] = key;
        limits[QStringLiteral("enter ") + QLatin1String(where)] = key;
    }
    limits[QStringLiteral("enter middle")] = enter_middle;
    if (find > 0)
        limits[QStringLiteral("find")] = find;
    if (replace > 0)
        limits[QStringLiteral("replace")] = replace;
    if (save <= 0)
        limits.remove(QStringLiteral("save"));
    return limits;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.value(0) == u"--run")
        return run_one(args.mid(1));

    const bool quick = args.contains(QStringLiteral("--quick"));
    const bool huge = args.contains(QStringLiteral("--huge"));
    const bool alone = args.contains(QStringLiteral("--alone"));
    const qsizetype runs_at = args.indexOf(QStringLiteral("--runs"));
    const int runs = runs_at >= 0 ? std::max(1, args.value(runs_at + 1).toInt()) : 1;
    constexpr qsizetype mb = 1'000'000;
    using Kind = BenchDocuments::Kind;
    std::vector<Document> documents;
    documents.push_back({"10 MB of lines", Kind::Lines, 10 * mb, {}});
    if (!quick) {
        documents.push_back({"10 MB of paragraphs", Kind::Paragraphs, 10 * mb, {}});
        documents.push_back(
            {"50 MB of lines", Kind::Lines, 50 * mb, targets(300, 2, 2, 200, 600, 300, 3), true, true, 600'000});
        documents.push_back({"one 50 MB line of words", Kind::OneLine, 50 * mb, targets(500, 4, 10, 200, 1000, 300, 3),
                             true, true, 120'000});
        documents.push_back(
            {"20 MB of line ends", Kind::LineEnds, 20 * mb, targets(1000, 4, 4, 0, 0, 0, 12), false, true, 120'000});
    }
    if (huge)
        documents.push_back(
            {"1 GB of lines", Kind::Lines, 1000 * mb, targets(6000, 2, 2, 0, 0, 6000, 3), false, false});

    const qsizetype only_at = args.indexOf(QStringLiteral("--only"));
    const QString only = only_at >= 0 ? args.value(only_at + 1) : QString();
    QTemporaryDir folder;
    bool all_met = true;
    for (const Document &document : documents) {
        if (!only.isEmpty() && !QString::fromLatin1(document.name).contains(only))
            continue;
        const QString path = folder.filePath(QStringLiteral("document.txt"));
        const qsizetype lines = BenchDocuments::write(path, document.kind, document.bytes);
        if (lines < 0)
            qFatal("cannot write the benchmark's document");
        const double megabytes = static_cast<double>(QFileInfo(path).size()) / (1024.0 * 1024.0);
        const QString saved = folder.filePath(QStringLiteral("saved.txt"));

        const Figures velmor = run_median(runs, QStringLiteral("velmor"), path, saved, document.search, 0);
        Figures edit;
        Figures plain;
        if (document.stock && !alone) {
            edit = run_median(runs, QStringLiteral("qtextedit"), path, saved, document.search, document.stock_limit);
            plain =
                run_median(runs, QStringLiteral("qplaintextedit"), path, saved, document.search, document.stock_limit);
        }
        QFile::remove(saved);

        std::printf("\n%s (%.1f MB, %lld lines%s)\n", document.name, megabytes, static_cast<long long>(lines),
                    runs > 1 ? qPrintable(QStringLiteral(", medians of %1 runs").arg(runs)) : "");
        std::printf("%-13s %11s %11s %-7s %14s %8s %14s %8s\n", "", "Velmor", "target", "", "QTextEdit", "ratio",
                    "QPlainTextEdit", "ratio");
        // A stock widget's figure and its ratio to Velmor's; its time limit when it passed it.
        const auto stock = [&document, alone](const Figures &figures, const QString &key, const char *unit,
                                              double mine) -> QString {
            if (!document.stock || alone)
                return QStringLiteral("%1 %2").arg(QStringLiteral("-"), 14).arg(QStringLiteral("-"), 8);
            if (figures.isEmpty())
                return QStringLiteral("%1 %2")
                    .arg(QStringLiteral("> %1 s").arg(document.stock_limit / 1000), 14)
                    .arg(QStringLiteral("-"), 8);
            const double theirs = figures.value(key, -1);
            return QStringLiteral("%1 %2 %3x")
                .arg(theirs, 11, 'f', 2)
                .arg(QLatin1String(unit), -2)
                .arg(mine > 0 ? theirs / mine : 0.0, 7, 'f', 2);
        };
        for (const char *name : figure_order) {
            const QString key = QString::fromLatin1(name);
            if (!velmor.contains(key))
                continue;
            const bool peak = key == u"peak";
            const double scale = peak ? megabytes : 1;
            const double mine = velmor.value(key) / scale;
            Figures edit_scaled = edit;
            Figures plain_scaled = plain;
            if (peak) {
                for (Figures *f : {&edit_scaled, &plain_scaled}) {
                    if (f->contains(key))
                        (*f)[key] /= megabytes;
                }
            }
            // A 10 MB document is held to the better of the stock widgets; the others to
            // their own targets.
            double limit = document.targets.value(key, -1);
            if (document.targets.isEmpty()) {
                limit = std::min(edit_scaled.value(key, -1), plain_scaled.value(key, -1));
                if (!edit_scaled.contains(key) || !plain_scaled.contains(key))
                    limit = -1;
            } else if (limit < 0) {
                continue;
            }
            // Without a target (the stock widgets not run), the figure is shown alone.
            const bool judged = limit >= 0;
            const bool met = !judged || mine <= limit;
            all_met = all_met && met;
            const char *unit = peak ? "x" : "ms";
            std::printf("%-13s %8.2f %-2s %8s %-2s %-7s %s %s\n", name, mine, unit,
                        judged ? qPrintable(QString::number(limit, 'f', 2)) : "-", unit,
                        judged ? (met ? "met" : "MISSED") : "", qPrintable(stock(edit_scaled, key, unit, mine)),
                        qPrintable(stock(plain_scaled, key, unit, mine)));
        }
    }
    // A long text pasted into the Find field: at most 2 ms a key, under three times the text
    // in memory, and while idle no more than the empty field's blinking caret takes (twice
    // that, for the noise of a shared machine).
    QMap<QString, double> field_targets{{QStringLiteral("key end"), 2}, {QStringLiteral("memory"), 3}};
    for (const qsizetype size : {10 * mb, 50 * mb}) {
        const QString name = QStringLiteral("Find field, %1 MB pasted").arg(size / mb);
        if (quick && size > 10 * mb)
            continue;
        if (!only.isEmpty() && !name.contains(only))
            continue;
        const QString path = folder.filePath(QStringLiteral("pasted.txt"));
        if (BenchDocuments::write(path, Kind::OneLine, size) < 0)
            qFatal("cannot write the text to paste");
        const Figures field = run_median(runs, QStringLiteral("field"), path, {}, false, 0);
        // The stock line edit is stopped after two minutes.
        const Figures line_edit =
            alone ? Figures() : run_median(runs, QStringLiteral("qlineedit"), path, {}, false, 120'000);
        field_targets[QStringLiteral("idle")] = 2 * field.value(QStringLiteral("idle, empty"));
        std::printf("\n%s\n%-13s %11s %11s %-7s %14s %8s\n", qPrintable(name), "", "Velmor", "target", "", "QLineEdit",
                    "ratio");
        for (const char *figure : {"paste", "key end", "memory", "idle, empty", "idle", "close"}) {
            const QString key = QString::fromLatin1(figure);
            const double mine = field.value(key, -1);
            const double limit = field_targets.value(key, -1);
            const bool met = limit < 0 || mine <= limit;
            all_met = all_met && met;
            const char *unit = key == u"memory" ? "x" : key.startsWith(u"idle") ? "ms/s" : "ms";
            const QString theirs = alone ? QStringLiteral("-")
                : line_edit.isEmpty()
                ? QStringLiteral("> 120 s")
                : QStringLiteral("%1 %2").arg(line_edit.value(key), 0, 'f', 2).arg(QLatin1String(unit));
            const QString ratio = line_edit.isEmpty() || mine <= 0
                ? QStringLiteral("-")
                : QStringLiteral("%1x").arg(line_edit.value(key) / mine, 0, 'f', 1);
            std::printf("%-13s %8.2f %-4s %6s %-4s %-5s %14s %8s\n", figure, mine, unit,
                        limit >= 0 ? qPrintable(QString::number(limit, 'f', 2)) : "-", limit >= 0 ? unit : "",
                        limit >= 0 ? (met ? "met" : "MISSED") : "", qPrintable(theirs), qPrintable(ratio));
        }
    }
    std::printf("\n%s\n", all_met ? "Every target met." : "Some targets missed.");
    return 0;
}
