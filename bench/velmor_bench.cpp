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

#include "bench_documents.h"
#include "bench_runs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using Figures = BenchRuns::Figures;
using Scenario = BenchRuns::Scenario;

double median(std::vector<double> samples)
{
    // The copy is sorted, and an even count gives the upper middle: the third smallest of four
    // runs.
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// The child's side of run_child: the arguments come in the order it passes them, after --run.
// Every figure goes to stdout as a name=value line, which run_child reads back.
int run_one(const QStringList &args)
{
    const QString widget = args.value(0);
    const QString path = args.value(1);
    const QString save_path = args.value(2);
    // Read for the field runs too, which do not use it, so a valid scenario name has to be passed
    // in any case.
    const Scenario scenario = BenchRuns::scenario(args.value(3));
    Figures figures;
    if (widget == u"field" || widget == u"qlineedit")
        figures = BenchRuns::find_field(path, widget == u"qlineedit");
    else if (widget == u"velmor")
        figures = BenchRuns::velmor(path, save_path, scenario);
    else if (widget == u"qtextedit")
        figures = BenchRuns::text_edit(path, save_path, scenario);
    else
        figures = BenchRuns::plain_text_edit(path, save_path, scenario);
    // Printed only once the run is over, so a child that dies on the way gives no figures at all
    // and not half of them.
    for (auto it = figures.cbegin(); it != figures.cend(); ++it)
        std::printf("%s=%.3f\n", qPrintable(it.key()), it.value());
    return 0;
}

// One run in a child process, stopped after `limit` ms (none when 0): nothing comes back then.
Figures run_child(const QString &widget, const QString &path, const QString &save_path, Scenario scenario, int limit)
{
    QProcess child;
    // The child's messages go straight to this process's stderr. Only the figures are left on the
    // channel that is parsed.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Starts this same program, whose main hands over to run_one when it sees --run first.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--run"), widget, path, save_path, BenchRuns::name(scenario)});
    // -1 waits without end, where the default would give up after 30 seconds.
    if (!child.waitForFinished(limit > 0 ? limit : -1)) {
        child.kill();
        // Waits for the killed child to be gone, so that it takes no processor or memory from the
        // next run.
        child.waitForFinished(-1);
        return {};
    }
    Figures figures;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        // "key start +marks=0.412" is cut at the equals sign into name and number. Lines without
        // one, such as the empty piece after the last line end, are passed over.
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            figures[QString::fromUtf8(line.left(eq))] = line.mid(eq + 1).toDouble();
    }
    return figures;
}

// The median of each figure over `runs` runs.
Figures run_median(int runs, const QString &widget, const QString &path, const QString &save_path, Scenario scenario,
                   int limit)
{
    QMap<QString, std::vector<double>> samples;
    for (int i = 0; i < runs; ++i) {
        const Figures figures = run_child(widget, path, save_path, scenario, limit);
        // One run that gives nothing voids them all: a widget stopped at its limit is not tried
        // again for the runs left, which could each take as long.
        if (figures.isEmpty())
            return {};
        for (auto it = figures.cbegin(); it != figures.cend(); ++it)
            samples[it.key()].push_back(it.value());
    }
    Figures medians;
    // A name is in the map only because a sample was added to it, so median never gets an empty
    // list.
    for (auto it = samples.cbegin(); it != samples.cend(); ++it)
        medians[it.key()] = median(it.value());
    return medians;
}

// A figure's limit: in ms, times the file's size for the peak, or a count; when `over` names
// another figure, this much over that one.
struct Target {
    // Not explicit, so that a bare {2} can be stored as a target. The defaults are also what a map
    // entry holds before it is assigned.
    Target(double limit_ms = -1, QString over_figure = {}) : limit(limit_ms), over(std::move(over_figure)) {}
    // Below 0 means no limit. For the peak it is a multiple of the file's size, not a number of
    // megabytes.
    double limit;
    // Names a figure of the same Velmor run, whose value is added to the limit.
    QString over;
};
using Targets = QMap<QString, Target>;

// One row of the benchmark: what to write, which steps to run on it and what to hold the figures
// to. main fills it by position, so the order of the fields matters.
struct Document {
    const char *name;
    BenchDocuments::Kind kind;
    // The size asked for. The file can come out a little longer, and the size printed is read from
    // the file.
    qsizetype bytes;
    // None for a 10 MB document of plain or searched text, which is held to the stock
    // widgets' own figures instead.
    Targets targets;
    Scenario scenario = Scenario::Search;
    // False leaves the stock widgets out of this document, and their columns show dashes.
    bool stock = true;
    // The stock widgets are stopped after this long (ms; 0: never).
    int stock_limit = 0;
};

// The order of the printed rows. The names must match the keys that bench_runs.cpp writes: a
// figure that is not listed here is neither shown nor judged.
const char *const figure_order[] = {"open",
                                    "key start",
                                    "key middle",
                                    "key end",
                                    "enter start",
                                    "enter middle",
                                    "enter end",
                                    "find",
                                    "marks",
                                    "key start +marks",
                                    "key middle +marks",
                                    "key end +marks",
                                    "enter start +marks",
                                    "enter middle +marks",
                                    "enter end +marks",
                                    "shift+right start",
                                    "shift+right middle",
                                    "shift+right end",
                                    "shift+down start",
                                    "shift+down middle",
                                    "shift+down end",
                                    "word query",
                                    "sentence query",
                                    "line query",
                                    "caret rectangle",
                                    "replace",
                                    "save",
                                    "peak"};

// The three places of type_at and extend_at, spelled as they are in the figures' names.
const char *const places[] = {"start", "middle", "end"};

Targets targets(double open, double key, double enter_middle, double find, double replace, double save, double peak)
{
    // Open and peak always get a target, while a 0 for find, replace or save leaves that figure
    // without one. Those are then shown but not judged.
    Targets limits{{QStringLiteral("open"), {open}}, {QStringLiteral("peak"), {peak}}};
    for (const char *where : places) {
        limits[QStringLiteral("key ") + QLatin1String(where)] = {key};
        limits[QStringLiteral("enter ") + QLatin1String(where)] = {key};
    }
    // Has to follow the loop, which has just given this figure the common key limit. With a key of
    // 4 and an enter_middle of 10, Enter at the start and the end stays at 4 and only the middle
    // gets 10.
    limits[QStringLiteral("enter middle")] = {enter_middle};
    if (find > 0)
        limits[QStringLiteral("find")] = {find};
    if (replace > 0)
        limits[QStringLiteral("replace")] = {replace};
    if (save > 0)
        limits[QStringLiteral("save")] = {save};
    return limits;
}

// Keys with Find's marks on the text: at most `more` ms over the same keys without them.
Targets marked_keys(double more, double peak)
{
    Targets limits{{QStringLiteral("peak"), {peak}}};
    for (const char *where : places) {
        for (const QString &key : {QStringLiteral("key "), QStringLiteral("enter ")}) {
            const QString plain = key + QLatin1String(where);
            // Relative to the same key without marks: with `more` at 0.05 and a plain key of 0.80
            // ms, the marked key may take 0.85 ms.
            limits[plain + QStringLiteral(" +marks")] = {more, plain};
        }
    }
    return limits;
}

Targets selection_keys(double key)
{
    // Only the arrow keys are judged. Open and peak are measured as well and shown without a
    // target.
    Targets limits;
    for (const char *where : places) {
        limits[QStringLiteral("shift+right ") + QLatin1String(where)] = {key};
        limits[QStringLiteral("shift+down ") + QLatin1String(where)] = {key};
    }
    return limits;
}

Targets reader_queries(double query)
{
    Targets limits;
    // The names that read_at_caret gives its figures.
    for (const char *name : {"word query", "sentence query", "line query", "caret rectangle"})
        limits[QLatin1String(name)] = {query};
    return limits;
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to be set before the application is made, which picks its platform then. Windows are
    // laid out and painted in memory, so no display is needed. Children run through this line as
    // well.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    // Comes before the other options are read: a child does its one run and must not start the
    // whole benchmark again.
    if (args.value(0) == u"--run")
        return run_one(args.mid(1));

    const bool quick = args.contains(QStringLiteral("--quick"));
    const bool huge = args.contains(QStringLiteral("--huge"));
    const bool alone = args.contains(QStringLiteral("--alone"));
    const qsizetype runs_at = args.indexOf(QStringLiteral("--runs"));
    // A missing or unreadable number is read as 0 and raised to 1, so there is always a run.
    const int runs = runs_at >= 0 ? std::max(1, args.value(runs_at + 1).toInt()) : 1;
    // Decimal megabytes for the sizes asked for, while the heading divides by 1024 twice: the 10
    // MB document is shown as 9.5 MB.
    constexpr qsizetype mb = 1'000'000;
    using Kind = BenchDocuments::Kind;
    std::vector<Document> documents;
    // The empty targets mean that Velmor is held to the better of the two stock widgets.
    documents.push_back({"10 MB of lines", Kind::Lines, 10 * mb, {}});
    if (!quick) {
        documents.push_back({"10 MB of paragraphs", Kind::Paragraphs, 10 * mb, {}});
        // In order: open 300 ms, keys 2, Enter in the middle 2, find 200, replace 600, save 300
        // and a peak of 3 times the file. The stock widgets are stopped after ten minutes.
        documents.push_back({"50 MB of lines", Kind::Lines, 50 * mb, targets(300, 2, 2, 200, 600, 300, 3),
                             Scenario::Search, true, 600'000});
        documents.push_back({"one 50 MB line of words", Kind::OneLine, 50 * mb, targets(500, 4, 10, 200, 1000, 300, 3),
                             Scenario::Search, true, 120'000});
        // Plain, since there is nothing to find in line ends. The save is still timed and shown,
        // and its 0 leaves it without a target.
        documents.push_back({"20 MB of line ends", Kind::LineEnds, 20 * mb, targets(1000, 4, 4, 0, 0, 0, 12),
                             Scenario::Plain, true, 120'000});
        // A Search run also saves, so the save figure appears here without being judged.
        documents.push_back({"one 50 MB line without spaces", Kind::Base64, 50 * mb,
                             targets(500, 2, 2, 200, 1000, 0, 3), Scenario::Search, true, 120'000});
        documents.push_back({"20 MB of minified JSON", Kind::Json, 20 * mb, targets(300, 2, 2, 200, 1000, 0, 3),
                             Scenario::Search, true, 120'000});
        // Only the keys with marks and the peak have targets. The plain keys are measured first
        // and serve as the base for them.
        documents.push_back({"10 MB of lines, Find marking every e", Kind::Lines, 10 * mb, marked_keys(0.05, 6),
                             Scenario::Marks, true, 300'000});
        documents.push_back({"50 MB of lines, half selected, read aloud", Kind::Lines, 50 * mb, selection_keys(2),
                             Scenario::Selection, true, 120'000});
        // The last value leaves the stock widgets out, so no time limit is needed.
        documents.push_back(
            {"one 8 MB line of words, read aloud", Kind::OneLine, 8 * mb, reader_queries(1), Scenario::Reader, false});
    }
    // Independent of --quick: with both options, the 10 MB and the 1 GB line documents are run.
    if (huge)
        documents.push_back(
            {"1 GB of lines", Kind::Lines, 1000 * mb, targets(6000, 2, 2, 0, 0, 6000, 3), Scenario::Plain, false});

    const qsizetype only_at = args.indexOf(QStringLiteral("--only"));
    // With nothing after --only the filter is empty and lets everything through.
    const QString only = only_at >= 0 ? args.value(only_at + 1) : QString();
    // Deleted with its files when main returns. Each document is written over the one before, so
    // the disk holds one at a time, and one saved copy.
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

        // No time limit for Velmor, and a run without figures ends the benchmark, since there
        // would be nothing to compare.
        const Figures velmor = run_median(runs, QStringLiteral("velmor"), path, saved, document.scenario, 0);
        if (velmor.isEmpty())
            qFatal("Velmor's run on %s gave nothing", document.name);
        Figures edit;
        Figures plain;
        if (document.stock && !alone) {
            // The same file and the same steps as Velmor's, each widget in its own processes.
            edit = run_median(runs, QStringLiteral("qtextedit"), path, saved, document.scenario, document.stock_limit);
            plain = run_median(runs, QStringLiteral("qplaintextedit"), path, saved, document.scenario,
                               document.stock_limit);
        }
        // The saved copy can be as big as the document, so it goes before the next one is written.
        QFile::remove(saved);

        std::printf("\n%s (%.1f MB, %lld lines%s)\n", document.name, megabytes, static_cast<long long>(lines),
                    runs > 1 ? qPrintable(QStringLiteral(", medians of %1 runs").arg(runs)) : "");
        std::printf("%-19s %11s %11s %-7s %14s %8s %14s %8s\n", "", "Velmor", "target", "", "QTextEdit", "ratio",
                    "QPlainTextEdit", "ratio");
        // A stock widget's figure and its ratio to Velmor's; its time limit when it passed it.
        const auto stock = [&document, alone](const Figures &figures, const QString &key, const char *unit,
                                              double mine) -> QString {
            // Dashes in the widths of the two columns, 14 and 8, so that the table stays aligned.
            if (!document.stock || alone)
                return QStringLiteral("%1 %2").arg(QStringLiteral("-"), 14).arg(QStringLiteral("-"), 8);
            // No figures at all is taken as stopped at the limit: 120,000 ms is shown as "> 120
            // s".
            if (figures.isEmpty())
                return QStringLiteral("%1 %2")
                    .arg(QStringLiteral("> %1 s").arg(document.stock_limit / 1000), 14)
                    .arg(QStringLiteral("-"), 8);
            if (!figures.contains(key))
                return QStringLiteral("%1 %2").arg(QStringLiteral("-"), 14).arg(QStringLiteral("-"), 8);
            const double theirs = figures.value(key);
            // 11 for the number, a space and 2 for the unit fill the 14 of the heading, and 7
            // digits with the x fill the 8. A ratio above 1 means that the stock widget needed
            // more than Velmor.
            return QStringLiteral("%1 %2 %3x")
                .arg(theirs, 11, 'f', 2)
                .arg(QLatin1String(unit), -2)
                .arg(mine > 0 ? theirs / mine : 0.0, 7, 'f', 2);
        };
        for (const char *name : figure_order) {
            const QString key = QString::fromLatin1(name);
            // A scenario takes only some of the figures, and rows for the others are left out.
            if (!velmor.contains(key))
                continue;
            const bool peak = key == u"peak";
            const bool count = key == u"marks";
            // The peak is shown as a multiple of the file: 30 MB held for a 10 MB file is 3.00x.
            // The other figures stay as they are.
            const double scale = peak ? megabytes : 1;
            const double mine = velmor.value(key) / scale;
            Figures edit_scaled = edit;
            Figures plain_scaled = plain;
            if (peak) {
                for (Figures *f : {&edit_scaled, &plain_scaled}) {
                    // Indexing a map adds a missing key. In the empty map of a stopped widget that
                    // would leave a 0, and the table would show it in place of the time limit.
                    if (f->contains(key))
                        (*f)[key] /= megabytes;
                }
            }
            // A 10 MB document of plain or searched text is held to the better of the stock
            // widgets; the others to their own targets, and figures without one are shown
            // unjudged.
            double limit = -1;
            if (document.targets.isEmpty()) {
                // Both widgets must have the figure. With --alone, or when one was stopped, the
                // row is not judged.
                if (edit_scaled.contains(key) && plain_scaled.contains(key))
                    limit = std::min(edit_scaled.value(key), plain_scaled.value(key));
            } else if (document.targets.contains(key)) {
                const Target target = document.targets.value(key);
                // The added figure comes from this same Velmor run, so a slower machine raises
                // both sides of the comparison.
                limit = target.limit + (target.over.isEmpty() ? 0 : velmor.value(target.over));
            }
            const bool judged = limit >= 0 && !count;
            // An unjudged figure counts as met, so that it cannot spoil the verdict at the end.
            const bool met = !judged || mine <= limit;
            all_met = all_met && met;
            const char *unit = peak ? "x" : count ? "" : "ms";
            // The precision is an argument: none for the count of marks, two decimals for the
            // rest.
            std::printf("%-19s %8.*f %-2s %8s %-2s %-7s %s %s\n", name, count ? 0 : 2, mine, unit,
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
        // --quick keeps the 10 MB text and skips the 50 MB one.
        if (quick && size > 10 * mb)
            continue;
        // --only filters these by their printed name as well: "Find" keeps both and drops the
        // documents whose names lack the word.
        if (!only.isEmpty() && !name.contains(only))
            continue;
        const QString path = folder.filePath(QStringLiteral("pasted.txt"));
        if (BenchDocuments::write(path, Kind::OneLine, size) < 0)
            qFatal("cannot write the text to paste");
        // The scenario and the empty save path only fill their places in the argument list, since
        // find_field takes neither.
        const Figures field = run_median(runs, QStringLiteral("field"), path, {}, Scenario::Plain, 0);
        // The stock line edit is stopped after two minutes.
        const Figures line_edit =
            alone ? Figures() : run_median(runs, QStringLiteral("qlineedit"), path, {}, Scenario::Plain, 120'000);
        // Known only after the run, so it is set here for each size: an empty field that takes 3
        // ms/s gives a limit of 6.
        field_targets[QStringLiteral("idle")] = 2 * field.value(QStringLiteral("idle, empty"));
        std::printf("\n%s\n%-13s %11s %11s %-7s %14s %8s\n", qPrintable(name), "", "Velmor", "target", "", "QLineEdit",
                    "ratio");
        for (const char *figure : {"paste", "key end", "memory", "idle, empty", "idle", "close"}) {
            const QString key = QString::fromLatin1(figure);
            // -1 marks a figure that is missing.
            const double mine = field.value(key, -1);
            // Paste, the empty field's idle time and close have no target, and the -1 leaves them
            // unjudged.
            const double limit = field_targets.value(key, -1);
            const bool met = limit < 0 || mine <= limit;
            all_met = all_met && met;
            const char *unit = key == u"memory" ? "x" : key.startsWith(u"idle") ? "ms/s" : "ms";
            // --alone is asked about first, since it leaves the map empty too and would otherwise
            // be shown as a run past its time.
            const QString theirs = alone ? QStringLiteral("-")
                : line_edit.isEmpty()
                ? QStringLiteral("> 120 s")
                : QStringLiteral("%1 %2").arg(line_edit.value(key), 0, 'f', 2).arg(QLatin1String(unit));
            // No ratio when there is nothing to compare with, or when Velmor's figure is 0 and
            // cannot be divided by.
            const QString ratio = line_edit.isEmpty() || mine <= 0
                ? QStringLiteral("-")
                : QStringLiteral("%1x").arg(line_edit.value(key) / mine, 0, 'f', 1);
            std::printf("%-13s %8.2f %-4s %6s %-4s %-5s %14s %8s\n", figure, mine, unit,
                        limit >= 0 ? qPrintable(QString::number(limit, 'f', 2)) : "-", limit >= 0 ? unit : "",
                        limit >= 0 ? (met ? "met" : "MISSED") : "", qPrintable(theirs), qPrintable(ratio));
        }
    }
    // Covers the documents and the Find field together. The verdict is in this text alone: the
    // exit code is 0 in both cases.
    std::printf("\n%s\n", all_met ? "Every target met." : "Some targets missed.");
    return 0;
}
