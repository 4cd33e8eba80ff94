#pragma once

#include <QString>

// Why the system refused a file operation, in French, chosen by the error code alone: the
// message catalogue of the process may speak any language, or none.
class SystemError {
public:
    // The system's own wording for `code` (an errno value), in French where it is known,
    // else whatever the system says.
    static QString text(int code);
    // Why a path whose file type is `mode` (st_mode) is not a file Velmor reads or replaces;
    // empty for a regular file.
    static QString not_a_regular_file(unsigned mode);
};
