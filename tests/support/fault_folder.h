#pragma once

#include <QString>
#include <QStringList>

// A folder where saving fails for real: a tiny file system of its own that is full or
// read-only, an immutable flag, permission bits the process has to obey even as root, or a
// file that is a mount point, which nothing may be moved over.
// Each fault answers an empty text once in place, else why this machine refuses it;
// whatever is still in place when the folder goes is undone.
class FaultFolder {
public:
    explicit FaultFolder(const QString &path);
    ~FaultFolder();
    FaultFolder(const FaultFolder &) = delete;
    FaultFolder &operator=(const FaultFolder &) = delete;

    QString path() const { return root; }
    QString file_path(const QString &name) const;
    // Every name in the folder, hidden ones included.
    QStringList entries() const;

    QString mount_small_file_system(int kibibytes);
    // Writes a filler file until the mounted file system has no byte left.
    QString fill_up();
    QString make_read_only();
    QString make_immutable();
    QString refuse_writes_by_permission();
    // Takes from the process the right to give a file to another owner or another group.
    QString refuse_changing_owners();
    // Mounts `file` on itself: it reads as before, but a rename over it fails (EBUSY).
    QString mount_on_itself(const QString &file);
    // Undoes every fault: writable again, with ample room on the mounted file system.
    QString lift();

private:
    QString set_immutable(bool on);
    QString obey_permissions(bool on);
    QString drop_capability(int capability, bool drop);

    QString root;
    bool mounted = false;
    QString mounted_file;
    bool immutable = false;
    bool permissions_obeyed = false;
    bool owners_refused = false;
    bool permission_bits_changed = false;
};
