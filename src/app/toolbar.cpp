#include "app/toolbar.h"

#include "app/text_editor.h"
#include "ui/accessibility.h"
#include "ui/pack_row_layout.h"
#include "ui/style_registry.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <algorithm>

namespace {

using Side = PackRowLayout::Side;

// Only a pick from the opened list applies a font: Enter does nothing, the wheel does not step
// through the entries, and Up or Down opens the list to pick from.
class PickOnly : public QObject {
public:
    explicit PickOnly(QComboBox *list) : QObject(list), box(list) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Wheel)
            return true;
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                return true;
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                box->showPopup();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QComboBox *box;
};

QFrame *separator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    Accessibility::set_role(line, QAccessible::Separator);
    return line;
}

// Qt tells apart the makes of a family that several foundries made, "C059 [urw]" beside
// "C059 [UKWN]": the name the user knows and picks is the family's alone.
QString plain_family(const QString &family)
{
    const qsizetype tag = family.lastIndexOf(QStringLiteral(" ["));
    return tag > 0 && family.endsWith(u']') ? family.first(tag) : family;
}

// fontconfig's generic names, which Qt lists beside the families: each stands for whichever
// installed family the system prefers, so it is dropped unless a family of that name exists.
bool is_generic_alias(const QString &name)
{
    static const QStringList generic{QStringLiteral("Monospace"), QStringLiteral("Sans Serif"),
                                     QStringLiteral("Serif")};
    return generic.contains(name) && plain_family(QFontInfo(QFont(name)).family()) != name;
}

} // namespace

QStringList Toolbar::font_list()
{
    QStringList families;
    for (const QString &family : QFontDatabase::families()) {
        const QString name = plain_family(family);
        if (!is_generic_alias(name))
            families.append(name);
    }
    std::sort(families.begin(), families.end(),
              [](const QString &a, const QString &b) { return a.toUcs4() < b.toUcs4(); });
    families.erase(std::unique(families.begin(), families.end()), families.end());
    return families;
}

QStringList Toolbar::size_list()
{
    QStringList sizes;
    for (int size = 8; size <= 39; ++size)
        sizes.append(QString::number(size));
    return sizes;
}

Toolbar::Toolbar(TextEditor &owner, QWidget *parent) : QFrame(parent), editor(owner)
{
    setProperty(StyleRegistry::style_property, QStringLiteral("toolbar.frame"));
    Accessibility::set_role(this, QAccessible::ToolBar);
    setAccessibleName(QStringLiteral("Barre d'outils"));
    auto *row = new PackRowLayout(this);
    row->setContentsMargins(4, 4, 4, 4);

    const auto command = [this](QPushButton *b, void (TextEditor::*action)()) {
        connect(b, &QPushButton::clicked, &editor, action);
        return b;
    };
    const auto align = [this](QPushButton *b, const QString &word) {
        connect(b, &QPushButton::clicked, &editor, [this, word] { editor.set_alignment(word); });
        return b;
    };
    const auto script = [this](QPushButton *b, const QString &word) {
        connect(b, &QPushButton::clicked, &editor, [this, word] { editor.set_script(word); });
        return b;
    };

    editor.bold_btn = command(button(QStringLiteral("B"), QStringLiteral("Gras"), 3), &TextEditor::toggle_bold);
    editor.italic_btn = command(button(QStringLiteral("I"), QStringLiteral("Italique"), 3), &TextEditor::toggle_italic);
    editor.underline_btn =
        command(button(QStringLiteral("U"), QStringLiteral("Soulign\u00e9"), 3), &TextEditor::toggle_underline);
    row->add(editor.bold_btn, Side::Left, 4);
    row->add(editor.italic_btn, Side::Left, 4);
    row->add(editor.underline_btn, Side::Left, 4);
    row->add(separator(this), Side::Left, 6, true);

    editor.align_left_btn =
        align(button(QStringLiteral("\u2190"), QStringLiteral("Aligner \u00e0 gauche"), 3), QStringLiteral("left"));
    editor.align_center_btn =
        align(button(QStringLiteral("\u2194"), QStringLiteral("Centrer"), 3), QStringLiteral("center"));
    editor.align_right_btn =
        align(button(QStringLiteral("\u2192"), QStringLiteral("Aligner \u00e0 droite"), 3), QStringLiteral("right"));
    editor.align_justify_btn =
        align(button(QStringLiteral("\u2261"), QStringLiteral("Justifier"), 3), QStringLiteral("justify"));
    row->add(editor.align_left_btn, Side::Left, 3);
    row->add(editor.align_center_btn, Side::Left, 3);
    row->add(editor.align_right_btn, Side::Left, 3);
    row->add(editor.align_justify_btn, Side::Left, 3);
    row->add(separator(this), Side::Left, 6, true);

    editor.font_box = list_box(font_list(), editor.current_font, 20, &TextEditor::current_font);
    editor.size_box = list_box(size_list(), editor.current_size, 4, &TextEditor::current_size);
    Accessibility::name_list_box(editor.font_box, QStringLiteral("Police"),
                                 QStringLiteral("Police de base du document"));
    Accessibility::name_list_box(editor.size_box, QStringLiteral("Taille"),
                                 QStringLiteral("Taille de la police de base, en points"));
    row->add(editor.font_box, Side::Left, 8);
    row->add(editor.size_box, Side::Left, 4);
    row->add(
        command(button(QStringLiteral("Couleur"), QStringLiteral("Couleur du texte"), 0), &TextEditor::choose_color),
        Side::Left, 6);
    row->add(separator(this), Side::Left, 6, true);

    row->add(command(button(QStringLiteral("abc\u0336"), QStringLiteral("Barr\u00e9"), 0),
                     &TextEditor::toggle_strikethrough),
             Side::Left, 4);
    row->add(script(button(QStringLiteral("x\u00B2"), QStringLiteral("Exposant"), 0), QStringLiteral("super")),
             Side::Left, 4);
    row->add(script(button(QStringLiteral("x\u2082"), QStringLiteral("Indice"), 0), QStringLiteral("sub")), Side::Left,
             4);
    row->add(command(button(QStringLiteral("H"), QStringLiteral("Surligner"), 0), &TextEditor::toggle_highlight),
             Side::Left, 4);
    row->add(
        command(button(QStringLiteral("Trouver"), QStringLiteral("Trouver / Remplacer"), 0), &TextEditor::find_replace),
        Side::Right, 6);
}

QPushButton *Toolbar::button(const QString &label, const QString &action, int width_in_chars)
{
    auto *b = new QPushButton(label, this);
    // A screen reader says the label as shown, then what the button does.
    b->setAccessibleName(label);
    b->setAccessibleDescription(action);
    b->setProperty(StyleRegistry::style_property, QStringLiteral("tool.button"));
    // A click must not take the focus: the text area keeps its selection and its focus.
    b->setFocusPolicy(Qt::TabFocus);
    b->setAutoDefault(false);
    if (width_in_chars > 0) {
        // The width counts average characters of the label's font, plus the 6-pixel padding.
        b->ensurePolished();
        b->setFixedWidth(b->fontMetrics().averageCharWidth() * width_in_chars + 2 * 6);
    }
    return b;
}

QComboBox *Toolbar::list_box(const QStringList &entries, const QString &start, int width_in_chars,
                             QString TextEditor::*field)
{
    auto *box = new QComboBox(this);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(entries);
    // The opened list starts at the entry shown, when there is one.
    box->setCurrentIndex(std::max(0, static_cast<int>(entries.indexOf(start))));
    box->setEditText(start);
    // The field holds `width_in_chars` average characters of its font, the arrow comes beside.
    box->ensurePolished();
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = true;
    const QSize text(box->fontMetrics().averageCharWidth() * width_in_chars, box->fontMetrics().height());
    box->setFixedWidth(box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, box).width());
    // The opened list is as wide as its longest entry, however narrow the field.
    QAbstractItemView *list = box->view();
    list->setMinimumWidth(list->sizeHintForColumn(0)
                          + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list)
                          + 2 * list->frameWidth());
    // What is typed stays as typed: no completion from the entries.
    box->setCompleter(nullptr);
    // The box holds the focus and hands keys to its field: both are filtered.
    auto *pick_only = new PickOnly(box);
    box->installEventFilter(pick_only);
    box->lineEdit()->installEventFilter(pick_only);
    // Qt turns leaving the field with the text of an entry into a pick: only the list picks.
    disconnect(box->lineEdit(), &QLineEdit::editingFinished, box, nullptr);
    // The field and the editor's text are one value: every keystroke and every pick lands there.
    connect(box, &QComboBox::editTextChanged, &editor, [this, field](const QString &value) { editor.*field = value; });
    connect(box, &QComboBox::activated, &editor, [this, box, field] {
        editor.*field = box->currentText();
        editor.apply_font();
    });
    return box;
}
