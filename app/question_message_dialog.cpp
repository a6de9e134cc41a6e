/*
 * Builds the Yes/No box on ProgramBoxDialog with the question picture; Yes accepts, No rejects.
 */
#include "app/question_message_dialog.h"

#include <QPushButton>

QuestionMessage::QuestionMessage(const QString& caption, const QString& text, QWidget* parent, bool noByDefault)
    : ProgramBoxDialog(caption, "\\Question.bmp", text, parent) {
    QPushButton* yes = AddButton(tr("&Yes"));
    QPushButton* no = AddButton(tr("&No"));
    (noByDefault ? no : yes)->setDefault(true);
    // Focus goes to No as well, so Space also answers No.
    if (noByDefault) no->setFocus();
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
}
