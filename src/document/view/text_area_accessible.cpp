/*
 * Answers a screen reader's questions about a text area and carries out its edits, by passing them
 * on to the TextArea. Qt asks the installed factory for an interface, and queries then come in
 * with character indexes. The text area works in byte offsets, so offset() converts on the way in
 * and index() on the way out: in "éa", character 1 is byte 2 in UTF-8. The text queries before, at
 * and after a place share segment(), and the edits all end in replaceText(). No text or position
 * is kept here, so answers follow the document as it stands.
 */
#include "document/view/text_area_accessible.h"

#include "document/model/text_segments.h"
#include "document/view/text_area.h"

namespace {

QAccessibleInterface *text_areas(const QString &class_name, QObject *object)
{
    // The name must match and the object be a widget before the cast, which itself checks nothing
    // at run time. Qt's accessibility cache owns the new interface.
    if (class_name == u"TextArea" && object && object->isWidgetType())
        return new TextAreaAccessible(static_cast<TextArea *>(object));
    // Null lets Qt go on to its other factories.
    return nullptr;
}

} // namespace

void TextAreaAccessible::install()
{
    // Qt keeps one copy of a factory however often it is installed.
    QAccessible::installFactory(text_areas);
}

TextAreaAccessible::TextAreaAccessible(TextArea *text_area) : QAccessibleWidget(text_area, QAccessible::EditableText) {}

TextArea *TextAreaAccessible::area() const
{
    return static_cast<TextArea *>(widget());
}

// With several base classes, each one sits at its own address inside the object. The casts move
// the pointer to the right base, which a bare `this` returned as void * would not do.
void *TextAreaAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TextAreaAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.multiLine = true;
    state.selectableText = true;
    state.focusable = true;
    return state;
}

// An index beyond the text gives size(), the place just before the closing line end, so a reader
// can't reach past it.
qsizetype TextAreaAccessible::offset(int index) const
{
    return std::min(area()->document().offset_of_char(index), area()->document().size());
}

int TextAreaAccessible::index(qsizetype at) const
{
    return static_cast<int>(area()->document().char_index(std::min(at, area()->document().size())));
}

// ---- selection and cursor --------------------------------------------------------------

void TextAreaAccessible::selection(int selection_index, int *start_offset, int *end_offset) const
{
    *start_offset = *end_offset = 0;
    const TextArea *text = area();
    // Only index 0 exists, and a cursor resting on its anchor selects nothing; both cases leave
    // the range at 0, 0.
    if (selection_index != 0 || text->cursor_offset() == text->anchor_offset())
        return;
    *start_offset = index(std::min(text->cursor_offset(), text->anchor_offset()));
    *end_offset = index(std::max(text->cursor_offset(), text->anchor_offset()));
}

int TextAreaAccessible::selectionCount() const
{
    return area()->cursor_offset() == area()->anchor_offset() ? 0 : 1;
}

void TextAreaAccessible::addSelection(int start_offset, int end_offset)
{
    setSelection(0, start_offset, end_offset);
}

void TextAreaAccessible::removeSelection(int selection_index)
{
    if (selection_index == 0)
        area()->set_cursor(area()->cursor_offset(), -1);
}

// The cursor goes to the end and the anchor to the start, so the arguments are swapped on the way
// to set_cursor().
void TextAreaAccessible::setSelection(int selection_index, int start_offset, int end_offset)
{
    if (selection_index == 0)
        area()->set_cursor(offset(end_offset), offset(start_offset));
}

int TextAreaAccessible::cursorPosition() const
{
    return index(area()->cursor_offset());
}

void TextAreaAccessible::setCursorPosition(int position)
{
    area()->set_cursor(offset(position), -1);
}

// ---- text ------------------------------------------------------------------------------

QString TextAreaAccessible::text(int start_offset, int end_offset) const
{
    if (end_offset <= start_offset)
        return {};
    return area()->document().chars(offset(start_offset), offset(end_offset));
}

int TextAreaAccessible::characterCount() const
{
    // char_count() includes the closing line end, which readers are not told about.
    return static_cast<int>(area()->document().char_count() - 1);
}

std::pair<int, int> TextAreaAccessible::segment(int at, QAccessible::TextBoundaryType boundary) const
{
    TextDocument &doc = area()->document();
    const int count = characterCount();
    // The count itself stays allowed: it is the caret's place after the last character, where a
    // character segment is empty.
    at = std::clamp(at, 0, count);
    switch (boundary) {
    case QAccessible::CharBoundary:
        return {at, std::min(at + 1, count)};
    case QAccessible::NoBoundary:
        return {0, count};
    case QAccessible::LineBoundary: {
        // A line as it is shown: one display line of a wrapped line of text, its line end
        // with the last one.
        const qsizetype place = offset(at);
        const int line = doc.line_of(place);
        const auto [start, row_end] = area()->row_bounds(place);
        qsizetype end = row_end;
        // Only the last row of a line takes in the "\n". In "ab\ncd", index 1 gives the row 0 to
        // 2, widened to 3; the second line ends at size() and stays 3 to 5.
        if (end == doc.line_end(line) && end < doc.size())
            ++end;
        return {index(start), index(end)};
    }
    case QAccessible::WordBoundary:
    case QAccessible::SentenceBoundary:
    case QAccessible::ParagraphBoundary: {
        // Read from around the place alone, whatever the line's length.
        const TextSegments::Kind kind = boundary == QAccessible::WordBoundary ? TextSegments::Kind::Word
            : boundary == QAccessible::SentenceBoundary                       ? TextSegments::Kind::Sentence
                                                                              : TextSegments::Kind::Paragraph;
        const auto [start, end] = TextSegments::around(doc, offset(at), kind);
        return {index(start), index(end)};
    }
    }
    // A boundary type not handled above gives an empty stretch.
    return {at, at};
}

QString TextAreaAccessible::textAtOffset(int at, QAccessible::TextBoundaryType boundary, int *start_offset,
                                         int *end_offset) const
{
    const auto [start, end] = segment(at, boundary);
    *start_offset = start;
    *end_offset = end;
    return text(start, end);
}

QString TextAreaAccessible::textBeforeOffset(int at, QAccessible::TextBoundaryType boundary, int *start_offset,
                                             int *end_offset) const
{
    const int start = segment(at, boundary).first;
    if (start <= 0) {
        *start_offset = *end_offset = 0;
        return {};
    }
    // The character just before this segment belongs to the previous one. In "ab\ncd", a line
    // query at 4 starts at 3, so it looks at 2 and returns "ab\n".
    return textAtOffset(start - 1, boundary, start_offset, end_offset);
}

QString TextAreaAccessible::textAfterOffset(int at, QAccessible::TextBoundaryType boundary, int *start_offset,
                                            int *end_offset) const
{
    const int end = segment(at, boundary).second;
    if (end >= characterCount()) {
        *start_offset = *end_offset = characterCount();
        return {};
    }
    // Segments end just past their last character, so `end` is already the first place of the next
    // one.
    return textAtOffset(end, boundary, start_offset, end_offset);
}

// ---- geometry --------------------------------------------------------------------------

QRect TextAreaAccessible::characterRect(int at) const
{
    const QRect shown = area()->character_rect(offset(at));
    // Stop before mapping, which would turn an empty rectangle into a real-looking point on the
    // screen.
    if (shown.isNull())
        return {};
    return QRect(area()->viewport()->mapToGlobal(shown.topLeft()), shown.size());
}

int TextAreaAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint inside = area()->viewport()->mapFromGlobal(point);
    // Points outside the viewport belong to no character, reported as -1.
    if (!area()->viewport()->rect().contains(inside))
        return -1;
    return index(area()->offset_at(inside));
}

void TextAreaAccessible::scrollToSubstring(int start_index, int)
{
    area()->show_offset(offset(start_index));
}

// Reports the whole text as one run without attributes, whichever offset is asked about.
QString TextAreaAccessible::attributes(int, int *start_offset, int *end_offset) const
{
    *start_offset = 0;
    *end_offset = characterCount();
    return {};
}

// ---- editing ---------------------------------------------------------------------------

void TextAreaAccessible::deleteText(int start_offset, int end_offset)
{
    replaceText(start_offset, end_offset, QString());
}

void TextAreaAccessible::insertText(int at, const QString &chars)
{
    replaceText(at, at, chars);
}

void TextAreaAccessible::replaceText(int start_offset, int end_offset, const QString &chars)
{
    // An end before the start is raised to the start, so the call becomes an insertion: 7 to 3
    // replaces nothing and puts `chars` at 7.
    area()->replace_text(offset(start_offset), offset(std::max(start_offset, end_offset)), chars);
}
