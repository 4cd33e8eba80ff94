#include "document/model/edit_history.h"

#include "system/memory_room.h"

#include <algorithm>

qsizetype EditHistory::default_budget()
{
    // An eighth of the memory the process may use, between 256 MiB and 4 GiB: enough to undo
    // a Replace of a very big document, never enough to push the editor out of memory on its
    // own. Under a tight limit, never more than a quarter of it.
    constexpr qsizetype mib = qsizetype(1) << 20;
    const qint64 limit = MemoryRoom::limit();
    return std::clamp<qint64>(limit / 8, std::min<qint64>(256 * mib, limit / 4), 4096 * mib);
}

EditHistory::EditHistory(qsizetype bytes_budget) : budget(bytes_budget) {}

qsizetype EditHistory::bytes_of(const Step &step)
{
    qsizetype total = 0;
    for (const TextEdit &edit : step)
        total += edit.text.size();
    return total;
}

qsizetype EditHistory::size_change(const Step &step)
{
    qsizetype change = 0;
    for (const TextEdit &edit : step)
        change += edit.kind == TextEdit::Kind::Insert ? edit.length : -edit.length;
    return change;
}

bool EditHistory::extends(const TextEdit &last, const TextEdit &edit) const
{
    if (last.kind != edit.kind)
        return false;
    if (edit.kind == TextEdit::Kind::Insert)
        return edit.pos == last.pos + last.length;
    // Backspace runs leftwards, Delete stays in place.
    return edit.pos + edit.length == last.pos || edit.pos == last.pos;
}

void EditHistory::record(TextEdit edit, Grouping grouping)
{
    for (size_t i = applied; i < steps.size(); ++i)
        held -= bytes_of(steps[i]);
    steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(applied), steps.end());
    held += edit.text.size();

    const bool can_join = step_open && !steps.empty();
    if (can_join && grouping == Grouping::SameStep) {
        steps.back().push_back(std::move(edit));
    } else if (can_join && grouping == Grouping::Continue && steps.back().size() == 1
               && extends(steps.back().back(), edit)) {
        TextEdit &last = steps.back().back();
        if (edit.kind == TextEdit::Kind::Delete) {
            if (edit.pos == last.pos) {
                last.text += edit.text;
            } else {
                last.text.prepend(edit.text);
                last.pos = edit.pos;
            }
        }
        last.length += edit.length;
    } else {
        steps.push_back(Step{std::move(edit)});
        applied = steps.size();
        step_open = true;
    }
    keep_within_budget();
}

void EditHistory::keep_within_budget()
{
    // The oldest steps that can be undone go first; if that is not enough, the steps that
    // would be redone last. The latest step stays whatever it holds.
    size_t oldest = 0;
    while (held > budget && oldest + 1 < applied)
        held -= bytes_of(steps[oldest++]);
    if (oldest > 0) {
        steps.erase(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(oldest));
        applied -= oldest;
    }
    while (held > budget && steps.size() > applied + 1) {
        held -= bytes_of(steps.back());
        steps.pop_back();
    }
}

EditHistory::Step *EditHistory::undo()
{
    step_open = false;
    if (applied == 0)
        return nullptr;
    --applied;
    return &steps[applied];
}

EditHistory::Step *EditHistory::redo()
{
    step_open = false;
    if (applied == steps.size())
        return nullptr;
    return &steps[applied++];
}

void EditHistory::settle(const Step &step, qsizetype bytes_before)
{
    held += bytes_of(step) - bytes_before;
    keep_within_budget();
}
