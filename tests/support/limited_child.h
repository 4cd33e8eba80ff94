#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a piece of a test in a child process of its own, where a real limit can be put on the
// memory without taking the test program down with it.
class LimitedChild {
public:
    // Why memory limits cannot be tried in this build, or an empty text: AddressSanitizer maps
    // terabytes of shadow memory, holds freed memory back for a while, and dies where the
    // program would have been refused an allocation.
    static QString cannot_limit()
    {
#if defined(__SANITIZE_ADDRESS__)
        return QStringLiteral("AddressSanitizer maps more than any memory limit lets through");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        return QStringLiteral("AddressSanitizer maps more than any memory limit lets through");
#endif
#endif
        return {};
    }

    // The address space the process has mapped now, in bytes.
    static qint64 mapped()
    {
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly))
            return 0;
        return statm.readAll().split(' ').value(0).toLongLong() * ::sysconf(_SC_PAGESIZE);
    }

    // Lets the process map `room` bytes more than it has now, and not one more.
    static bool limit_to(qint64 room)
    {
        const auto most = static_cast<rlim_t>(mapped() + room);
        const struct rlimit limit {
            most, most
        };
        return ::setrlimit(RLIMIT_AS, &limit) == 0;
    }

    // Runs `work` in a forked child, which answers an empty text when all went as it should
    // and what went wrong otherwise. Gives that answer, or how the child ended when it did
    // not end by itself.
    static QString run(const std::function<QString()> &work)
    {
        int channel[2];
        if (::pipe(channel) != 0)
            return QStringLiteral("no pipe: %1").arg(errno);
        const pid_t child = ::fork();
        if (child < 0)
            return QStringLiteral("no child: %1").arg(errno);
        if (child == 0) {
            ::close(channel[0]);
            // Nothing may leave the child but its answer: an exception would carry on with the
            // rest of the test program in it.
            QByteArray answer;
            try {
                answer = work().toUtf8();
            } catch (const std::exception &error) {
                answer = "the command ended in an exception: " + QByteArray(error.what());
            } catch (...) {
                answer = "the command ended in an exception";
            }
            for (qsizetype at = 0; at < answer.size();) {
                const ssize_t written = ::write(channel[1], answer.constData() + at, size_t(answer.size() - at));
                if (written <= 0)
                    break;
                at += written;
            }
            ::_exit(0);
        }
        ::close(channel[1]);
        QByteArray answer;
        char piece[4096];
        for (ssize_t got; (got = ::read(channel[0], piece, sizeof piece)) != 0;) {
            if (got > 0)
                answer.append(piece, got);
            else if (errno != EINTR)
                break;
        }
        ::close(channel[0]);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFSIGNALED(status))
            return QStringLiteral("the child was ended by signal %1 (%2)")
                .arg(WTERMSIG(status))
                .arg(QString::fromLocal8Bit(::strsignal(WTERMSIG(status))));
        return QString::fromUtf8(answer);
    }
};
