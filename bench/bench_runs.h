#pragma once

#include <QMap>
#include <QString>

// One measured run on one document, in this process: Velmor through its own window, or a
// stock Qt widget, each figure in ms (the peak memory in MB).
class BenchRuns {
public:
    using Figures = QMap<QString, double>;
    enum class Scenario {
        Plain,     // open, keys, save
        Search,    // the same with Find and Replace all
        Marks,     // open, keys, Find all marking a common letter, the same keys again
        Selection, // open, half the text selected, then Shift+arrows, a screen reader following
        Reader,    // open, then what a screen reader asks at the caret
    };
    static QString name(Scenario scenario);
    static Scenario scenario(const QString &name);

    static Figures velmor(const QString &path, const QString &save_path, Scenario scenario);
    static Figures text_edit(const QString &path, const QString &save_path, Scenario scenario);
    static Figures plain_text_edit(const QString &path, const QString &save_path, Scenario scenario);
};
