#include "document/text_area.h"

#include "document/lazy_document_layout.h"
#include "document/word_count.h"
#include "search/text_search.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCoreApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

namespace {

// Characters that QTextDocument would turn into structure (line, paragraph and frame breaks)
// or into an invisible object are shown as U+FFFD; the real character stays in the text.
bool is_structural(char16_t c)
{
    return c == 0x2028 || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1 || c == 0xFFFC;
}

bool is_separator(QChar c)
{
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

// Whether the document's character `shown` is how our character `c` is displayed.
bool shows_as(QChar c, QChar shown)
{
    if (c == u'\n')
        return is_separator(shown);
    return shown == (is_structural(c.unicode()) ? QChar(QChar::ReplacementCharacter) : c);
}

// Every QTextDocument block costs time to insert and memory to keep: a run of short lines
// shares one block, its line ends shown as line separators. A block is closed after so many
// lines or characters, so that laying one out again (at each key typed in it) stays cheap.
constexpr int lines_per_block = 16;
constexpr qsizetype chars_per_block = 1200;

// Changes bigger than this go in and out of the display whole, outside the usual recording.
constexpr qsizetype bulk_size = 100'000;

struct BlockFill {
    int lines = 0;
    qsizetype chars = 0;
};

// `fill` carries over from piece to piece, so a text can be shown piece by piece. Made into
// `shown`, whose room is used again when it has enough.
void display_form_into(QString &shown, QStringView chars, BlockFill &fill)
{
    shown.resize(chars.size());
    char16_t *units = reinterpret_cast<char16_t *>(shown.data());
    std::copy(chars.utf16(), chars.utf16() + chars.size(), units);
    const qsizetype size = chars.size();
    qsizetype line_start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = units[i];
        if (u == u'\n') {
            fill.chars += i - line_start;
            line_start = i + 1;
            if (++fill.lines < lines_per_block && fill.chars < chars_per_block)
                units[i] = QChar::LineSeparator;
            else
                fill = BlockFill{};
        } else if (u >= 0x2028 && is_structural(u)) {
            units[i] = QChar::ReplacementCharacter;
        }
    }
    fill.chars += size - line_start;
}

QString display_form(QStringView chars)
{
    QString shown;
    BlockFill fill;
    display_form_into(shown, chars, fill);
    return shown;
}

// Text read back from the document: its line and paragraph separators are our line ends.
QString from_document(QString chars)
{
    for (QChar &c : chars) {
        if (is_separator(c))
            c = u'\n';
    }
    return chars;
}

QString normalize_line_ends(QString chars)
{
    chars.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    chars.replace(u'\r', u'\n');
    return chars;
}

} // namespace

TextArea::TextArea(QWidget *parent) : QTextEdit(parent)
{
    // The view connects to a document's layout when it is given the document, so the layout
    // comes first.
    auto *doc = new QTextDocument(this);
    layout = new LazyDocumentLayout(doc, tags, lines);
    doc->setDocumentLayout(layout);
    setDocument(doc);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(20, 16, 20, 16);
    setCursorWidth(2);
    setFocusPolicy(Qt::StrongFocus);

    connect(doc, &QTextDocument::contentsChange, this, &TextArea::on_contents_change);
    // The view paints its own background: nothing behind it is drawn first, which would fill
    // the whole view several times over at every repaint.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    connect(this, &QTextEdit::cursorPositionChanged, this, &TextArea::restart_caret);
}

TextArea::~TextArea() = default;

// ---- positions -------------------------------------------------------------------------

// Columns count characters, offsets UTF-16 units: converting walks the line. The last
// conversion is remembered, so walking along one line (Find over a long line) stays linear.
qsizetype TextArea::offset_of(TextPos pos) const
{
    if (pos.line < 1)
        return 0;
    if (pos.line > lines.count())
        return text.size() + 1;
    const qsizetype start = lines.start(pos.line - 1);
    const qsizetype end = line_end(pos.line - 1);
    qsizetype at = start;
    int column = 0;
    if (walk.line_start == start) {
        at = walk.offset;
        column = walk.column;
        // Back along the line from the last place, when the place wanted lies before it.
        for (; column > pos.column; --column) {
            const bool pair = at - 2 >= start && text.at(at - 1).isLowSurrogate()
                              && text.at(at - 2).isHighSurrogate();
            at -= pair ? 2 : 1;
        }
    }
    for (; column < pos.column && at < end; ++column) {
        const bool pair = text.at(at).isHighSurrogate() && at + 1 < end
                          && text.at(at + 1).isLowSurrogate();
        at += pair ? 2 : 1;
    }
    walk = Walk{start, at, column, pos.line - 1};
    return at;
}

TextPos TextArea::pos_of(qsizetype offset) const
{
    if (offset > text.size())
        return TextPos{lines.count() + 1, 0};
    // Along the line last converted, no search is needed.
    const bool same_line = walk.line >= 0 && offset >= walk.line_start && offset <= line_end(walk.line);
    const int line = same_line ? walk.line : lines.line_of(offset);
    const qsizetype start = lines.start(line);
    qsizetype at = start;
    int column = 0;
    if (walk.line_start == start && walk.offset <= offset) {
        at = walk.offset;
        column = walk.column;
    }
    for (; at < offset; ++at) {
        if (!(text.at(at).isLowSurrogate() && at > start && text.at(at - 1).isHighSurrogate()))
            ++column;
    }
    walk = Walk{start, offset, column, line};
    return TextPos{line + 1, column};
}

qsizetype TextArea::line_end(int line) const
{
    return line + 1 < lines.count() ? lines.start(line + 1) - 1 : text.size();
}

qsizetype TextArea::after_line(int line) const
{
    return std::min(line_end(line) + 1, text.size());
}

TextPos TextArea::index_insert() const
{
    return pos_of(textCursor().position());
}

TextPos TextArea::index_end() const
{
    return pos_of(text.size() + 1);
}

std::pair<TextPos, TextPos> TextArea::insert_line_bounds() const
{
    const int line = lines.line_of(textCursor().position());
    return {pos_of(lines.start(line)), pos_of(line_end(line))};
}

std::optional<TextArea::Selection> TextArea::selection_range() const
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return std::nullopt;
    return Selection{pos_of(cursor.selectionStart()), pos_of(cursor.selectionEnd())};
}

void TextArea::set_insert(TextPos pos)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(static_cast<int>(std::min(offset_of(pos), text.size())));
    setTextCursor(cursor);
}

void TextArea::show_start()
{
    verticalScrollBar()->setValue(0);
}

// ---- text ------------------------------------------------------------------------------

QString TextArea::get(TextPos start, TextPos end) const
{
    const qsizetype from = offset_of(start);
    const qsizetype to = offset_of(end);
    if (to <= from)
        return {};
    QString chars = text.mid(from, std::min(to, text.size()) - from);
    if (to > text.size())
        chars += u'\n';
    return chars;
}

QString TextArea::full_text() const
{
    const QStringView all = text.view();
    QString full;
    full.reserve(all.size() + 1);
    full.append(all);
    full.append(u'\n');
    return full;
}

void TextArea::insert(TextPos pos, const QString &chars)
{
    const qsizetype at = std::min(offset_of(pos), text.size());
    replace_range(at, at, chars, EditHistory::Grouping::NewStep);
    // A command's change is a step of its own: typing after it starts another.
    undo_history.close_step();
}

void TextArea::remove(TextPos start, TextPos end)
{
    // The closing line end stays.
    const qsizetype from = offset_of(start);
    const qsizetype to = std::min(offset_of(end), text.size());
    if (from < to)
        replace_range(from, to, QString(), EditHistory::Grouping::NewStep);
    undo_history.close_step();
}

std::optional<TextPos> TextArea::search(const QString &pattern, TextPos start, TextPos stop) const
{
    const qsizetype found = find_offset(pattern, offset_of(start), offset_of(stop));
    if (found < 0)
        return std::nullopt;
    return pos_of(found);
}

qsizetype TextArea::find_offset(QStringView pattern, qsizetype from, qsizetype limit) const
{
    if (pattern.isEmpty())
        return -1;
    const QStringView all = text.view();
    qsizetype found = TextSearch::index_of(all, pattern, from);
    // A pattern ending in a line end may also match against the closing line end.
    if (found < 0 && pattern.endsWith(u'\n')) {
        const qsizetype tail = text.size() + 1 - pattern.size();
        if (tail >= from && all.sliced(tail) == pattern.chopped(1))
            found = tail;
    }
    if (found < 0 || found + pattern.size() > limit)
        return -1;
    return found;
}

void TextArea::tag_matches(const QString &name, const QString &pattern)
{
    // Found and tagged in offsets, with the lines drawn again once at the end: a common word
    // matches a million times in a big document.
    const qsizetype limit = text.size() + 1;
    qsizetype first = -1;
    qsizetype last = 0;
    for (qsizetype at = find_offset(pattern, 0, limit); at >= 0; at = find_offset(pattern, last, limit)) {
        tags.add(name, at, at + pattern.size());
        if (first < 0)
            first = at;
        last = at + pattern.size();
    }
    if (first < 0)
        return;
    layout->invalidate(first, last);
    if (tags.has_full_justify() && tags.options(name).justify) {
        widen_reshape(first, last);
        settle_blocks();
    }
}

void TextArea::replace_range(qsizetype start, qsizetype end, const QString &chars,
                             EditHistory::Grouping how)
{
    // Big changes are laid out once at the end rather than line by line as they go in.
    const bool bulk = chars.size() + (end - start) > bulk_size;
    if (bulk)
        document()->setLayoutEnabled(false);
    QTextCursor cursor(document());
    grouping = how;
    if (end > start) {
        // A big removal is recorded straight from the text, never copied out whole.
        recorder_off = bulk;
        if (bulk && start == 0 && end == text.size()) {
            empty_display();
            cursor = QTextCursor(document());
        } else {
            cursor.setPosition(static_cast<int>(start));
            cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        recorder_off = false;
        if (bulk)
            record_edit(start, text.view().sliced(start, end - start), QString());
        grouping = EditHistory::Grouping::SameStep;
    }
    if (!chars.isEmpty() && bulk) {
        // Shown a piece at a time, so the display form never doubles a big text in memory;
        // recorded once, as the one insertion it is.
        // Its undo copy and its words are worked out on other threads meanwhile.
        Prepared prepared;
        if (!replaying_history) {
            prepared.edit = std::async(std::launch::async, [&chars, start] {
                return TextEdit::of(TextEdit::Kind::Insert, start, chars);
            });
        }
        prepared.words = std::async(std::launch::async, [&chars] { return WordCount::count(chars); });
        cursor.setPosition(static_cast<int>(start));
        recorder_off = true;
        // Each piece's display form is made on another thread while the one before goes in,
        // in two buffers taken in turn.
        BlockFill fill;
        constexpr qsizetype piece = 1 << 19;
        QString shown[2];
        const auto form = [&chars, &fill, &shown](qsizetype at, qsizetype into) {
            display_form_into(shown[into], QStringView(chars).mid(at, piece), fill);
        };
        std::future<void> next = std::async(std::launch::async, form, qsizetype{0}, qsizetype{0});
        for (qsizetype at = 0, into = 0; at < chars.size(); at += piece, into = 1 - into) {
            next.get();
            if (at + piece < chars.size())
                next = std::async(std::launch::async, form, at + piece, 1 - into);
            cursor.insertText(shown[into]);
        }
        recorder_off = false;
        record_edit(start, QString(), chars, &prepared);
    } else if (!chars.isEmpty()) {
        cursor.setPosition(static_cast<int>(start));
        pending_chars = &chars;
        cursor.insertText(display_form(chars));
        pending_chars = nullptr;
    }
    grouping = EditHistory::Grouping::NewStep;
    if (bulk) {
        recorder_off = true;
        document()->setLayoutEnabled(true);
        recorder_off = false;
    }
    settle_blocks();
}

void TextArea::empty_display()
{
    if (document()->isEmpty())
        return;
    // Emptied outright, so the document gives its memory back before the next text comes
    // in; its default font is all it keeps of its looks.
    const bool was_off = recorder_off;
    recorder_off = true;
    const QFont font = document()->defaultFont();
    document()->clear();
    document()->setDefaultFont(font);
    recorder_off = was_off;
}

void TextArea::rewrite(const std::function<QString(QStringView)> &make)
{
    // A big display is let go before the new text is made: the old text, the new one and the
    // display together would be the most this program ever holds.
    if (text.size() > bulk_size)
        empty_display();
    const QString fresh = make(text.view());
    remove(TextPos{1, 0}, index_end());
    insert(TextPos{1, 0}, fresh);
}

QString TextArea::document_slice(qsizetype start, qsizetype end) const
{
    QTextCursor cursor(document());
    cursor.setPosition(static_cast<int>(start));
    cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

void TextArea::on_contents_change(int position, int chars_removed, int chars_added)
{
    if (recorder_off)
        return;
    const qsizetype old_length = text.size();
    const qsizetype new_length = document()->characterCount() - 1;
    qsizetype pos = position;
    qsizetype removed = chars_removed;
    qsizetype added = chars_added;
    // Qt may count the document's last paragraph separator, our closing line end.
    if (pos + removed > old_length) {
        const qsizetype over = pos + removed - old_length;
        removed -= over;
        added -= over;
    }
    added = std::clamp<qsizetype>(added, 0, new_length - pos);
    removed = std::max<qsizetype>(removed, 0);

    // Our own insertions are known already: reading them back would copy the whole text
    // when a big file goes in.
    if (removed == 0 && pending_chars && pending_chars->size() == added) {
        record_edit(pos, QString(), *pending_chars);
        return;
    }
    const QString old_chars = text.mid(pos, removed);
    const QString new_chars = document_slice(pos, pos + added);
    // Format-only changes are reported as the same span removed and added: trim what stayed.
    // Any other report is exact and taken as it is, so a letter typed next to the same letter
    // lands where it was typed, with the tags of its own neighbours.
    qsizetype prefix = 0;
    qsizetype suffix = 0;
    if (removed == added) {
        while (prefix < removed && shows_as(old_chars[prefix], new_chars[prefix]))
            ++prefix;
        while (suffix < removed - prefix
               && shows_as(old_chars[removed - 1 - suffix], new_chars[added - 1 - suffix]))
            ++suffix;
    }
    const QString removed_chars = old_chars.sliced(prefix, removed - prefix - suffix);
    const QString shown = new_chars.sliced(prefix, added - prefix - suffix);
    const QString added_chars = pending_chars && pending_chars->size() == shown.size()
                                    ? *pending_chars
                                    : from_document(shown);
    record_edit(pos + prefix, removed_chars, added_chars);
}

void TextArea::record_edit(qsizetype pos, QStringView removed, const QString &added, Prepared *prepared)
{
    if (removed.isEmpty() && added.isEmpty())
        return;
    walk = Walk{};
    // Recount only the stretch between the white space around the edit: words outside it
    // cannot change.
    qsizetype from = pos;
    while (from > 0 && !WordCount::is_space(text.at(from - 1).unicode()))
        --from;
    qsizetype to = pos + removed.size();
    while (to < text.size() && !WordCount::is_space(text.at(to).unicode()))
        ++to;
    words -= (from == 0 && to == text.size()) ? words : count_words(from, to);
    // Words on both sides of the insertion that run into it are one word with its first or
    // last one.
    const bool word_before = from < pos;
    const bool word_after = to > pos + removed.size();
    lines.on_edit(pos, removed, added);
    // Recorded before the text changes: `removed` may be a view of it.
    if (!replaying_history) {
        EditHistory::Grouping how = grouping;
        if (!removed.isEmpty()) {
            undo_history.record(TextEdit::of(TextEdit::Kind::Delete, pos, removed), how);
            how = EditHistory::Grouping::SameStep;
        }
        if (!added.isEmpty()) {
            undo_history.record(prepared && prepared->edit.valid() ? prepared->edit.get()
                                                                   : TextEdit::of(TextEdit::Kind::Insert, pos, added),
                                how);
        }
    }
    if (pos == 0 && removed.size() == text.size() && !added.isEmpty())
        text.assign(added);
    else
        text.replace(pos, removed.size(), added);
    if (prepared && prepared->words.valid() && !added.isEmpty()) {
        words += prepared->words.get() + word_before + word_after
                 - (word_before && !WordCount::is_space(added.front().unicode()))
                 - (word_after && !WordCount::is_space(added.back().unicode()));
    } else {
        words += count_words(from, to - removed.size() + added.size());
    }
    if (tags.has_full_justify())
        widen_reshape(pos, pos + added.size());
    tags.on_delete(pos, removed.size());
    tags.on_insert(pos, added.size());
    if (!modified_flag) {
        modified_flag = true;
        if (!notification_queued) {
            notification_queued = true;
            QMetaObject::invokeMethod(this, [this] {
                notification_queued = false;
                call(Event::Modified);
            }, Qt::QueuedConnection);
        }
    }
}

qsizetype TextArea::count_words(qsizetype from, qsizetype to) const
{
    // A big stretch is counted in place; copying a few characters is cheaper than closing
    // the gap of a big text.
    if (to - from > 65536)
        return WordCount::count(text.view().sliced(from, to - from));
    return WordCount::count(text.mid(from, to - from));
}

void TextArea::set_edit_modified(bool modified)
{
    modified_flag = modified;
}

// ---- blocks ----------------------------------------------------------------------------

void TextArea::widen_reshape(qsizetype from, qsizetype to)
{
    if (reshape_from < 0) {
        reshape_from = from;
        reshape_to = to;
        // Settled before the next drawing at the latest.
        QMetaObject::invokeMethod(this, &TextArea::settle_blocks, Qt::QueuedConnection);
    } else {
        reshape_from = std::min(reshape_from, from);
        reshape_to = std::max(reshape_to, to);
    }
}

// Justification stretches a whole block, so a justified line gets a block of its own: the line
// separators around it become block breaks. The text does not change.
void TextArea::settle_blocks()
{
    if (reshape_from < 0)
        return;
    const qsizetype from = std::min(reshape_from, text.size());
    const qsizetype to = std::min(reshape_to, text.size());
    reshape_from = reshape_to = -1;
    if (!tags.has_full_justify())
        return;
    QTextDocument *doc = document();
    std::vector<qsizetype> breaks;
    const auto need_break = [&](qsizetype at) {
        if (doc->characterAt(static_cast<int>(at)) == QChar::LineSeparator
            && (breaks.empty() || breaks.back() != at))
            breaks.push_back(at);
    };
    const int last = lines.line_of(to);
    for (int line = lines.line_of(from); line <= last; ++line) {
        const qsizetype start = lines.start(line);
        if (tags.resolve_at(start).justify != Justify::Full)
            continue;
        if (line > 0)
            need_break(start - 1);
        if (line + 1 < lines.count())
            need_break(line_end(line));
    }
    if (breaks.empty())
        return;
    // A caret just before a swapped separator would be pushed past it: it is put back.
    const QTextCursor before = textCursor();
    const int anchor = before.anchor();
    const int position = before.position();
    recorder_off = true;
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    for (const qsizetype at : breaks) {
        cursor.setPosition(static_cast<int>(at));
        cursor.setPosition(static_cast<int>(at + 1), QTextCursor::KeepAnchor);
        cursor.insertText(QStringLiteral("\n"));
    }
    cursor.endEditBlock();
    recorder_off = false;
    QTextCursor after = textCursor();
    if (after.anchor() != anchor || after.position() != position) {
        after.setPosition(anchor);
        after.setPosition(position, QTextCursor::KeepAnchor);
        setTextCursor(after);
    }
}

// ---- tags ------------------------------------------------------------------------------

void TextArea::tag_add(const QString &name, TextPos start, TextPos end)
{
    const qsizetype from = offset_of(start);
    const qsizetype to = offset_of(end);
    tags.add(name, from, to);
    if (from < to) {
        layout->invalidate(from, to);
        if (tags.has_full_justify() && tags.options(name).justify) {
            widen_reshape(from, to);
            settle_blocks();
        }
    }
}

void TextArea::tag_remove(const QString &name, TextPos start, TextPos end)
{
    const qsizetype from = offset_of(start);
    const qsizetype to = offset_of(end);
    // Only the stretch that really loses the tag needs drawing again.
    qsizetype first = -1;
    qsizetype last = -1;
    for (const TagTable::Range &r : tags.ranges(name)) {
        if (r.end <= from || r.start >= to)
            continue;
        first = first < 0 ? std::max(r.start, from) : first;
        last = std::min(r.end, to);
    }
    tags.remove(name, from, to);
    if (first >= 0) {
        layout->invalidate(first, last);
        // Taking a tag off may uncover a justified one below it.
        if (tags.has_full_justify() && tags.options(name).justify) {
            widen_reshape(first, last);
            settle_blocks();
        }
    }
}

void TextArea::tag_configure(const QString &name, const TagOptions &options)
{
    tags.configure(name, options);
    const auto ranges = tags.ranges(name);
    if (!ranges.empty()) {
        layout->invalidate(ranges.front().start, ranges.back().end);
        if (options.justify) {
            widen_reshape(ranges.front().start, ranges.back().end);
            settle_blocks();
        }
    }
}

QStringList TextArea::tag_names(TextPos pos) const
{
    return tags.names_at(offset_of(pos));
}

Qt::Alignment TextArea::line_alignment(int line) const
{
    if (line < 1 || line > lines.count())
        return Qt::AlignLeft;
    const_cast<TextArea *>(this)->settle_blocks();
    const qsizetype start = lines.start(line - 1);
    const QTextBlock block = document()->findBlock(static_cast<int>(start));
    layout->blockBoundingRect(block);
    const QTextLayout *shown = block.layout();
    if (shown->textOption().alignment() & Qt::AlignJustify)
        return Qt::AlignJustify;
    const QTextLine first = shown->lineForTextPosition(static_cast<int>(start - block.position()));
    const qreal room = layout->documentSize().width() - first.naturalTextWidth();
    if (first.x() < 0.5)
        return Qt::AlignLeft;
    return first.x() > room - 0.5 ? Qt::AlignRight : Qt::AlignHCenter;
}

// ---- fonts and colours -----------------------------------------------------------------

void TextArea::set_base_font(const QString &family, int size)
{
    QFont base(family);
    if (size > 0)
        base.setPointSize(size);
    else if (size < 0)
        base.setPixelSize(-size);
    setFont(base);
}

QFont TextArea::actual_base_font() const
{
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
    look = colours;
    QPalette p = palette();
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
    handlers[static_cast<int>(event)] = std::move(handler);
}

void TextArea::unbind(Event event)
{
    handlers[static_cast<int>(event)] = nullptr;
}

bool TextArea::is_bound(Event event) const
{
    return static_cast<bool>(handlers[static_cast<int>(event)]);
}

void TextArea::call(Event event)
{
    // Copied: the handler may rebind the event.
    const auto handler = handlers[static_cast<int>(event)];
    if (handler)
        handler();
}

// ---- editing actions -------------------------------------------------------------------

void TextArea::apply_history_step(const EditHistory::Step &step, bool undo)
{
    replaying_history = true;
    qsizetype cursor = 0;
    const auto apply = [&](const TextEdit &edit, bool inverse) {
        const bool inserting = (edit.kind == TextEdit::Kind::Insert) != inverse;
        if (inserting) {
            replace_range(edit.pos, edit.pos, edit.chars(), EditHistory::Grouping::NewStep);
            cursor = edit.pos + edit.size();
        } else {
            replace_range(edit.pos, edit.pos + edit.size(), QString(), EditHistory::Grouping::NewStep);
            cursor = edit.pos;
        }
    };
    if (undo) {
        for (auto it = step.rbegin(); it != step.rend(); ++it)
            apply(*it, true);
    } else {
        for (const TextEdit &edit : step)
            apply(edit, false);
    }
    replaying_history = false;
    QTextCursor c = textCursor();
    c.setPosition(static_cast<int>(cursor));
    setTextCursor(c);
    ensureCursorVisible();
}

void TextArea::edit_undo()
{
    if (const EditHistory::Step *step = undo_history.undo())
        apply_history_step(*step, true);
}

void TextArea::edit_redo()
{
    if (const EditHistory::Step *step = undo_history.redo())
        apply_history_step(*step, false);
}

void TextArea::edit_cut()
{
    if (!textCursor().hasSelection())
        return;
    undo_history.close_step();
    cut();
    undo_history.close_step();
}

void TextArea::edit_copy()
{
    copy();
}

void TextArea::edit_paste()
{
    paste();
}

QMimeData *TextArea::createMimeDataFromSelection() const
{
    // The real characters, never the document's display form.
    const QTextCursor cursor = textCursor();
    auto *mime = new QMimeData;
    mime->setText(text.mid(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()));
    return mime;
}

bool TextArea::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void TextArea::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasText())
        return;
    const QString chars = normalize_line_ends(source->text());
    if (chars.isEmpty())
        return;
    insert_user_text(chars);
}

void TextArea::insert_user_text(const QString &chars)
{
    undo_history.close_step();
    QTextCursor cursor = textCursor();
    grouping = EditHistory::Grouping::NewStep;
    if (cursor.hasSelection()) {
        cursor.removeSelectedText();
        grouping = EditHistory::Grouping::SameStep;
    }
    pending_chars = &chars;
    cursor.insertText(display_form(chars));
    pending_chars = nullptr;
    grouping = EditHistory::Grouping::NewStep;
    undo_history.close_step();
    setTextCursor(cursor);
    ensureCursorVisible();
}

// ---- events ----------------------------------------------------------------------------

void TextArea::keyPressEvent(QKeyEvent *event)
{
    handle_key(event);
    settle_blocks();
}

void TextArea::handle_key(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Undo)) {
        edit_undo();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Redo)
        || (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier)) {
        edit_redo();
        event->accept();
        return;
    }
    if (line_bounded_key(event))
        return;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool command = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Every Enter is a line end of its own step (Shift+Enter too, never a soft break).
        undo_history.close_step();
        QKeyEvent plain(event->type(), key, modifiers & ~Qt::ShiftModifier, event->text());
        QTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        undo_history.close_step();
        return;
    }
    const bool typing = !command && !event->text().isEmpty()
                        && (event->text().at(0).isPrint() || event->text().at(0) == u'\t');
    const bool deleting = !command && (key == Qt::Key_Backspace || key == Qt::Key_Delete);
    QTextCursor cursor = textCursor();
    if (typing && cursor.hasSelection()) {
        // Typing over a selection: the selection goes first, then the typed text comes in
        // between its new neighbours, the whole as one step.
        undo_history.close_step();
        cursor.removeSelectedText();
        setTextCursor(cursor);
        grouping = EditHistory::Grouping::SameStep;
        QTextEdit::keyPressEvent(event);
        grouping = EditHistory::Grouping::NewStep;
        undo_history.close_step();
        return;
    }
    if ((typing || deleting) && !cursor.hasSelection()) {
        grouping = EditHistory::Grouping::Continue;
        QTextEdit::keyPressEvent(event);
        grouping = EditHistory::Grouping::NewStep;
        return;
    }
    // Anything else ends the step in progress if it moved the cursor or changed the text;
    // a modifier or a dead key alone does not.
    const int position = cursor.position();
    const int anchor = cursor.anchor();
    const size_t depth = undo_history.undo_depth();
    QTextEdit::keyPressEvent(event);
    const QTextCursor after = textCursor();
    if (after.position() != position || after.anchor() != anchor || undo_history.undo_depth() != depth)
        undo_history.close_step();
}

// Qt's word and line-end keys work within a block, and see a line separator as a space. Lines
// that share a block must still stop them at their line ends, as separate blocks would.
bool TextArea::line_bounded_key(QKeyEvent *event)
{
    struct Binding {
        QKeySequence::StandardKey key;
        QTextCursor::MoveOperation move;
        bool select;
        bool erase;
    };
    static constexpr Binding bindings[] = {
        {QKeySequence::MoveToNextWord, QTextCursor::NextWord, false, false},
        {QKeySequence::MoveToPreviousWord, QTextCursor::PreviousWord, false, false},
        {QKeySequence::SelectNextWord, QTextCursor::NextWord, true, false},
        {QKeySequence::SelectPreviousWord, QTextCursor::PreviousWord, true, false},
        {QKeySequence::DeleteEndOfWord, QTextCursor::NextWord, true, true},
        {QKeySequence::DeleteStartOfWord, QTextCursor::PreviousWord, true, true},
        {QKeySequence::DeleteEndOfLine, QTextCursor::EndOfLine, true, true},
    };
    const Binding *binding = nullptr;
    for (const Binding &b : bindings) {
        if (event->matches(b.key)) {
            binding = &b;
            break;
        }
    }
    if (!binding)
        return false;
    event->accept();
    QTextCursor cursor = textCursor();
    if (binding->erase && cursor.hasSelection() && binding->key != QKeySequence::DeleteEndOfLine) {
        undo_history.close_step();
        cursor.removeSelectedText();
        undo_history.close_step();
        setTextCursor(cursor);
        return true;
    }
    const qsizetype from = cursor.position();
    qsizetype to = from;
    const int line = lines.line_of(from);
    if (binding->key == QKeySequence::DeleteEndOfLine) {
        // The rest of the line; at its last character, that character alone.
        to = from == line_end(line) - 1 ? from + 1 : line_end(line);
    } else {
        QTextCursor probe = cursor;
        probe.movePosition(binding->move);
        to = probe.position();
        if (to > from) {
            qsizetype k = from;
            while (k < to && text.at(k) != u'\n')
                ++k;
            if (k < to)
                to = k == from ? from + 1 : k;
        } else if (to < from) {
            qsizetype k = from - 1;
            while (k >= to && text.at(k) != u'\n')
                --k;
            if (k >= to)
                to = k == from - 1 ? from - 1 : k + 1;
        }
    }
    undo_history.close_step();
    if (binding->erase) {
        cursor.setPosition(static_cast<int>(from));
        cursor.setPosition(static_cast<int>(std::min(to, text.size())), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        undo_history.close_step();
    } else {
        cursor.setPosition(static_cast<int>(to), binding->select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    }
    setTextCursor(cursor);
    ensureCursorVisible();
    return true;
}

void TextArea::keyReleaseEvent(QKeyEvent *event)
{
    QTextEdit::keyReleaseEvent(event);
    call(Event::KeyRelease);
}

void TextArea::mousePressEvent(QMouseEvent *event)
{
    undo_history.close_step();
    const bool triple = triple_click_timer.isActive() && event->button() == Qt::LeftButton
                        && (event->position().toPoint() - triple_click_point).manhattanLength()
                               < QApplication::startDragDistance();
    triple_click_timer.stop();
    QTextEdit::mousePressEvent(event);
    if (!triple)
        return;
    // A triple click takes the line of text it falls on, line end included, whatever share
    // of a block that line has.
    const int line = lines.line_of(cursorForPosition(event->position().toPoint()).position());
    QTextCursor cursor = textCursor();
    cursor.setPosition(static_cast<int>(lines.start(line)));
    cursor.setPosition(static_cast<int>(after_line(line)), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    // Dragging on extends the selection line by line.
    line_drag_anchor = line;
}

void TextArea::mouseMoveEvent(QMouseEvent *event)
{
    if (line_drag_anchor < 0 || !(event->buttons() & Qt::LeftButton)) {
        QTextEdit::mouseMoveEvent(event);
        return;
    }
    const int line = lines.line_of(cursorForPosition(event->position().toPoint()).position());
    const int top = std::min(line, line_drag_anchor);
    const int bottom = std::max(line, line_drag_anchor);
    const qsizetype end = after_line(bottom);
    QTextCursor cursor = textCursor();
    if (line < line_drag_anchor) {
        cursor.setPosition(static_cast<int>(end));
        cursor.setPosition(static_cast<int>(lines.start(top)), QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(static_cast<int>(lines.start(top)));
        cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
    }
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TextArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTextEdit::mouseDoubleClickEvent(event);
    // A word never reaches across a line end (Qt would take one from the line above for a
    // double click on an empty line).
    QTextCursor word = textCursor();
    if (word.hasSelection()) {
        const int line = lines.line_of(cursorForPosition(event->position().toPoint()).position());
        const qsizetype line_start = lines.start(line);
        const qsizetype start = std::max<qsizetype>(word.selectionStart(), line_start);
        const qsizetype end = std::min<qsizetype>(word.selectionEnd(), line_end(line));
        if (start != word.selectionStart() || end != word.selectionEnd()) {
            if (start < end) {
                word.setPosition(static_cast<int>(start));
                word.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
            } else {
                word.setPosition(static_cast<int>(std::clamp(cursorForPosition(event->position().toPoint()).position(),
                                                              static_cast<int>(line_start), static_cast<int>(line_end(line)))));
            }
            setTextCursor(word);
        }
    }
    if (event->button() == Qt::LeftButton) {
        triple_click_timer.start(QApplication::doubleClickInterval(), this);
        triple_click_point = event->position().toPoint();
    }
}

void TextArea::mouseReleaseEvent(QMouseEvent *event)
{
    line_drag_anchor = -1;
    QTextEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        call(Event::ButtonRelease);
}

void TextArea::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    restart_caret();
    viewport()->update();
}

void TextArea::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    caret_timer.stop();
    viewport()->update();
    // A menu opening over the window leaves the keyboard focus where it is.
    if (event->reason() != Qt::PopupFocusReason)
        call(Event::FocusOut);
}

void TextArea::inputMethodEvent(QInputMethodEvent *event)
{
    // A plain commit (a composed letter) is typing like any other key.
    const bool commit = !event->commitString().isEmpty() && event->preeditString().isEmpty()
                        && event->replacementLength() == 0;
    QTextCursor cursor = textCursor();
    if (commit && !cursor.hasSelection()) {
        grouping = EditHistory::Grouping::Continue;
        QTextEdit::inputMethodEvent(event);
        grouping = EditHistory::Grouping::NewStep;
        return;
    }
    undo_history.close_step();
    if (commit) {
        cursor.removeSelectedText();
        setTextCursor(cursor);
        grouping = EditHistory::Grouping::SameStep;
    }
    QTextEdit::inputMethodEvent(event);
    grouping = EditHistory::Grouping::NewStep;
    undo_history.close_step();
}

void TextArea::dropEvent(QDropEvent *event)
{
    // Dropped text goes in as plain text at the drop point; moving text within the area is a
    // removal then an insertion, so no other character loses its tags on the way.
    const QMimeData *source = event->mimeData();
    if (!source->hasText()) {
        event->ignore();
        return;
    }
    const QString chars = normalize_line_ends(source->text());
    qsizetype at = cursorForPosition(event->position().toPoint()).position();
    QTextCursor cursor = textCursor();
    const bool move = event->source() == viewport() && event->dropAction() == Qt::MoveAction
                      && cursor.hasSelection();
    undo_history.close_step();
    EditHistory::Grouping how = EditHistory::Grouping::NewStep;
    if (move) {
        const qsizetype start = cursor.selectionStart();
        const qsizetype end = cursor.selectionEnd();
        if (at >= start && at <= end) {
            event->acceptProposedAction();
            return;
        }
        replace_range(start, end, QString(), EditHistory::Grouping::NewStep);
        if (at > end)
            at -= end - start;
        how = EditHistory::Grouping::SameStep;
    }
    if (!chars.isEmpty())
        replace_range(at, at, chars, how);
    undo_history.close_step();
    cursor.setPosition(static_cast<int>(at));
    cursor.setPosition(static_cast<int>(at + chars.size()), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    event->acceptProposedAction();
}

bool TextArea::event(QEvent *event)
{
    // The padding around the text belongs to the text area: a click there acts at the
    // nearest place of the text.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QRect inside = viewport()->geometry();
        const QPoint at = mouse->position().toPoint();
        if (inside.contains(at))
            break;
        const QPoint clamped(std::clamp(at.x(), inside.left(), inside.right()),
                             std::clamp(at.y(), inside.top(), inside.bottom()));
        QMouseEvent forwarded(mouse->type(), QPointF(clamped - inside.topLeft()), mouse->globalPosition(),
                              mouse->button(), mouse->buttons(), mouse->modifiers());
        QCoreApplication::sendEvent(viewport(), &forwarded);
        return true;
    }
    default:
        break;
    }
    return QTextEdit::event(event);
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
    menu.addAction(QStringLiteral("Tout sélectionner"), this, &QTextEdit::selectAll);
    menu.exec(event->globalPos());
}

// ---- drawing ---------------------------------------------------------------------------

void TextArea::restart_caret()
{
    caret_shown = true;
    if (hasFocus())
        caret_timer.start(600, this);
    // Only the caret's old and new places need drawing; they are kept in document
    // coordinates, so scrolling in between does not leave a stale caret behind.
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    viewport()->update(caret_place.translated(-scroll).adjusted(-2, -2, 2, 2));
    caret_place = cursorRect().translated(scroll);
    viewport()->update(caret_place.translated(-scroll).adjusted(-2, -2, 2, 2));
}

void TextArea::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == triple_click_timer.timerId()) {
        triple_click_timer.stop();
        return;
    }
    if (event->timerId() != caret_timer.timerId()) {
        QTextEdit::timerEvent(event);
        return;
    }
    // 600 ms shown, 400 ms hidden.
    caret_shown = !caret_shown;
    caret_timer.start(caret_shown ? 600 : 400, this);
    viewport()->update(cursorRect().adjusted(-2, -2, 2, 2));
}

QList<QTextLayout::FormatRange> TextArea::selection_looks() const
{
    // The selection's colours show only where no tag sets that colour.
    QList<QTextLayout::FormatRange> looks;
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return looks;
    const QTextBlock top = cursorForPosition(QPoint(0, 0)).block();
    const QTextBlock bottom = cursorForPosition(QPoint(viewport()->width(), viewport()->height())).block();
    const qsizetype from = std::max<qsizetype>(cursor.selectionStart(), top.position());
    const qsizetype to = std::min<qsizetype>(cursor.selectionEnd(), bottom.position() + bottom.length());
    for (const TagTable::Run &run : tags.resolve(from, to)) {
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(run.start);
        range.length = static_cast<int>(run.end - run.start);
        if (!run.options.background)
            range.format.setBackground(QColor(look.select_background));
        if (!run.options.foreground)
            range.format.setForeground(QColor(look.select_foreground));
        if (range.format.hasProperty(QTextFormat::BackgroundBrush)
            || range.format.hasProperty(QTextFormat::ForegroundBrush))
            looks.append(range);
    }
    return looks;
}

void TextArea::scrollContentsBy(int, int)
{
    // Blocks laid out for the first time as they scroll into view may change height, which
    // moves what is already on screen: the view is drawn again rather than shifted.
    viewport()->update();
    QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImAnchorRectangle);
}

void TextArea::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().brush(QPalette::Base));
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    painter.translate(-scroll);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(event->rect().translated(scroll));
    context.cursorPosition = -1;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, QColor(look.foreground.isEmpty() ? QStringLiteral("#000000") : look.foreground));

    // Selections are given in document offsets, block by block as QTextLayout wants them.
    const auto selection = selection_looks();
    for (const QTextLayout::FormatRange &range : selection) {
        QAbstractTextDocumentLayout::Selection s;
        QTextCursor c(document());
        c.setPosition(range.start);
        c.setPosition(range.start + range.length, QTextCursor::KeepAnchor);
        s.cursor = c;
        s.format = range.format;
        context.selections.append(s);
    }
    document()->documentLayout()->draw(&painter, context);

    if (hasFocus() && caret_shown) {
        painter.resetTransform();
        QRect caret = cursorRect();
        caret.setWidth(2);
        painter.fillRect(caret, QColor(look.insertion.isEmpty() ? QStringLiteral("#000000") : look.insertion));
    }
}
