/*
 * Finds ids that no account or group uses, and switches the process's effective ids and its groups
 * to them for the life of an object. The real user id stays root's, which lets the destructor
 * switch back.
 */
#include "support/other_user.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

QString system_error(const char *what)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}

bool id_taken(unsigned id)
{
    return getpwuid(id) != nullptr || getgrgid(id) != nullptr;
}

// The groups are set for every thread of the process, as the C library does for the ids.
bool set_groups(const QList<unsigned> &groups)
{
    const std::vector<gid_t> list(groups.begin(), groups.end());
    return setgroups(list.size(), list.data()) == 0;
}

} // namespace

OtherUser OtherUser::unused(int n)
{
    unsigned id = 60999;
    // `found` is the index of the last free id met. If 61000 is taken and 61001 and 61002 are
    // free, n = 1 passes over 61000, counts 61001 as 0 and stops at 61002.
    for (int found = -1; found < n;) {
        ++id;
        if (!id_taken(id))
            ++found;
    }
    OtherUser user;
    user.uid = id;
    user.gid = id;
    return user;
}

QString OtherUser::cannot_act_as_another()
{
    return geteuid() == 0 ? QString() : QStringLiteral("Only root can act as another user.");
}

ActingAs::ActingAs(const OtherUser &user)
{
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? size_t(count) : 0);
    if (count < 0 || getgroups(count, groups.data()) != count) {
        why = system_error("getgroups");
        return;
    }
    saved_groups = QList<unsigned>(groups.begin(), groups.end());
    QList<unsigned> theirs = user.groups;
    theirs.prepend(user.gid);
    // The user id goes last: once it is no longer root's, changing the groups is refused.
    if (!set_groups(theirs))
        why = system_error("setgroups");
    else if (setegid(user.gid) != 0)
        why = system_error("setegid");
    else if (seteuid(user.uid) != 0)
        why = system_error("seteuid");
}

// The user id goes back first, as the other two calls need root.
ActingAs::~ActingAs()
{
    // Root's capabilities come back with its user id.
    if (seteuid(0) != 0 || setegid(0) != 0 || !set_groups(saved_groups))
        qFatal("could not become root again: %s", std::strerror(errno));
}
