// The whole road a user takes: load a song, compose on both tracks from the
// palettes, save, load the choreography again, write the dance MP3, and read
// the robot's frames back out of it.
#include "ControlDecoder.h"
#include "DanceAudio.h"
#include "TestSongs.h"
#include "TestWindow.h"
#include "WaveData.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Compares the whole label, any '&' mnemonic included, and returns the first match among all
// descendants of the palette. Without a match it returns null, so callers check the result before
// they click.
QAbstractButton *buttonNamed(QWidget *palette, const QString &text)
{
    for (QAbstractButton *button : palette->findChildren<QAbstractButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Frames whose sync starts inside [from, to).
QVector<DecodedFrame> framesIn(const QVector<DecodedFrame> &frames, int from, int to)
{
    // The range is half-open: a frame that starts exactly at "to" belongs to the next range, so
    // neighbouring ranges never count a frame twice. A frame that starts inside and runs past the
    // end still counts.
    QVector<DecodedFrame> inside;
    for (const DecodedFrame &frame : frames)
        if (int(frame.start) >= from && int(frame.start) < to)
            inside << frame;
    return inside;
}

} // namespace

class EndToEndTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void songToDanceFile();

private:
    // Holds the song, the choreography and the dance MP3, and is removed together with the test
    // object.
    QTemporaryDir m_dir;
    QString m_previousDir;
};

void EndToEndTest::initTestCase()
{
    // The window's files for the user (the copy of unsaved work) go to a test folder.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // Kept so that cleanup can leave the temporary folder before it is removed. Relative names
    // such as "mp3temp.wav" below resolve inside that folder.
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
}

void EndToEndTest::cleanupTestCase()
{
    QDir::setCurrent(m_previousDir);
}

void EndToEndTest::songToDanceFile()
{
    const QString song = TestSongs::beatSong(m_dir.path(), QStringLiteral("party"), 20,
                                             QStringLiteral("Party"), QStringLiteral("Robots"));
    QVERIFY(!song.isEmpty());
    testDrop window;
    testDropProbe probe(window);
    window.show();
    QVERIFY(TestWindow::loadSong(window, song));
    QCOMPARE(probe.songLabel()->text(), QStringLiteral("Party"));
    // The last drop below goes to slot 10, so the timeline has to reach past it.
    QVERIFY(probe.bars()->slotCount() > 12);

    // Motor palette: a custom drive, left 60 and right -40.
    MotorBox *motorBox = probe.motorBox();
    QAbstractButton *custom = buttonNamed(motorBox, QStringLiteral("Drive Custom"));
    QVERIFY(custom);
    custom->click();
    const QList<QSlider *> sliders = motorBox->findChildren<QSlider *>();
    QCOMPARE(sliders.size(), 2);
    sliders[0]->setValue(60);
    sliders[1]->setValue(-40);
    const qint16 left = motorBox->preview()->vel();
    const qint16 right = motorBox->preview()->velRight();
    // Compared as a set because the order in which findChildren returns the two sliders need not
    // be left before right. The values read from the preview, not the slider indexes, are what the
    // decoded frames are checked against later.
    QCOMPARE(QSet<int>({left, right}), QSet<int>({60, -40}));

    // LED palette: constant light on LEDs 1, 3 and 8.
    LedBox *ledBox = probe.ledBox();
    QAbstractButton *constant = buttonNamed(ledBox, QStringLiteral("Constant"));
    QVERIFY(constant);
    constant->click();
    const QList<QCheckBox *> leds = ledBox->findChildren<QCheckBox *>();
    QCOMPARE(leds.size(), 8);
    // Sets bits 0, 2 and 7, which give 1 + 4 + 128 = 133, the 0x85 expected of the placed
    // primitive's mask below.
    for (int k = 0; k < 8; ++k)
        leds[k]->setChecked(k == 0 || k == 2 || k == 7);

    QVERIFY(TestWindow::dropMotor(window, 2));
    QVERIFY(TestWindow::dropLed(window, 5));
    QVERIFY(TestWindow::dropLed(window, 10));
    // Both pointers are used again after the song is reloaded, so the test relies on the window
    // keeping the same bar objects.
    auto *motorBar = probe.bars()->motorBar();
    auto *ledBar = probe.bars()->ledBar();
    const qint16 mask = ledBar->primitiveAt(5)->ledMask();
    QCOMPARE(mask, qint16(0x85));

    // Save, empty the timeline by loading the song again, load the choreography.
    const QString dance = m_dir.filePath(QStringLiteral("party.dat"));
    {
        ModalDriver driver;
        driver.thenFile(dance);
        probe.saveDance()->trigger();
        QCOMPARE(driver.pending(), 0);
    }
    QVERIFY(TestWindow::loadSong(window, song, QMessageBox::Discard));
    QVERIFY(probe.bars()->isEmpty());
    {
        ModalDriver driver;
        driver.thenFile(dance);
        probe.loadDance()->trigger();
        // The timeline is empty here, so the file dialog comes up without a confirm box before it.
        QCOMPARE(driver.titles, QStringList({"Select Zumbo to Load"}));
    }
    QVERIFY(motorBar->primitiveAt(2));
    QVERIFY(ledBar->primitiveAt(5));
    QVERIFY(ledBar->primitiveAt(10));

    // Write the dance MP3.
    const QString mp3 = m_dir.filePath(QStringLiteral("party-dance.mp3"));
    {
        ModalDriver driver;
        driver.thenFile(mp3);
        probe.generate()->trigger();
        QCOMPARE(driver.titles.first(), QStringLiteral("Select MP3 File to Save"));
    }
    QVERIFY(QFile::exists(mp3));
    QVERIFY(!QFile::exists(QStringLiteral("mp3temp.wav")));

    // Read the frames back from the MP3's second channel.
    DanceAudio audio;
    QVERIFY2(audio.loadMp3(mp3), qPrintable(audio.errorString()));
    QCOMPARE(audio.channels(), 2);
    QCOMPARE(audio.sampleRate(), 44100);
    ControlDecoder decoder(44100);
    const ControlDecoder::Result fromFile =
        decoder.decode(audio.control().constData(), audio.frameCount());
    // The reference is the control signal still in the window's memory, read by the same decoder.
    // Comparing the two shows what the trip through the MP3 did to the frames.
    const ControlDecoder::Result written =
        decoder.decode(probe.wave()->control(), probe.wave()->sampleCount());
    QVERIFY(fromFile.levelsFound);
    QVERIFY(fromFile.undecodable.isEmpty());
    QVERIFY(written.frames.size() > 100);
    // Has to hold before the loop, which indexes both lists with the same i.
    QCOMPARE(fromFile.frames.size(), written.frames.size());
    for (int i = 0; i < written.frames.size(); ++i) {
        QVERIFY2(fromFile.frames[i].sameContent(written.frames[i]), qPrintable(QString::number(i)));
        // Allows a shift of 4 samples, about 0.09 ms at 44100 Hz. The casts to int let the
        // difference go negative instead of wrapping.
        QVERIFY(qAbs(int(fromFile.frames[i].start) - int(written.frames[i].start)) <= 4);
    }

    // The frames say what the tracks hold.
    auto *motor = motorBar->primitiveAt(2);
    const int motorFrom = motorBar->boundarySample(2);
    const int motorTo = motorBar->boundarySample(2 + motor->span());
    const QVector<DecodedFrame> moving = framesIn(fromFile.frames, motorFrom, motorTo);
    // Without a minimum count, an empty range would pass the loop below unchecked.
    QVERIFY(moving.size() > 10);
    for (const DecodedFrame &frame : moving) {
        QCOMPARE(frame.left(), left);
        QCOMPARE(frame.right(), right);
    }
    const QVector<DecodedFrame> beforeMotor = framesIn(fromFile.frames, 0, motorFrom);
    for (const DecodedFrame &frame : beforeMotor)
        QCOMPARE(frame.left(), qint16(0));
    // An LED primitive covers the slots from its start up to, but not including, start plus span;
    // both ends are turned into sample positions.
    for (unsigned start : {5u, 10u}) {
        const int from = ledBar->boundarySample(start);
        const int to = ledBar->boundarySample(start + ledBar->primitiveAt(start)->span());
        const QVector<DecodedFrame> lit = framesIn(fromFile.frames, from, to);
        QVERIFY(lit.size() > 5);
        for (const DecodedFrame &frame : lit)
            QCOMPARE(int(frame.leds), int(quint8(mask)));
    }
    // This range also takes in the motor primitive's start at slot 2, so it shows too that driving
    // lights no LED.
    const QVector<DecodedFrame> dark = framesIn(fromFile.frames, 0, ledBar->boundarySample(5));
    QVERIFY(!dark.isEmpty());
    for (const DecodedFrame &frame : dark)
        QCOMPARE(int(frame.leds), 0);
}

QTEST_MAIN(EndToEndTest)
#include "tst_endtoend.moc"
