#include "document/view/text_area_accessible.h"

#include "document/view/text_area.h"

#include <QTextBoundaryFinder>

namespace {

QAccessibleInterface *text_areas(const QString &class_name, QObject *object)
{
    if (class_name == u"TextArea" && object && object->isWidgetType())
        return new TextAreaAccessible(static_cast<TextArea *>(object));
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
    return static_cast<int>(area()->document().char_count() - 1);
}

std::pair<int, int> TextAreaAccessible::segment(int at, QAccessible::TextBoundaryType boundary) const
{
    TextDocument &doc = area()->document();
    const int count = characterCount();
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
        if (end == doc.line_end(line) && end < doc.size())
            ++end;
        return {index(start), index(end)};
    }
    default: {
        // Words and sentences are found within the line of text, paragraphs are lines.
        const qsizetype place = offset(at);
        const int line = doc.line_of(place);
        const qsizetype line_start = doc.line_start(line);
        const qsizetype line_end = doc.line_end(line);
        const int first = index(line_start);
        const int paragraph_end = index(std::min(line_end + 1, doc.size()));
        if (boundary == QAccessible::ParagraphBoundary)
            return {first, paragraph_end};
        const QString chars = doc.chars(line_start, line_end);
        QTextBoundaryFinder finder(
            boundary == QAccessible::WordBoundary ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Sentence, chars);
        // The finder counts UTF-16 units; the line's characters are counted here.
        const QString before = doc.chars(line_start, place);
        finder.setPosition(static_cast<int>(before.size()));
        qsizetype from = finder.isAtBoundary() ? before.size() : finder.toPreviousBoundary();
        finder.setPosition(static_cast<int>(std::max<qsizetype>(from, 0)));
        qsizetype to = finder.toNextBoundary();
        from = std::max<qsizetype>(from, 0);
        if (to < 0)
            to = chars.size();
        const auto chars_in = [&chars](qsizetype units) {
            return static_cast<int>(QStringView(chars).first(units).toUcs4().size());
        };
        return {first + chars_in(from), std::min(first + chars_in(to), paragraph_end)};
    }
    }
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
    return textAtOffset(end, boundary, start_offset, end_offset);
}

// ---- geometry --------------------------------------------------------------------------

QRect TextAreaAccessible::characterRect(int at) const
{
    const QRect shown = area()->character_rect(offset(at));
    if (shown.isNull())
        return {};
    return QRect(area()->viewport()->mapToGlobal(shown.topLeft()), shown.size());
}

int TextAreaAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint inside = area()->viewport()->mapFromGlobal(point);
    if (!area()->viewport()->rect().contains(inside))
        return -1;
    return index(area()->offset_at(inside));
}

void TextAreaAccessible::scrollToSubstring(int start_index, int)
{
    area()->show_offset(offset(start_index));
}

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
    area()->replace_text(offset(start_offset), offset(std::max(start_offset, end_offset)), chars);
}
