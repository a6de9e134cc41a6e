#pragma once
// A button whose text changes (Pause/Resume, Hide/Show Progress Details)
// changes its accessible name with it, so screen readers say what it does now.
#include <QAbstractButton>

inline void SetButtonText(QAbstractButton* button, const QString& text) {
    button->setText(text);
    button->setAccessibleName(QString(text).remove('&'));
}
