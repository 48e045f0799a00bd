#include "TAddMovie.h"

#include "GridPictures.h"
#include "core/CodeTables.h"
#include "lang/Language.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Fills a combo box from a code table in table order, so an entry's index is the code that is
// stored. Nothing may sort or filter the entries. A table longer than its image list is allowed:
// with 5 entries and 3 images, entries 3 and 4 get an empty icon.
QComboBox* codeCombo(QWidget* parent, const char* name, CodeTableId table, const QList<QPixmap>& images,
                     QSize iconSize, int visibleItems)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(false);
    combo->setIconSize(iconSize);
    combo->setMaxVisibleItems(visibleItems);
    const QStringList& entries = codeTable(table);
    for (qsizetype i = 0; i < entries.size(); ++i)
        combo->addItem(i < images.size() ? QIcon(images[i]) : QIcon(), entries[i]);
    return combo;
}

QSpinBox* upDown(QWidget* parent, const char* name, int minimum, int maximum)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(minimum, maximum);
    return spin;
}

} // namespace

TAddMovie::TAddMovie(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AddMovie"));
    setWindowTitle(QStringLiteral("Add Movie(s)"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setMinimumSize(581, 504);
    QFont font(QStringLiteral("Verdana"), 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);

    auto* Label1 = new QLabel(QStringLiteral("Название фильма(ов):"), this);
    QFont bold = Label1->font();
    bold.setBold(true);
    bold.setPointSize(10);
    Label1->setFont(bold);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Label1->setBuddy(Memo1);

    auto* GroupBox1 = new QGroupBox(QStringLiteral("Свойства фильма(ов)"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    const QSize wide(27, 16);
    const QSize square(16, 16);
    ComboBoxEx1 =
        codeCombo(GroupBox1, "ComboBoxEx1", CodeTableId::FilmType, GridPictures::filmTypes(), wide, 20);
    ComboBoxEx2 =
        codeCombo(GroupBox1, "ComboBoxEx2", CodeTableId::Quality, GridPictures::qualities(), square, 8);
    // The ranges also limit what FormShow can display: a count of 0 set by the caller shows as 1,
    // and is 1 after the add button.
    UpDown1 = upDown(GroupBox1, "UpDown1", 1, 1000);
    UpDown2 = upDown(GroupBox1, "UpDown2", 0, 10);
    ComboBoxEx3 = codeCombo(GroupBox1, "ComboBoxEx3", CodeTableId::AccessRight, GridPictures::accessRights(),
                            square, 8);
    ComboBoxEx4 =
        codeCombo(GroupBox1, "ComboBoxEx4", CodeTableId::Marker, GridPictures::markers(), square, 8);
    DateTimePicker1 = new QDateTimeEdit(GroupBox1);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    ComboBoxEx5 =
        codeCombo(GroupBox1, "ComboBoxEx5", CodeTableId::Seen, GridPictures::seenFlags(), square, 8);

    auto* form = new QVBoxLayout(GroupBox1);
    // The order of the rows is the order of m_propertyLabels, and applyTexts gives out its keys by
    // that position. A row added or moved here needs the same change in the array there.
    const struct {
        const char* text;
        QWidget* field;
    } rows[] = {
        {"Тип носителя фильма:", ComboBoxEx1},
        {"Качество фильма на носителе:", ComboBoxEx2},
        {"Количество носителей(дисков):", UpDown1},
        {"Рейтинг фильма:", UpDown2},
        {"Права доступа: ", ComboBoxEx3},
        {"Маркер:", ComboBoxEx4},
        {"Дата добавления в коллекцию:", DateTimePicker1},
        {"Фильм просмотрен:", ComboBoxEx5},
    };
    for (const auto& row : rows) {
        auto* label = new QLabel(QString::fromUtf8(row.text), GroupBox1);
        label->setBuddy(row.field);
        m_propertyLabels.append(label);
        form->addWidget(label);
        form->addWidget(row.field);
    }
    form->addStretch(1);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Добавить"),
                              this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Enter in the titles box still starts a new line, because the text edit handles that key
    // itself; elsewhere it can trigger this button.
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Отмена"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // The handlers are connected after the combo boxes are filled. The first entry added to an
    // empty combo box becomes current, and that would otherwise arrive as a pick.
    connect(ComboBoxEx1, &QComboBox::currentIndexChanged, this, &TAddMovie::ComboBoxEx1Change);
    connect(ComboBoxEx2, &QComboBox::currentIndexChanged, this, &TAddMovie::ComboBoxEx2Change);
    connect(ComboBoxEx3, &QComboBox::currentIndexChanged, this, &TAddMovie::ComboBoxEx3Change);
    connect(ComboBoxEx4, &QComboBox::currentIndexChanged, this, &TAddMovie::ComboBoxEx4Change);
    connect(ComboBoxEx5, &QComboBox::currentIndexChanged, this, &TAddMovie::ComboBoxEx5Change);
    connect(BitBtn1, &QPushButton::clicked, this, &TAddMovie::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto* left = new QVBoxLayout;
    left->addWidget(Label1);
    left->addWidget(Memo1, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(GroupBox1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    right->addLayout(buttons);
    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(right);
    m_titlesLabel = Label1;
    m_properties = GroupBox1;
    // Comes last because applyTexts uses the two label pointers set just above, the property
    // labels and both buttons.
    applyTexts(currentLanguage());
}

void TAddMovie::applyTexts(const Language& language)
{
    const auto text = [&](int key, const QString& builtIn) {
        return language.text(u"AddMovies", key, builtIn);
    };
    setWindowTitle(text(1, u"Add Movie(s)"_qs));
    const QLocale locale = language.locale();
    DateTimePicker1->setLocale(locale);
    DateTimePicker1->setDisplayFormat(locale.dateTimeFormat(QLocale::ShortFormat));
    m_titlesLabel->setText(text(2, u"Название фильма(ов):"_qs));
    m_properties->setTitle(text(3, u"Свойства фильма(ов)"_qs));
    // Keys 4 to 11, in the order of the labels.
    const QString properties[] = {
        u"Тип носителя фильма:"_qs,
        u"Качество фильма на носителе:"_qs,
        u"Количество носителей(дисков):"_qs,
        u"Рейтинг фильма:"_qs,
        u"Права доступа: "_qs,
        u"Маркер:"_qs,
        u"Дата добавления в коллекцию:"_qs,
        u"Фильм просмотрен:"_qs,
    };
    for (int i = 0; i < m_propertyLabels.size(); ++i)
        m_propertyLabels[i]->setText(text(4 + i, properties[i]));
    BitBtn1->setText(text(12, u"Добавить"_qs));
    BitBtn2->setText(text(13, u"Отмена"_qs));
}

void TAddMovie::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Copies the members into the controls. The combo boxes are set with their signals blocked, so no
// handler writes a member back while this runs.
void TAddMovie::FormShow()
{
    Memo1->setPlainText(titles.join(QLatin1Char('\n')));
    // Showing a value is no pick: a code outside its table shows no entry and stays as it is.
    const auto show = [](QComboBox* combo, int code) {
        const QSignalBlocker quiet(combo);
        // In a table of 4 entries, code 3 selects the last one, while 4 or -1 leaves the box
        // without a selection.
        combo->setCurrentIndex(code >= 0 && code < combo->count() ? code : -1);
    };
    show(ComboBoxEx5, seen);
    show(ComboBoxEx4, marker);
    show(ComboBoxEx3, accessRight);
    show(ComboBoxEx2, quality);
    show(ComboBoxEx1, filmType);
    UpDown1->setValue(count);
    UpDown2->setValue(rating);
    DateTimePicker1->setDateTime(fromPlatformDateTime(dateAdded));
}

// Takes over the values that have no change handler of their own, then closes with OK. Cancel
// skips this, so titles, count, rating and date keep what the caller set.
void TAddMovie::BitBtn1Click()
{
    // Empty lines are kept: "A", a blank line and "B" give three titles, the middle one empty, and
    // an empty box gives one empty title. The caller has to expect empty entries.
    QStringList lines = Memo1->toPlainText().split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    titles = lines;
    // A number typed into an edit counts as well as one set with its arrows.
    UpDown1->interpretText();
    UpDown2->interpretText();
    count = UpDown1->value();
    rating = UpDown2->value();
    dateAdded = toPlatformDateTime(DateTimePicker1->dateTime());
    accept();
}

// The index is the code itself. It is -1 when the box loses its selection, and the member then
// keeps its last code. The four handlers below follow the same rule for their own members.
void TAddMovie::ComboBoxEx1Change(int index)
{
    if (index >= 0)
        filmType = index;
}

void TAddMovie::ComboBoxEx2Change(int index)
{
    if (index >= 0)
        quality = index;
}

void TAddMovie::ComboBoxEx3Change(int index)
{
    if (index >= 0)
        accessRight = index;
}

void TAddMovie::ComboBoxEx4Change(int index)
{
    if (index >= 0)
        marker = index;
}

void TAddMovie::ComboBoxEx5Change(int index)
{
    if (index >= 0)
        seen = index;
}
