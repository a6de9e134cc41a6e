/*
 * Turns a picture name into a pixmap. It renders the matching SVG at the screen's pixel ratio,
 * then draws the picture's texts over it in the desktop font. LoadPicture maps a name such as
 * "\Next.bmp" to an SVG in the data folder, or in the built-in resources when no data folder is
 * set. DrawTexts scales each text from view-box units to pixels and shrinks it to fit.
 * CBackgroundPicture keeps one rendering and renders again only when the widget's size changes.
 */
#include "widgets/pictures.h"

#include "app/recovery_job.h"
#include "widgets/picture_texts.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>
#include <QWidget>

#include <algorithm>

namespace {

// The desktop font's size against the 13 pixels the artwork was laid out for.
qreal FontScale() {
    // Examples: a 16-pixel desktop font gives 16/13 ≈ 1.23. A 24-pixel font is held to 1.5 and a
    // 10-pixel font to 0.85, so texts never grow or shrink past those bounds.
    qreal pixels = QFontInfo(QGuiApplication::font()).pixelSize();
    return std::clamp(pixels / 13.0, 0.85, 1.5);
}

// The picture's texts in the desktop's font, each shrunk until it fits
// inside the picture.
void DrawTexts(QPainter& painter, const QString& name, QSizeF pixels, QSizeF units) {
    // An empty view box would make the scale factors below a division by zero.
    if (units.isEmpty()) return;
    // pixels is the pixmap's size in device pixels, so sx and sy already include the screen's
    // pixel ratio.
    qreal sx = pixels.width() / units.width(), sy = pixels.height() / units.height();
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const PictureText& t : PictureTexts(name)) {
        QString text = QCoreApplication::translate("Pictures", t.text);
        qreal x = t.x * sx;
        // Centred text may spread only as far as the nearer edge on both sides. Left-aligned text
        // may run to the right edge. Four units come off as a margin. Example: "Back" at x=60 in a
        // 120-unit-wide box at scale 1 gets 2·60 − 4 = 116 pixels.
        qreal room = (t.centred ? 2 * std::min(t.x, units.width() - t.x) : units.width() - t.x) * sx - 4 * sx;
        QFont font = QGuiApplication::font();
        font.setBold(t.bold);
        qreal size = t.size * sy * FontScale();
        // Pixel sizes must be positive, so a tiny scale still gives at least 1.
        font.setPixelSize(std::max(1, qRound(size)));
        // Each pass takes 8% off the size. The loop stops at 6 pixels even if the text is still
        // wider than its room, so very long translations can overflow.
        while (size > 6 && QFontMetricsF(font).horizontalAdvance(text) > room) {
            size *= 0.92;
            font.setPixelSize(qRound(size));
        }
        painter.setFont(font);
        painter.setPen(QColor(QRgb(t.colour)));
        // y is the baseline. For a centred text, x is its middle, so the text starts half its
        // width further left.
        if (t.centred) x -= QFontMetricsF(font).horizontalAdvance(text) / 2;
        painter.drawText(QPointF(x, t.y * sy), text);
    }
}

}  // namespace

// Returns a null pixmap when the SVG is missing or invalid. An empty size means the SVG's own
// default size.
QPixmap LoadPicture(const std::string& name, QSize size) {
    // "\Next.bmp" -> <picture folder>/Next.svg
    QString base = QString::fromStdString(name);
    while (base.startsWith('\\') || base.startsWith('/')) base.remove(0, 1);
    int dot = base.lastIndexOf('.');
    if (dot >= 0) base.truncate(dot);
    QString folder = QString::fromStdString(theJob.dataFolder.empty() ? ":/pictures" : theJob.dataFolder);
    QSvgRenderer renderer(folder + "/" + base + ".svg");
    if (!renderer.isValid()) return QPixmap();
    if (size.isEmpty()) size = renderer.defaultSize();
    // The qApp check allows rendering without an application object, at ratio 1.
    qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // The pixmap is allocated in device pixels and only tagged with the ratio at the end, so it
    // paints at the requested logical size and stays sharp on high-density screens.
    QPixmap pixmap(size * ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    DrawTexts(painter, base, QSizeF(pixmap.size()), renderer.viewBoxF().size());
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// The picture is rendered again only when nothing is cached or the widget's logical size differs
// from the cached one. Example: resizing from 600×590 to 640×600 renders once more; a repaint at
// the same size reuses the cache.
void CBackgroundPicture::Paint(QWidget* widget) {
    if (m_cache.isNull() || m_cache.deviceIndependentSize().toSize() != widget->size())
        m_cache = LoadPicture(m_name, widget->size());
    QPainter painter(widget);
    // The artwork is light: under a dark desktop theme it only tints the
    // theme's own window colour, so that the theme's light text stays readable.
    QColor window = widget->palette().color(QPalette::Window);
    // A lightness below 128 is taken as a dark theme.
    if (window.lightness() < 128) {
        painter.fillRect(widget->rect(), window);
        painter.setOpacity(0.12);
    }
    painter.drawPixmap(0, 0, m_cache);
}
