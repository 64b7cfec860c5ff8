// The robot settings dialog: its values through the program's settings, its
// ranges, Cancel, and the real preview redrawing with the new figures.
#include "DanceFixture.h"

#include "FloorPath.h"
#include "FloorView.h"
#include "PreviewSettings.h"
#include "PreviewSettingsDialog.h"
#include "RobotPreview.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <functional>

Q_DECLARE_METATYPE(RobotGeometry)

namespace {

RobotGeometry figures(double wheelBase, double speedAt100, double floorSize)
{
    RobotGeometry g;
    g.wheelBase = wheelBase;
    g.speedAt100 = speedAt100;
    g.floorSize = floorSize;
    return g;
}

bool same(const RobotGeometry &a, const RobotGeometry &b)
{
    return qFuzzyCompare(a.wheelBase, b.wheelBase) && qFuzzyCompare(a.speedAt100, b.speedAt100) &&
           qFuzzyCompare(a.floorSize, b.floorSize);
}

QByteArray describe(const RobotGeometry &g)
{
    return QStringLiteral("wheel base %1, speed %2, floor %3")
        .arg(g.wheelBase)
        .arg(g.speedAt100)
        .arg(g.floorSize)
        .toUtf8();
}

QDoubleSpinBox *box(PreviewSettingsDialog *dialog, const char *name)
{
    return dialog->findChild<QDoubleSpinBox *>(QLatin1String(name));
}

QPushButton *button(PreviewSettingsDialog *dialog, QDialogButtonBox::StandardButton which)
{
    return dialog->findChild<QDialogButtonBox *>()->button(which);
}

// Answers the settings dialog once it shows, as the user does.
class DialogAnswer : public QObject
{
public:
    explicit DialogAnswer(std::function<void(PreviewSettingsDialog *)> answer)
        : m_answer(std::move(answer))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<PreviewSettingsDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            m_timer.stop();
            answered = true;
            m_answer(dialog);
        });
        m_timer.start(20);
    }
    bool answered = false;

private:
    QTimer m_timer;
    std::function<void(PreviewSettingsDialog *)> m_answer;
};

// Types `text` into a spin box and leaves it, as a user does.
void type(QDoubleSpinBox *spin, const QString &text)
{
    auto *edit = spin->findChild<QLineEdit *>();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
    spin->interpretText();
}

RobotGeometry stored()
{
    return PreviewSettings::load(QSettings());
}

} // namespace

class TestPreviewSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void okStoresAndReadsBack_data();
    void okStoresAndReadsBack();
    void rangesClamp_data();
    void rangesClamp();
    void storedValuesOutOfRangeAreClamped_data();
    void storedValuesOutOfRangeAreClamped();
    void cancelAndRestoreDefaults();
    void floorPathFollowsWheelBase();

private:
    QTemporaryDir m_dir;
};

void TestPreviewSettings::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Settings of a test organisation in a folder of the test's own, never
    // the user's.
    QCoreApplication::setOrganizationName(QStringLiteral("ZumboTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_previewsettings"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    QVERIFY2(QSettings().fileName().startsWith(m_dir.path()), qPrintable(QSettings().fileName()));
}

void TestPreviewSettings::init()
{
    QSettings().clear();
}

void TestPreviewSettings::okStoresAndReadsBack_data()
{
    QTest::addColumn<RobotGeometry>("chosen");
    QTest::newRow("defaults") << RobotGeometry();
    QTest::newRow("small robot, small floor") << figures(0.045, 0.12, 1.5);
    QTest::newRow("large robot, hall") << figures(0.6, 2.5, 30.0);
    QTest::newRow("lowest") << figures(RobotGeometry::MinWheelBase, RobotGeometry::MinSpeedAt100,
                                       RobotGeometry::MinFloorSize);
    QTest::newRow("highest") << figures(RobotGeometry::MaxWheelBase, RobotGeometry::MaxSpeedAt100,
                                        RobotGeometry::MaxFloorSize);
}

// The figures typed into the dialog and confirmed with OK are stored, the
// preview simulates with them, and the dialog opens on them next time.
void TestPreviewSettings::okStoresAndReadsBack()
{
    QFETCH(RobotGeometry, chosen);
    // Something else than the chosen figures is stored first.
    {
        QSettings settings;
        PreviewSettings::save(settings, figures(0.333, 0.333, 3.33));
    }
    RobotPreview preview;
    QVERIFY(same(preview.robotGeometry(), figures(0.333, 0.333, 3.33)));

    DialogAnswer answer([&chosen](PreviewSettingsDialog *dialog) {
        type(box(dialog, "wheelBase"), QString::number(chosen.wheelBase));
        type(box(dialog, "speedAt100"), QString::number(chosen.speedAt100));
        type(box(dialog, "floorSize"), QString::number(chosen.floorSize));
        button(dialog, QDialogButtonBox::Ok)->click();
    });
    preview.settingsAction()->trigger();
    QVERIFY(answer.answered);
    QVERIFY2(same(stored(), chosen), describe(stored()));
    QVERIFY2(same(preview.robotGeometry(), chosen), describe(preview.robotGeometry()));

    RobotGeometry shown;
    DialogAnswer look([&shown](PreviewSettingsDialog *dialog) {
        shown = dialog->robotGeometry();
        button(dialog, QDialogButtonBox::Cancel)->click();
    });
    preview.settingsAction()->trigger();
    QVERIFY(look.answered);
    QVERIFY2(same(shown, chosen), describe(shown));
    // A new preview (the next start of the program) reads them too.
    RobotPreview next;
    QVERIFY(same(next.robotGeometry(), chosen));
}

void TestPreviewSettings::rangesClamp_data()
{
    QTest::addColumn<RobotGeometry>("given");
    QTest::addColumn<RobotGeometry>("expected");
    const RobotGeometry lowest(figures(RobotGeometry::MinWheelBase, RobotGeometry::MinSpeedAt100,
                                       RobotGeometry::MinFloorSize));
    const RobotGeometry highest(figures(RobotGeometry::MaxWheelBase, RobotGeometry::MaxSpeedAt100,
                                        RobotGeometry::MaxFloorSize));
    QTest::newRow("zero") << figures(0, 0, 0) << lowest;
    QTest::newRow("negative") << figures(-0.1, -3, -2) << lowest;
    QTest::newRow("just below") << figures(0.019, 0.009, 0.49) << lowest;
    QTest::newRow("just above") << figures(1.001, 5.01, 50.01) << highest;
    QTest::newRow("huge") << figures(1e9, 1e9, 1e9) << highest;
    QTest::newRow("inside") << figures(0.25, 1.0, 4.0) << figures(0.25, 1.0, 4.0);
}

// Figures out of range are clamped to it, whether set or typed.
void TestPreviewSettings::rangesClamp()
{
    QFETCH(RobotGeometry, given);
    QFETCH(RobotGeometry, expected);
    QVERIFY(same(given.clamped(), expected));

    PreviewSettingsDialog set(given);
    QVERIFY2(same(set.robotGeometry(), expected), describe(set.robotGeometry()));
    // For a look at the dialog: ZUMBO_SCREENSHOT_DIR names a folder for a picture.
    const QString shots = qEnvironmentVariable("ZUMBO_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        set.grab().save(QDir(shots).filePath(
            QStringLiteral("preview-settings-%1.png").arg(QTest::currentDataTag())));

    PreviewSettingsDialog typed(RobotGeometry{});
    typed.show();
    type(box(&typed, "wheelBase"), QString::number(given.wheelBase));
    type(box(&typed, "speedAt100"), QString::number(given.speedAt100));
    type(box(&typed, "floorSize"), QString::number(given.floorSize));
    const RobotGeometry result = typed.robotGeometry();
    // A typed value the box cannot take leaves a value within the range.
    for (double v : {result.wheelBase, result.speedAt100, result.floorSize})
        QVERIFY(std::isfinite(v));
    QVERIFY(result.wheelBase >= RobotGeometry::MinWheelBase &&
            result.wheelBase <= RobotGeometry::MaxWheelBase);
    QVERIFY(result.speedAt100 >= RobotGeometry::MinSpeedAt100 &&
            result.speedAt100 <= RobotGeometry::MaxSpeedAt100);
    QVERIFY(result.floorSize >= RobotGeometry::MinFloorSize &&
            result.floorSize <= RobotGeometry::MaxFloorSize);
}

void TestPreviewSettings::storedValuesOutOfRangeAreClamped_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("wheelBase");
    QTest::newRow("far too wide") << QStringLiteral("40") << RobotGeometry::MaxWheelBase;
    QTest::newRow("infinite") << QStringLiteral("inf") << RobotGeometry::DefaultWheelBase;
    QTest::newRow("too narrow") << QStringLiteral("0.001") << RobotGeometry::MinWheelBase;
    QTest::newRow("not a number") << QStringLiteral("nan") << RobotGeometry::DefaultWheelBase;
    QTest::newRow("in range") << QStringLiteral("0.5") << 0.5;
}

// A settings file edited by hand gives the preview and the dialog figures
// within the ranges.
void TestPreviewSettings::storedValuesOutOfRangeAreClamped()
{
    QFETCH(QString, value);
    QFETCH(double, wheelBase);
    QSettings().setValue(QStringLiteral("preview/wheelBase"), value);
    RobotPreview preview;
    QCOMPARE(preview.robotGeometry().wheelBase, wheelBase);
    double shown = 0.0;
    DialogAnswer look([&shown](PreviewSettingsDialog *dialog) {
        shown = box(dialog, "wheelBase")->value();
        button(dialog, QDialogButtonBox::Cancel)->click();
    });
    preview.settingsAction()->trigger();
    QVERIFY(look.answered);
    QCOMPARE(shown, wheelBase);
}

// Cancel keeps the stored figures and the preview's, also after "Restore
// Defaults"; "Restore Defaults" then OK stores the defaults.
void TestPreviewSettings::cancelAndRestoreDefaults()
{
    const RobotGeometry before = figures(0.2, 0.4, 6.0);
    {
        QSettings settings;
        PreviewSettings::save(settings, before);
    }
    RobotPreview preview;
    for (const bool restore : {false, true}) {
        DialogAnswer answer([restore](PreviewSettingsDialog *dialog) {
            type(box(dialog, "wheelBase"), QStringLiteral("0.75"));
            if (restore) {
                button(dialog, QDialogButtonBox::RestoreDefaults)->click();
                QVERIFY(same(dialog->robotGeometry(), RobotGeometry()));
            }
            button(dialog, QDialogButtonBox::Cancel)->click();
        });
        preview.settingsAction()->trigger();
        QVERIFY(answer.answered);
        QVERIFY2(same(stored(), before), describe(stored()));
        QVERIFY(same(preview.robotGeometry(), before));
    }

    DialogAnswer answer([](PreviewSettingsDialog *dialog) {
        button(dialog, QDialogButtonBox::RestoreDefaults)->click();
        button(dialog, QDialogButtonBox::Ok)->click();
    });
    preview.settingsAction()->trigger();
    QVERIFY(same(stored(), RobotGeometry()));
    QVERIFY(same(preview.robotGeometry(), RobotGeometry()));
}

// A wider wheel base turns the robot less for the same wheel speeds: the
// preview's floor path, and what the floor view draws, change at once to the
// path of the new figures. Reached through the panel's button.
void TestPreviewSettings::floorPathFollowsWheelBase()
{
    DanceFixture f(22050, 12.0);
    QVERIFY(f.loaded());
    f.setRegularBeats(0.3, 0.5);
    QVERIFY(f.placeEveryKind());
    // In a row of a window, as the editor has it (a dock without a parent
    // would float, with the title bar of the window system).
    QWidget host;
    auto *row = new QHBoxLayout(&host);
    auto *panel = new RobotPreview;
    row->addWidget(panel);
    RobotPreview &preview = *panel;
    host.resize(600, 300);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    preview.setTimeline(f.bars());
    preview.showSample(quint32(f.wave()->sampleCount() - 1));
    QVERIFY(preview.actions().contains(preview.settingsAction()));
    QCOMPARE(preview.contextMenuPolicy(), Qt::ActionsContextMenu);

    const std::vector<FloorPath::Pose> before = preview.path().poses();
    QVERIFY(before.size() > 100);
    const QImage drawnBefore = preview.floorView()->grab().toImage();

    DialogAnswer answer([](PreviewSettingsDialog *dialog) {
        type(box(dialog, "wheelBase"), QStringLiteral("0.3"));
        button(dialog, QDialogButtonBox::Ok)->click();
    });
    // The panel's own button, in its title bar.
    QToolButton *settings = preview.findChild<QToolButton *>();
    QVERIFY(settings);
    QCOMPARE(settings->defaultAction(), preview.settingsAction());
    QVERIFY(settings->isVisible());
    QVERIFY(preview.rect().contains(settings->geometry()));
    QVERIFY(settings->geometry().bottom() < preview.widget()->geometry().top());
    settings->click();
    QVERIFY(answer.answered);
    QCOMPARE(preview.robotGeometry().wheelBase, 0.3);

    // The path is the one of the new figures, recomputed from the start.
    FloorPath expected;
    expected.setGeometry(
        figures(0.3, RobotGeometry::DefaultSpeedAt100, RobotGeometry::DefaultFloorSize));
    expected.recompute(preview.frames().frames(), f.rate());
    const std::vector<FloorPath::Pose> after = preview.path().poses();
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.size(), expected.poses().size());
    for (size_t k = 0; k < after.size(); ++k) {
        QCOMPARE(after[k].x, expected.poses()[k].x);
        QCOMPARE(after[k].heading, expected.poses()[k].heading);
    }
    const FloorPath::Pose &a = before.back();
    const FloorPath::Pose &b = after.back();
    QVERIFY(std::hypot(a.x - b.x, a.y - b.y) > 0.01 || std::abs(a.heading - b.heading) > 0.01);
    QTRY_VERIFY(preview.floorView()->grab().toImage() != drawnBefore);
    // The robot stays shown where it was in the song.
    QCOMPARE(preview.shownSample(), quint32(f.wave()->sampleCount() - 1));
}

QTEST_MAIN(TestPreviewSettings)
#include "tst_previewsettings.moc"
