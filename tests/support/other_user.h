#pragma once

#include <QList>
#include <QString>

// Another user of this machine, as the kernel knows users: a user id and a group id that no
// account or group here has, so that nothing on the machine changes for the test. Only root
// can act as one.
class OtherUser {
public:
    // The `n`-th such user (0, 1, ...), each with a group of its own.
    static OtherUser unused(int n);
    // Why this process cannot act as another user, or an empty text.
    static QString cannot_act_as_another();

    unsigned uid = 0;
    unsigned gid = 0;
    // Groups it belongs to besides its own.
    QList<unsigned> groups;
};

// While it lives, the whole process acts as `user` with its groups: what it creates is the
// user's, and permission bits apply to it. Root again when it goes.
class ActingAs {
public:
    explicit ActingAs(const OtherUser &user);
    ~ActingAs();
    ActingAs(const ActingAs &) = delete;
    ActingAs &operator=(const ActingAs &) = delete;

    // Why the process could not become the user, or an empty text.
    const QString &refused() const { return why; }

private:
    QList<unsigned> saved_groups;
    QString why;
};
