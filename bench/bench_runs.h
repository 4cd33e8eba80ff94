#pragma once

#include <QMap>
#include <QString>

// One measured run on one document, in this process: Velmor through its own window, or a
// stock Qt widget, each figure in ms (the peak memory in MB); or a long text pasted into the
// Find field.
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
    // The text of `path` pasted into the Find field, as from another program: the paste, a key
    // at its end, what the field holds in memory for it (over the text's size), the processor
    // it takes in two seconds of doing nothing (ms a second), empty and then holding the text,
    // and closing the dialog. The same with a stock QLineEdit when `stock`.
    static Figures find_field(const QString &path, bool stock);
};
