/*
 * Keeps the steps in one vector with `applied` as the boundary: steps before it are in the text,
 * those from it onwards can be redone. Recording drops the redoable tail, then joins the edit to
 * the open step or starts another. Undo and redo only move the boundary and hand out the step; the
 * caller changes the text.
 */
#include "document/edit_history.h"

#include "document/text_file_format.h"

#include <QStringDecoder>

namespace {

constexpr qsizetype pack_from = 1 << 16;

// UTF-8 carries every character but a lone surrogate.
bool survives_utf8(QStringView chars)
{
    const char16_t *units = chars.utf16();
    const qsizetype size = chars.size();
    for (qsizetype i = 0; i < size; ++i) {
        // The mask picks 0xD800 to 0xDFFF: 0xD83D followed by 0xDE00 passes as a pair, while
        // either alone fails.
        if ((units[i] & 0xF800) != 0xD800)
            continue;
        if (!QChar::isHighSurrogate(units[i]) || i + 1 == size || !QChar::isLowSurrogate(units[i + 1]))
            return false;
        ++i;
    }
    return true;
}

} // namespace

QString TextEdit::chars() const
{
    if (packed.isEmpty())
        return text;
    // A leading U+FEFF is a character of the text here, not a mark to drop.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(packed);
}

TextEdit TextEdit::of(Kind kind, qsizetype pos, QStringView chars)
{
    TextEdit edit(kind, pos, QString());
    if (chars.size() >= pack_from && survives_utf8(chars)) {
        edit.packed = TextFileFormat::encode(chars, LineEnding::Lf);
        edit.packed.squeeze();
        edit.packed_size = chars.size();
    } else {
        edit.text = chars.toString();
    }
    return edit;
}

bool EditHistory::extends(const TextEdit &last, const TextEdit &edit) const
{
    if (last.kind != edit.kind || !last.packed.isEmpty() || !edit.packed.isEmpty())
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

    // Undo and redo clear `step_open`, so the next edit after either starts a step even when its
    // grouping asks to join.
    const bool can_join = step_open && !steps.empty() && applied == steps.size();
    if (can_join && grouping == Grouping::SameStep) {
        steps.back().push_back(edit);
        return;
    }
    // A step of two edits, such as a typed-over selection, takes no further typing: merging
    // rewrites a step's single edit.
    if (can_join && grouping == Grouping::Continue && steps.back().size() == 1
        && extends(steps.back().back(), edit)) {
        TextEdit &last = steps.back().back();
        if (edit.kind == TextEdit::Kind::Insert) {
            last.text += edit.text;
        } else if (edit.pos == last.pos) {
            last.text += edit.text;
        } else {
            // Backspacing "c" at 2, then "b" at 1, leaves "bc" at 1, in text order.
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
    // The pointer looks into `steps`, so use it before the next record.
    return &steps[applied];
}

const EditHistory::Step *EditHistory::redo()
{
    step_open = false;
    if (applied == steps.size())
        return nullptr;
    return &steps[applied++];
}
