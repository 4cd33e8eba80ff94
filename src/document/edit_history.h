#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

// One insertion or deletion of text; offsets are UTF-16 offsets into the text.
struct TextEdit {
    enum class Kind { Insert, Delete };

    TextEdit() = default;
    TextEdit(Kind edit_kind, qsizetype at, QString chars) : kind(edit_kind), pos(at), text(std::move(chars)) {}

    Kind kind = Kind::Insert;
    qsizetype pos = 0;
    QString text;
    // A big text (a whole opened or replaced file) is kept as UTF-8 instead, in about half
    // the memory; `text` is then empty.
    QByteArray packed;
    qsizetype packed_size = 0;

    // An edit of `chars`, packed when it is big and packing gives it back exactly.
    static TextEdit of(Kind kind, qsizetype pos, QStringView chars);
    qsizetype size() const { return packed.isEmpty() ? text.size() : packed_size; }
    QString chars() const;

    bool operator==(const TextEdit &) const = default;
};

// The text-only undo history: unlimited, never cleared, tags never enter it.
class EditHistory {
public:
    enum class Grouping {
        NewStep,   // the edit starts a step of its own
        Continue,  // typing or deleting: joins the open step when it carries on from it
        SameStep,  // the second half of one action (typing over a selection, paste over a selection)
    };
    using Step = std::vector<TextEdit>;

    void record(const TextEdit &edit, Grouping grouping);
    // The next edit starts a new step, whatever its grouping.
    void close_step() { step_open = false; }

    bool can_redo() const { return applied < steps.size(); }
    // The step to take back (its edits to be reversed from last to first), or null.
    const Step *undo();
    // The step to apply again, in order, or null.
    const Step *redo();

    size_t undo_depth() const { return applied; }

private:
    bool extends(const TextEdit &last, const TextEdit &edit) const;

    std::vector<Step> steps;
    size_t applied = 0;
    bool step_open = false;
};
