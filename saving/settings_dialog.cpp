/*
 * Builds the modal saving-options dialog. Its controls write straight into theSavingOptions as
 * they change, and the constructor keeps a copy in m_start that reject() puts back. Three radio
 * groups map a button index to an option enum. The date group keeps six day/month/year choices for
 * each date kind in selections and derives ranges from them. The extension box keeps the list
 * widget and the extensions vector in step. LoadRange and StoreRange share the m_loading flag so
 * that loading the lists never writes them back.
 */
#include "saving/settings_dialog.h"

#include "app/message_catalog.h"
#include "app/prompt.h"
#include "app/recovery_job.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <functional>

namespace {

// A group of radio buttons bound to one option value.
QGroupBox* RadioGroup(const QString& title, const QStringList& texts, int current, std::function<void(int)> set,
                      QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    // The button index doubles as the option value: button i gets id i and is checked when i
    // equals current, and idClicked hands that id to set, so the order of the texts must follow
    // the enum order of the option.
    for (int i = 0; i < texts.size(); ++i) {
        auto* radio = new QRadioButton(texts[i], box);
        radio->setAccessibleName(QString(texts[i]).simplified());
        radio->setChecked(i == current);
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    QObject::connect(group, &QButtonGroup::idClicked, box, std::move(set));
    return box;
}

// The texts of the language data file, when it has them: a control whose
// built-in text is listed here takes the data file's text of that number.
void ApplyCatalogTexts(QWidget* dialog) {
    // Built-in texts paired with the number of their replacement in the data file; a control
    // matches only when its whole current text equals the built-in string exactly, spacing
    // included.
    static const std::pair<const char*, int> kNumbers[] = {
        {"Include Deleted Files", 76}, {"Exclude  Deleted File(s)", 77}, {"Save Deleted Files Only", 78},
        {"Date", 79}, {"Earlier : ", 80}, {"After   : ", 81}, {"DD", 82}, {"MM", 83}, {"YYYY", 84},
        {"Saving Mode", 85}, {"Auto", 86}, {"FAT1", 87}, {"FAT2", 88}, {"Contiguous", 89},
        {"Select Extensions (Ex. DOC, XLS etc...) ", 90}, {"&Add", 91}, {"&Remove", 92},
        {"Save Selected File(s)", 93}, {"Save All File(s)", 94}, {"Invert Selection", 95}, {"&Apply", 96}};
    // A new catalog is opened for each call, and a number it has no text for leaves that control
    // unchanged.
    MessageCatalog catalog("EnglishW.dat");
    auto replace = [&](const QString& text, auto set) {
        for (const auto& [builtIn, number] : kNumbers)
            if (text == builtIn)
                if (auto given = catalog.GetText(number)) set(QString::fromStdString(*given));
    };
    // Walks every descendant widget once; this runs at the end of the constructor, so all the
    // buttons, labels and group boxes already exist.
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            replace(button->text(), [button](const QString& text) {
                button->setText(text);
                // The accessible name drops the '&' mnemonic marker and folds whitespace, so
                // "&Add" becomes "Add".
                button->setAccessibleName(QString(text).remove('&').simplified());
            });
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            replace(label->text(), [label](const QString& text) { label->setText(text); });
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            replace(box->title(), [box](const QString& text) { box->setTitle(text); });
        }
    }
}

}  // namespace

// m_start is copied before any control can change theSavingOptions, so it holds the state that
// reject() restores.
Settings::Settings(QWidget* parent) : QDialog(parent), m_start(theSavingOptions) {
    setWindowTitle(QString::fromStdString(theJob.windowTitle));
    SavingOptions& o = theSavingOptions;
    // Each lambda writes its option as soon as a button is clicked; nothing waits for Apply.
    auto* deleted = RadioGroup(tr("Select file(s) to include"),
                               {tr("Include Deleted Files"), tr("Exclude  Deleted File(s)"), tr("Save Deleted Files Only")},
                               static_cast<int>(o.deleted), [](int id) { theSavingOptions.deleted = DeletedFilter(id); }, this);
    auto* mode = RadioGroup(tr("Saving Mode"), {tr("Auto"), tr("FAT1"), tr("FAT2"), tr("Contiguous")},
                            static_cast<int>(o.fatMode), [](int id) { theSavingOptions.fatMode = FatSavingMode(id); }, this);
    auto* files = RadioGroup(tr("Files to save"), {tr("Save Selected File(s)"), tr("Save All File(s)"), tr("Invert Selection")},
                             static_cast<int>(o.filesToSave),
                             [](int id) { theSavingOptions.filesToSave = FilesToSave(id); }, this);

    auto* dates = new QGroupBox(tr("Date"), this);
    auto* grid = new QGridLayout(dates);
    m_range = new QComboBox(dates);
    m_range->addItems({tr("Modified Date"), tr("Created Date"), tr("Accessed Date")});
    m_range->setAccessibleName(tr("Date"));
    grid->addWidget(m_range, 0, 0, 1, 4);
    grid->addWidget(new QLabel(tr("DD"), dates), 1, 1);
    grid->addWidget(new QLabel(tr("MM"), dates), 1, 2);
    grid->addWidget(new QLabel(tr("YYYY"), dates), 1, 3);
    grid->addWidget(new QLabel(tr("Earlier : "), dates), 2, 0);
    grid->addWidget(new QLabel(tr("After   : "), dates), 3, 0);
    // There are six lists: i 0 to 2 form the Earlier row and 3 to 5 the After row, and i % 3 picks
    // day, month or year. For example, i = 4 is the After month at grid row 3, column 2. Days run
    // 01 to 31, months 01 to 12 and years 1970 to 2030.
    for (int i = 0; i < 6; ++i) {
        auto* list = new QComboBox(dates);
        int kind = i % 3;
        for (int v = 0; v < (kind == 0 ? 31 : kind == 1 ? 12 : 61); ++v)
            list->addItem(kind == 2 ? QString::number(1970 + v) : QString("%1").arg(v + 1, 2, 10, QChar('0')));
        list->setAccessibleName(QString(i < 3 ? "Earlier " : "After ") + (kind == 0 ? "DD" : kind == 1 ? "MM" : "YYYY"));
        // Connected only after the list is filled, so adding the items does not call StoreRange.
        connect(list, &QComboBox::currentIndexChanged, this, [this] { StoreRange(); });
        grid->addWidget(list, 2 + i / 3, 1 + kind);
        m_dates[i] = list;
    }
    // Switching the date kind reloads the six lists from that kind's stored selections instead of
    // storing the current ones under it.
    connect(m_range, &QComboBox::currentIndexChanged, this, [this] { LoadRange(); });

    auto* extensions = new QGroupBox(tr("Select Extensions (Ex. DOC, XLS etc...) "), this);
    auto* ext = new QGridLayout(extensions);
    m_edit = new QLineEdit(extensions);
    m_edit->setMaxLength(40);
    m_edit->setAccessibleName(tr("Extension"));
    m_list = new QListWidget(extensions);
    m_list->setAccessibleName(tr("Extensions"));
    // Each stored extension is inserted at the top, so the list shows the vector in reverse order;
    // OnAdd keeps that order by inserting at row 0 and appending to the vector.
    for (const std::u16string& e : o.extensions) m_list->insertItem(0, QString::fromStdU16String(e));
    auto* add = new QPushButton(tr("&Add"), extensions);
    m_remove = new QPushButton(tr("&Remove"), extensions);
    add->setAccessibleName(tr("Add"));
    m_remove->setAccessibleName(tr("Remove"));
    // Remove is enabled only while the list has items.
    m_remove->setEnabled(m_list->count() > 0);
    connect(add, &QPushButton::clicked, this, &Settings::OnAdd);
    connect(m_remove, &QPushButton::clicked, this, [this] {
        QListWidgetItem* item = m_list->currentItem();
        if (!item) return;
        auto& list = theSavingOptions.extensions;
        // The options entry is found by the item's text and erased, and only then is the widget
        // item deleted.
        list.erase(std::find(list.begin(), list.end(), item->text().toStdU16String()));
        delete item;
        m_remove->setEnabled(m_list->count() > 0);
    });
    ext->addWidget(m_edit, 0, 0);
    ext->addWidget(add, 0, 1);
    ext->addWidget(m_list, 1, 0);
    ext->addWidget(m_remove, 1, 1, Qt::AlignTop);

    auto* apply = new QPushButton(tr("&Apply"), this);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    apply->setAccessibleName(tr("Apply"));
    cancel->setAccessibleName(tr("Cancel"));
    // accept is not overridden, so Apply just closes the dialog and keeps the changes already
    // made.
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &Settings::reject);

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(deleted);
    left->addWidget(dates);
    left->addWidget(mode);
    auto* right = new QVBoxLayout;
    right->addWidget(extensions);
    right->addWidget(files);
    columns->addLayout(left);
    columns->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    // Runs once every control exists; LoadRange then shows the stored selections of the first date
    // kind.
    ApplyCatalogTexts(this);
    LoadRange();
}

void Settings::paintEvent(QPaintEvent* event) {
    // The background picture is drawn first, so the dialog's own painting lands on top of it.
    m_background.Paint(this);
    QDialog::paintEvent(event);
}

void Settings::LoadRange() {
    // Set while the six lists are moved, because each setCurrentIndex fires currentIndexChanged
    // and StoreRange would otherwise write half-loaded values back.
    m_loading = true;
    // currentIndex is -1 when nothing is chosen; std::max clamps it to the first date kind.
    const auto& selections = theSavingOptions.selections[static_cast<size_t>(std::max(0, m_range->currentIndex()))];
    for (int i = 0; i < 6; ++i) m_dates[i]->setCurrentIndex(selections[static_cast<size_t>(i)]);
    m_loading = false;
}

void Settings::StoreRange() {
    if (m_loading) return;
    size_t r = static_cast<size_t>(std::max(0, m_range->currentIndex()));
    for (int i = 0; i < 6; ++i) theSavingOptions.selections[r][static_cast<size_t>(i)] = m_dates[i]->currentIndex();
    // The range used for filtering is rebuilt from all six indices whenever any one of the lists
    // changes.
    theSavingOptions.ranges[r] = RangeFromSelections(theSavingOptions.selections[r]);
}

void Settings::OnAdd() {
    std::u16string text = m_edit->text().toStdU16String();
    bool ignored = false;
    // A non-empty message rejects the text and is shown to the user; an empty message with ignored
    // set drops the text without a message.
    std::string message = CheckNewExtension(text, theSavingOptions, ignored);
    if (!message.empty()) {
        ShowMessage(message);
        return;
    }
    if (ignored) return;
    m_list->insertItem(0, m_edit->text());
    theSavingOptions.extensions.push_back(text);
    m_edit->clear();
    m_edit->setFocus();
    m_remove->setEnabled(true);
    // Selecting the new top row makes Remove act on the entry just added.
    m_list->setCurrentRow(0);
}

void Settings::reject() {
    // Puts back the options copied at construction; Qt also calls reject for Escape and for the
    // close box, so those undo the changes too.
    theSavingOptions = m_start;
    QDialog::reject();
}

void OpenSavingOptions(QWidget* parent) {
    Settings dialog(parent);
    // The result of exec is not needed, since the options have already changed by the time Apply
    // is pressed.
    dialog.exec();
}
