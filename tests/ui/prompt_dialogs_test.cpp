// The program's message, question and Bad Sectors boxes, and the prompt that
// raises them from any thread.
#include "app/bad_sectors_dialog.h"
#include "app/dialog_prompt.h"
#include "app/help_dialog.h"
#include "app/log_path_dialog.h"
#include "app/messages_info_dialog.h"
#include "app/question_message_dialog.h"
#include "app/prompt.h"
#include "app/recovery_job.h"
#include "platform/registry_file.h"
#include "support/temp_folder.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>

namespace {

// Tests the program's message, question, Bad Sectors, log-path and help dialogs, and the prompt
// that raises them. Most boxes are driven by a timer queued before exec(), which acts once the
// dialog's own event loop runs. Buttons are found by accessible name through Button.
// WhenModalOpens polls for the active modal widget, so a callback can answer a box that the prompt
// opens on its own. The thread tests run a std::thread that asks through DialogPrompt while the
// main thread keeps processing events, so every box is shown and answered on the user-interface
// thread.
QPushButton* Button(QWidget* dialog, const QString& name) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->accessibleName() == name) return button;
    return nullptr;
}

// Runs `act` on the modal dialog as soon as it is up.
void WhenModalOpens(std::function<void(QWidget*)> act) {
    // The timer deletes itself once it has found a modal. It is stopped before act runs because
    // act may click a button that opens another box, and a later tick must not act on that one
    // too.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    // The timer polls every 10 ms. If no modal ever appears, it keeps polling.
    timer->start(10);
}

}  // namespace

class PromptDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Each test starts from this caption. messageCaptionIsTheWindowTitle reads it back as the
    // box's title.
    void init() { theJob.windowTitle = "Vornix for Linux - Quick Scan"; }

    void messageBoxOffersViewReportOnlyWhenAsked() {
        // With the third argument false there is no check box at all, and ViewReportTicked stays
        // false.
        MessagesInfo plain("Caption", "Saving completed successfully.", false);
        // The message reaches screen readers as its own text.
        QLabel* text = plain.findChild<QLabel*>("messageText");
        QVERIFY(text);
        // The label's accessible name equals the message, so a screen reader speaks the message
        // itself.
        QCOMPARE(QAccessible::queryAccessibleInterface(text)->text(QAccessible::Name),
                 QString("Saving completed successfully."));
        QVERIFY(plain.findChildren<QCheckBox*>().isEmpty());
        QVERIFY(!plain.ViewReportTicked());

        // With true, the box adds a check box whose state ViewReportTicked reports. The message
        // text and the OK button are unchanged.
        MessagesInfo offer("Caption", "Saving completed successfully.", true);
        QCheckBox* box = offer.findChild<QCheckBox*>();
        QVERIFY(box);
        QCOMPARE(box->text(), QString("View Report"));
        box->setChecked(true);
        QVERIFY(offer.ViewReportTicked());
        QCOMPARE(offer.findChild<QLabel*>("messageText")->text(), QString("Saving completed successfully."));
        QVERIFY(Button(&offer, "OK"));
    }

    void questionBoxAnswersYesOrNo() {
        QuestionMessage yes("Caption", "Are you sure?");
        // A singleShot(0) fires after exec() has entered its loop, so the click lands on a dialog
        // that is already modal. Yes accepts and No rejects.
        QTimer::singleShot(0, [&] { Button(&yes, "Yes")->click(); });
        QCOMPARE(yes.exec(), int(QDialog::Accepted));
        QuestionMessage no("Caption", "Are you sure?");
        QTimer::singleShot(0, [&] { Button(&no, "No")->click(); });
        QCOMPARE(no.exec(), int(QDialog::Rejected));
    }

    // Each row pairs a button's accessible name with the BadSectorAction that Answer() must hold
    // after that button is clicked.
    void badSectorsButtonsGiveTheirAnswers_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answer");
        QTest::newRow("retry") << "Retry" << int(kBadSectorRetry);
        QTest::newRow("skip") << "Skip" << int(kBadSectorSkip);
        QTest::newRow("retry all") << "Retry All" << int(kBadSectorRetryAll);
        QTest::newRow("skip all") << "Skip All" << int(kBadSectorSkipAll);
    }

    void badSectorsButtonsGiveTheirAnswers() {
        QFETCH(QString, button);
        QFETCH(int, answer);
        BadSectorsDialog dialog;
        QCOMPARE(dialog.windowTitle(), QString("Bad Sectors Encountered"));
        QTimer::singleShot(0, [&] { Button(&dialog, button)->click(); });
        dialog.exec();
        QCOMPARE(int(dialog.Answer()), answer);
    }

    void badSectorsEscapeCountsAsSkip() {
        BadSectorsDialog dialog;
        // Escape closes the box without any of its buttons, and the answer must then be
        // kBadSectorSkip.
        QTimer::singleShot(0, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
        dialog.exec();
        QCOMPARE(int(dialog.Answer()), int(kBadSectorSkip));
    }

    void workerThreadWaitsForTheAnswerOnTheUserInterfaceThread() {
        DialogPrompt prompt;
        BadSectorAction answer = kBadSectorSkip;
        bool yes = false;
        QString caption;
        // The first callback answers the Bad Sectors box with Retry All. Before returning, it arms
        // a second poll for the question box the worker raises next.
        WhenModalOpens([&](QWidget* box) {
            caption = box->windowTitle();
            Button(box, "Retry All")->click();
            WhenModalOpens([](QWidget* question) { Button(question, "Yes")->click(); });
        });
        std::thread worker([&] {
            answer = prompt.AskBadSectors();
            yes = prompt.AskQuestion("Do you want to stop?");
        });
        while (!yes) QTest::qWait(10);
        worker.join();
        QCOMPARE(int(answer), int(kBadSectorRetryAll));
        QCOMPARE(caption, QString("Bad Sectors Encountered"));
    }

    void messageCaptionIsTheWindowTitle() {
        DialogPrompt prompt;
        QString caption;
        WhenModalOpens([&](QWidget* box) {
            caption = box->windowTitle();
            Button(box, "OK")->click();
        });
        // ShowMessage is called on the user-interface thread here and returns only after the armed
        // callback has clicked OK.
        prompt.ShowMessage("Please select a disk", false);
        QCOMPARE(caption, QString("Vornix for Linux - Quick Scan"));
    }

    // IsolatedSettings gives this test its own settings folder, so the log values written here
    // stay out of other tests.
    void logPathOkStoresOnlyABrowsedFolder() {
        IsolatedSettings settings;
        LogPath first(kActivityReport);
        // The path field is read-only, so a folder can only come from ChooseFolder.
        QVERIFY(first.findChild<QLineEdit*>()->isReadOnly());
        QTimer::singleShot(0, [&] { QTest::keyClick(&first, Qt::Key_Return); });
        first.exec();
        // After OK with nothing browsed, the value must exist and be empty. "unset" would show up
        // if the key had not been written at all.
        QCOMPARE(platform::RegistryFile().QueryValue("VornixKeyProfNTFS", "Activity Log").value_or("unset"),
                 std::string());

        LogPath second(kRecoveryHistory);
        // ChooseFolder fills the field as browsing would. OK then stores that path under Recovery
        // Log.
        second.ChooseFolder(QString::fromStdString(settings.folder.Path()));
        QCOMPARE(second.findChild<QLineEdit*>()->text(), QString::fromStdString(settings.folder.Path()));
        QTimer::singleShot(0, [&] { QTest::keyClick(&second, Qt::Key_Return); });
        second.exec();
        QCOMPARE(platform::RegistryFile().QueryValue("VornixKeyProfNTFS", "Recovery Log").value_or(""),
                 settings.folder.Path());
        RememberReportFolder("");
    }

    // Step 3's Back on a failing disk: the user-interface thread waits for
    // the worker while the worker asks about a bad sector.
    void aCancelledJobsPendingQuestionIsAnsweredSkip() {
        // SetPrompt makes this prompt the one that worker code reaches. It is cleared at the end
        // so no later test reaches the destroyed object.
        DialogPrompt prompt;
        SetPrompt(&prompt);
        std::atomic<bool> asked{false};
        BadSectorAction answer = kBadSectorRetry;
        std::thread worker([&] {
            asked = true;
            answer = prompt.AskBadSectors();
        });
        while (!asked) std::this_thread::yield();
        // Cancelling must release the waiting AskBadSectors with kBadSectorSkip without this
        // thread processing any event. The join below relies on that.
        prompt.SetWorkerQuestionsCancelled(true);  // as whoever cancels the job does
        worker.join();                             // no event is processed meanwhile
        // Turned off again so later questions on this prompt are shown normally.
        prompt.SetWorkerQuestionsCancelled(false);
        QCOMPARE(answer, kBadSectorSkip);
        QCoreApplication::processEvents();  // the question that was never shown stays so
        QVERIFY(!QApplication::activeModalWidget());
        SetPrompt(nullptr);
    }

    void helpOpensInFrontOfTheModalStepAndCloses() {
        QDialog step;
        HelpWindow* help = nullptr;
        QTimer::singleShot(0, [&] {
            // Called while step is the active modal, OpenHelp must parent the help window to step
            // so it appears in front of it.
            help = OpenHelp();  // F1 or the Help button while the step is modal
            QCOMPARE(help->parentWidget(), &step);
            QVERIFY(help->isVisible());
            help->close();
            step.accept();
        });
        step.exec();
        // Once step has closed there is no modal, so the help window has no parent. QTRY_VERIFY
        // retries while the closed dialog's events settle.
        QTRY_VERIFY(!OpenHelp()->parentWidget());  // from the front page again
        OpenHelp()->close();
    }

    void helpWindowShowsTheProgramsOwnPages() {
        HelpWindow* help = OpenHelp();
        QVERIFY(help->Browser()->toPlainText().contains("Quick Scan"));
        QVERIFY(help->Browser()->toPlainText().contains("Step 4"));
        // A second OpenHelp while the window is open returns the same window, not a new one.
        QCOMPARE(OpenHelp(), help);
        help->close();
    }
};

QTEST_MAIN(PromptDialogsTest)
#include "prompt_dialogs_test.moc"
