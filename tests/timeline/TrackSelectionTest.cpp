// Which placements of a track are selected, and the anchor of a Shift-click,
// without any widget. The expected selections are written out by hand.

#include "TrackSelection.h"

#include <QTest>

namespace {

// Primitives start at boundaries 2, 6, 10 and 15.
bool placed(int start)
{
    return start == 2 || start == 6 || start == 10 || start == 15;
}

// Skipping empty parts makes an empty text an empty selection, which the row without an anchor
// relies on.
std::vector<int> starts(const QString &text)
{
    std::vector<int> all;
    for (const QString &item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        all.push_back(item.toInt());
    return all;
}

// Writes the form the rows use, ascending as given with single spaces, so selections can be
// compared as text.
QString show(const std::vector<int> &all)
{
    QStringList items;
    for (int s : all)
        items << QString::number(s);
    return items.join(QLatin1Char(' '));
}

} // namespace

class TrackSelectionTest : public QObject
{
    Q_OBJECT

private slots:
    void click_data();
    void click();
    void setRetainClear();
};

void TrackSelectionTest::click_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("held");
    QTest::addColumn<bool>("control");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("anchorAfter");

    QTest::newRow("click selects one") << "2 10" << 2 << 6 << false << false << "6" << 6;
    QTest::newRow("Control adds") << "2 10" << 10 << 6 << true << false << "2 6 10" << 6;
    QTest::newRow("Control takes out the anchor")
        << "2 10" << 10 << 10 << true << false << "2" << 2;
    // The anchor moves only when it is itself taken out: here 10 stays, while in the row above 2
    // takes over.
    QTest::newRow("Control takes out another one")
        << "2 10" << 10 << 2 << true << false << "10" << 10;
    QTest::newRow("Shift extends to the right")
        << "2" << 2 << 15 << false << true << "2 6 10 15" << 15;
    QTest::newRow("Shift extends to the left") << "10" << 10 << 2 << false << true << "2 6 10" << 2;
    // An anchor of 0 means none, and Shift then acts like a plain click.
    QTest::newRow("Shift without an anchor") << "" << 0 << 6 << false << true << "6" << 6;
    // A range from 2 to 10 would have included 6; its absence shows that Control decided.
    QTest::newRow("Control and Shift: Control wins")
        << "2" << 2 << 10 << true << true << "2 10" << 10;
}

void TrackSelectionTest::click()
{
    QFETCH(QString, before);
    QFETCH(int, anchor);
    QFETCH(int, held);
    QFETCH(bool, control);
    QFETCH(bool, shift);
    QFETCH(QString, after);
    QFETCH(int, anchorAfter);

    TrackSelection selection;
    selection.set(starts(before), placed);
    // Has to follow set(), which picks an anchor of its own.
    selection.setAnchor(anchor);
    // Kept before the selection changes, because set() may move the anchor and anchorClick() needs
    // the one from before the click.
    const int previous = selection.anchor();
    // set() tells whether the selection changed. Comparing the texts works only while the rows
    // list starts in ascending order with single spaces.
    QCOMPARE(selection.set(selection.clicked(held, control, shift, placed), placed),
             after != before);
    selection.anchorClick(held, previous);
    QCOMPARE(show(selection.starts()), after);
    QCOMPARE(selection.anchor(), anchorAfter);
}

void TrackSelectionTest::setRetainClear()
{
    TrackSelection selection;
    // Only placed starts, each once, ascending; the anchor goes to the first.
    QVERIFY(selection.set({0, -1, 10, 3, 6, 6}, placed));
    // 0, -1 and 3 are not placed and the second 6 is a duplicate, which leaves 6 and 10.
    QCOMPARE(show(selection.starts()), QStringLiteral("6 10"));
    QCOMPARE(selection.anchor(), 6);
    // The same starts in another order are no change.
    QVERIFY(!selection.set({10, 6}, placed));
    QVERIFY(selection.contains(10));
    QVERIFY(!selection.contains(2));

    // The primitive at 6 goes: the anchor with it.
    const auto without6 = [](int s) { return s != 6 && placed(s); };
    QVERIFY(selection.retain(without6));
    QCOMPARE(show(selection.starts()), QStringLiteral("10"));
    // Losing the anchor leaves none, even though 10 is still selected.
    QCOMPARE(selection.anchor(), 0);
    QVERIFY(!selection.retain(without6));

    QVERIFY(selection.clear());
    QVERIFY(selection.isEmpty());
    // Clearing an empty selection reports no change.
    QVERIFY(!selection.clear());
}

QTEST_APPLESS_MAIN(TrackSelectionTest)
#include "TrackSelectionTest.moc"
