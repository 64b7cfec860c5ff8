// The song loader alone, without the window: the real player back end, the
// real mpg123 and the real beat tracker plugin.
#include "BeatList.h"
#include "SongLoader.h"
#include "TestSongs.h"
#include "WaveData.h"

#include <QLabel>
#include <QProcess>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <phonon/AudioOutput>
#include <phonon/MediaObject>
#include <phonon/MediaSource>
#include <phonon/Path>

class SongLoaderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void loads_data();
    void loads();
    void logsInOrder();

private:
    QTemporaryDir m_dir;
    QString m_previousDir;
    QString m_tagged;
    QString m_untagged;
    QString m_silent;
};

namespace {

// What a loader shows and hands over, and what its player holds.
struct Fixture
{
    QWidget window;
    QLabel title;
    QLabel artist;
    QLabel beats;
    Phonon::MediaObject player;
    Phonon::AudioOutput output{Phonon::MusicCategory};
    SongLoader loader{&window, &player, &beats};
    std::unique_ptr<WaveData> wave;
    std::unique_ptr<BeatList> beatList;
    // The tags of the song taken, as a session keeps them.
    QString takenTitle;
    QString takenArtist;

    // The labels show what the loader tells, as the window's do.
    Fixture()
    {
        Phonon::createPath(&player, &output);
        QObject::connect(&loader, &SongLoader::songAnalysed, &window,
                         [this](WaveData *w, BeatList *b) {
                             wave.reset(w);
                             beatList.reset(b);
                             beats.setText(QString::number(b->count()));
                             takenTitle = loader.songTitle();
                             takenArtist = loader.songArtist();
                         });
        QObject::connect(&loader, &SongLoader::tagsRead, &window,
                         [this](const QString &songTitle, const QString &songArtist) {
                             title.setText(songTitle);
                             artist.setText(songArtist);
                         });
        QObject::connect(&loader, &SongLoader::loadFailed, &window, [this] {
            if (loader.hasSong()) {
                title.setText(takenTitle);
                artist.setText(takenArtist);
            }
        });
    }

    // Opens the file; true once its pass is over.
    bool load(const QString &file)
    {
        beats.clear();
        loader.open(file);
        // mpg123 runs from the moment the file is chosen, before the player
        // is ready with the file's tags.
        decoderStarted = loader.newSong() && loader.findChild<QProcess *>() &&
                         loader.findChild<QProcess *>()->state() != QProcess::NotRunning;
        return QTest::qWaitFor(
            [this] {
                return !loader.newSong() && !beats.text().isEmpty() &&
                       beats.text() != QLatin1String("Extracting...");
            },
            60000);
    }
    bool decoderStarted = false;
};

} // namespace

void SongLoaderTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    m_tagged = TestSongs::beatSong(m_dir.path(), QStringLiteral("tagged"), 16,
                                   QStringLiteral("Test Beat"), QStringLiteral("Test Artist"));
    m_untagged =
        TestSongs::beatSong(m_dir.path(), QStringLiteral("untagged"), 12, QString(), QString());
    m_silent = TestSongs::silentSong(m_dir.path(), QStringLiteral("silent"), 3.0);
    QVERIFY(!m_tagged.isEmpty() && !m_untagged.isEmpty() && !m_silent.isEmpty());
}

void SongLoaderTest::cleanupTestCase()
{
    QDir::setCurrent(m_previousDir);
}

void SongLoaderTest::loads_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // Abort is clicked in the second file's beat extraction.
    QTest::addColumn<bool>("abort");
    // After the second file: whether it was analysed, and the labels.
    QTest::addColumn<bool>("analysed");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");

    QTest::newRow("tagged") << QString() << m_tagged << false << true << "Test Beat"
                            << "Test Artist";
    QTest::newRow("untagged after tagged")
        << m_tagged << m_untagged << false << true << m_untagged << QString();
    // No song loaded yet: the labels show the file that failed.
    QTest::newRow("no beats, nothing loaded") << QString() << m_silent << false << false << "Quiet"
                                              << "Nobody";
    // The labels stay with the song that stays loaded.
    QTest::newRow("no beats after a song") << m_tagged << m_silent << false << false << "Test Beat"
                                           << "Test Artist";
    QTest::newRow("aborted after a song") << m_tagged << m_untagged << true << false << "Test Beat"
                                          << "Test Artist";
}

void SongLoaderTest::loads()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, abort);
    QFETCH(bool, analysed);
    QFETCH(QString, title);
    QFETCH(QString, artist);

    Fixture f;
    if (!first.isEmpty()) {
        QVERIFY(f.load(first));
        QVERIFY(f.beatList);
    }
    WaveData *before = f.wave.get();
    QSignalSpy spy(&f.loader, &SongLoader::songAnalysed);
    // The tracker's dialog lets events through after its first block.
    bool aborted = false;
    QTimer watch;
    watch.setInterval(1);
    connect(&watch, &QTimer::timeout, this, [&] {
        for (QProgressDialog *dialog : f.window.findChildren<QProgressDialog *>()) {
            if (abort && !aborted && dialog->labelText() == QLatin1String("Extracting Beats...")) {
                aborted = true;
                dialog->cancel();
            }
        }
    });
    watch.start();
    QVERIFY(f.load(second));
    QCOMPARE(aborted, abort);
    QVERIFY(f.decoderStarted);
    QCOMPARE(spy.count(), analysed ? 1 : 0);
    QCOMPARE(f.title.text(), title);
    QCOMPARE(f.artist.text(), artist);
    if (analysed) {
        QVERIFY(f.beatList->count() >= 6);
        QCOMPARE(f.beats.text(), QString::number(f.beatList->count()));
        QCOMPARE(f.wave->frequency(), 44100);
        // The player moves to the decoded file.
        QCOMPARE(QFileInfo(f.player.currentSource().fileName()).canonicalFilePath(),
                 QFileInfo(QStringLiteral("temp.wav")).canonicalFilePath());
    } else {
        QCOMPARE(f.beats.text(), QStringLiteral("No beats found or canceled"));
        QCOMPARE(f.wave.get(), before);
        // The player goes back to the loaded song's decoded file; a first
        // song without beats stays in the player, playable on its own.
        if (first.isEmpty())
            QCOMPARE(f.player.currentSource().fileName(), second);
        else
            QCOMPARE(QFileInfo(f.player.currentSource().fileName()).canonicalFilePath(),
                     QFileInfo(QStringLiteral("temp.wav")).canonicalFilePath());
    }
    QTRY_COMPARE_WITH_TIMEOUT(f.player.state(), Phonon::StoppedState, TestSongs::PlayerWaitMs);
}

namespace {
QStringList g_log;
QtMessageHandler g_previousHandler = nullptr;
void collect(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtDebugMsg)
        g_log << text;
    g_previousHandler(type, context, text);
}
} // namespace

// The debug lines of a load, from the decoder call to the tracker's end.
void SongLoaderTest::logsInOrder()
{
    Fixture f;
    g_log.clear();
    g_previousHandler = qInstallMessageHandler(collect);
    const bool loaded = f.load(m_tagged);
    qInstallMessageHandler(g_previousHandler);
    QVERIFY(loaded);
    const QStringList starts{"calling with (\"-w\", \"./temp.wav\", \"" + m_tagged + "\")",
                             "work dir: \"\"",
                             "channels = 2",
                             "byte order = 1",
                             "length = 16 freq: 44100 samp rate: 44100",
                             "dataL = ",
                             "\nVamp plugin search path: ",
                             "Running plugin: \"qm-vamp-plugins\"...",
                             "Using block size = ",
                             "feat rem. "};
    QStringList seen;
    for (const QString &line : qAsConst(g_log)) {
        for (const QString &start : starts) {
            if (line.startsWith(start))
                seen << start;
        }
    }
    QCOMPARE(seen, starts);
}

QTEST_MAIN(SongLoaderTest)
#include "tst_songloader.moc"
