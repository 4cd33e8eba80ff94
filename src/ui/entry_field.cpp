/*
 * Narrows the multi-line text area to a one-line field by fixing its height and intercepting a few
 * keys, while editing and drawing stay with the base class. Text enters as UTF-16, is handed on as
 * UTF-8 and is read back from the document in full. A factory installed by the constructor gives
 * the field its own accessible reading.
 */
#include "ui/entry_field.h"

#include "document/model/utf8.h"
#include "document/view/text_area_accessible.h"

#include <QKeyEvent>

namespace {

constexpr int margin = 3;

// Read as a single-line entry, not as a document.
class EntryFieldAccessible : public TextAreaAccessible {
public:
    using TextAreaAccessible::TextAreaAccessible;

    QAccessible::State state() const override
    {
        QAccessible::State shown = TextAreaAccessible::state();
        shown.multiLine = false;
        return shown;
    }
};

QAccessibleInterface *entry_fields(const QString &class_name, QObject *object)
{
    // Null for any other class name lets Qt go on to its other factories.
    if (class_name == u"EntryField" && object && object->isWidgetType())
        return new EntryFieldAccessible(static_cast<EntryField *>(object));
    return nullptr;
}

} // namespace

EntryField::EntryField(QWidget *parent) : TextArea(*new TextDocument, parent)
{
    // The field's text is its own, and goes with it, after the rooms that read it.
    document().setParent(this);
    QAccessible::installFactory(entry_fields);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setViewportMargins(margin, margin, margin, margin);
    // The platform's own colours, as any entry field has them.
    const QPalette shown = palette();
    set_colours({shown.color(QPalette::Base).name(), shown.color(QPalette::Text).name(),
                 shown.color(QPalette::Text).name(), shown.color(QPalette::Highlight).name(),
                 shown.color(QPalette::HighlightedText).name()});
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

QString EntryField::text() const
{
    return document().chars(0, document().size());
}

void EntryField::set_text(const QString &chars)
{
    replace_all(Utf8::from_utf16(chars));
}

void EntryField::fit_width(int chars)
{
    // The margin and frame count once per side: 20 characters of 7 pixels with a frame of 2 make
    // 140 + 2 * (3 + 2) = 150.
    setFixedWidth(fontMetrics().averageCharWidth() * chars + 2 * (margin + frameWidth()));
}

QSize EntryField::sizeHint() const
{
    return {fontMetrics().averageCharWidth() * 20 + 2 * (margin + frameWidth()),
            fontMetrics().lineSpacing() + 2 * (margin + frameWidth())};
}

QSize EntryField::minimumSizeHint() const
{
    return sizeHint();
}

bool EntryField::event(QEvent *event)
{
    // Tab is caught here because QWidget::event may use it to move the focus before keyPressEvent
    // is reached. With Ctrl or Alt held it goes on to the text area.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Backward comes either as Backtab or as Tab with Shift; both make the argument false.
            focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return TextArea::event(event);
}

void EntryField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Ignoring the event lets Qt pass it to the parent widget, and returning early keeps a
        // line break out of the text.
        event->ignore();
        return;
    }
    TextArea::keyPressEvent(event);
}
