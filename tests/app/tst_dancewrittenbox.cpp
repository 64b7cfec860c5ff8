// The box "Generate Dance File" ends with: the file, its folder and length,
// and a button that has the desktop open the folder.
#include "DanceWrittenBox.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDir>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

// Stands in for the desktop's file manager: receives the URLs the program
// asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Kept as a list rather than a single URL, so a second request from one click would show up in
    // the size check.
    QList<QUrl> opened;

public slots:
    // Registered by its name as a string, so renaming it or changing its parameter compiles but
    // breaks the delivery at run time.
    void open(const QUrl &url) { opened << url; }
};

class TestDanceWrittenBox : public QObject
{
    Q_OBJECT

private slots:
    void summary_data();
    void summary();
    void openFolderButton();
};

void TestDanceWrittenBox::summary_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("length");
    // Part seconds are cut off, not rounded: 12999 ms is 12 whole seconds, so 0:12 and not 0:13.
    // Seconds take two digits, minutes as many as they need.
    QTest::newRow("short") << qint64(12999) << "0:12 min";
    QTest::newRow("four minutes") << qint64(4 * 60000 + 5000) << "4:05 min";
    // Minutes don't roll over into hours: 4559000 ms stays 75:59.
    QTest::newRow("over an hour") << qint64(75 * 60000 + 59000) << "75:59 min";
}

void TestDanceWrittenBox::summary()
{
    QFETCH(qint64, ms);
    QFETCH(QString, length);
    const QString file = QStringLiteral("/tmp/some folder/dance.mp3");
    QCOMPARE(DanceWrittenBox::summary(file, ms),
             QStringLiteral("Dance file written: /tmp/some folder/dance.mp3 (%1)").arg(length));
    DanceWrittenBox box(nullptr, file, ms);
    QVERIFY(box.informativeText().contains(QStringLiteral("dance.mp3")));
    QVERIFY(box.informativeText().contains(QStringLiteral("/tmp/some folder")));
    QVERIFY(box.informativeText().contains(length));
}

void TestDanceWrittenBox::openFolderButton()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("dance.mp3"));
    UrlCatcher catcher;
    // Must be in place before the click, or the request would go to the real desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    DanceWrittenBox box(nullptr, file, 1000);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(box.openFolderButton());
    QCOMPARE(box.openFolderButton()->text(), QStringLiteral("Open Folder"));
    box.openFolderButton()->click();
    // The handler applies to the whole process, so it is taken out before the checks on what was
    // caught, which leave the function when they fail.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.opened.size(), 1);
    QCOMPARE(catcher.opened.first(), QUrl::fromLocalFile(QDir(dir.path()).absolutePath()));
    // Retries while events are processed, so the box need not be hidden the moment click()
    // returns.
    QTRY_VERIFY(!box.isVisible());
}

QTEST_MAIN(TestDanceWrittenBox)
#include "tst_dancewrittenbox.moc"
