#include "search/find_replace_dialog.h"

#include "document/model/utf8.h"
#include "document/view/text_area.h"
#include "search/text_replace.h"
#include "ui/accessibility.h"
#include "ui/entry_field.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int entry_chars = 30;

QPushButton *plain_button(const QString &label, QWidget *parent)
{
    auto *button = new QPushButton(label, parent);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

FindReplaceDialog::FindReplaceDialog(TextArea &text_area, QWidget *parent)
    : QWidget(parent, Qt::Dialog), text(text_area)
{
    setWindowTitle(QStringLiteral("Trouver / Remplacer"));
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    Accessibility::set_role(this, QAccessible::Dialog);
    // The window itself takes the focus on opening, so that neither field starts out active.
    setFocusPolicy(Qt::StrongFocus);

    // Any length: a search text cut short would replace text that never matched it.
    find_entry = new EntryField(this);
    replace_entry = new EntryField(this);
    for (EntryField *entry : {find_entry, replace_entry}) {
        entry->fit_width(entry_chars);
        // A field refused a paste for want of memory: the window says so as for the document.
        connect(entry, &TextArea::edit_refused, &text, &TextArea::edit_refused);
    }
    QPushButton *find_button = plain_button(QStringLiteral("Trouver"), this);
    QPushButton *replace_button = plain_button(QStringLiteral("Remplacer"), this);
    // The fields are named after the labels beside them.
    find_entry->setAccessibleName(QStringLiteral("Chercher"));
    find_entry->setAccessibleDescription(QStringLiteral("Texte \u00e0 chercher, majuscules comprises"));
    replace_entry->setAccessibleName(QStringLiteral("Remplacer par"));
    replace_entry->setAccessibleDescription(QStringLiteral("Texte mis \u00e0 la place de chaque occurrence"));
    find_button->setAccessibleDescription(QStringLiteral("Marquer chaque occurrence dans le document"));
    replace_button->setAccessibleDescription(QStringLiteral("Remplacer toutes les occurrences"));

    // A margin of 5 and a spacing of 10 leave 5 pixels round every cell.
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->setSpacing(10);
    grid->setSizeConstraint(QLayout::SetNoConstraint);
    grid->addWidget(new QLabel(QStringLiteral("Chercher :"), this), 0, 0, Qt::AlignCenter);
    grid->addWidget(find_entry, 0, 1, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("Remplacer par :"), this), 1, 0, Qt::AlignCenter);
    grid->addWidget(replace_entry, 1, 1, Qt::AlignCenter);
    grid->addWidget(find_button, 2, 0, Qt::AlignCenter);
    grid->addWidget(replace_button, 2, 1, Qt::AlignCenter);

    connect(find_button, &QPushButton::clicked, this, &FindReplaceDialog::do_find);
    connect(replace_button, &QPushButton::clicked, this, &FindReplaceDialog::do_replace);
}

void FindReplaceDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setFocus();
}

void FindReplaceDialog::do_find()
{
    text.tag_remove(QStringLiteral("found"), TextPos{1, 0}, text.end_position());
    text.tag_matches(QStringLiteral("found"), find_entry->text());
}

void FindReplaceDialog::do_replace()
{
    const QString find = find_entry->text();
    const QString replacement = replace_entry->text();
    if (find.isEmpty())
        return;
    // Rewritten whole even when nothing matched: the tags go and the change is two undo steps.
    // The closing line end stays where it is. The new text is measured before it is made, so
    // that a result too big for the document or the memory is refused with the text as it was.
    const QByteArray find_bytes = Utf8::from_utf16(find);
    const QByteArray replacement_bytes = Utf8::from_utf16(replacement);
    const std::optional<TextReplace::Outcome> outcome =
        TextReplace::measure(text.document().view(), find_bytes, replacement_bytes);
    const auto planned = outcome ? std::optional(TextDocument::Outcome{outcome->size, outcome->line_ends})
                                 : std::optional<TextDocument::Outcome>();
    text.rewrite(planned, [&](QByteArrayView content) {
        return TextReplace::build(content, find_bytes, replacement_bytes, *outcome);
    });
}
