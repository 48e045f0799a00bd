#include "app/ServerAddressCommand.h"
#include "core/ReplaceableTexts.h"
#include "core/SettingKeys.h"
#include "core/SettingsStore.h"
#include "store/ServerAddress.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/KeyboardInput.h"

#include "ui/ServerAddressDialog.h"
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

class ServerAddressCommandTest : public CatalogueFixture {
protected:
    // Answers each question of the command in turn: a text typed over the shown one and
    // Enter, or Escape for an empty entry. Returns what the questions showed first.
    QStringList answer(const QStringList& typed, bool* stored)
    {
        QStringList shown;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<ServerAddressDialog*>(QApplication::activeModalWidget());
            // Each question is a new dialog, possibly at the same address: mark the answered.
            if (!dialog || dialog->property("answered").toBool() || !dialog->isVisible() ||
                !qobject_cast<QLineEdit*>(QApplication::focusWidget()))
                return;
            dialog->setProperty("answered", true);
            EXPECT_EQ(dialog->windowTitle(), Txt(TextId::TxtServerAddressCaption));
            shown << dialog->textValue();
            const qsizetype index = shown.size() - 1;
            if (index >= typed.size() || typed[index].isEmpty()) {
                KeyboardInput::sendKey(Qt::Key_Escape);
                return;
            }
            KeyboardInput::sendKey(Qt::Key_A, Qt::ControlModifier);
            KeyboardInput::type(typed[index]);
            KeyboardInput::sendKey(Qt::Key_Return);
        });
        poll.start();
        *stored = askServerAddress(nullptr);
        return shown;
    }
    QString storedSetting()
    {
        return ReadRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::server).toText();
    }
};

TEST_F(ServerAddressCommandTest, WrongAddressesAreExplainedAndAskedAgain)
{
    setServerAddress(u"localhost:4038"_qs);
    // In order: no port, port 0, a port above 65535, a space in the host, a port that is not a
    // number, and no host.
    const QStringList wrong{u"catalogue.example"_qs, u"host:0"_qs,    u"host:70000"_qs,
                            u"two words:4038"_qs,    u"host:12|x"_qs, u":4038"_qs};
    for (const QString& address : wrong) {
        SCOPED_TRACE(address.toStdString());
        presenter.clear();
        // Starts as the opposite of the expected result, so the value must come from the command.
        bool stored = true;
        const QStringList shown = answer({address, {}}, &stored);
        EXPECT_FALSE(stored);
        // The wrong text stays in the field to be mended.
        EXPECT_EQ(shown, (QStringList{u"localhost:4038"_qs, address}));
        ASSERT_EQ(presenter.shown().size(), 1);
        EXPECT_EQ(presenter.shown()[0].text, formatTxt(TextId::ErrServerAddress, address));
        EXPECT_EQ(ServerAddress(), u"localhost:4038"_qs);
    }
    EXPECT_NE(storedSetting(), u"host:0"_qs);
}

TEST_F(ServerAddressCommandTest, AGoodAddressIsStoredForTheNextExchangeAndTheNextStart)
{
    setServerAddress(u"localhost:4038"_qs);
    const QStringList good{u"Catalogue.Example.org:4039"_qs, u"127.0.0.1:5000"_qs, u"[::1]:4038"_qs};
    for (const QString& address : good) {
        SCOPED_TRACE(address.toStdString());
        bool stored = false;
        // "nowhere" lacks a port and is refused, so the good address is accepted at the second
        // question. Its two leading spaces must be gone from what is stored.
        answer({u"nowhere"_qs, u"  "_qs + address}, &stored);
        EXPECT_TRUE(stored);
        EXPECT_EQ(ServerAddress(), address);
        EXPECT_EQ(storedSetting(), address);
    }
    bool stored = true;
    EXPECT_EQ(answer({{}}, &stored), QStringList{u"[::1]:4038"_qs}); // Escape keeps it
    EXPECT_FALSE(stored);
    EXPECT_EQ(storedSetting(), u"[::1]:4038"_qs);
}
