#include "app/text_editor.h"

#include "app/app_style.h"
#include "app/file_commands.h"
#include "app/main_menu.h"
#include "app/toolbar.h"
#include "formatting/formatter.h"
#include "search/find_replace_dialog.h"
#include "ui/accessibility.h"
#include "ui/document_scroll_bar.h"
#include "ui/help_window.h"
#include "ui/qt_dialogs.h"
#include "ui/settings_dialog.h"
#include "ui/status_line.h"
#include "ui/style_registry.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Turns the window's close request into a call of the quit command.
class CloseRequestFilter : public QObject {
public:
    CloseRequestFilter(TextEditor *editor) : QObject(editor), window(editor) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window && event->type() == QEvent::Close) {
            event->ignore();
            window->on_quit();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TextEditor *window;
};

void set_style_name(QWidget *widget, const char *style)
{
    widget->setProperty(StyleRegistry::style_property, QString::fromLatin1(style));
}

} // namespace

TextEditor::TextEditor(std::unique_ptr<Dialogs> dialogs)
    : document(std::make_unique<TextDocument>()),
      dialog_seam(dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>()), style(std::make_unique<AppStyle>()),
      files(std::make_unique<FileCommands>(*this))
{
    setWindowTitle(QStringLiteral("Velmor"));
    resize(1000, 700);
    setMinimumSize(700, 400);

    auto *central = new QWidget(this);
    areas = new QVBoxLayout(central);
    areas->setContentsMargins(0, 0, 0, 0);
    areas->setSpacing(0);
    setCentralWidget(central);

    _create_style();
    _create_menu();
    _create_toolbar();
    _create_text_widget();
    _create_statusbar();
    _bind_shortcuts();
    apply_theme();
    // Ready to type as soon as the window shows.
    text->setFocus();
}

TextEditor::~TextEditor()
{
    // Closing the window takes the focus from the text area: no handler may run on a
    // half-destroyed editor.
    for (const auto event : {TextArea::Event::Modified, TextArea::Event::KeyRelease, TextArea::Event::ButtonRelease,
                             TextArea::Event::FocusOut})
        text->unbind(event);
    // The view goes before the document it shows.
    delete takeCentralWidget();
}

QString TextEditor::rights_notice()
{
    return QStringLiteral("© 2026 Velmor — tous droits réservés");
}

// ---- building --------------------------------------------------------------------------

void TextEditor::_create_style()
{
    style->create_style();
}

void TextEditor::_create_menu()
{
    setMenuBar(MainMenu::build(*this));
}

void TextEditor::_create_toolbar()
{
    areas->addWidget(new Toolbar(*this, centralWidget()));
}

void TextEditor::_create_text_widget()
{
    // The frame stands 2 pixels off every neighbour.
    auto *holder = new QWidget(centralWidget());
    auto *holder_layout = new QVBoxLayout(holder);
    holder_layout->setContentsMargins(2, 2, 2, 2);
    auto *frame = new QFrame(holder);
    set_style_name(frame, "frame");
    holder_layout->addWidget(frame);
    areas->addWidget(holder, 1);

    auto *frame_layout = new QHBoxLayout(frame);
    frame_layout->setContentsMargins(16, 12, 0, 12);
    frame_layout->setSpacing(16);

    auto *inner_frame = new QFrame(frame);
    set_style_name(inner_frame, "text_area.frame");
    // Borders only: a screen reader goes straight through them to the document.
    Accessibility::set_role(frame, QAccessible::Client);
    Accessibility::set_role(inner_frame, QAccessible::Client);
    scroll_y = new DocumentScrollBar(frame);
    scroll_y->setAccessibleName(QStringLiteral("Défilement du document"));
    frame_layout->addWidget(inner_frame, 1);
    frame_layout->addWidget(scroll_y);

    auto *inner_layout = new QHBoxLayout(inner_frame);
    inner_layout->setContentsMargins(1, 0, 1, 0);
    text = new TextArea(*document, inner_frame);
    text->setAccessibleName(QStringLiteral("Document"));
    text->setAccessibleDescription(QStringLiteral("Texte du document"));
    inner_layout->addWidget(text);

    // The window's scrollbar shows the view as the text area's own does.
    text->show_scroll_on(scroll_y);

    text->set_base_font(QStringLiteral("Arial"), 12);
    formatter = std::make_unique<Formatter>(*text, dialogs(), this);
    text->bind(TextArea::Event::Modified, [this] { _on_modified(); });
    text->bind(TextArea::Event::KeyRelease, [this] { update_status(); });
    text->bind(TextArea::Event::ButtonRelease, [this] { update_status(); });
    // A refused edit is told once the command that met it has returned; more refusals while
    // the box waits say the same.
    connect(text, &TextArea::edit_refused, this, [this](const QString &message) {
        if (refusal_waiting)
            return;
        refusal_waiting = true;
        QMetaObject::invokeMethod(
            this,
            [this, message] {
                dialogs().show_error(this, QStringLiteral("Erreur"), message);
                refusal_waiting = false;
            },
            Qt::QueuedConnection);
    });
    // One document at a time: the first file dropped opens; addresses of anything else do nothing.
    connect(text, &TextArea::files_dropped, this, [this](const QList<QUrl> &urls) {
        const auto file = std::find_if(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); });
        if (file != urls.end())
            open_dropped(file->toLocalFile());
    });
}

void TextEditor::_create_statusbar()
{
    auto *status_frame = new QFrame(centralWidget());
    set_style_name(status_frame, "toolbar.frame");
    // Announced as the status line; its labels, inside, are read as they change.
    Accessibility::set_role(status_frame, QAccessible::StatusBar);
    status_frame->setAccessibleName(QStringLiteral("Barre d'état"));
    auto *layout = new QHBoxLayout(status_frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    status = new QLabel(QStringLiteral("Ligne 1, Col 0 | Mots: 0"), status_frame);
    set_style_name(status, "status.label");
    status->setAccessibleDescription(QStringLiteral("Position du curseur et nombre de mots"));
    status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Its theme background covers it whole: a new position, at every key, repaints the label
    // alone rather than the frames beneath it too.
    status->setAttribute(Qt::WA_OpaquePaintEvent);
    copyright = new QLabel(rights_notice(), status_frame);
    set_style_name(copyright, "status.label");
    copyright->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    layout->addWidget(status, 1);
    layout->addSpacing(10);
    layout->addWidget(copyright);
    layout->addSpacing(10);
    areas->addWidget(status_frame);
}

void TextEditor::_bind_shortcuts()
{
    const auto bind = [this](const char *keys, void (TextEditor::*command)()) {
        auto *shortcut = new QShortcut(QKeySequence(QString::fromLatin1(keys)), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, command);
    };
    bind("Ctrl+N", &TextEditor::new_file);
    bind("Ctrl+O", &TextEditor::open_file);
    bind("Ctrl+S", &TextEditor::save_file);
    bind("Ctrl+F", &TextEditor::find_replace);
    // Tab types a tab in the text: Ctrl+Tab and Ctrl+Shift+Tab move the focus on and back.
    for (const bool forward : {true, false}) {
        const QKeySequence keys(forward ? QKeyCombination(Qt::CTRL, Qt::Key_Tab)
                                        : QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Tab));
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, forward] { focusNextPrevChild(forward); });
    }
    installEventFilter(new CloseRequestFilter(this));
}

// ---- state -----------------------------------------------------------------------------

void TextEditor::_on_modified()
{
    // New and Open clear the text area's flag themselves: then only the status line follows.
    if (text->modified_flag()) {
        text->set_modified_flag(false);
        is_modified = true;
        update_title();
    }
    update_status();
}

void TextEditor::update_title()
{
    QString name = current_file ? QFileInfo(*current_file).fileName() : QStringLiteral("Sans titre");
    // Qt reads "[*]" in a title as a placeholder; doubled, it shows as written.
    name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    const QString mark = is_modified ? QStringLiteral("*") : QString();
    setWindowTitle(name + mark + QStringLiteral(" - Velmor bêta 2"));
}

void TextEditor::update_status()
{
    status->setText(StatusLine::compose(settings, text->insert_position(), text->word_count()));
}

std::optional<TextArea::Selection> TextEditor::_get_selection() const
{
    return text->selection_range();
}

// ---- commands --------------------------------------------------------------------------

void TextEditor::new_file()
{
    files->new_file();
}
void TextEditor::open_file()
{
    files->open_file();
}
void TextEditor::open_dropped(const QString &path)
{
    files->open_dropped(path);
}
void TextEditor::save_file()
{
    files->save_file();
}
void TextEditor::save_as()
{
    files->save_as();
}
void TextEditor::on_quit()
{
    files->on_quit();
}
bool TextEditor::_maybe_save()
{
    return files->maybe_save();
}

void TextEditor::_autosave_on_focusout()
{
    files->autosave();
}

void TextEditor::toggle_bold()
{
    formatter->toggle_bold();
}
void TextEditor::toggle_italic()
{
    formatter->toggle_italic();
}
void TextEditor::toggle_underline()
{
    formatter->toggle_underline();
}
void TextEditor::toggle_strikethrough()
{
    formatter->toggle_strikethrough();
}
void TextEditor::set_script(const QString &script_type)
{
    formatter->set_script(script_type);
}
void TextEditor::choose_color()
{
    formatter->choose_color();
}
void TextEditor::toggle_highlight()
{
    formatter->toggle_highlight();
}
void TextEditor::apply_font()
{
    formatter->apply_font(current_font, current_size);
}
void TextEditor::set_alignment(const QString &align)
{
    formatter->set_alignment(align);
}

void TextEditor::find_replace()
{
    (new FindReplaceDialog(*text, this))->show();
}

void TextEditor::open_settings()
{
    (new SettingsDialog(
         settings, [this](const Settings &chosen) { save_settings(chosen); }, this))
        ->show();
}

void TextEditor::open_help()
{
    (new HelpWindow(this))->show();
}

void TextEditor::show_about()
{
    dialogs().show_info(this, QStringLiteral("À propos"),
                        QStringLiteral("Velmor — éditeur minimal. \n") + rights_notice());
}

void TextEditor::save_settings(const Settings &chosen)
{
    settings = chosen;
    apply_theme();
    if (settings.autosave)
        text->bind(TextArea::Event::FocusOut, [this] { _autosave_on_focusout(); });
    else
        text->unbind(TextArea::Event::FocusOut);
}

void TextEditor::apply_theme()
{
    style->apply_theme(*this);
}
