/*
 * Turns formatting commands into named tags on the text area. The character styles and colours go
 * through format_selection, which tags the selection and then configures the tag from the base
 * font in use; without a selection they change nothing. Alignment works on whole lines and falls
 * back to the cursor's line, while apply_font changes the base font itself and needs no selection.
 */
#include "formatting/formatter.h"

#include "document/view/text_area.h"
#include "formatting/font_metrics_rules.h"
#include "ui/dialogs.h"

#include <QFont>
#include <array>
#include <limits>

Formatter::Formatter(TextArea &text_area, Dialogs &dialog_seam, QWidget *dialog_parent)
    : text(text_area), dialogs(dialog_seam), parent(dialog_parent)
{
}

// The options come as a callback so that they are worked out from the base font only once a
// selection is known to exist. tag_configure takes a name and no range: the options belong to the
// tag, not to this one stretch.
void Formatter::format_selection(const QString &tag, const std::function<TagOptions(const QFont &)> &options)
{
    const auto selection = text.selection_range();
    if (!selection)
        return;
    const QFont base = text.actual_base_font();
    text.tag_add(tag, selection->first, selection->second);
    text.tag_configure(tag, options(base));
}

// Bold and italic fonts carry one style word: the opposite of the base font's, on the family
// and size the system actually uses for the base font at this moment.
void Formatter::toggle_bold()
{
    format_selection(QStringLiteral("bold"), [](const QFont &base) {
        TagOptions options;
        options.font = TagFont{base.family(), base.pointSize(), !base.bold(), false};
        return options;
    });
}

void Formatter::toggle_italic()
{
    format_selection(QStringLiteral("italic"), [](const QFont &base) {
        TagOptions options;
        // The bold flag is fixed at false, so over an upright bold base the tag is italic but not
        // bold.
        options.font = TagFont{base.family(), base.pointSize(), false, !base.italic()};
        return options;
    });
}

// The value comes from the base font, not from tags already on the selection: over a base without
// underline, each call sets underline to true.
void Formatter::toggle_underline()
{
    format_selection(QStringLiteral("underline"), [](const QFont &base) {
        TagOptions options;
        options.underline = !base.underline();
        return options;
    });
}

void Formatter::toggle_strikethrough()
{
    const auto selection = text.selection_range();
    if (!selection)
        return;
    const QString tag = QStringLiteral("strikethrough");
    // The first selected character decides for the whole selection.
    if (text.tag_names(selection->first).contains(tag)) {
        text.tag_remove(tag, selection->first, selection->second);
        return;
    }
    format_selection(tag, [](const QFont &) {
        TagOptions options;
        options.overstrike = true;
        return options;
    });
}

void Formatter::set_script(const QString &script_type)
{
    const auto selection = text.selection_range();
    if (!selection)
        return;
    const QString super = QStringLiteral("superscript");
    const QString sub = QStringLiteral("subscript");
    // Both tags come off before either goes on, so the selection never carries the two at once. A
    // word other than "super" or "sub" therefore just clears them.
    text.tag_remove(super, selection->first, selection->second);
    text.tag_remove(sub, selection->first, selection->second);
    const bool raise = script_type == u"super";
    if (!raise && script_type != u"sub")
        return;
    // From a 12-point base, superscript is raised by 6 and subscript lowered by 4, both at 8
    // points (8.4 truncated).
    format_selection(raise ? super : sub, [raise](const QFont &base) {
        const int size = base.pointSize();
        TagOptions options;
        options.offset = raise ? FontMetricsRules::superscript_offset(size) : FontMetricsRules::subscript_offset(size);
        options.font = TagFont{base.family(), FontMetricsRules::script_size(size), false, false};
        return options;
    });
}

void Formatter::colour_selection(const QString &tag, const QString &dialog_title, bool background)
{
    // The dialog opens even without a selection; the colour is then dropped.
    const QString colour = dialogs.choose_colour(parent, dialog_title);
    if (colour.isEmpty())
        return;
    // Capturing the colour by reference holds because format_selection calls the lambda before it
    // returns; a callback kept for later would need its own copy.
    format_selection(tag, [&colour, background](const QFont &) {
        TagOptions options;
        if (background)
            options.background = colour;
        else
            options.foreground = colour;
        return options;
    });
}

void Formatter::choose_color()
{
    colour_selection(QStringLiteral("color"), QStringLiteral("Choisir la couleur du texte"), false);
}

void Formatter::toggle_highlight()
{
    colour_selection(QStringLiteral("highlight"), QStringLiteral("Choisir la couleur de surlignage"), true);
}

void Formatter::apply_font(const QString &family, const QString &size_text)
{
    // Text that is not a whole number leaves the family unchanged too.
    const auto size = FontMetricsRules::parse_size(size_text);
    if (!size)
        return;
    text.set_base_font(family, *size);
}

void Formatter::set_alignment(const QString &align)
{
    static const std::array<std::pair<const char16_t *, Justify>, 4> alignments{{
        {u"left", Justify::Left},
        {u"center", Justify::Center},
        {u"right", Justify::Right},
        {u"justify", Justify::Full},
    }};
    const auto chosen = std::find_if(alignments.begin(), alignments.end(),
                                     [&](const auto &a) { return align == QStringView(a.first); });
    // An unknown word leaves before any existing alignment is removed.
    if (chosen == alignments.end())
        return;

    // The four tags come off the whole text, not just the lines chosen below, so afterwards no
    // alignment tag but the new one is in use.
    for (const auto &[word, justify] : alignments)
        text.tag_remove(QStringLiteral("align_") + QString::fromUtf16(word), TextPos{1, 0}, text.end_position());

    // Whole lines: from the start of the selection's first line to the end of the line that
    // holds its end (even when it ends at column 0), or the cursor's line.
    TextPos start;
    TextPos end;
    if (const auto selection = text.selection_range()) {
        start = TextPos{selection->first.line, 0};
        // A column past any real one stands for the line's end, which spares looking up its length
        // here.
        end = TextPos{selection->second.line, std::numeric_limits<int>::max()};
    } else {
        std::tie(start, end) = text.insert_line_bounds();
    }
    const QString tag = QStringLiteral("align_") + QString::fromUtf16(chosen->first);
    // An empty range, as on an empty line, gets no tag, though the earlier alignments are already
    // gone by now.
    if (text.offset_of(start) >= text.offset_of(end))
        return;
    text.tag_add(tag, start, end);
    TagOptions options;
    options.justify = chosen->second;
    text.tag_configure(tag, options);
}
