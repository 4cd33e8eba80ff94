// Measures Velmor's own code paths on big documents, beside a stock QTextEdit and a stock
// QPlainTextEdit on the same documents, and prints every figure beside its target.
//
//   velmor_bench            all documents, all widgets (each run in a child process, so that
//                           the peak memory is that run's own)
//   velmor_bench --quick    the 10 MB line document only

#include "app/text_editor.h"
#include "bench_dialogs.h"
#include "bench_documents.h"
#include "document/document_file.h"
#include "search/find_replace_dialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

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

Figures run_velmor(const QString &path, const QString &save_path)
{
    Figures figures;
    auto dialogs = std::make_unique<BenchDialogs>();
    dialogs->open_path = path;
    dialogs->save_path = save_path;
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

    const int lines = text->index_end().line - 1;
    const auto place_at = [text](int line, bool end_of_line) {
        return [text, line, end_of_line] {
            text->set_insert(TextPos{line, end_of_line ? 1 << 30 : 0});
        };
    };
    for (const auto &[name, line, end_of_line] :
         {std::tuple{QStringLiteral("start"), 1, false}, std::tuple{QStringLiteral("middle"), lines / 2, false},
          std::tuple{QStringLiteral("end"), lines, true}}) {
        figures[QStringLiteral("key ") + name] = keystroke(text, text->viewport(), Qt::Key_A, 'a', place_at(line, end_of_line));
        figures[QStringLiteral("enter ") + name] =
            keystroke(text, text->viewport(), Qt::Key_Return, 0, place_at(line, end_of_line));
    }

    auto *dialog = new FindReplaceDialog(*editor);
    dialog->find_entry->setText(QStringLiteral("le"));
    dialog->replace_entry->setText(QStringLiteral("la"));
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

    timer.restart();
    editor->save_as();
    figures[QStringLiteral("save")] = milliseconds(timer);
    figures[QStringLiteral("peak")] = peak_megabytes();
    delete editor;
    return figures;
}

template <typename Widget>
Figures run_stock(const QString &path, const QString &save_path)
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
    widget.setPlainText(read.text);
    widget.viewport()->repaint();
    figures[QStringLiteral("open")] = milliseconds(timer);
    settle();

    const int lines = doc->blockCount();
    const auto place_at = [&widget, doc](int line, bool end_of_line) {
        return [&widget, doc, line, end_of_line] {
            QTextCursor cursor(doc->findBlockByNumber(line - 1));
            if (end_of_line)
                cursor.movePosition(QTextCursor::EndOfBlock);
            widget.setTextCursor(cursor);
        };
    };
    for (const auto &[name, line, end_of_line] :
         {std::tuple{QStringLiteral("start"), 1, false}, std::tuple{QStringLiteral("middle"), lines / 2, false},
          std::tuple{QStringLiteral("end"), lines, true}}) {
        figures[QStringLiteral("key ") + name] = keystroke(&widget, widget.viewport(), Qt::Key_A, 'a', place_at(line, end_of_line));
        figures[QStringLiteral("enter ") + name] =
            keystroke(&widget, widget.viewport(), Qt::Key_Return, 0, place_at(line, end_of_line));
    }

    // Extra selections are drawn by walking all of them for every line, which never ends on
    // documents this big: the stock widgets mark matches with a character format instead.
    timer.restart();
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

    timer.restart();
    QSaveFile file(save_path);
    file.open(QIODevice::WriteOnly);
    file.write(widget.toPlainText().toUtf8());
    file.commit();
    figures[QStringLiteral("save")] = milliseconds(timer);
    figures[QStringLiteral("peak")] = peak_megabytes();
    return figures;
}

int run_one(const QStringList &args)
{
    const QString widget = args.value(0);
    const QString path = args.value(1);
    const QString save_path = args.value(2);
    Figures figures;
    if (widget == u"velmor")
        figures = run_velmor(path, save_path);
    else if (widget == u"qtextedit")
        figures = run_stock<QTextEdit>(path, save_path);
    else
        figures = run_stock<QPlainTextEdit>(path, save_path);
    for (auto it = figures.cbegin(); it != figures.cend(); ++it)
        std::printf("%s=%.3f\n", qPrintable(it.key()), it.value());
    return 0;
}

Figures run_child(const QString &widget, const QString &path, const QString &save_path)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--run"), widget, path, save_path});
    child.waitForFinished(-1);
    Figures figures;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            figures[QString::fromUtf8(line.left(eq))] = line.mid(eq + 1).toDouble();
    }
    return figures;
}

struct Target {
    const char *figure;
    double limit;
    const char *unit;
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.value(0) == u"--run")
        return run_one(args.mid(1));

    const bool quick = args.contains(QStringLiteral("--quick"));
    QTemporaryDir folder;
    struct Document {
        QString name;
        QString text;
    };
    std::vector<Document> documents;
    documents.push_back({QStringLiteral("10 MB of lines"), BenchDocuments::lines(10'000'000)});
    if (!quick) {
        documents.push_back({QStringLiteral("50 MB of lines"), BenchDocuments::lines(50'000'000)});
        documents.push_back({QStringLiteral("10 MB of paragraphs"), BenchDocuments::paragraphs(10'000'000)});
    }
    const Target targets[] = {
        {"open", 1000, "ms"}, {"key start", 4, "ms"}, {"key middle", 4, "ms"}, {"key end", 4, "ms"},
        {"enter start", 4, "ms"}, {"enter middle", 4, "ms"}, {"enter end", 4, "ms"},
        {"find", 500, "ms"}, {"replace", 1500, "ms"}, {"save", 500, "ms"}, {"peak", 8, "x size"},
    };

    bool all_met = true;
    for (const Document &document : documents) {
        const QString path = folder.filePath(QStringLiteral("document.txt"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        const QByteArray bytes = document.text.toUtf8();
        file.write(bytes);
        file.close();
        const double megabytes = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
        const QString saved = folder.filePath(QStringLiteral("saved.txt"));

        const Figures velmor = run_child(QStringLiteral("velmor"), path, saved);
        const Figures edit = run_child(QStringLiteral("qtextedit"), path, saved);
        const Figures plain = run_child(QStringLiteral("qplaintextedit"), path, saved);

        std::printf("\n%s (%.1f MB, %d lines)\n", qPrintable(document.name), megabytes,
                    static_cast<int>(document.text.count(u'\n') + 1));
        std::printf("%-14s %12s %12s %10s %14s %10s %14s %8s\n", "", "Velmor", "target", "", "QTextEdit",
                    "ratio", "QPlainTextEdit", "ratio");
        // Targets are set for 50 MB; smaller documents are held to the same limits.
        for (const Target &target : targets) {
            const QString key = QString::fromLatin1(target.figure);
            double mine = velmor.value(key, -1);
            double theirs = edit.value(key, -1);
            double plains = plain.value(key, -1);
            double limit = target.limit;
            if (key == u"peak") {
                mine /= megabytes;
                theirs /= megabytes;
                plains /= megabytes;
            }
            const bool met = mine >= 0 && mine <= limit;
            all_met = all_met && met;
            std::printf("%-14s %9.2f %-2s %9.2f %-2s %-10s %11.2f %-2s %7.2fx %11.2f %-2s %7.2fx\n", target.figure,
                        mine, key == u"peak" ? "x" : target.unit, limit, key == u"peak" ? "x" : target.unit,
                        met ? "met" : "MISSED", theirs, key == u"peak" ? "x" : target.unit,
                        mine > 0 ? theirs / mine : 0.0, plains, key == u"peak" ? "x" : target.unit,
                        mine > 0 ? plains / mine : 0.0);
        }
    }
    std::printf("\n%s\n", all_met ? "Every target met." : "Some targets missed.");
    return 0;
}
