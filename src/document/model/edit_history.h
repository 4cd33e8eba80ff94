#pragma once

#include <QByteArray>
#include <vector>

// One insertion or deletion of text; offsets are byte offsets into the text.
//
// A deletion keeps the bytes it took away. An insertion keeps none while it stands: its bytes
// are in the document, and undoing it hands them over to the edit, for a redo.
struct TextEdit {
    enum class Kind { Insert, Delete };

    Kind kind = Kind::Insert;
    qsizetype pos = 0;
    qsizetype length = 0;
    QByteArray text;

    bool operator==(const TextEdit &) const = default;
};

// The text-only undo history: tags never enter it and nothing clears it. It holds at most
// `budget` bytes of text: past that, the oldest steps go first, and the latest always stays.
class EditHistory {
public:
    enum class Grouping {
        NewStep,  // the edit starts a step of its own
        Continue, // typing or deleting: joins the open step when it carries on from it
        SameStep, // the second half of one action (typing over a selection, paste over a selection)
    };
    using Step = std::vector<TextEdit>;

    explicit EditHistory(qsizetype budget = default_budget());
    static qsizetype default_budget();

    void record(TextEdit edit, Grouping grouping);
    // The next edit starts a new step, whatever its grouping.
    void close_step() { step_open = false; }

    // The step that undo() or redo() would give, left where it is.
    const Step *to_undo() const { return applied > 0 ? &steps[applied - 1] : nullptr; }
    const Step *to_redo() const { return applied < steps.size() ? &steps[applied] : nullptr; }
    // By how much applying `step` changes the size of the text.
    static qsizetype size_change(const Step &step);

    // The step to take back (its edits to be reversed from last to first), or null. Each of
    // its insertions is then given the bytes it takes out of the document (`keep_undone`).
    Step *undo();
    // The step to apply again, in order, or null; its insertions drop their bytes once
    // applied (`keep_redone`).
    Step *redo();
    // Accounts for the bytes an undone or redone step now holds.
    void settle(const Step &step, qsizetype bytes_before);

    size_t undo_depth() const { return applied; }
    qsizetype bytes() const { return held; }
    static qsizetype bytes_of(const Step &step);

private:
    bool extends(const TextEdit &last, const TextEdit &edit) const;
    void keep_within_budget();

    std::vector<Step> steps;
    size_t applied = 0;
    bool step_open = false;
    qsizetype held = 0;
    qsizetype budget;
};
