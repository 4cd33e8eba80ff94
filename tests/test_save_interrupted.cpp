#include "document/file/document_file.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <string_view>

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr std::string_view child_flag = "--save-large-document";

// Large enough that writing it takes a while, with accents and an astral character so
// that every UTF-8 length is on its way to the disk.
QString new_text()
{
    return QStringLiteral("Nouvelle ligne : été, œuvre, naïve, 😀, fin.\n").repeated(700'000);
}

QByteArray old_bytes()
{
    return QByteArray("Ancien texte, qui doit survivre.\n").repeated(30'000);
}

QByteArray read_all(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

// The child: saves the large document over `path` and reports how it went.
int save_large_document(const char *path)
{
    const WriteResult written = DocumentFile::write(QFile::decodeName(path), new_text().toUtf8(), LineEnding::Lf);
    if (!written.ok)
        std::fprintf(stderr, "%s\n", qPrintable(written.error));
    return written.ok ? 0 : 1;
}

// The size of the largest regular file among the entries of `listing` that is not the
// untouched original (same inode, same size), or -1 when there is none. With `links_into`,
// the entries are links, as in /proc/PID/fd, and count only when they point into that folder.
qint64 largest_new_file(const QByteArray &listing, const struct stat &original, std::string_view links_into = {})
{
    DIR *dir = opendir(listing.constData());
    if (!dir)
        return -1;
    qint64 largest = -1;
    char link[4096];
    while (const dirent *entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (!links_into.empty()) {
            const ssize_t length = readlinkat(dirfd(dir), entry->d_name, link, sizeof link);
            if (length <= 0 || !std::string_view(link, static_cast<size_t>(length)).starts_with(links_into))
                continue;
        }
        struct stat info {};
        if (fstatat(dirfd(dir), entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (info.st_ino == original.st_ino && info.st_size == original.st_size)
            continue;
        largest = qMax(largest, static_cast<qint64>(info.st_size));
    }
    closedir(dir);
    return largest;
}

// How many bytes of the new document are on disk. The temporary file may have no name yet
// (O_TMPFILE), so the child's open files are looked at as well as the folder.
qint64 bytes_written(pid_t child, const QByteArray &folder, const struct stat &original)
{
    const QByteArray open_files = "/proc/" + QByteArray::number(child) + "/fd";
    const QByteArray inside = folder + '/';
    return qMax(largest_new_file(folder, original),
                largest_new_file(open_files, original, std::string_view(inside.constData(), size_t(inside.size()))));
}

} // namespace

class TestSaveInterrupted : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killed_save_leaves_old_or_new_data();
    void killed_save_leaves_old_or_new();
};

// Where to kill the saving process: before anything reaches the disk (-1), or once that
// many percent of the new bytes are written; 100 is in the last step, around the move.
// A file with a second name is written in place, after a copy of its old text: killed, it
// holds its old or new text, or the copy holds the old one.
void TestSaveInterrupted::killed_save_leaves_old_or_new_data()
{
    QTest::addColumn<int>("kill_at_percent");
    QTest::addColumn<bool>("in_place");
    for (const bool in_place : {false, true}) {
        for (const int percent : {-1, 0, 1, 10, 25, 50, 75, 90, 99, 100})
            QTest::addRow("%s at %d%%", in_place ? "in place" : "replaced", percent) << percent << in_place;
    }
}

void TestSaveInterrupted::killed_save_leaves_old_or_new()
{
    QFETCH(int, kill_at_percent);
    QFETCH(bool, in_place);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("note.txt"));
    const QByteArray old = old_bytes();
    // The document and its closing line end.
    const QByteArray expected_new = new_text().toUtf8() + '\n';
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }
    const QString second_name = dir.filePath(QStringLiteral("lien.txt"));
    if (in_place)
        QCOMPARE(link(QFile::encodeName(target).constData(), QFile::encodeName(second_name).constData()), 0);
    struct stat original {};
    QCOMPARE(stat(QFile::encodeName(target).constData(), &original), 0);

    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray target_name = QFile::encodeName(target);
    char *const argv[] = {const_cast<char *>(program.constData()), const_cast<char *>(child_flag.data()),
                          const_cast<char *>(target_name.constData()), nullptr};
    pid_t child = 0;
    QCOMPARE(posix_spawn(&child, program.constData(), nullptr, nullptr, argv, environ), 0);

    // Polled without pause: the whole write lasts only some milliseconds.
    const QByteArray folder = QFile::encodeName(dir.path());
    const qint64 kill_at = kill_at_percent < 0 ? -1 : expected_new.size() * kill_at_percent / 100;
    qint64 seen = -1;
    int status = 0;
    bool exited = false;
    QDeadlineTimer patience(std::chrono::minutes(2));
    while (kill_at >= 0 && !patience.hasExpired()) {
        if (waitpid(child, &status, WNOHANG) == child) {
            exited = true;
            break;
        }
        seen = bytes_written(child, folder, original);
        if (seen >= kill_at)
            break;
    }
    if (!exited) {
        kill(child, SIGKILL);
        QCOMPARE(waitpid(child, &status, 0), child);
    }
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (!killed)
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the saving process failed by itself");

    const QByteArray on_disk = read_all(target);
    const QString copy = target + QStringLiteral("~");
    const bool old_in_copy = QFile::exists(copy) && read_all(copy) == old;
    qInfo("%s with %lld of %lld new bytes seen on disk; the file holds the %s bytes%s",
          killed ? "killed" : "finished before the kill", static_cast<long long>(seen),
          static_cast<long long>(expected_new.size()),
          on_disk == old                ? "old"
              : on_disk == expected_new ? "new"
                                        : "wrong",
          old_in_copy ? ", the copy the old ones" : "");
    if (on_disk != old && on_disk != expected_new && !old_in_copy)
        QFAIL(qPrintable(QStringLiteral("the file holds %1 bytes that are neither the old %2 nor the new %3, "
                                        "and no copy holds the old ones")
                             .arg(on_disk.size())
                             .arg(old.size())
                             .arg(expected_new.size())));
    if (in_place) {
        struct stat after {};
        QCOMPARE(stat(QFile::encodeName(second_name).constData(), &after), 0);
        QCOMPARE(after.st_ino, original.st_ino);
        QCOMPARE(after.st_nlink, nlink_t(2));
    }
    if (!killed) {
        QCOMPARE(on_disk, expected_new);
        QVERIFY(!QFile::exists(copy));
    }
}

int main(int argc, char *argv[])
{
    if (argc == 3 && argv[1] == child_flag)
        return save_large_document(argv[2]);
    QCoreApplication app(argc, argv);
    TestSaveInterrupted test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_save_interrupted.moc"
