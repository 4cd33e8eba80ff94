/*
 * Classifies a path by asking Qt whether it is a link and exists, then FileStamp whether it is a
 * regular file.
 */
#include "document/file/path_state.h"

#include <QFileInfo>

#include <optional>

PathState PathState::of(const QString &path)
{
    PathState state;
    const QFileInfo entry(path);
    if (entry.isSymLink())
        state.link_target = entry.symLinkTarget();
    // A dangling link ends here: Missing, with link_target set.
    if (!entry.exists())
        return state;
    const std::optional<FileStamp> stamp = FileStamp::of(path);
    state.kind = stamp ? Kind::File : Kind::Other;
    if (stamp)
        state.stamp = *stamp;
    return state;
}
