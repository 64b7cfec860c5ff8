// The main window right after construction: actions, menus, labels, time
// display, layout, size limits and the transport states.
#include "AppInfo.h"
#include "LcdPicture.h"
#include "LedBox.h"
#include "LedPrimitive.h"
#include "ModalDriver.h"
#include "MotorBox.h"
#include "MotorPrimitive.h"
#include "testDrop.h"
#include "testDropProbe.h"

#include <QDir>
#include <QDrag>
#include <QGroupBox>
#include <QLayout>
#include <QMenuBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>
#include <phonon/MediaObject>
#include <phonon/SeekSlider>
#include <phonon/VolumeSlider>

namespace {

// The label is found by its place alone, so adding or moving an item in that row breaks this
// lookup. The cast gives null when the item there holds no QLabel; layoutOrder checks for that,
// while volumeIconFromWorkingDirectory uses the result directly.
QLabel *volumeIcon(testDrop &window)
{
    // Row 2 of the central layout: tool bar, display, stretch, icon, slider.
    QLayout *row = window.centralWidget()->layout()->itemAt(1)->layout();
    return qobject_cast<QLabel *>(row->itemAt(3)->widget());
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. Each row calls its test again, and each test
// builds its own testDrop, so window state does not carry over. What the tests do share is the
// process, including its working directory and the standard path mode.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void actions_data();
    void actions();
    void menus();
    void labelsDisplayAndTitle();
    void sizeLimits();
    void layoutOrder();
    void infoBoxWidthWithLongTexts();
    void palettesStartDisabled();
    void volumeIconFromWorkingDirectory();
    void disabledShortcutsDoNothing_data();
    void disabledShortcutsDoNothing();
    void loadShortcutOpensMp3Dialog();
    void timeDisplay_data();
    void timeDisplay();
    void transportFollowsPlayerState_data();
    void transportFollowsPlayerState();
    void aboutBox();
};

// Runs once before the other slots, and a failed check here keeps them from running. Test mode has
// to be on before the first window is built. The relative path is looked up from the working
// directory, and the blank icon case in volumeIconFromWorkingDirectory relies on nothing being
// there.
void MainWindowTest::initTestCase()
{
    // The window's files for the user (the copy of unsaved work) go to a test folder.
    QStandardPaths::setTestModeEnabled(true);
    // The tests run in the build folder, which has no images/volume.png.
    QVERIFY(!QFile::exists(QStringLiteral("images/volume.png")));
}

// The text column is also the key by which actions() finds the action, so the ampersands must
// match exactly. An empty QKeySequence states that the action has no shortcut in a new window.
void MainWindowTest::actions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<QString>("statusTip");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("hasIcon");

    QTest::newRow("play") << "Play" << QKeySequence(Qt::Key_Space) << "" << false << true;
    QTest::newRow("pause") << "Pause" << QKeySequence() << "" << false << true;
    QTest::newRow("stop") << "Stop" << QKeySequence(Qt::Key_X) << "" << false << true;
    // The standard Quit key differs between platforms, so the expected value is built from the
    // same enum and not from a fixed key such as Ctrl+Q.
    QTest::newRow("exit") << "E&xit" << QKeySequence(QKeySequence::Quit) << "Close the Application"
                          << true << false;
    QTest::newRow("load mp3") << "&Load MP3" << QKeySequence(QStringLiteral("Ctrl+M"))
                              << "Load an MP3 Music File to Use for Dance Performance" << true
                              << false;
    QTest::newRow("generate") << "&Generate Dance File" << QKeySequence(QStringLiteral("Ctrl+G"))
                              << "" << false << false;
    QTest::newRow("save") << "&Save Choreography" << QKeySequence(QStringLiteral("Ctrl+S")) << ""
                          << false << false;
    QTest::newRow("load dance") << "&Load Choreography" << QKeySequence(QStringLiteral("Ctrl+L"))
                                << "" << false << false;
    QTest::newRow("about") << "About" << QKeySequence() << "" << true << false;
}

void MainWindowTest::actions()
{
    QFETCH(QString, text);
    QFETCH(QKeySequence, shortcut);
    QFETCH(QString, statusTip);
    QFETCH(bool, enabled);
    QFETCH(bool, hasIcon);

    testDrop window;
    QList<QAction *> found;
    // findChildren goes through all descendants, so the parent test leaves out actions owned by
    // menus or other child widgets that happen to have the same text. Exactly one match is
    // required: a missing action and a duplicate both fail.
    for (QAction *action : window.findChildren<QAction *>())
        if (action->text() == text && action->parent() == &window)
            found << action;
    QCOMPARE(found.size(), 1);
    QAction *action = found.first();
    QCOMPARE(action->shortcut(), shortcut);
    QCOMPARE(action->statusTip(), statusTip);
    QCOMPARE(action->isEnabled(), enabled);
    QCOMPARE(!action->icon().isNull(), hasIcon);
}

// Each menu is flattened to one string, with its entries joined by commas and a separator written
// as "|". A menu holding Load, a separator and Exit would read "Load,|,Exit". This way one
// comparison covers texts, order and grouping. A submenu counts as a single entry under its own
// title; its contents are not visited.
void MainWindowTest::menus()
{
    testDrop window;
    QList<QAction *> menus = window.menuBar()->actions();
    QStringList titles;
    QStringList entries;
    for (QAction *menuAction : menus) {
        titles << menuAction->text();
        QStringList inMenu;
        for (QAction *entry : menuAction->menu()->actions())
            inMenu << (entry->isSeparator() ? QStringLiteral("|") : entry->text());
        entries << inMenu.join(QLatin1Char(','));
    }
    QCOMPARE(titles, QStringList({"&File", "&Edit", "&Beats", "&View", "&Generate", "&About"}));
    QCOMPARE(
        entries,
        QStringList(
            {"&Load MP3,&Save Choreography,Save &As...,&Load Choreography,Open &Recent,|,E&xit",
             "&Undo,&Redo,|,Cu&t,&Copy,&Paste,D&uplicate,&Delete,|,"
             "&Lengthen by a Beat,S&horten by a Beat,|,Select &All,|,"
             "Su&ggest Dance...,Chec&k Dance,Robot Preview &Settings...",
             "Shift Half a Beat &Later,Shift Half a Beat &Earlier,"
             "Shift a Third of a Beat L&ater,Shift a Third of a Beat Ea&rlier,|,"
             "&Double Tempo,&Halve Tempo (Keep Odd Beats),"
             "Halve Tempo (Keep E&ven Beats),|,&Bar Starts Here,Beats per Bar,|,"
             "&Nudge +10 ms,N&udge -10 ms,|,"
             "&Tap Beat,Use Ta&pped Beats,&Find Beats Again,|,"
             "&Import Beat Labels...,E&xport Beat Labels...,Imp&ort MIDI Tempo Map...,"
             "Export MIDI Tempo Map...,Import Beat &CSV...,Export Beat C&SV...,|,"
             "&Metronome",
             "Zoom &In,Zoom &Out,&Reset Zoom,Zoom to &Fit,|,Go to &Start,Go to &End,Play "
             "Se&lection",
             "&Generate Dance File", "About"}));
    // The robot settings in the Edit menu are the preview panel's own.
    testDropProbe probe(window);
    // Compares pointers, not texts: a second action with the same caption would fail. Index 1 is
    // the Edit menu, as the titles compared above establish, and the settings action must stay its
    // last entry.
    QCOMPARE(menus.at(1)->menu()->actions().last(), probe.preview()->settingsAction());
    // The transport tool bar sits in the window, not in its tool bar area.
    QList<QToolBar *> bars = window.findChildren<QToolBar *>();
    // layoutOrder takes the first QToolBar it finds as the transport bar, which is only clear
    // while the window has a single one.
    QCOMPARE(bars.size(), 1);
    QCOMPARE(window.toolBarArea(bars.first()), Qt::NoToolBarArea);
    QStringList transport;
    for (QAction *action : bars.first()->actions())
        transport << action->text();
    QCOMPARE(transport, QStringList({"Play", "Pause", "Stop"}));
}

void MainWindowTest::labelsDisplayAndTitle()
{
    testDrop window;
    testDropProbe probe(window);
    // The label heights checked further down come from the layout, so the window has to be on
    // screen before they are read.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The fixed title, then the place of the modified mark.
    QCOMPARE(window.windowTitle(), QStringLiteral("Zumbo Choreography Editor[*]"));
    // Qt replaces "[*]" with a mark only while the window is modified, whereas windowTitle()
    // returns the text with the placeholder still in it. The flag is therefore checked separately.
    QVERIFY(!window.isWindowModified());
    QVERIFY(probe.artistLabel()->text().isEmpty());
    QVERIFY(probe.songLabel()->text().isEmpty());
    QVERIFY(probe.beatsLabel()->text().isEmpty());
    QGroupBox *box = window.findChild<QGroupBox *>();
    QVERIFY(box);
    QCOMPARE(box->title(), QStringLiteral("MP3 Info"));
    QStringList captions;
    // The labels come back in child order, so each caption is followed by its value label. Four
    // captions with four empty values give the eight entries expected here.
    for (QLabel *label : box->findChildren<QLabel *>())
        captions << label->text();
    QCOMPARE(captions, QStringList({"Artist:", "", "Song:", "", "Number of Beats Detected:", "",
                                    "Tempo:", ""}));
    // Value labels keep one line of height even while empty.
    QVERIFY(probe.songLabel()->height() > 0);
    // The expected height is that of one line in the group box's font, so this also fails if the
    // label stops using that font.
    QCOMPARE(probe.songLabel()->height(), QFontMetrics(box->font()).height());
    // QFont::family() returns the family that was asked for, not the one the system picked, so
    // this holds on machines without a font of that name.
    QCOMPARE(box->font().family(), QStringLiteral("SansSerif"));
    QCOMPARE(box->font().pointSize(), 10);

    // Every character of "mm:ss:z" has a digit place.
    QCOMPARE(probe.timeLcd()->digitCount(), 7);
    QCOMPARE(probe.timeLcd()->palette().color(QPalette::Light), QColor(Qt::darkGray));
    QCOMPARE(LcdPicture::of(probe.timeLcd()), LcdPicture::showing(probe.timeLcd(), "00:00:0"));
    // Guards the picture comparison itself: if LcdPicture could not tell two times one tenth
    // apart, the check before it and those in timeDisplay would prove nothing.
    QVERIFY(LcdPicture::of(probe.timeLcd()) != LcdPicture::showing(probe.timeLcd(), "00:00:1"));

    const QString welcome = window.statusBar()->currentMessage();
    QVERIFY(welcome.contains(QLatin1String(AppInfo::WebAddress)));
    QVERIFY(welcome.contains(QLatin1String("Welcome")));
    QVERIFY(probe.volumeSlider()->isEnabled());
    QCOMPARE(probe.volumeSlider()->audioOutput(), probe.audioOutput());
    QCOMPARE(probe.seekSlider()->parentWidget(), window.centralWidget());
    // The interval is in milliseconds. The display changes every 100 ms, so 50 ms gives about two
    // ticks for each tenth shown.
    QCOMPARE(probe.mediaObject()->tickInterval(), 50);
    QCOMPARE(window.focusPolicy(), Qt::StrongFocus);
    for (const QString &chosen :
         {probe.songFile(), probe.saveFile(), probe.loadFile(), probe.exportFile()})
        QVERIFY(chosen.isEmpty());
    QVERIFY(!probe.newSong());
}

void MainWindowTest::sizeLimits()
{
    testDrop window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.minimumSize(), QSize(1024, 580));
    QCOMPARE(window.sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);
    QCOMPARE(window.sizePolicy().verticalPolicy(), QSizePolicy::MinimumExpanding);
    // Asks for less than the minimum in both directions. The window system may answer late, so the
    // result is polled, and a larger window is accepted too.
    window.resize(600, 300);
    QTRY_VERIFY(window.width() >= 1024 && window.height() >= 580);
}

void MainWindowTest::layoutOrder()
{
    testDrop window;
    testDropProbe probe(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *layout = qobject_cast<QVBoxLayout *>(window.centralWidget()->layout());
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins(5, 5, 5, 5));
    QVERIFY(layout->itemAt(0)->layout());
    QVERIFY(layout->itemAt(1)->layout());
    // QCOMPARE needs both sides to have the same type, hence the cast of the slider to QWidget.
    QCOMPARE(layout->itemAt(2)->widget(), static_cast<QWidget *>(probe.seekSlider()));
    // The timeline comes last and takes the spare height.
    QCOMPARE(layout->count(), 4);
    // Index 3 is the last item because the count was just checked to be 4.
    QWidget *bars = layout->itemAt(3)->widget();
    QVERIFY(bars);
    // The type is checked through its meta-object name, so no header for it is needed. For C
    // strings QCOMPARE compares the characters, not the pointers.
    QCOMPARE(bars->metaObject()->className(), "BarsContainer");
    QCOMPARE(layout->stretch(3), 1);
    QCOMPARE(bars->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(bars->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);

    // Top to bottom: information box, transport row, position slider, timeline.
    QGroupBox *box = window.findChild<QGroupBox *>();
    QToolBar *transport = window.findChild<QToolBar *>();
    // These widgets share the central widget as parent, so their geometries can be compared
    // directly. QRect::bottom() is the last row inside the rectangle, so "less than" holds even
    // for widgets that touch, and fails as soon as they overlap by one row.
    QVERIFY(box->geometry().bottom() < transport->geometry().top());
    QVERIFY(transport->geometry().bottom() < probe.seekSlider()->geometry().top());
    QVERIFY(probe.seekSlider()->geometry().bottom() < bars->geometry().top());
    // Full width, and down to the layout's margin: no empty band below it.
    QCOMPARE(bars->width(), window.centralWidget()->width() - 10);
    // bottom() is the last pixel row inside the widget, so 1 leads to the row after it and 5 is
    // the lower margin. In a central widget 580 high, the timeline has to end at row 574: 574 + 1
    // + 5 = 580.
    QCOMPARE(bars->geometry().bottom() + 1 + 5, window.centralWidget()->height());
    // Transport row: tool bar and display on the left, icon and volume on the right.
    // The time digits sit in the position display, beside its bar.beat.
    const QWidget *display = probe.timeLcd()->parentWidget();
    // The digits are children of the display, so their own geometry is relative to it. The
    // display's geometry is the one that can be compared with the tool bar and the icon.
    QVERIFY(transport->geometry().right() < display->geometry().left());
    QLabel *icon = volumeIcon(window);
    QVERIFY(icon);
    QVERIFY(display->geometry().right() < icon->geometry().left());
    QVERIFY(icon->geometry().right() < probe.volumeSlider()->geometry().left());
    QCOMPARE(probe.volumeSlider()->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    QCOMPARE(probe.volumeSlider()->sizePolicy().verticalPolicy(), QSizePolicy::Maximum);
    // Ties the slider to the right edge without fixing its exact place: in a window 1024 wide its
    // right edge must lie beyond 924.
    QVERIFY(probe.volumeSlider()->geometry().right() > window.width() - 100);
    // The 10 is the left and right margin of 5 each, as for the timeline above.
    QCOMPARE(probe.seekSlider()->width(), window.centralWidget()->width() - 10);
}

// Three hundred wide letters need far more than 250 pixels, so a box that grew with its labels
// would fail. The texts are set before show() so that the very first layout has to deal with them.
void MainWindowTest::infoBoxWidthWithLongTexts()
{
    testDrop window;
    testDropProbe probe(window);
    probe.songLabel()->setText(QString(300, QLatin1Char('W')));
    probe.artistLabel()->setText(QString(300, QLatin1Char('M')));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QGroupBox *box = window.findChild<QGroupBox *>();
    QVERIFY(box->width() >= 200);
    QVERIFY(box->width() <= 250);
    window.resize(1900, 900);
    // The new size may arrive late, so the width is polled first; otherwise the last check could
    // still see the old layout. It shows that the extra room of a wide window does not go to the
    // box either.
    QTRY_COMPARE(window.width(), 1900);
    QVERIFY(box->width() <= 250);
}

void MainWindowTest::palettesStartDisabled()
{
    testDrop window;
    testDropProbe probe(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    MotorBox *motor = probe.motorBox();
    LedBox *led = probe.ledBox();
    QVERIFY(motor && led);
    QVERIFY(!motor->isEnabled());
    QVERIFY(!led->isEnabled());
    QCOMPARE(motor->parentWidget(), window.centralWidget());
    QVERIFY(motor->minimumWidth() >= 250);
    QVERIFY(motor->width() >= 250);
    QCOMPARE(motor->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(motor->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(led->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(led->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);

    // Row 1: information box, motor palette, LED palette, stretch, and then the
    // robot preview in the room the palettes leave.
    QLayout *row = window.centralWidget()->layout()->itemAt(0)->layout();
    QCOMPARE(row->count(), 5);
    QCOMPARE(row->itemAt(4)->widget(), static_cast<QWidget *>(probe.preview()));
    QCOMPARE(row->itemAt(0)->widget(), static_cast<QWidget *>(window.findChild<QGroupBox *>()));
    QCOMPARE(row->itemAt(1)->widget(), static_cast<QWidget *>(motor));
    QCOMPARE(row->itemAt(2)->widget(), static_cast<QWidget *>(led));
    QVERIFY(row->itemAt(3)->spacerItem());
    // alignment() returns a set of flags, so only the top bit is tested and a horizontal flag
    // beside it would not matter.
    QVERIFY(row->alignment() & Qt::AlignTop);

    // Press and move on each preview: a disabled palette starts no drag.
    for (QWidget *palette : {static_cast<QWidget *>(motor), static_cast<QWidget *>(led)}) {
        // The preview only supplies the place to press. Events go to the palette, and the point is
        // taken from the preview's geometry, which is in its parent's coordinates.
        QWidget *preview = palette == motor ? static_cast<QWidget *>(probe.motorBox()->preview())
                                            : static_cast<QWidget *>(probe.ledBox()->preview());
        bool dragged = false;
        const QPoint start = preview->geometry().center();
        // QWidget::event() discards mouse events for a disabled widget, so the palette's mouse
        // handlers should never see this press or the moves after it.
        QTest::mousePress(palette, Qt::LeftButton, Qt::NoModifier, start);
        for (int step = 1; step <= 3; ++step) {
            // Far enough for a drag, still inside the preview.
            const QPoint to = start + QPoint(4 * step + QApplication::startDragDistance(), 0);
            // The event is built by hand so that it says the left button is held: a move has no
            // button of its own, hence NoButton first and LeftButton in the set of held buttons.
            // With a drag distance of 10, the three moves end 14, 18 and 22 pixels from the press.
            QMouseEvent move(QEvent::MouseMove, to, palette->mapToGlobal(to), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(palette, &move);
            // A started drag leaves its QDrag behind until events run again.
            dragged = dragged || !palette->findChildren<QDrag *>().isEmpty();
        }
        // Runs the event loop before the release, so anything the moves have queued is handled
        // while the button still counts as down. The drag check comes before this, inside the
        // loop.
        QTest::qWait(150);
        QTest::mouseRelease(palette, Qt::LeftButton, Qt::NoModifier, start);
        QVERIFY(!dragged);
    }
}

void MainWindowTest::volumeIconFromWorkingDirectory()
{
    {
        // Without the image the window opens with a blank icon.
        testDrop window;
        // The inner block destroys this first window before the working directory is changed for
        // the second one.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(volumeIcon(window)->pixmap(Qt::ReturnByValue).isNull());
    }
    QTemporaryDir dir;
    // QFile::copy does not create folders, so the target folder has to exist first.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("images")));
    QVERIFY(QFile::copy(QStringLiteral(ZUMBO_SOURCE_DIR "/images/volume.png"),
                        dir.filePath(QStringLiteral("images/volume.png"))));
    const QString previous = QDir::currentPath();
    // The window is built while the temporary folder is current, and the old folder is restored
    // straight afterwards. A pixmap found later must therefore have been loaded in the
    // constructor. Restoring comes before the next checks because a failing QVERIFY returns at
    // once, which would leave later tests in a folder that QTemporaryDir has removed.
    QVERIFY(QDir::setCurrent(dir.path()));
    testDrop window;
    QDir::setCurrent(previous);
    const QPixmap pixmap = volumeIcon(window)->pixmap(Qt::ReturnByValue);
    QVERIFY(!pixmap.isNull());
    // Only the sizes are compared, which shows that the picture is neither scaled nor cropped to
    // another size.
    QCOMPARE(pixmap.size(), QPixmap(QStringLiteral(ZUMBO_SOURCE_DIR "/images/volume.png")).size());
}

// Each row is the shortcut of an action that actions_data lists as disabled in a new window. Key
// and modifiers travel as int and are cast back where the key is sent.
void MainWindowTest::disabledShortcutsDoNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    QTest::newRow("x") << int(Qt::Key_X) << int(Qt::NoModifier);
    QTest::newRow("ctrl+s") << int(Qt::Key_S) << int(Qt::ControlModifier);
    QTest::newRow("ctrl+l") << int(Qt::Key_L) << int(Qt::ControlModifier);
    QTest::newRow("ctrl+g") << int(Qt::Key_G) << int(Qt::ControlModifier);
}

void MainWindowTest::disabledShortcutsDoNothing()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    testDrop window;
    testDropProbe probe(window);
    window.show();
    // Shortcuts work only in the active window. Without this wait the test could pass merely
    // because the key press never reached them.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QList<QAction *> fired;
    // Listens to every action below the window, not just the one that owns the key, so a key that
    // ends up at a different action is caught as well.
    for (QAction *action : window.findChildren<QAction *>())
        connect(action, &QAction::triggered, this, [&fired, action] { fired << action; });
    const Phonon::State before = probe.mediaObject()->state();
    ModalDriver driver;
    QTest::keyClick(&window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Nothing is expected to happen, so there is no condition to poll for. The fixed wait gives
    // queued events time to show up before the lists are found empty.
    QTest::qWait(200);
    QVERIFY(fired.isEmpty());
    QVERIFY(driver.titles.isEmpty());
    QCOMPARE(probe.mediaObject()->state(), before);
}

void MainWindowTest::loadShortcutOpensMp3Dialog()
{
    testDrop window;
    testDropProbe probe(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ModalDriver driver;
    // The answer must be queued before the key press, because a modal dialog runs its own event
    // loop and the test cannot step in from here while it is open.
    driver.thenCancel();
    QTest::keyClick(&window, Qt::Key_M, Qt::ControlModifier);
    // Waits until the queued answer has been used up; only then do the recorded title, filter and
    // parent describe a dialog that was handled.
    QTRY_COMPARE(driver.pending(), 0);
    QCOMPARE(driver.titles, QStringList({"Select MP3 File"}));
    QCOMPARE(driver.filters, QStringList({"MP3 Files (*.mp3 *.MP3)"}));
    QCOMPARE(driver.parents.first(), static_cast<QWidget *>(&window));
    // A cancelled dialog leaves the player without a source.
    QVERIFY(probe.songFile().isEmpty());
    QVERIFY(!probe.newSong());
    QCOMPARE(probe.mediaObject()->currentSource().type(), Phonon::MediaSource::Empty);
}

// Times are in milliseconds. For 75340, one minute takes 60000 and leaves 15340, which is 15
// seconds and 340 ms, so three tenths: "01:15:3". The digits beyond the tenths are dropped, so 999
// shows 9 tenths and does not become a full second.
void MainWindowTest::timeDisplay_data()
{
    QTest::addColumn<qint64>("time");
    QTest::addColumn<QString>("shown");
    QTest::newRow("start") << qint64(0) << "00:00:0";
    QTest::newRow("worked example") << qint64(75340) << "01:15:3";
    QTest::newRow("tenths truncate") << qint64(999) << "00:00:9";
    // The minutes go on counting past an hour, every digit shown.
    QTest::newRow("past an hour") << qint64(3600000 + 61100) << "61:01:1";
    // 665300 is 11 minutes (660000) and 5300 ms, so the seconds need their leading zero:
    // "11:05:3".
    QTest::newRow("tens of minutes") << qint64(665300) << "11:05:3";
    // The last millisecond before the hour: rounding in any place would carry through to
    // "60:00:0".
    QTest::newRow("59:59.9") << qint64(3599999) << "59:59:9";
}

void MainWindowTest::timeDisplay()
{
    QFETCH(qint64, time);
    QFETCH(QString, shown);
    testDrop window;
    testDropProbe probe(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The tick is handed to the window through the probe, so no music has to play and the time is
    // exact. QLCDNumber does not give back the text it shows, so the test compares pictures of the
    // digits.
    probe.tick(time);
    QCOMPARE(LcdPicture::of(probe.timeLcd()), LcdPicture::showing(probe.timeLcd(), shown));
    // Stopping puts the display back to the start.
    probe.stateChanged(Phonon::StoppedState);
    QCOMPARE(LcdPicture::of(probe.timeLcd()), LcdPicture::showing(probe.timeLcd(), "00:00:0"));
}

// Space belongs to the action that can be used next: Play when stopped or paused, Pause while
// playing. The other one takes the Print key, so the two do not share a shortcut in any row. A new
// window is different: actions_data expects Play disabled and Pause without a shortcut until a
// state has been reported.
void MainWindowTest::transportFollowsPlayerState_data()
{
    QTest::addColumn<Phonon::State>("state");
    QTest::addColumn<bool>("playEnabled");
    QTest::addColumn<QKeySequence>("playKey");
    QTest::addColumn<bool>("pauseEnabled");
    QTest::addColumn<QKeySequence>("pauseKey");
    QTest::addColumn<bool>("stopEnabled");

    const QKeySequence space(Qt::Key_Space);
    const QKeySequence print(Qt::Key_Print);
    QTest::newRow("stopped") << Phonon::StoppedState << true << space << false << print << false;
    // Stop is enabled while playing and also while paused, since a paused song still has a
    // position to go back from.
    QTest::newRow("playing") << Phonon::PlayingState << false << print << true << space << true;
    QTest::newRow("paused") << Phonon::PausedState << true << space << false << print << true;
}

void MainWindowTest::transportFollowsPlayerState()
{
    QFETCH(Phonon::State, state);
    QFETCH(bool, playEnabled);
    QFETCH(QKeySequence, playKey);
    QFETCH(bool, pauseEnabled);
    QFETCH(QKeySequence, pauseKey);
    QFETCH(bool, stopEnabled);

    testDrop window;
    testDropProbe probe(window);
    probe.stateChanged(state);
    // A failing QCOMPARE returns from the lambda only, not from the test. The failure is still
    // recorded, but the remaining state changes run and are checked too. Stop keeps the X key in
    // every state, so it has no column of its own.
    auto check = [&] {
        QCOMPARE(probe.play()->isEnabled(), playEnabled);
        QCOMPARE(probe.play()->shortcut(), playKey);
        QCOMPARE(probe.pause()->isEnabled(), pauseEnabled);
        QCOMPARE(probe.pause()->shortcut(), pauseKey);
        QCOMPARE(probe.stop()->isEnabled(), stopEnabled);
        QCOMPARE(probe.stop()->shortcut(), QKeySequence(Qt::Key_X));
    };
    check();
    // Loading and buffering leave the transport as it was.
    probe.stateChanged(Phonon::LoadingState);
    check();
    // Buffering is sent straight after loading, without reporting the row's state again, so the
    // transport must survive both in a row.
    probe.stateChanged(Phonon::BufferingState);
    check();
}

void MainWindowTest::aboutBox()
{
    testDrop window;
    ModalDriver driver;
    driver.thenButton(QMessageBox::Ok);
    // trigger() returns only once the box has been closed, so the answer is queued beforehand and
    // the checks after it need no polling.
    testDropProbe(window).about()->trigger();
    QCOMPARE(driver.pending(), 0);
    QCOMPARE(driver.titles, QStringList({"About Zumbos"}));
    QCOMPARE(driver.informativeTexts,
             QStringList({QStringLiteral("More information: ") + AppInfo::WebAddress}));
    QVERIFY(!driver.texts.first().isEmpty());
    // This box has no parent, unlike the file dialog in loadShortcutOpensMp3Dialog, which belongs
    // to the window.
    QCOMPARE(driver.parents.first(), nullptr);
}

// Supplies main() with a QApplication, which widgets need. The class with Q_OBJECT is declared in
// this source file, so its moc output has to be included after it.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
