// The song title label: a long title (an untagged song's full path) is drawn
// elided within the box's width, keeps its whole text for the file and the
// tags, and shows it whole in the tool tip.
#include "ElidedLabel.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

class TestElidedLabel : public QObject
{
    Q_OBJECT

private slots:
    void titles_data();
    void titles();
};

void TestElidedLabel::titles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("elided");
    QTest::newRow("tagged title") << "Song" << false;
    QTest::newRow("untagged song's path")
        << "/home/someone/Music/A very long folder name of an album/and another one below "
           "it/01 - the track with the longest name anyone ever gave a track.mp3"
        << true;
}

void TestElidedLabel::titles()
{
    QFETCH(QString, title);
    QFETCH(bool, elided);
    // As in the song information box: 200 to 250 pixels wide.
    QWidget box;
    box.setMinimumWidth(200);
    box.setMaximumWidth(250);
    auto *layout = new QVBoxLayout(&box);
    auto *label = new ElidedLabel;
    layout->addWidget(label);
    label->setText(title);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(box.minimumSizeHint().width() <= 250);
    QVERIFY(box.width() <= 250);
    QCOMPARE(label->text(), title);
    QCOMPARE(label->isElided(), elided);
    if (elided) {
        QVERIFY(label->shownText().contains(QChar(0x2026)));
        QVERIFY(label->fontMetrics().horizontalAdvance(label->shownText()) <=
                label->contentsRect().width());
        QVERIFY(label->shownText().startsWith(QStringLiteral("/home")));
        QVERIFY(label->shownText().endsWith(QStringLiteral(".mp3")));
    } else {
        QCOMPARE(label->shownText(), title);
    }
    QHelpEvent help(QEvent::ToolTip, label->rect().center(),
                    label->mapToGlobal(label->rect().center()));
    QApplication::sendEvent(label, &help);
    QCOMPARE(QToolTip::isVisible(), elided);
    if (elided)
        QCOMPARE(QToolTip::text(), title);
    QToolTip::hideText();
}

QTEST_MAIN(TestElidedLabel)
#include "tst_elidedlabel.moc"
