/*
 * Joins the document, its layout, the edit controller, scrolling, painting, input, the caret and
 * the accessibility announcer into one widget. Calls from the program come with text positions,
 * which are turned into byte offsets and handed to the document or the controller. The document's
 * signals then come back here, where the scroll position and the layout are brought up to date
 * before a repaint is asked for. Keys and mouse releases go to the input part, and painting
 * gathers the selection, colours and caret into a scene for the painter.
 */
#include "document/view/text_area.h"

#include "document/model/utf8.h"
#include "document/view/text_area_accessible.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

// The parts share one document and one layout by reference, so a change made through one is seen
// by the others. The caret is given a function rather than a rectangle, because its place changes
// with the text and the scrolling.
TextArea::TextArea(TextDocument &document, QWidget *parent)
    : QAbstractScrollArea(parent), doc(document), display(document), edits(document, display),
      scroll(document, display, *viewport()), painter(document, display, scroll), input(*this, edits, scroll, display),
      caret([this] { return caret_rect(); }), announcer(*this, document)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(20, 16, 20, 16);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    // The view paints its own background: nothing behind it is drawn first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    TextAreaAccessible::install();

    // Only the font is set here; the width follows from relayout() when the widget gets its resize
    // event.
    display.set_font(font());
    // The policy above hides the bar, but the object still exists and can be handed to the
    // scrolling part.
    scroll.show_on(verticalScrollBar());
    // The controller follows the text first (it connected when it was made), then the view.
    connect(&doc, &TextDocument::changed, this, &TextArea::on_changed);
    connect(&doc, &TextDocument::looks_changed, this, &TextArea::on_looks_changed);
    connect(&doc, &TextDocument::modified_changed, this, [this] { notify(Event::Modified); });
    connect(&doc, &TextDocument::refused, this, &TextArea::edit_refused);
    connect(&edits, &EditController::cursor_moved, this, &TextArea::on_cursor_moved);
    connect(&edits, &EditController::cursor_shown, this, [this] { scroll.show_offset(edits.cursor()); });
    // Scrolling moves the cursor on screen without changing its offset, so cursor_moved does not
    // cover it: the input method has to be told to ask for the rectangles again.
    connect(&scroll, &ViewScroll::top_moved, this,
            [] { QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImAnchorRectangle); });
    connect(&input, &TextInput::files_dropped, this, &TextArea::files_dropped);
    // Text being composed is not in the document yet, so no `changed` signal announces it, though
    // it takes room in the rows: the scroll position and the whole viewport are refreshed here.
    connect(&input, &TextInput::preedit_changed, this, [this] {
        scroll.on_looks_changed();
        viewport()->update();
        caret.restart(hasFocus());
    });
    connect(&caret, &CaretBlink::redraw, viewport(), qOverload<const QRect &>(&QWidget::update));
}

TextArea::~TextArea() = default;

// ---- positions -------------------------------------------------------------------------

TextPos TextArea::insert_position() const
{
    return doc.pos_of(edits.cursor());
}

TextPos TextArea::end_position() const
{
    // Asks for the place one past the size. insert() caps its offset at the size, so an offset
    // beyond the text is never passed on to the controller.
    return doc.pos_of(doc.size() + 1);
}

std::pair<TextPos, TextPos> TextArea::insert_line_bounds() const
{
    // A line here is one of the document's, however many display rows it wraps into; row_bounds()
    // answers for a single row.
    const int line = doc.line_of(edits.cursor());
    return {doc.pos_of(doc.line_start(line)), doc.pos_of(doc.line_end(line))};
}

std::optional<TextArea::Selection> TextArea::selection_range() const
{
    if (!edits.has_selection())
        return std::nullopt;
    // The ends are in text order whichever way the selection was made: an anchor at 9 and a cursor
    // at 4 give 4 to 9.
    return Selection{doc.pos_of(edits.selection_start()), doc.pos_of(edits.selection_end())};
}

void TextArea::set_insert(TextPos pos)
{
    // Leaving out the anchor drops any selection.
    edits.set_cursor(doc.offset_of(pos));
    scroll.show_offset(edits.cursor());
}

void TextArea::select(TextPos anchor_pos, TextPos cursor_pos)
{
    // The controller takes the cursor first and the anchor second, the reverse of this method's
    // parameters. Unlike set_insert(), this does not ask for the cursor to be scrolled into view.
    edits.set_cursor(doc.offset_of(cursor_pos), doc.offset_of(anchor_pos));
}

std::pair<qsizetype, qsizetype> TextArea::row_bounds(qsizetype offset)
{
    const DisplayLayout::Row row = display.row_at(offset);
    return {display.start_of(row), display.end_of(row)};
}

// ---- text ------------------------------------------------------------------------------

QString TextArea::get(TextPos start, TextPos end) const
{
    return doc.chars(doc.offset_of(start), doc.offset_of(end));
}

void TextArea::insert(TextPos pos, const QString &chars)
{
    edits.command_insert(std::min(doc.offset_of(pos), doc.size()), Utf8::from_utf16(chars));
}

void TextArea::remove(TextPos start, TextPos end)
{
    edits.command_remove(doc.offset_of(start), doc.offset_of(end));
}

bool TextArea::replace_all(QByteArray chars)
{
    // When the replacement is refused the view stays where it was; only a successful one goes back
    // to the start.
    if (!edits.replace_all(std::move(chars)))
        return false;
    scroll.show_start();
    return true;
}

bool TextArea::rewrite(std::optional<TextDocument::Outcome> outcome,
                       const std::function<QByteArray(QByteArrayView)> &make)
{
    return edits.rewrite(outcome, make);
}

std::optional<TextPos> TextArea::search(const QString &pattern, TextPos start, TextPos stop) const
{
    // The pattern is encoded as UTF-8 because the document is searched and addressed in bytes; a
    // negative result means nothing was found.
    const qsizetype found = doc.find(Utf8::from_utf16(pattern), doc.offset_of(start), doc.offset_of(stop));
    if (found < 0)
        return std::nullopt;
    return doc.pos_of(found);
}

// ---- tags ------------------------------------------------------------------------------

void TextArea::tag_add(const QString &name, TextPos start, TextPos end)
{
    doc.tag_add(name, doc.offset_of(start), doc.offset_of(end));
}

void TextArea::tag_remove(const QString &name, TextPos start, TextPos end)
{
    doc.tag_remove(name, doc.offset_of(start), doc.offset_of(end));
}

void TextArea::tag_matches(const QString &name, const QString &pattern)
{
    doc.tag_matches(name, Utf8::from_utf16(pattern));
}

void TextArea::tag_configure(const QString &name, const TagOptions &options)
{
    doc.tag_configure(name, options);
}

QStringList TextArea::tag_names(TextPos pos) const
{
    return doc.tags().names_at(doc.offset_of(pos));
}

// ---- fonts and colours -----------------------------------------------------------------

void TextArea::set_base_font(const QString &family, int size)
{
    // A positive size is in points and a negative one in pixels; zero leaves the default size of a
    // new QFont. setFont() then leads to changeEvent(), which lays the text out again when the
    // font really changed.
    QFont base(family);
    if (size > 0)
        base.setPointSize(size);
    else if (size < 0)
        base.setPixelSize(-size);
    setFont(base);
}

QFont TextArea::actual_base_font() const
{
    // QFontInfo describes the font the system matched, which may differ from the one asked for.
    // Its point size is used when positive, otherwise the requested font's.
    const QFontInfo info(font());
    QFont actual(info.family());
    actual.setPointSize(info.pointSize() > 0 ? info.pointSize() : font().pointSize());
    actual.setBold(info.bold());
    actual.setItalic(info.italic());
    actual.setUnderline(info.underline());
    return actual;
}

void TextArea::set_colours(const Colours &colours)
{
    // Kept besides the palette because paintEvent() reads the selection, insertion and foreground
    // colours from here.
    shown_colours = colours;
    QPalette p = palette();
    // Both groups get the same colours, so the palette looks the same when the window stops being
    // the active one.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Base, QColor(colours.background));
        p.setColor(group, QPalette::Window, QColor(colours.background));
        p.setColor(group, QPalette::Text, QColor(colours.foreground));
        p.setColor(group, QPalette::Highlight, QColor(colours.select_background));
        p.setColor(group, QPalette::HighlightedText, QColor(colours.select_foreground));
    }
    setPalette(p);
    // The padding around the text belongs to the scroll area, which the application's style
    // sheet paints: only a rule of its own gives it the text's background.
    setStyleSheet(QStringLiteral("TextArea { background-color: %1; }").arg(colours.background));
    viewport()->update();
}

// ---- bindings --------------------------------------------------------------------------

void TextArea::bind(Event event, std::function<void()> handler)
{
    // There is one slot for an event, so binding again replaces the earlier handler.
    handlers[static_cast<int>(event)] = std::move(handler);
}

void TextArea::unbind(Event event)
{
    // An empty slot makes is_bound() answer false and notify() do nothing.
    handlers[static_cast<int>(event)] = nullptr;
}

bool TextArea::is_bound(Event event) const
{
    return static_cast<bool>(handlers[static_cast<int>(event)]);
}

void TextArea::notify(Event event)
{
    // Copied: the handler may rebind the event.
    const auto handler = handlers[static_cast<int>(event)];
    if (handler)
        handler();
}

// ---- changes ---------------------------------------------------------------------------

void TextArea::on_changed(const TextDocument::Change &change)
{
    // Both the scroll position and the layout must have taken in the change before repaint_rows()
    // runs, since it asks them where rows now stand. The layout's update is the argument of that
    // call, so it is finished first.
    scroll.on_change(change);
    repaint_rows(display.on_change(change));
    announcer.text_changed(change);
}

void TextArea::repaint_rows(const DisplayLayout::Damage &damage)
{
    // The strip to repaint runs from the top of the first damaged row to the bottom of the last,
    // or to the bottom of the viewport when the damage goes on below. With the first row at 40,
    // the last at 60 and 20 high, in a viewport of 400, it covers 40 to 80.
    const DisplayLayout::Row first = display.row_at(damage.first);
    const std::optional<qreal> top = scroll.row_y(first, 0);
    // Without a place for the first row there is no strip to work out, so everything is repainted.
    if (!top) {
        viewport()->update();
        return;
    }
    const int height = viewport()->height();
    qreal bottom = height;
    if (!damage.below) {
        const DisplayLayout::Row last = display.row_at(damage.last);
        if (const std::optional<qreal> y = scroll.row_y(last, height))
            bottom = std::min<qreal>(*y + display.height_of(last), height);
    }
    // Rounded outwards to whole pixels, so that a partly covered pixel row at either edge is
    // repainted too.
    viewport()->update(QRectF(0, *top, viewport()->width(), bottom - *top).toAlignedRect());
}

void TextArea::on_looks_changed(qsizetype from, qsizetype to)
{
    // The layout hears of the new looks before the scroll position is worked out again. A tag's
    // font can change row heights and so move the rows below, hence the repaint of the whole
    // viewport.
    display.on_looks_changed(from, to);
    scroll.on_looks_changed();
    viewport()->update();
}

void TextArea::on_cursor_moved(qsizetype old_cursor, qsizetype old_anchor)
{
    const qsizetype cursor = edits.cursor();
    const qsizetype anchor = edits.anchor();
    // A selection is drawn again when there is or was one.
    const bool selection_changed = cursor != anchor || old_cursor != old_anchor;
    // A plain move from 5 to 6 with no selection before or after skips this full repaint and
    // leaves the drawing to the caret.
    if (selection_changed)
        viewport()->update();
    input.cursor_moved();
    caret.restart(hasFocus());
    QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImAnchorRectangle | Qt::ImCursorPosition
                                           | Qt::ImAnchorPosition | Qt::ImSurroundingText | Qt::ImCurrentSelection);
    announcer.cursor_moved(cursor, anchor, selection_changed);
}

// ---- events ----------------------------------------------------------------------------

void TextArea::keyPressEvent(QKeyEvent *event)
{
    // An ignored key event goes on to the parent widget, so keys the text has no use for still
    // work there.
    if (!input.key_press(event))
        event->ignore();
}

void TextArea::keyReleaseEvent(QKeyEvent *event)
{
    QAbstractScrollArea::keyReleaseEvent(event);
    notify(Event::KeyRelease);
}

void TextArea::mouseReleaseEvent(QMouseEvent *event)
{
    // Input deals with the release first, so that a bound handler sees the cursor and the
    // selection as the click or drag left them.
    input.mouse_release(event);
    if (event->button() == Qt::LeftButton)
        notify(Event::ButtonRelease);
}

bool TextArea::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Accepting the override makes Qt deliver the key as an ordinary key press instead of
        // triggering a shortcut that uses the same keys.
        if (input.claims(static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress: {
        // Tab types a tab here, rather than moving the focus.
        auto *key = static_cast<QKeyEvent *>(event);
        // QWidget::event() would use Tab to change the focus before keyPressEvent() saw it, so it
        // is caught here. With Ctrl or Alt held it takes the usual way.
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(key);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        // The padding around the text belongs to the text area: a click there acts at the
        // nearest place of the text.
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QRect inside = viewport()->geometry();
        const QPoint at = mouse->position().toPoint();
        if (inside.contains(at))
            break;
        // With the viewport at (20, 16), a click at (5, 30) is clamped to (20, 30) and sent on as
        // (0, 14), in the viewport's own coordinates.
        const QPoint clamped(std::clamp(at.x(), inside.left(), inside.right()),
                             std::clamp(at.y(), inside.top(), inside.bottom()));
        QMouseEvent forwarded(mouse->type(), QPointF(clamped - inside.topLeft()), mouse->globalPosition(),
                              mouse->button(), mouse->buttons(), mouse->modifiers());
        // The scroll area passes the viewport's mouse events to the usual handlers, so those get
        // viewport coordinates whether or not the click was in the padding. The original event
        // ends here, or it would be handled a second time.
        QCoreApplication::sendEvent(viewport(), &forwarded);
        return true;
    }
    default:
        break;
    }
    return QAbstractScrollArea::event(event);
}

void TextArea::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    caret.restart(true);
    // paintEvent() draws the caret only while the widget has the focus, so gaining or losing it
    // needs a repaint.
    viewport()->update();
}

void TextArea::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    caret.stop();
    viewport()->update();
    // A menu opening over the window leaves the keyboard focus where it is.
    if (event->reason() != Qt::PopupFocusReason)
        notify(Event::FocusOut);
}

void TextArea::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Annuler"), this, &TextArea::edit_undo);
    menu.addAction(QStringLiteral("Rétablir"), this, &TextArea::edit_redo);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Couper"), this, &TextArea::edit_cut);
    menu.addAction(QStringLiteral("Copier"), this, &TextArea::edit_copy);
    menu.addAction(QStringLiteral("Coller"), this, &TextArea::edit_paste);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Tout sélectionner"), this, &TextArea::select_all);
    // Returns only once the menu has closed, which is why the menu can live on the stack.
    menu.exec(event->globalPos());
}

QVariant TextArea::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Rectangles are computed relative to the viewport, while the input method expects them
    // relative to this widget: the viewport's origin, set off by the padding, is added.
    const QPoint origin = viewport()->geometry().topLeft();
    switch (query) {
    case Qt::ImCursorRectangle:
        return caret_rect().translated(origin);
    case Qt::ImAnchorRectangle:
        return scroll.character_rect(edits.anchor()).translated(origin);
    case Qt::ImFont:
        return font();
    case Qt::ImEnabled:
    case Qt::ImHints:
    case Qt::ImSurroundingText:
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
    case Qt::ImCurrentSelection:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor:
        return input.input_method_query(query);
    case Qt::ImMaximumTextLength:
        // An invalid value states no limit on the length.
        return QVariant();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- the view --------------------------------------------------------------------------

void TextArea::scrollContentsBy(int, int)
{
    // The view moves by its own anchor (see ViewScroll), never by shifting pixels.
}

void TextArea::relayout()
{
    // The width and the font go to the layout before the scroll position is worked out again, as
    // the rows it rests on depend on both.
    display.set_width(viewport()->width());
    display.set_font(font());
    scroll.relayout();
    viewport()->update();
}

void TextArea::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void TextArea::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        relayout();
}

void TextArea::paintEvent(QPaintEvent *event)
{
    TextPainter::Scene scene;
    // With no selection both ends are the cursor's offset, which makes an empty range.
    scene.selection_from = edits.selection_start();
    scene.selection_to = edits.selection_end();
    scene.background = palette().color(QPalette::Base);
    scene.foreground =
        shown_colours.foreground.isEmpty() ? palette().color(QPalette::Text) : QColor(shown_colours.foreground);
    scene.select_background = QColor(shown_colours.select_background);
    scene.select_foreground = QColor(shown_colours.select_foreground);
    scene.insertion = QColor(shown_colours.insertion.isEmpty() ? QStringLiteral("#000000") : shown_colours.insertion);
    scene.space_width = fontMetrics().horizontalAdvance(u' ');
    // While text is being composed the caret is drawn steadily, whatever the phase of the blink;
    // otherwise it appears only when the blink shows it.
    if (hasFocus() && (caret.shown() || display.preedit_offset() >= 0)) {
        scene.caret = caret_rect();
        caret.drawn_at(scene.caret);
    }
    // A negative offset means no drop is under way. Otherwise the character's rectangle is
    // narrowed to a bar two pixels wide at the place where the text would land.
    if (input.drop_offset() >= 0) {
        scene.drop = scroll.character_rect(input.drop_offset());
        scene.drop.setWidth(2);
    }
    QPainter canvas(viewport());
    // Qt does not clear an opaque viewport beforehand, so the painter gets the exposed region and
    // the background colour to fill it with.
    painter.paint(canvas, event->region(), viewport()->width(), scene);
}
