#include "app/termination_guard.h"
#include "app/text_editor.h"
#include "document/file/text_file_format.h"
#include "support/editor_fixture.h"
#include "support/scripted_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>

// Windows ends programs without signals; its session's end is tested below all the same.
constexpr char no_signals[] = "Windows has no signals to end a program with (SIGTERM, SIGHUP)";

using namespace Qt::StringLiterals;
using Answer = Dialogs::Answer;

// The editor as the program runs it, in a child process of this test program (when
// VELMOR_TEST_CHILD is set): it prints "ready" once it runs, and "question <title>" each time
// it asks, then answers as VELMOR_TEST_ANSWER says ("yes", "no", "cancel"), or waits for ever
// ("wait").
namespace child {

class AnnouncedDialogs : public ScriptedDialogs {
public:
    explicit AnnouncedDialogs(QByteArray how) : answer(std::move(how)) {}

    Answer ask_yes_no_cancel(QWidget *parent, const QString &title, const QString &message) override
    {
        std::printf("question %s\n", title.toUtf8().constData());
        std::fflush(stdout);
        if (answer == "wait") {
            QEventLoop forever;
            forever.exec();
        }
        question_answers.enqueue(answer == "yes" ? Answer::Yes : answer == "no" ? Answer::No : Answer::Cancel);
        return ScriptedDialogs::ask_yes_no_cancel(parent, title, message);
    }

private:
    QByteArray answer;
};

int run()
{
    auto *editor = new TextEditor(std::make_unique<AnnouncedDialogs>(qgetenv("VELMOR_TEST_ANSWER")));
    QObject::connect(editor, &QObject::destroyed, qApp, &QCoreApplication::quit);
    const TerminationGuard guard(*editor);
    if (const QString file = qEnvironmentVariable("VELMOR_TEST_FILE"); !file.isEmpty())
        editor->current_file = file;
    if (const QString text = qEnvironmentVariable("VELMOR_TEST_TEXT"); !text.isEmpty())
        editor->text->insert(TextPos{1, 0}, text);
    editor->show();
    QMetaObject::invokeMethod(
        qApp,
        [] {
            std::printf("ready\n");
            std::fflush(stdout);
            // The display going away: the toolkit ends the process with exit().
            if (qgetenv("VELMOR_TEST_CHILD") == "display-lost")
                std::exit(1);
        },
        Qt::QueuedConnection);
    return QApplication::exec();
}

} // namespace child

namespace {

// A child editor with a home folder of its own.
class Child {
public:
    explicit Child(const QString &text, const QString &answer = u"cancel"_s, const QString &file = {},
                   const QString &role = u"signals"_s)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"VELMOR_TEST_CHILD"_s, role);
        environment.insert(u"VELMOR_TEST_TEXT"_s, text);
        environment.insert(u"VELMOR_TEST_ANSWER"_s, answer);
        environment.insert(u"VELMOR_TEST_FILE"_s, file);
        environment.insert(u"HOME"_s, home.path());
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        process.setProcessEnvironment(environment);
        // On the command line, which reaches the child under Wine as well.
        // Text: the lines end in CR LF on Windows.
        process.start(QCoreApplication::applicationFilePath(), {u"-platform"_s, QGuiApplication::platformName()},
                      QIODevice::ReadWrite | QIODevice::Text);
    }
    ~Child()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    // Waits for the child to print `line`.
    bool said(const QByteArray &line)
    {
        while (!heard.contains(line + '\n')) {
            if (!process.waitForReadyRead(60000))
                return false;
            heard += process.readAllStandardOutput();
        }
        heard.remove(0, heard.indexOf(line + '\n') + line.size() + 1);
        return true;
    }
    void send(int signal)
    {
#ifdef Q_OS_UNIX
        ::kill(static_cast<pid_t>(process.processId()), signal);
#else
        Q_UNUSED(signal);
#endif
    }
    bool finished()
    {
        return process.waitForFinished(60000);
    }
    // In the system's encoding, as the editor writes them.
    QString errors()
    {
        return QString::fromLocal8Bit(process.readAllStandardError());
    }

    QTemporaryDir home;
    QTemporaryDir runtime;
    QProcess process;
    QByteArray heard;
};

// `text` as a save writes it on this system.
QByteArray native(const QByteArray &text)
{
    return TextFileFormat::encode(text, TextFileFormat::native_line_ending());
}

QByteArray read_bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : "<none>"_ba;
}

} // namespace

class TestTermination : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void a_signal_ends_an_editor_without_changes_data();
    void a_signal_ends_an_editor_without_changes();
    void a_signal_asks_about_unsaved_changes_data();
    void a_signal_asks_about_unsaved_changes();
    void a_second_signal_keeps_the_text_in_an_emergency_copy_data();
    void a_second_signal_keeps_the_text_in_an_emergency_copy();
    void a_lost_display_keeps_the_text_in_an_emergency_copy();
    void the_session_end_asks_the_same_question();
};

void TestTermination::a_signal_ends_an_editor_without_changes_data()
{
    QTest::addColumn<int>("signal");
#ifdef Q_OS_UNIX
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
#else
    QSKIP(no_signals);
#endif
}

void TestTermination::a_signal_ends_an_editor_without_changes()
{
    QFETCH(int, signal);
    Child child({});
    QVERIFY(child.said("ready"));
    child.send(signal);
    QVERIFY(child.finished());
    QCOMPARE(child.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.process.exitCode(), 0);
    QVERIFY2(!child.heard.contains("question"), child.heard.constData());
    QCOMPARE(QDir(child.home.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestTermination::a_signal_asks_about_unsaved_changes_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("answer");
#ifdef Q_OS_UNIX
    QTest::newRow("SIGTERM, Non") << int(SIGTERM) << u"no"_s;
    QTest::newRow("SIGHUP, Oui") << int(SIGHUP) << u"yes"_s;
    QTest::newRow("SIGTERM, Annuler") << int(SIGTERM) << u"cancel"_s;
#else
    QSKIP(no_signals);
#endif
}

// As "Quitter": the question first; Oui saves, Non drops the changes, Annuler keeps the editor.
void TestTermination::a_signal_asks_about_unsaved_changes()
{
    QFETCH(int, signal);
    QFETCH(QString, answer);
    QTemporaryDir folder;
    const QString file = folder.filePath(u"notes.txt"_s);
    Child child(u"des notes"_s, answer, file);
    QVERIFY(child.said("ready"));
    child.send(signal);
    QVERIFY2(child.said("question Enregistrer ?"), qPrintable(child.errors()));
    if (answer == u"cancel") {
        // Still there, and asked again at the next request.
        child.send(signal);
        QVERIFY2(child.said("question Enregistrer ?"), qPrintable(child.errors()));
        QCOMPARE(child.process.state(), QProcess::Running);
        return;
    }
    QVERIFY(child.finished());
    QCOMPARE(child.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.process.exitCode(), 0);
    QCOMPARE(read_bytes(file), answer == u"yes" ? "des notes\n"_ba : "<none>"_ba);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), answer == u"yes" ? 1 : 0);
    QCOMPARE(QDir(child.home.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestTermination::a_second_signal_keeps_the_text_in_an_emergency_copy_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("has_file");
    QTest::addColumn<bool>("copy_there");
#ifdef Q_OS_UNIX
    QTest::newRow("untitled: in the home folder") << int(SIGTERM) << false << false;
    QTest::newRow("beside its file") << int(SIGHUP) << true << false;
    QTest::newRow("beside its file, the name taken") << int(SIGTERM) << true << true;
#else
    QSKIP(no_signals);
#endif
}

// The question waits and a second request comes: nobody is there to answer. The text goes to
// a new file, named on standard error, and the process ends by the signal.
void TestTermination::a_second_signal_keeps_the_text_in_an_emergency_copy()
{
    QFETCH(int, signal);
    QFETCH(bool, has_file);
    QFETCH(bool, copy_there);
    QTemporaryDir folder;
    const QString file = folder.filePath(u"notes.txt"_s);
    EditorFixture::write_bytes(file, "le fichier\n");
    if (copy_there)
        EditorFixture::write_bytes(file + u".secours"_s, "une copie d'avant\n");
    Child child(u"perdu?\nnon"_s, u"wait"_s, has_file ? file : QString());
    QVERIFY(child.said("ready"));
    child.send(signal);
    QVERIFY2(child.said("question Enregistrer ?"), qPrintable(child.errors()));
    child.send(signal);
    QVERIFY(child.finished());
    QCOMPARE(child.process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(child.process.exitCode(), signal);

    const QString copy =
        has_file ? file + (copy_there ? u".secours-2"_s : u".secours"_s) : child.home.filePath(u"Sans titre.secours"_s);
    QCOMPARE(child.errors(), u"Velmor : le document non enregistré a été écrit dans « %1 ».\n"_s.arg(copy));
    QCOMPARE(read_bytes(copy), "perdu?\nnon\n"_ba);
    QCOMPARE(QFile::permissions(copy), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(read_bytes(file), "le fichier\n"_ba);
    if (copy_there)
        QCOMPARE(read_bytes(file + u".secours"_s), "une copie d'avant\n"_ba);
}

// When the display goes, the toolkit ends the process itself; the text is kept the same way.
void TestTermination::a_lost_display_keeps_the_text_in_an_emergency_copy()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(u"notes.txt"_s);
    Child child(u"tapé"_s, u"wait"_s, file, u"display-lost"_s);
    QVERIFY(child.said("ready"));
    QVERIFY(child.finished());
    QCOMPARE(child.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.process.exitCode(), 1);
    const QString copy = file + u".secours"_s;
    QCOMPARE(child.errors(), u"Velmor : le document non enregistré a été écrit dans « %1 ».\n"_s.arg(copy));
    QCOMPARE(read_bytes(copy), native("tapé\n"));
}

// The desktop session's end asks as "Quitter" does; where the session manager lets nothing be
// asked, the text goes to an emergency copy.
void TestTermination::the_session_end_asks_the_same_question()
{
    QTemporaryDir home;
    const QByteArray home_before = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    const auto restore = qScopeGuard([&home_before] { qputenv("HOME", home_before); });
    QTemporaryDir folder;
    EditorFixture f;
    f.editor->current_file = folder.filePath(u"notes.txt"_s);
    TerminationGuard guard(*f.editor);
    QVERIFY(guard.session_ends(true));
    QVERIFY(guard.session_ends(false));
    QCOMPARE(f.answers->count(u"question"_s), 0);

    f.type(u"texte"_s);
    QTRY_VERIFY(f.editor->is_modified);
    f.answers->question_answers.enqueue(Answer::Cancel);
    QVERIFY(!guard.session_ends(true));
    QCOMPARE(f.answers->count(u"question"_s), 1);
    QCOMPARE(f.answers->shown.last().title, u"Enregistrer ?"_s);
    f.answers->question_answers.enqueue(Answer::No);
    QVERIFY(guard.session_ends(true));
    QCOMPARE(f.answers->count(u"question"_s), 2);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    QVERIFY(guard.session_ends(false));
    QCOMPARE(f.answers->count(u"question"_s), 2);
    QCOMPARE(read_bytes(folder.filePath(u"notes.txt.secours"_s)), native("texte\n"));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("VELMOR_TEST_CHILD"))
        return child::run();
    TestTermination test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_termination.moc"
