#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

// Where a document's text goes when the editor must end with unsaved changes and nobody can
// be asked: a new file beside the document's own (notes.txt.secours), or in the home folder
// for a document that has none (Sans titre.secours), with a number added when the name is
// taken; where that folder cannot take it, the home folder, then the temporary folder. Only
// the user may read it, and nothing is ever replaced. Velmor never reads it back.
//
// Written with the system's own calls, in the file format of a save, as the program is going
// down.
class EmergencyCopy {
public:
    struct Result {
        QString path;  // where the copy is; empty when none could be written
        QString error; // why not, in French
    };

    static Result write(QByteArrayView text, const std::optional<QString> &file, const QString &home);
    // One line for standard error that names the copy, or says why there is none.
    static QString report(const Result &result);
};
