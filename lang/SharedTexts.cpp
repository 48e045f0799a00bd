#include "SharedTexts.h"

#include "Language.h"
#include "core/CodeTables.h"
#include "core/ReplaceableTexts.h"

#include <array>

namespace {

struct Key {
    const char16_t* section;
    int key;
    TextId text;
};

// The message texts that the sections of a language file set, key by key.
const Key kKeyedTexts[] = {
    {u"const", 81, TextId::TxtAddFolderCaption},
    {u"const", 82, TextId::TxtFolderNamePrompt},
    {u"const", 83, TextId::TxtNewFolderName},
    {u"const", 84, TextId::TxtRootFolder},
    {u"const", 85, TextId::TxtNewerBase},
    {u"const", 86, TextId::TxtFriendRequest},
    {u"const", 87, TextId::TxtAddFriendCaption},
    {u"const", 88, TextId::TxtFriendIdPrompt},
    {u"BD", 1, TextId::ErrCreateBase},
    {u"BD", 2, TextId::ErrOpenBase},
    {u"BD", 3, TextId::ErrCopyBase},
    {u"BD", 4, TextId::ErrAddFilm},
    {u"BD", 5, TextId::ErrSendList},
    {u"BD", 6, TextId::ErrUpdateFilm},
    {u"BD", 7, TextId::ErrFolderProps},
    {u"BD", 8, TextId::ErrAddFolder},
    {u"FriendsList", 2, TextId::TxtAddFriendButton},
    {u"FriendsList", 3, TextId::TxtDeleteFriendButton},
    {u"FriendsList", 4, TextId::TxtAllFriends},
    {u"regWelcome", 1, TextId::TxtRegWelcomeHeading},
    {u"regWelcome", 2, TextId::TxtRegWelcomeStep1},
    {u"regWelcome", 3, TextId::TxtRegWelcomeButton},
    {u"regWelcome", 4, TextId::TxtRegWelcomeStep2},
    {u"regWelcome", 5, TextId::TxtRegWelcomeStep3},
    {u"Other", 1, TextId::TxtDontShowAgain},
    {u"Other", 2, TextId::TxtDeleteItems},
    {u"Other", 3, TextId::TxtDeleteFolder},
    {u"RegistrationWizard", 1, TextId::TxtWizardNext},
    {u"RegistrationWizard", 3, TextId::TxtWizardRegistration},
    {u"RegistrationWizard", 4, TextId::TxtWizardDone},
    {u"RegistrationWizard", 5, TextId::TxtWizardConnectionError},
};

// Section const: the first key of each code table, entries following key by key.
const struct {
    // Entry n of a table is read from firstKey + n, so entry 2 of Quality comes from key 43. The
    // first keys lie ten apart and the message texts start at 81, so a table of more than ten
    // entries would read keys that belong to its neighbour.
    CodeTableId table;
    int firstKey;
} kCodeTableKeys[] = {
    {CodeTableId::FilmType, 31}, {CodeTableId::Quality, 41}, {CodeTableId::AccessRight, 51},
    {CodeTableId::Marker, 61},   {CodeTableId::Seen, 71},
};

} // namespace

void applySharedTexts(const Language& language)
{
    // Clears what an earlier language set; for a language without a file this is the whole job.
    resetTexts();
    resetCodeTables();
    if (!language.loaded())
        return;

    std::array<bool, static_cast<size_t>(TextId::Count)> keyed{};
    for (const Key& k : kKeyedTexts) {
        // A file is loaded at this point, so a key it lacks yields an empty text and not the
        // default passed here.
        setTxt(k.text, language.text(QStringView(k.section), k.key, defaultTxt(k.text)));
        keyed[static_cast<size_t>(k.text)] = true;
    }
    for (int i = 0; i < static_cast<int>(TextId::Count); ++i) {
        const auto id = static_cast<TextId>(i);
        const QString name = QLatin1String(txtName(id));
        // Here presence is tested first, so a name missing from the section keeps its default.
        if (!keyed[static_cast<size_t>(i)] && language.has(u"Texts", name))
            setTxt(id, language.text(u"Texts", name, defaultTxt(id)));
    }
    for (const auto& t : kCodeTableKeys) {
        // The table's own size sets how many keys are read; further keys in the file are not
        // looked at.
        const qsizetype entries = codeTable(t.table).size();
        for (int entry = 0; entry < entries; ++entry)
            setCodeTableEntry(t.table, entry, language.text(u"const", t.firstKey + entry, QString()));
    }
}
