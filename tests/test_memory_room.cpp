/*
 * Checks the memory limit and the available memory that MemoryRoom reports, and that the undo
 * history keeps to a share of that limit. The table test writes imitation /proc and /sys files
 * under a temporary folder, which MemoryRoom::read takes as its root. The other two set real
 * limits, by setrlimit or a control group, inside a function given to LimitedChild::run; it
 * returns an empty string on success or a message that the test then reports. Those two are
 * skipped where such limits cannot be set.
 */
#include "document/model/edit_history.h"
#include "document/model/text_document.h"
#include "search/text_replace.h"
#include "support/limited_child.h"
#include "system/memory_room.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 mib = 1024 * 1024;
constexpr qint64 gib = 1024 * mib;

using Files = QMap<QString, QByteArray>;

// 16777216 kB are 16 GiB and 12582912 kB are 12 GiB. MemFree is far smaller, so taking it for the
// available memory would fail every row that expects 12 GiB.
const QByteArray meminfo = "MemTotal:       16777216 kB\nMemFree:  1024 kB\nMemAvailable:   12582912 kB\n"_ba;
// The optional field "shared:9" stands before the dash, and the version 1 lines below have none,
// so the file system type has to be found from the dash, not by counting fields from the start.
const QByteArray v2_mount = "31 22 0:28 / /sys/fs/cgroup rw,relatime shared:9 - cgroup2 cgroup2 rw,nsdelegate\n"_ba;
// Four mounts, of which only the third carries the memory controller; the reader must pass over
// the cpu hierarchy and the version 2 mount beside it.
const QByteArray v1_mounts = "31 22 0:28 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
                             "32 31 0:29 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
                             "35 31 0:32 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
                             "41 31 0:38 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n"_ba;

// The memory cgroup (version 1) this process belongs to, when this machine has one the
// process may make groups in.
QString own_v1_memory_group()
{
    QFile groups(u"/proc/self/cgroup"_s);
    if (!groups.open(QIODevice::ReadOnly))
        return {};
    // Each line reads number:controllers:path, as in "4:memory:/a". The controllers are split at
    // commas, so "cpu,memory" matches as well.
    for (const QByteArray &line : groups.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(':');
        if (fields.size() == 3 && fields[1].split(',').contains("memory")) {
            const QString folder = u"/sys/fs/cgroup/memory"_s + QString::fromUtf8(fields[2]);
            if (QFileInfo(folder + u"/memory.limit_in_bytes"_s).isWritable())
                return folder;
        }
    }
    return {};
}

// Opening for writing creates a missing file but not a missing folder, so callers make the folder
// first.
bool put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestMemoryRoom : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reads_the_system_limits_data();
    void reads_the_system_limits();
    void follows_the_process_limits_data();
    void follows_the_process_limits();
    void undo_keeps_within_a_control_group();
};

void TestMemoryRoom::reads_the_system_limits_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<qint64>("available");

    const Files base{{u"/proc/meminfo"_s, meminfo}};
    QTest::newRow("the computer's memory alone") << base << 16 * gib << 12 * gib;

    // Rows build on one another: each newRow stores the map as it stands, and later changes do not
    // reach rows already added.
    Files v2 = base;
    v2[u"/proc/self/mountinfo"_s] = v2_mount;
    v2[u"/proc/self/cgroup"_s] = "0::/user.slice/app.scope\n";
    // "max" means no limit, so the computer's own figures stand although the group is using 256
    // MiB.
    v2[u"/sys/fs/cgroup/user.slice/app.scope/memory.max"_s] = "max\n";
    v2[u"/sys/fs/cgroup/user.slice/app.scope/memory.current"_s] = "268435456\n";
    QTest::newRow("a version 2 group without a limit") << v2 << 16 * gib << 12 * gib;

    v2[u"/sys/fs/cgroup/user.slice/app.scope/memory.max"_s] = "1073741824\n";
    v2[u"/sys/fs/cgroup/user.slice/app.scope/memory.stat"_s] = "anon 4096\nfile 1\ninactive_file 104857600\n";
    // File cache that is inactive can be reclaimed, so it counts as available: 1024 - 256 + 100 =
    // 868 MiB.
    QTest::newRow("a version 2 group's limit") << v2 << gib << gib - 256 * mib + 100 * mib;

    v2[u"/sys/fs/cgroup/user.slice/memory.max"_s] = "536870912\n";
    v2[u"/sys/fs/cgroup/user.slice/memory.current"_s] = "402653184\n";
    // The group above allows 512 MiB and uses 384, leaving 128 MiB. That is less than the 868 MiB
    // of the inner group, and the tighter figures win.
    QTest::newRow("a lower limit on the group above") << v2 << 512 * mib << 128 * mib;

    Files container = base;
    // The mount's root is the group's own path, so that path must be taken off before looking for
    // files: they lie directly in /sys/fs/cgroup, not in docker/7a3 below it.
    container[u"/proc/self/mountinfo"_s] = "620 610 0:40 /docker/7a3 /sys/fs/cgroup ro,nosuid - cgroup2 cgroup rw\n";
    container[u"/proc/self/cgroup"_s] = "0::/docker/7a3\n";
    container[u"/sys/fs/cgroup/memory.max"_s] = "2147483648\n";
    container[u"/sys/fs/cgroup/memory.current"_s] = "1073741824\n";
    QTest::newRow("a container, its group mounted as the root") << container << 2 * gib << gib;

    Files v1 = base;
    v1[u"/proc/self/mountinfo"_s] = v1_mounts;
    v1[u"/proc/self/cgroup"_s] = "9:pids:/\n4:memory:/process_api/43d3\n1:cpu:/\n0::/\n";
    // A version 1 group without a limit shows a huge number instead of a word; being above the
    // computer's memory, it must not raise the 16 GiB.
    v1[u"/sys/fs/cgroup/memory/process_api/43d3/memory.limit_in_bytes"_s] = "9223372036854771712\n";
    v1[u"/sys/fs/cgroup/memory/process_api/43d3/memory.usage_in_bytes"_s] = "1073741824\n";
    v1[u"/sys/fs/cgroup/memory/process_api/43d3/memory.stat"_s] =
        "cache 1\nhierarchical_memory_limit 9223372036854771712\ntotal_inactive_file 209715200\n";
    QTest::newRow("a version 1 group without a limit") << v1 << 16 * gib << 12 * gib;

    v1[u"/sys/fs/cgroup/memory/process_api/43d3/memory.limit_in_bytes"_s] = "2147483648\n";
    // 2048 - 1024 + 200 = 1224 MiB available, the 200 coming from total_inactive_file.
    QTest::newRow("a version 1 group's limit") << v1 << 2 * gib << gib + 200 * mib;

    v1[u"/sys/fs/cgroup/memory/process_api/43d3/memory.stat"_s] =
        "cache 1\nhierarchical_memory_limit 1610612736\ntotal_inactive_file 209715200\n";
    // The inherited limit in memory.stat, 1536 MiB, is below the group's own 2 GiB and takes its
    // place: 1536 - 1024 + 200 = 712 MiB available.
    QTest::newRow("a version 1 group's lower inherited limit") << v1 << 1536 * mib << 512 * mib + 200 * mib;

    Files shared = base;
    shared[u"/proc/self/mountinfo"_s] =
        "35 31 0:32 / /sys/fs/cgroup/cpu,memory rw,relatime - cgroup cgroup rw,cpu,memory\n";
    shared[u"/proc/self/cgroup"_s] = "5:cpu,memory:/g\n";
    shared[u"/sys/fs/cgroup/cpu,memory/g/memory.limit_in_bytes"_s] = "1073741824\n";
    shared[u"/sys/fs/cgroup/cpu,memory/g/memory.usage_in_bytes"_s] = "805306368\n";
    // Here the comma is part of the folder's name as well as of the controller list. 1024 - 768
    // leaves 256 MiB.
    QTest::newRow("a version 1 hierarchy shared by two controllers") << shared << gib << 256 * mib;
}

void TestMemoryRoom::reads_the_system_limits()
{
    QFETCH(Files, files);
    QFETCH(qint64, limit);
    QFETCH(qint64, available);
    QTemporaryDir root;
    for (auto file = files.begin(); file != files.end(); ++file) {
        // The keys are absolute paths, so appending them to the root needs no separator.
        const QString path = root.path() + file.key();
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(put(path, file.value()));
    }
    const MemoryRoom::Figures figures = MemoryRoom::read(root.path());
    QCOMPARE(figures.limit, limit);
    QCOMPARE(figures.available, available);
}

void TestMemoryRoom::follows_the_process_limits_data()
{
    QTest::addColumn<int>("resource");
    QTest::newRow("address space (prlimit --as, ulimit -v)") << int(RLIMIT_AS);
    QTest::newRow("data (prlimit --data, ulimit -d)") << int(RLIMIT_DATA);
}

// Under a limit of its own the process may use that much and no more, and the undo history
// keeps to a share of it.
void TestMemoryRoom::follows_the_process_limits()
{
    QFETCH(int, resource);
    if (const QString why = LimitedChild::cannot_limit(); !why.isEmpty())
        QSKIP(qPrintable(why));
    // The limit is set inside this function and not in the test itself, since an unprivileged
    // process cannot raise a hard limit again once it has lowered it.
    const QString failure = LimitedChild::run([resource]() -> QString {
        const MemoryRoom::Figures before = MemoryRoom::now();
        // RLIMIT_AS counts what is already mapped, so that amount is added to leave 640 MiB of
        // room; for RLIMIT_DATA the 640 MiB are the whole limit.
        const qint64 most = 640 * mib + (resource == RLIMIT_AS ? LimitedChild::mapped() : 0);
        const struct rlimit limit {
            rlim_t(most), rlim_t(most)
        };
        if (::setrlimit(resource, &limit) != 0)
            return u"setrlimit failed"_s;
        const MemoryRoom::Figures under = MemoryRoom::now();
        // A computer or control group that already allowed less keeps its lower figure, hence the
        // minimum.
        if (under.limit != std::min(before.limit, most))
            return u"the limit read is %1, not %2"_s.arg(under.limit).arg(most);
        if (under.available > 640 * mib || under.available <= 0)
            return u"%1 bytes are said to be available under a limit of 640 MiB more"_s.arg(under.available);
        const qint64 budget = EditHistory::default_budget();
        // An eighth of the limit, but no less than the smaller of 256 MiB and a quarter, and no
        // more than 4 GiB. For 640 MiB the eighth is 80 and the quarter 160, so the budget is 160
        // MiB; for 16 GiB it is 2 GiB.
        if (budget != std::clamp(under.limit / 8, std::min(256 * mib, under.limit / 4), 4 * gib))
            return u"the undo history may hold %1 bytes under a limit of %2"_s.arg(budget).arg(under.limit);
        return {};
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// In a control group of 200 MiB, Replace all of 20 MiB back and forth, thirty times: each keeps
// the text it replaced for undo, which the history lets go of once it holds its share of the
// group's limit. The editor is never killed for it.
void TestMemoryRoom::undo_keeps_within_a_control_group()
{
    if (const QString why = LimitedChild::cannot_limit(); !why.isEmpty())
        QSKIP(qPrintable(why));
    const QString parent = own_v1_memory_group();
    if (parent.isEmpty())
        QSKIP("needs a memory control group (version 1) this process may make groups in: root");
    // The process id keeps test runs going on at the same time from sharing a group.
    const QString group = parent + u"/velmor-test-%1"_s.arg(QCoreApplication::applicationPid());
    QVERIFY(QDir().mkdir(group));
    // The kernel removes a group only when no process is left in it, so this has to run after the
    // limited function's process has ended. The guard also covers a check that fails below.
    const auto remove_group = qScopeGuard([&group] { QDir().rmdir(group); });
    QVERIFY(put(group + u"/memory.limit_in_bytes"_s, QByteArray::number(200 * mib)));
    // No swap to escape to: past the limit the group's processes are killed.
    put(group + u"/memory.memsw.limit_in_bytes"_s, QByteArray::number(200 * mib));

    const QString failure = LimitedChild::run([&group]() -> QString {
        // Joining comes before the document is built, because memory is charged to the group a
        // process is in when it allocates it.
        if (!put(group + u"/cgroup.procs"_s, QByteArray::number(::getpid())))
            return u"could not join the control group"_s;
        if (MemoryRoom::limit() > 200 * mib)
            return u"the group's limit is not read: %1"_s.arg(MemoryRoom::limit());
        TextDocument document;
        QByteArray text(20 * mib, 'a');
        // Puts a line end at every 64th byte, which makes 327680 lines of 63 letters.
        for (qsizetype i = 63; i < text.size(); i += 64)
            text[i] = '\n';
        document.replace_all(text);
        // Drops this function's hold on the 20 MiB, which would otherwise count against the group
        // through all the rounds.
        text = QByteArray();
        for (int round = 0; round < 30; ++round) {
            // Even rounds turn a into b and odd rounds turn b back into a, so every round finds
            // matches and replaces all the letters.
            const char from = round % 2 ? 'b' : 'a';
            const char to = round % 2 ? 'a' : 'b';
            const QByteArray find(1, from);
            const QByteArray replacement(1, to);
            const std::optional<TextReplace::Outcome> outcome =
                TextReplace::measure(document.view(), find, replacement);
            if (!outcome)
                return u"round %1 found nothing"_s.arg(round);
            // The size and line ends measured beforehand are announced to rewrite, and the builder
            // must use that same outcome so that the text it makes agrees with them.
            if (!document.rewrite(
                    TextDocument::Outcome{outcome->size, outcome->line_ends},
                    [&](QByteArrayView present) { return TextReplace::build(present, find, replacement, *outcome); }))
                return u"round %1 was refused"_s.arg(round);
        }
        // For 200 MiB the eighth is 25 and the quarter 50, so the budget is 50 MiB. Thirty texts
        // of 20 MiB kept whole would come to 600 MiB, three times the group's limit.
        if (document.history().bytes() > 50 * mib)
            return u"the undo history holds %1 bytes"_s.arg(document.history().bytes());
        return {};
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QTEST_GUILESS_MAIN(TestMemoryRoom)
#include "test_memory_room.moc"
