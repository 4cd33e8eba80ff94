#include "document/edit_history.h"

bool EditHistory::extends(const TextEdit &last, const TextEdit &edit) const
{
    if (last.kind != edit.kind)
        return false;
    if (edit.kind == TextEdit::Kind::Insert)
        return edit.pos == last.pos + last.text.size();
    // Backspace runs leftwards, Delete stays in place.
    return edit.pos + edit.text.size() == last.pos || edit.pos == last.pos;
}

void EditHistory::record(const TextEdit &edit, Grouping grouping)
{
    if (applied < steps.size())
        steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(applied), steps.end());

    const bool can_join = step_open && !steps.empty() && applied == steps.size();
    if (can_join && grouping == Grouping::SameStep) {
        steps.back().push_back(edit);
        return;
    }
    if (can_join && grouping == Grouping::Continue && steps.back().size() == 1
        && extends(steps.back().back(), edit)) {
        TextEdit &last = steps.back().back();
        if (edit.kind == TextEdit::Kind::Insert) {
            last.text += edit.text;
        } else if (edit.pos == last.pos) {
            last.text += edit.text;
        } else {
            last.text.prepend(edit.text);
            last.pos = edit.pos;
        }
        return;
    }
    steps.push_back(Step{edit});
    applied = steps.size();
    step_open = true;
}

const EditHistory::Step *EditHistory::undo()
{
    step_open = false;
    if (applied == 0)
        return nullptr;
    --applied;
    return &steps[applied];
}

const EditHistory::Step *EditHistory::redo()
{
    step_open = false;
    if (applied == steps.size())
        return nullptr;
    return &steps[applied++];
}
