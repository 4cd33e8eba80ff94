#pragma once

#include <QAccessibleWidget>

class TextArea;

// What a screen reader gets from the text area: the document's own text (real characters,
// "\n" line ends, not the closing line end), the caret and the selection, where each character
// is drawn, and editing. Offsets are counted in characters.
class TextAreaAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit TextAreaAccessible(TextArea *area);
    // Makes Qt ask for this interface for every text area.
    static void install();

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    void selection(int selection_index, int *start_offset, int *end_offset) const override;
    int selectionCount() const override;
    void addSelection(int start_offset, int end_offset) override;
    void removeSelection(int selection_index) override;
    void setSelection(int selection_index, int start_offset, int end_offset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int start_offset, int end_offset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *start_offset,
                             int *end_offset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *start_offset,
                            int *end_offset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *start_offset,
                         int *end_offset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int start_index, int end_index) override;
    QString attributes(int offset, int *start_offset, int *end_offset) const override;

    void deleteText(int start_offset, int end_offset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int start_offset, int end_offset, const QString &text) override;

    using QAccessibleWidget::text;

private:
    TextArea *area() const;
    qsizetype offset(int index) const;
    int index(qsizetype offset) const;
    // The stretch of the given kind around `index`, in characters.
    std::pair<int, int> segment(int index, QAccessible::TextBoundaryType boundary) const;
};
