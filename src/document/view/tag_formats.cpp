/*
 * Turns one set of resolved tag options into a character format, writing just the properties the
 * options hold, so that what a tag leaves unset is not overridden.
 */
#include "document/view/tag_formats.h"

#include <QFontMetricsF>

QTextCharFormat TagFormats::format_for(const TagOptions &options, const QFont &base)
{
    QTextCharFormat format;
    QFont font = base;
    if (options.font) {
        const TagFont &tag_font = *options.font;
        font = QFont(tag_font.family);
        // The sign of the size picks its unit: 12 gives 12 points, -16 gives 16 pixels, and 0
        // takes the point size of `base`.
        if (tag_font.size > 0)
            font.setPointSize(tag_font.size);
        else if (tag_font.size < 0)
            font.setPixelSize(-tag_font.size);
        else
            font.setPointSizeF(base.pointSizeF());
        font.setBold(tag_font.bold);
        font.setItalic(tag_font.italic);
        format.setFontFamilies(QStringList{tag_font.family});
        // A QFont sized in points reports a pixel size of -1, so this test carries over the unit
        // chosen above.
        if (font.pixelSize() > 0)
            format.setProperty(QTextFormat::FontPixelSize, font.pixelSize());
        else
            format.setFontPointSize(font.pointSizeF());
        format.setFontWeight(tag_font.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(tag_font.italic);
    }
    if (options.foreground)
        format.setForeground(QColor(*options.foreground));
    if (options.background)
        format.setBackground(QColor(*options.background));
    if (options.underline)
        format.setFontUnderline(*options.underline);
    if (options.overstrike)
        format.setFontStrikeOut(*options.overstrike);
    if (options.offset && *options.offset != 0) {
        // Qt takes the offset as a share of the font's height; the tag gives pixels.
        const qreal height = QFontMetricsF(font).height();
        // With a font 20 pixels high, an offset of 4 becomes 20 percent; a height of zero would
        // divide by zero.
        if (height > 0)
            format.setBaselineOffset(100.0 * *options.offset / height);
    }
    return format;
}
