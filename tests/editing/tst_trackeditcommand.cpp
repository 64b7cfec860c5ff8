// Track edits as undo steps on the model alone, without any widget: redo,
// undo and redo again give back exactly the placements, the steps of one
// slider drag merge into one, and a selection is asked for only on replay.

#include "Choreography.h"
#include "TrackEditCommand.h"
#include "TrackNotation.h"

#include <QTest>
#include <QUndoStack>

using namespace TrackNotation;

namespace {

// Hears the selections a model asks its views for.
class SelectionLog : public TrackModel::Listener
{
public:
    void placementsChanged(const TrackChange &) override {}
    void selectionRequested(const std::vector<int> &starts) override { requests.push_back(starts); }
    std::vector<std::vector<int>> requests;
};

TrackChange change(const QString &removed, const QString &added)
{
    return TrackChange{parse(removed), parse(added)};
}

} // namespace

class TrackEditCommandTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void redoUndoRedo_data();
    void redoUndoRedo();
    void sliderStepsMerge();

private:
    // Made before the choreography, so it still listens while its tracks go.
    SelectionLog m_log;
    Choreography m_choreography;
};

void TrackEditCommandTest::init()
{
    // Boundaries 0 to 11: intervals 1 to 10.
    m_choreography.reset(QString(), QString(),
                         BeatGrid({100, 200, 300, 400, 500, 600, 700, 800, 900}, 1000, 8000));
    m_choreography.led().addListener(&m_log);
    m_log.requests.clear();
}

void TrackEditCommandTest::redoUndoRedo_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("after");

    QTest::newRow("drop") << "2:2a"
                          << ""
                          << "6:3b"
                          << "2:2a 6:3b";
    QTest::newRow("move") << "2:2a 6:3b"
                          << "6:3b"
                          << "4:3b"
                          << "2:2a 4:3b";
    QTest::newRow("resize") << "2:2a"
                            << "2:2a"
                            << "2:5a"
                            << "2:5a";
    QTest::newRow("delete two") << "2:2a 6:3b 9:1c"
                                << "2:2a 9:1c"
                                << ""
                                << "6:3b";
    QTest::newRow("changed record") << "2:2a"
                                    << "2:2a"
                                    << "2:2B"
                                    << "2:2B";
}

void TrackEditCommandTest::redoUndoRedo()
{
    QFETCH(QString, before);
    QFETCH(QString, removed);
    QFETCH(QString, added);
    QFETCH(QString, after);
    TrackModel &track = m_choreography.led();
    QVERIFY(track.apply(change(QString(), before)));
    m_log.requests.clear();

    QUndoStack stack;
    stack.push(new TrackEditCommand(&track, QStringLiteral("Edit"), change(removed, added)));
    QCOMPARE(show(track.placements()), after);
    // The gesture itself left the selection as it was.
    QVERIFY(m_log.requests.empty());

    stack.undo();
    QCOMPARE(show(track.placements()), before);
    stack.redo();
    QCOMPARE(show(track.placements()), after);
    stack.undo();
    QCOMPARE(show(track.placements()), before);

    // The undo selects what it put back, the redo what it put down.
    QCOMPARE(int(m_log.requests.size()), 3);
    std::vector<int> removedStarts;
    for (const TrackPlacement &p : parse(removed))
        removedStarts.push_back(p.start);
    std::vector<int> addedStarts;
    for (const TrackPlacement &p : parse(added))
        addedStarts.push_back(p.start);
    QVERIFY(m_log.requests[0] == removedStarts);
    QVERIFY(m_log.requests[1] == addedStarts);
    QVERIFY(m_log.requests[2] == removedStarts);
}

// A slider dragged through three values is one undo step back to the first;
// a step on the other track is a step of its own, and so is the next step on
// the first track after it.
void TrackEditCommandTest::sliderStepsMerge()
{
    TrackModel &led = m_choreography.led();
    QVERIFY(led.apply(change(QString(), QStringLiteral("3:2a"))));
    QUndoStack stack;
    const auto push = [&stack](TrackModel *track, const TrackChange &edit, const char *text) {
        auto *command = new TrackEditCommand(track, QString::fromLatin1(text), edit);
        command->setMergeable(true);
        stack.push(command);
    };
    push(&led, change(QStringLiteral("3:2a"), QStringLiteral("3:2b")), "Frequency b");
    push(&led, change(QStringLiteral("3:2b"), QStringLiteral("3:2c")), "Frequency c");
    push(&led, change(QStringLiteral("3:2c"), QStringLiteral("3:2d")), "Frequency d");
    QCOMPARE(stack.count(), 1);
    QCOMPARE(stack.undoText(), QStringLiteral("Frequency d"));
    QCOMPARE(show(led.placements()), QStringLiteral("3:2d"));

    QVERIFY(m_choreography.motor().apply(change(QString(), QStringLiteral("3:2a"))));
    push(&m_choreography.motor(), change(QStringLiteral("3:2a"), QStringLiteral("3:2b")),
         "Other track");
    QCOMPARE(stack.count(), 2);
    push(&led, change(QStringLiteral("3:2d"), QStringLiteral("3:2e")), "After another step");
    QCOMPARE(stack.count(), 3);

    stack.undo();
    stack.undo();
    stack.undo();
    QCOMPARE(show(led.placements()), QStringLiteral("3:2a"));
    QCOMPARE(show(m_choreography.motor().placements()), QStringLiteral("3:2a"));
}

QTEST_GUILESS_MAIN(TrackEditCommandTest)
#include "tst_trackeditcommand.moc"
