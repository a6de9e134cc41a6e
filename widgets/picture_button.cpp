/*
 * A button drawn from pictures: it shows the highlighted picture while it is enabled and hovered,
 * focused or held down, and the normal one otherwise, dimmed when disabled. Enter and leave events
 * keep the hover flag that painting reads, and Return or Enter click it as Space does.
 */
#include "widgets/picture_button.h"

#include "widgets/pictures.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

CPictureButton::CPictureButton(const char* picture, const char* highlighted, const QString& tooltip,
                               QWidget* parent)
    : QAbstractButton(parent), m_normal(LoadPicture(picture)), m_highlighted(LoadPicture(highlighted)) {
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    // The tooltip doubles as text and accessible name, so tests and screen readers find it by that
    // name.
    setText(tooltip);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

QSize CPictureButton::sizeHint() const {
    // With no normal picture loaded, 110 by 36 is used; otherwise the picture's size in
    // device-independent pixels, so high-DPI pictures are not doubled.
    return m_normal.isNull() ? QSize(110, 36) : m_normal.deviceIndependentSize().toSize();
}

void CPictureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    bool lit = (m_hover || hasFocus() || isDown()) && isEnabled();
    // A missing highlighted picture falls back to the normal one.
    const QPixmap& picture = lit && !m_highlighted.isNull() ? m_highlighted : m_normal;
    if (!isEnabled()) painter.setOpacity(0.45);
    QRect target = rect();
    // A pressed button is drawn one pixel lower.
    if (isDown()) target.translate(0, 1);
    painter.drawPixmap(target, picture);
    if (hasFocus()) {
        painter.setOpacity(1.0);
        QPen pen(QColor(255, 210, 94), 2, Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect().adjusted(1, 1, -2, -2), 8, 8);
    }
}

void CPictureButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // animateClick shows the button pressed for a moment, then emits clicked.
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void CPictureButton::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CPictureButton::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}
