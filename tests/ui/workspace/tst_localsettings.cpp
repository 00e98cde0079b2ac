// The Settings rows kept on this computer: the microphone list and choice (with the
// fallback when the chosen input is gone) and the login autostart entry.
#include "ui/workspace/views/settings/autostartentry.h"
#include "tests/support/fakestores.h"
#include "ui/workspace/views/settings/localsettingscontroller.h"
#include "ui/capture/audio/microphonechoice.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

class SilentSource final : public AudioSource
{
public:
    explicit SilentSource(QString id)
        : id(std::move(id))
    { }
    std::optional<QString> open(AudioFramesHandler) override { return std::nullopt; }
    void close() override { }
    AudioFormatInfo format() const override { return {}; }
    QString deviceName() const override { return id; }
    QString id;
};

// Inputs that come and go as the test says; open() names the input it was asked for.
class FakeInputs final : public AudioInputCatalog
{
public:
    QList<AudioInput> inputs() const override { return list; }
    std::unique_ptr<AudioSource> open(const QString &id) const override { return std::make_unique<SilentSource>(id); }
    void set(QList<AudioInput> inputs)
    {
        // The list is replaced before inputsChanged is emitted, so any listener that calls
        // inputs() from that signal already sees the new list.
        list = std::move(inputs);
        emit inputsChanged();
    }
    // Public so a test can seed the list without emitting inputsChanged, as the first test does
    // before setEnvironment.
    QList<AudioInput> list;
};

// Each input is an id followed by a display name; the store keeps the id, and the Settings rows
// show the name.
const AudioInput BuiltIn{u"alsa_input.pci"_s, u"Built-in Audio"_s};
const AudioInput Usb{u"alsa_input.usb"_s, u"USB Microphone"_s};

// Reads the "name" key of each row's map; a row that is not a map, or has no such key, gives an
// empty string.
QStringList names(const QVariantList &rows)
{
    QStringList list;
    for (const QVariant &row : rows)
        list.append(row.toMap().value(u"name"_s).toString());
    return list;
}

} // namespace

class LocalSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    // The row index is the input's position in inputs() plus one, because "System default" is
    // always row 0. With {BuiltIn, Usb}, Usb is at position 1, so it is row 2; after reordering to
    // {Usb, BuiltIn} it becomes row 1.
    void microphonesAreListedLiveWithTheDefaultFirst()
    {
        MemoryKeyValueStore store;
        FakeInputs inputs;
        inputs.list = {BuiltIn};
        QTemporaryDir dir;
        LocalSettingsController settings;
        // The autostart entry points at a temporary directory, so the real login setup is never
        // touched; the controller reads no rows until setEnvironment has been called.
        settings.setEnvironment(store, inputs, AutostartEntry(dir.path(), u"/usr/bin/zub"_s));
        QCOMPARE(names(settings.microphones()), (QStringList{u"System default"_s, u"Built-in Audio"_s}));
        QCOMPARE(settings.microphoneIndex(), 0);

        // The spy is created after setEnvironment, so it counts only the change made by the next
        // inputs.set, and exactly one signal is expected for it.
        QSignalSpy listed(&settings, &LocalSettingsController::microphonesChanged);
        inputs.set({BuiltIn, Usb});
        QCOMPARE(listed.size(), 1);
        settings.chooseMicrophone(2);
        QCOMPARE(store.value(u"zub-microphone"_s), std::optional<QString>(Usb.id));
        QCOMPARE(settings.microphoneIndex(), 2);

        // Unplugged: the row reads the system default; plugged back, the choice returns.
        inputs.set({BuiltIn});
        // The stored choice is not cleared here: the row only reads as the default while the
        // chosen input is missing, which is why plugging it back in brings row 1 back.
        QCOMPARE(settings.microphoneId(), QString());
        QCOMPARE(settings.microphoneIndex(), 0);
        inputs.set({Usb, BuiltIn});
        QCOMPARE(settings.microphoneIndex(), 1);

        // Choosing row 0 removes the key instead of storing an empty id.
        settings.chooseMicrophone(0);
        QVERIFY(!store.value(u"zub-microphone"_s));
    }

    // Unlike the Settings row, starting a recording with a missing input makes MicrophoneChoice
    // forget the stored choice. The callback counts how many times the user would be told about
    // this.
    void nextRecordingUsesTheChoiceOrFallsBackWithANotice()
    {
        MemoryKeyValueStore store;
        FakeInputs inputs;
        inputs.list = {BuiltIn, Usb};
        int fallbacks = 0;
        MicrophoneChoice choice(store, inputs, [&fallbacks] {
            ++fallbacks;
        });
        // With FakeInputs, deviceName() is the id given to open(), so an empty name means the
        // default input was used.
        QCOMPARE(choice.create()->deviceName(), QString()); // nothing chosen: the default

        saveMicrophone(store, Usb.id);
        QCOMPARE(choice.create()->deviceName(), Usb.id);
        QCOMPARE(fallbacks, 0);

        // Usb disappears while it is still saved, so the next create() falls back to the default
        // and calls the callback once.
        inputs.set({BuiltIn});
        QCOMPARE(choice.create()->deviceName(), QString());
        QCOMPARE(fallbacks, 1);
        // Told once: the choice is forgotten.
        QVERIFY(loadMicrophone(store).isEmpty());
        QCOMPARE(choice.create()->deviceName(), QString());
        QCOMPARE(fallbacks, 1);
    }

    void startAtLoginWritesAndRemovesTheAutostartEntry()
    {
        QTemporaryDir home;
        // This directory does not exist yet, so setStartAtLogin(true) must create it before
        // writing the entry.
        const QString dir = home.path() + u"/config/autostart"_s; // created on demand
        MemoryKeyValueStore store;
        FakeInputs inputs;
        LocalSettingsController settings;
        // The program path holds a space and double quotes, to check how the Exec line is quoted.
        settings.setEnvironment(store, inputs, AutostartEntry(dir, u"/opt/my \"apps\"/zub"_s));
        QVERIFY(!settings.startAtLogin());

        settings.setStartAtLogin(true);
        QVERIFY(settings.startAtLogin());
        QFile file(dir + u"/zub.desktop"_s);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        file.close();
        QVERIFY(text.startsWith(u"[Desktop Entry]\nType=Application\n"_s));
        // In the file, the Exec line reads as the path wrapped in double quotes, each inner quote
        // written as two backslashes plus a quote, and then --hidden appended.
        QVERIFY2(text.contains(u"\nExec=\"/opt/my \\\\\"apps\\\\\"/zub\" --hidden\n"_s), qPrintable(text));

        // A new view reads the entry back.
        LocalSettingsController again;
        // The program path differs from the one written above, yet startAtLogin() still reads
        // true, so the check does not compare the Exec line with the program.
        again.setEnvironment(store, inputs, AutostartEntry(dir, u"/usr/bin/zub"_s));
        QVERIFY(again.startAtLogin());

        // Switching off deletes the file rather than writing Hidden=true into it.
        settings.setStartAtLogin(false);
        QVERIFY(!settings.startAtLogin());
        QVERIFY(!QFile::exists(dir + u"/zub.desktop"_s));
    }

    // The file exists, but Hidden=true marks the entry as switched off, as the Desktop Entry rules
    // define, so enabled() must read false.
    void entrySwitchedOffByTheDesktopReadsOff()
    {
        QTemporaryDir dir;
        QFile file(dir.path() + u"/zub.desktop"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nExec=zub --hidden\nHidden=true\n");
        file.close();
        QVERIFY(!AutostartEntry(dir.path(), u"/usr/bin/zub"_s).enabled());
    }
};

// The GUI-less main only creates a core application object; these checks need no windows.
QTEST_GUILESS_MAIN(LocalSettingsTest)
#include "tst_localsettings.moc"
