/*
 * Exercises the path from a loaded song to a finished MP3: the encoder's arguments, the temporary
 * WAV file, the tags in the result, cancelling and failing. A test writes a stereo song, loads it,
 * fills the control channel and then calls the writer. The whole class runs with a temporary
 * folder as its current directory, because the song and mp3temp.wav have relative names. Message
 * boxes are closed and collected by a ModalCatcher, which must exist before the writer is called.
 */
#include "BeatList.h"
#include "ModalCatcher.h"
#include "ProgressDialogReporter.h"
#include "TestWav.h"
#include "WaveData.h"

#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

namespace {

// The ID3v1 tag lame appends: title, artist and comment of 30, 30 and 28 bytes.
struct Id3v1
{
    QString title, artist, comment;
    bool present = false;
};

// The tag is the last 128 bytes of the file. A shorter or unreadable file returns with present
// still false and empty texts.
Id3v1 readId3v1(const QString &path)
{
    Id3v1 tag;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 128 || !file.seek(file.size() - 128)) {
        return tag;
    }
    const QByteArray bytes = file.read(128);
    auto field = [&](int offset, int width) {
        // The copy made by mid ends in a NUL of its own, so a text that fills its field stops at
        // the field's width instead of running into the next.
        return QString::fromLatin1(bytes.mid(offset, width).constData()); // stops at the first NUL
    };
    tag.present = bytes.startsWith("TAG");
    tag.title = field(3, 30);
    tag.artist = field(33, 30);
    tag.comment = field(97, 28);
    return tag;
}

} // namespace

class TestMp3Writer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QWidget m_window;
    // The window's dialogs and boxes for the writer's runs.
    ProgressDialogReporter m_dialogs{&m_window};
    // Kept so that cleanupTestCase can leave the temporary folder before it is deleted.
    QString m_startDir;

    // Loads `frames` stereo frames; frame 0 is (-1, -3) so its mono sample is -2.
    bool loadSong(WaveData &wave, int frames, QByteArray *fileBytes = nullptr)
    {
        QVector<int> values(frames * 2);
        for (int i = 0; i < frames; ++i) {
            // The channels follow different ramps, so a mono mix differs from either one: frame 1
            // is -9903 on the left and -7969 on the right.
            values[2 * i] = i == 0 ? -1 : (i * 97) % 20000 - 10000;
            values[2 * i + 1] = i == 0 ? -3 : (i * 31) % 16000 - 8000;
        }
        const QByteArray bytes = TestWav::file(TestWav::Layout(), values);
        if (fileBytes) {
            *fileBytes = bytes;
        }
        BeatList beats(2000);
        // The names are relative, so this needs the current directory set by initTestCase.
        return TestWav::write("song.wav", bytes) && wave.load("song.wav", &beats);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_startDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));
        // The tracker reports no beats in this class, and the local list in loadSong is never
        // read.
        qputenv("ZT_FEATURES", "none");
    }
    void cleanupTestCase() { QDir::setCurrent(m_startDir); }

    void arguments_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("frequency");
        QTest::addColumn<QStringList>("expected");
        // Takes the five arguments that vary between rows; the others must come out the same, in
        // this order.
        auto line = [](const QString &rate, const QString &bits, const QString &titleTag,
                       const QString &artistTag, const QString &out) {
            return QStringList{"-s",
                               rate,
                               "-b",
                               bits,
                               "-h",
                               "-m",
                               "s",
                               "--quiet",
                               "--tt",
                               titleTag,
                               "--ta",
                               artistTag,
                               "--tc",
                               "Created with Korvel GUI 2011",
                               "./mp3temp.wav",
                               out};
        };
        // The title tag joins the prefix, the file's base name and the song title with no space
        // before the title, while the output path is passed on unchanged.
        QTest::newRow("base name and title")
            << "C:/dances/party.mp3"
            << "Band"
            << "Hello" << 44100
            << line("44.100", "192", "RD: partyHello", "Band", "C:/dances/party.mp3");
        // The prefix and base name take 28 characters, so just two letters of the title fit.
        QTest::newRow("title tag cut to 30")
            << "/home/me/a-rather-long-dance-name.mp3"
            << "X"
            << "Song" << 48000
            << line("48.000", "192", "RD: a-rather-long-dance-nameSo", "X",
                    "/home/me/a-rather-long-dance-name.mp3");
        // 26 letters and 5 digits make 31, so the final 4 is lost. An empty title adds nothing
        // after the base name.
        QTest::newRow("artist of 31 cut to 30")
            << "dance.mp3"
            << "abcdefghijklmnopqrstuvwxyz01234"
            << "" << 22050
            << line("22.050", "128", "RD: dance", "abcdefghijklmnopqrstuvwxyz0123", "dance.mp3");
        // The bit rate changes at exactly 44100 Hz: one hertz less gives 128 instead of 192.
        QTest::newRow("just below 44100")
            << "/x/y.mp3"
            << ""
            << "T" << 44099 << line("44.099", "128", "RD: yT", "", "/x/y.mp3");
    }
    void arguments()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, artist);
        QFETCH(QString, title);
        QFETCH(int, frequency);
        QTEST(WaveData::lameArguments(fileName, artist, title, frequency), "expected");
    }

    void wavBytes_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<QVector<int>>("progress");
        // Progress is reported at multiples of 44100 frames below the song's length, so a song of
        // exactly one second reports 0 and never 44100.
        QTest::newRow("1 s") << 44100 << QVector<int>{0};
        QTest::newRow("2.5 s") << 110250 << QVector<int>{0, 44100, 88200};
        QTest::newRow("a few frames") << 3 << QVector<int>{0};
    }
    void wavBytes()
    {
        QFETCH(int, frames);
        WaveData wave(&m_window);
        wave.setProgressReporter(&m_dialogs);
        QByteArray decoded;
        QVERIFY(loadSong(wave, frames, &decoded));
        // The control samples form the right channel of the file, so they must be filled before
        // writing.
        wave.fillControl();

        // The dialog of a writer's run, which writes the WAV file first.
        m_dialogs.started("MP3 Writer", "Writing Wave...", frames, true);
        // The reporter makes its dialog a child of the window, which is how the test can find it
        // and listen to its bar.
        auto *dialog = m_window.findChild<QProgressDialog *>();
        QVERIFY(dialog);
        QVector<int> values;
        connect(dialog->findChild<QProgressBar *>(), &QProgressBar::valueChanged,
                [&](int v) { values << v; });
        QString error;
        const bool wrote = wave.writeStereoWav("out.wav", &m_dialogs, &error);
        // Finishing comes before the checks, as a failing check returns at once and would leave
        // the dialog open.
        m_dialogs.finished();
        QVERIFY(wrote);
        QVERIFY(error.isEmpty());
        QTEST(values, "progress");

        // Sample by sample: the decoded song's header, then song and control, low byte first.
        QByteArray expected = decoded.left(44);
        for (int i = 0; i < frames; ++i) {
            // Song on the left and control on the right, both split into bytes here so that the
            // result does not depend on the machine's byte order.
            for (qint16 v : {wave.song()[i], wave.control()[i]}) {
                expected.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
            }
        }
        QFile out("out.wav");
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QByteArray written = out.readAll();
        QCOMPARE(written.size(), 44 + 4 * frames);
        // The first song sample is -2, the mean of -1 and -3, stored as fe ff. The first control
        // sample follows as 66 66.
        QCOMPARE(written.mid(44, 4).toHex(), QByteArray("feff6666"));
        QVERIFY(written == expected);
    }

    void encodesWithTags()
    {
        WaveData wave(&m_window);
        wave.setProgressReporter(&m_dialogs);
        QVERIFY(loadSong(wave, 44100));
        wave.fillControl();
        const QString mp3 = m_dir.filePath("party.mp3");
        const QString artist = "The Quite Extraordinarily Long Band";
        QStringList args = WaveData::lameArguments(mp3, artist, "Hello", 44100);
        // lame writes into a hidden file beside the dance, renamed once whole.
        args.removeLast();
        // The fixed part is escaped because its dots, brackets and slashes would otherwise act as
        // pattern characters. Only the six characters at the end may vary.
        QTest::ignoreMessage(
            QtDebugMsg, QRegularExpression(
                            "^" +
                            QRegularExpression::escape("calling with (\"" + args.join("\", \"") +
                                                       "\", \"" + m_dir.filePath(".party.mp3.")) +
                            "[A-Za-z0-9]{6}\"\\)$"));
        // A box opened by the writer would wait for a click and stall the test, so the catcher has
        // to be running first.
        ModalCatcher catcher;
        QVERIFY(wave.writeMp3(mp3, artist, "Hello"));
        QVERIFY(catcher.texts.isEmpty());
        // The temporary WAV file must be gone after success as well as after a failure.
        QVERIFY(!QFile::exists("mp3temp.wav"));
        QVERIFY(QFileInfo(mp3).size() > 1000);

        const Id3v1 tag = readId3v1(mp3);
        QVERIFY(tag.present);
        QCOMPARE(tag.title, QString("RD: partyHello"));
        // The artist has 35 characters and the field holds 30, so the tag ends after the word
        // Long.
        QCOMPARE(tag.artist, artist.left(30));
        // This text has 28 characters and fills its field exactly.
        QCOMPARE(tag.comment, QString("Created with Korvel GUI 2011"));

        // The encoder read a stereo file at the song's rate.
        QProcess decoder;
        decoder.start("mpg123", {"-w", "back.wav", mp3});
        QVERIFY(decoder.waitForFinished(60000));
        QFile back("back.wav");
        QVERIFY(back.open(QIODevice::ReadOnly));
        const QByteArray head = back.read(44);
        // In a WAV header the channel count is at byte 22 and the sample rate at byte 24, both low
        // byte first.
        QCOMPARE(qFromLittleEndian<quint16>(head.constData() + 22), quint16(2));
        QCOMPARE(qFromLittleEndian<quint32>(head.constData() + 24), 44100u);
    }

    void cancelLeavesNothing()
    {
        WaveData wave(&m_window);
        wave.setProgressReporter(&m_dialogs);
        QVERIFY(loadSong(wave, 44100 * 3));
        wave.fillControl();
        bool sawDialog = false;
        // Fires once the writer lets events through, when its dialog is already open. As the label
        // shows, the click lands while the WAV file is being written, before the encoder runs.
        QTimer::singleShot(0, this, [&] {
            for (QProgressDialog *dialog : m_window.findChildren<QProgressDialog *>()) {
                sawDialog = dialog->labelText() == "Writing Wave..." &&
                            dialog->windowTitle() == "MP3 Writer" &&
                            dialog->windowModality() == Qt::WindowModal && dialog->isVisible();
                dialog->cancel();
            }
        });
        ModalCatcher catcher;
        const QString mp3 = m_dir.filePath("cancelled.mp3");
        QVERIFY(!wave.writeMp3(mp3, "A", "T"));
        QVERIFY(sawDialog);
        // Cancelling is the user's own choice, so no message box may appear.
        QVERIFY(catcher.texts.isEmpty());
        QVERIFY(!QFile::exists("mp3temp.wav"));
        QVERIFY(!QFile::exists(mp3));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("told");
        QTest::newRow("lame not installed") << "nolame"
                                            << "must be installed";
        // The folder is checked before lame runs, by creating lame's file there.
        QTest::newRow("dance folder missing") << "baddir"
                                              << "Could not create a temporary file in";
        QTest::newRow("lame exits non-zero") << "fails"
                                             << "failed with exit code 3;";
        QTest::newRow("lame crashes") << "crash"
                                      << "crashed";
        QTest::newRow("temporary file cannot be created")
            << "tempblocked"
            << "Could not create the temporary file ./mp3temp.wav";
    }
    void failures()
    {
        // The fault selects the setup below, while told is a piece of the message the user must
        // see.
        QFETCH(QString, fault);
        QFETCH(QString, told);
        WaveData wave(&m_window);
        wave.setProgressReporter(&m_dialogs);
        QVERIFY(loadSong(wave, 4410));
        wave.fillControl();

        QString mp3 = m_dir.filePath(fault + ".mp3");
        // The search path belongs to the whole process, so it is saved here and put back right
        // after the write.
        const QByteArray path = qgetenv("PATH");
        QTemporaryDir bin;
        if (fault == "nolame") {
            // An empty folder becomes the whole search path, so no encoder can be found.
            qputenv("PATH", QFile::encodeName(bin.path()));
        } else if (fault == "crash" || fault == "fails") {
            // The real encoder cannot be made to crash, nor to fail with this
            // argument list on a disk with room; these do at once.
            QFile script(bin.filePath("lame"));
            QVERIFY(script.open(QIODevice::WriteOnly));
            // In the first script $$ is the shell's own process number, so it kills itself by
            // signal and counts as crashed. The second ends normally with code 3, the number the
            // message must contain.
            script.write(fault == "crash" ? "#!/bin/sh\nkill -SEGV $$\n"
                                          : "#!/bin/sh\necho 'cannot encode' >&2\nexit 3\n");
            script.close();
            // The script can only be started once it has the execute permission.
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            // The folder goes in front, so the script is found before an installed encoder while
            // other programs stay reachable.
            qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);
        } else if (fault == "baddir") {
            mp3 = m_dir.filePath("no/such/folder/out.mp3");
        } else if (fault == "tempblocked") {
            // A folder with the temporary file's name keeps the writer from creating the file.
            QVERIFY(QDir().mkdir("mp3temp.wav"));
        }

        ModalCatcher catcher;
        const bool written = wave.writeMp3(mp3, "A", "T");
        qputenv("PATH", path);
        // Looked up before the folder is removed. A folder is not a file, so the blocked row
        // passes while a leftover WAV file would be noticed.
        const bool tempIsFile = QFileInfo("mp3temp.wav").isFile();
        // Clears the blocked row's folder for later tests; in the other rows there is no such
        // folder and the call has no effect.
        QDir().rmdir("mp3temp.wav");

        QVERIFY(!written);
        // Exactly one box is expected, so a failure that is silent or reported twice fails here.
        QCOMPARE(catcher.texts.size(), 1);
        QVERIFY2(catcher.texts[0].contains(told), qPrintable(catcher.texts[0]));
        QCOMPARE(catcher.parents[0], &m_window);
        QVERIFY(!tempIsFile);
        // Neither a dance file nor lame's unfinished one is left.
        QVERIFY(!QFile::exists(mp3));
        // Names starting with a dot are listed only with the Hidden filter, and the pattern
        // matches the encoder's hidden file with its random ending.
        QCOMPARE(QDir(m_dir.path()).entryList({".*.mp3.*"}, QDir::Files | QDir::Hidden),
                 QStringList());
    }
};

// The window, dialogs and message boxes need a full application with widgets.
QTEST_MAIN(TestMp3Writer)
#include "tst_mp3writer.moc"
