// The edit operations of a track as changes in beat units, without any
// widget: what each yields on a given track, or that it is refused whole.
// The expected changes and texts are written out by hand.

#include "TrackEdits.h"
#include "TrackNotation.h"

#include <QTest>

namespace {

using namespace TrackNotation;
using TrackNotation::show;

constexpr unsigned Boundaries = 22; // intervals 1 to 20, the last boundary 21

// A null name makes the edit text fall back to "Primitive", so both wordings can be tested with
// one named kind.
const char *names(int code)
{
    return code == LedRecord::KnightRider ? "Sweep" : nullptr;
}

// "Text | removed | added", or "refused".
QString show(const std::optional<TrackEdit> &edit)
{
    if (!edit)
        return QStringLiteral("refused");
    // The inner calls go to the overload for placement lists, which the using-declaration above
    // puts beside this one; without it this function would hide that overload. An empty list shows
    // as nothing, hence the double space in "Duplicate Sweep |  | 7:1b".
    return QStringLiteral("%1 | %2 | %3")
        .arg(edit->text, show(edit->change.removed), show(edit->change.added));
}

// Empty parts are skipped, so an empty text yields no starts at all rather than a single 0. The
// "delete nothing" row depends on that.
std::vector<int> starts(const QString &text)
{
    std::vector<int> all;
    for (const QString &item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        all.push_back(item.toInt());
    return all;
}

} // namespace

// Each row builds its own model, so an edit applied in one row is not seen by the next.
class TrackEditsTest : public QObject
{
    Q_OBJECT

private slots:
    void edits_data();
    void edits();
    void otherTracksRecord();
    void landing_data();
    void landing();
};

// A placement start:span covers the intervals start to start + span - 1, and start + span may be
// at most the last boundary, 21. "refused" stands for an operation that yields no edit.
void TrackEditsTest::edits_data()
{
    QTest::addColumn<QString>("track");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("starts"); // or the group to place, or "start span"
    QTest::addColumn<int>("argument");   // delta, start to place at
    QTest::addColumn<QString>("edit");

    // This holds intervals 2 to 5, 6, 10 to 11 and 19 to 20, which leaves 1, 7 to 9 and 12 to 18
    // free.
    const QString track = QStringLiteral("2:4a 6:1b 10:2C 19:2d");
    QTest::newRow("delete one") << track << "delete"
                                << "6" << 0 << "Delete Sweep | 6:1b | ";
    // Interval 5 is covered by 2:4a, but no placement starts there. Such a start is skipped and
    // does not refuse the edit, so the text counts two.
    QTest::newRow("delete several, one start empty")
        << track << "delete"
        << "2 5 10" << 0 << "Delete 2 Primitives | 2:4a 10:2C | ";
    QTest::newRow("delete nothing") << track << "delete"
                                    << "" << 0 << "refused";
    QTest::newRow("delete a kind without a name") << track << "delete"
                                                  << "10" << 0 << "Delete Primitive | 10:2C | ";
    QTest::newRow("lengthen into room") << track << "resize"
                                        << "6" << 1 << "Lengthen Sweep | 6:1b | 6:2b";
    // A span of 5 from 2 would take interval 6, which 6:1b holds.
    QTest::newRow("lengthen into a neighbour") << track << "resize"
                                               << "2" << 1 << "refused";
    // 19 + 3 = 22 is past boundary 21.
    QTest::newRow("lengthen past the song's end") << track << "resize"
                                                  << "19" << 1 << "refused";
    // 6:1b alone could grow into interval 7, but 2:4a cannot grow, and no partial edit is offered.
    QTest::newRow("lengthen a group, one blocked: refused whole") << track << "resize"
                                                                  << "6 2" << 1 << "refused";
    // The sign of the delta selects the word: -1 gives "Shorten", +1 gives "Lengthen".
    QTest::newRow("shorten a group")
        << track << "resize"
        << "2 10" << -1 << "Shorten 2 Primitives | 2:4a 10:2C | 2:3a 10:1C";
    QTest::newRow("shorten to nothing") << track << "resize"
                                        << "6" << -1 << "refused";
    QTest::newRow("duplicate one") << track << "duplicate"
                                   << "6" << 0 << "Duplicate Sweep |  | 7:1b";
    // The group runs from 6 to the end of 10:2C at 12, so each copy moves by 12 - 6 = 6: 6 becomes
    // 12 and 10 becomes 16, and the gap between them is kept.
    QTest::newRow("duplicate after the last one")
        << track << "duplicate"
        << "6 10" << 0 << "Duplicate 2 Primitives |  | 12:1b 16:2C";
    QTest::newRow("duplicate at the song's end") << track << "duplicate"
                                                 << "19" << 0 << "refused";
    // The copy would start where the original ends, 2 + 4 = 6, and that interval is taken. No
    // later gap is searched for.
    QTest::newRow("duplicate into a neighbour") << track << "duplicate"
                                                << "2" << 0 << "refused";
    // The first start, 3, goes to 13, and the rest move by the same 10, so 5 goes to 15.
    QTest::newRow("place a group in room")
        << track << "place"
        << "3:1e 5:2f" << 13 << "Paste 2 Primitives |  | 13:1e 15:2f";
    // Moved by 13, 5:2f becomes 18:2f and covers interval 19, which is held.
    QTest::newRow("place reaching into a placed one") << track << "place"
                                                      << "3:1e 5:2f" << 16 << "refused";
    // 1 + 20 = 21 is the last boundary itself, so the placement fills the whole track.
    QTest::newRow("place up to the last boundary") << ""
                                                   << "place"
                                                   << "1:20e" << 1 << "Paste Sweep |  | 1:20e";
    QTest::newRow("place past the last boundary") << ""
                                                  << "place"
                                                  << "1:20e" << 2 << "refused";
    // The two numbers are the start and the new span, not two starts.
    QTest::newRow("edge dragged") << track << "respan"
                                  << "10 3" << 0 << "Resize Primitive | 10:2C | 10:3C";
    // An unchanged span yields no edit, not one that replaces a placement with itself.
    QTest::newRow("edge back where it was") << track << "respan"
                                            << "10 2" << 0 << "refused";
    QTest::newRow("edge of nothing") << track << "respan"
                                     << "11 3" << 0 << "refused";
}

void TrackEditsTest::edits()
{
    QFETCH(QString, track);
    QFETCH(QString, operation);
    QFETCH(QString, starts);
    QFETCH(int, argument);
    QFETCH(QString, edit);

    TrackModel model;
    model.reset(Boundaries);
    // The rows with an empty track rely on an empty change being accepted here.
    QVERIFY(model.apply(TrackChange{{}, parse(track)}));
    const TrackEdits<LedRecord> edits(model, &names);
    std::optional<TrackEdit> made;
    // The leading :: is needed because the fetched text named starts hides the helper function.
    // The last branch takes the first number as the start and the last as the span.
    if (operation == QLatin1String("delete"))
        made = edits.removal(::starts(starts), QStringLiteral("Delete"));
    else if (operation == QLatin1String("resize"))
        made = edits.resizing(::starts(starts), argument);
    else if (operation == QLatin1String("duplicate"))
        made = edits.duplication(::starts(starts));
    else if (operation == QLatin1String("place"))
        made = edits.placing(argument, parse(starts), QStringLiteral("Paste"));
    else
        made = edits.respanning(::starts(starts).front(), ::starts(starts).back());
    QCOMPARE(show(made), edit);
    // What is offered applies: the model agrees with every edit it is given.
    if (made)
        QVERIFY(model.apply(made->change));
}

void TrackEditsTest::otherTracksRecord()
{
    TrackModel model;
    model.reset(Boundaries);
    const TrackEdits<MotorRecord> edits(model, &names);
    // Interval 2 is free, so the refusal comes from the record type: edits for MotorRecord do not
    // take the records that parse makes.
    QVERIFY(!edits.placing(2, parse(QStringLiteral("1:1a")), QStringLiteral("Paste")));
    MotorRecord motor;
    // The same place accepts a motor record. Its kind has no name in the table, so the text says
    // "Primitive", and the notation shows its letter as "?".
    const std::vector<TrackPlacement> group{{1, 1, TrackRecord(motor)}};
    QCOMPARE(show(edits.placing(2, group, QStringLiteral("Paste"))),
             QStringLiteral("Paste Primitive |  | 2:1?"));
}

void TrackEditsTest::landing_data()
{
    QTest::addColumn<QString>("moving"); // the grabbed one first
    QTest::addColumn<QString>("placed"); // where a drop put the grabbed one
    QTest::addColumn<bool>("copying");
    QTest::addColumn<QString>("landed"); // "refused" when refused

    // The track holds 2:4a 6:1b 10:2c.
    QTest::newRow("move keeps its span") << "2:4a"
                                         << "12:1a" << false << "12:4a";
    // A move gives up its old place first, so 1:4a may cover intervals 2 to 4, which 2:4a held.
    QTest::newRow("move over its own old place") << "2:4a"
                                                 << "1:1a" << false << "1:4a";
    // From 7 there is room only up to 10:2c, so the span of 4 does not fit and the drop's span of
    // 3 is used.
    QTest::newRow("move alone shortened to the room") << "2:4a"
                                                      << "7:3a" << false << "7:3a";
    // A copy leaves the original at 2 to 5, so the full span has no room at 3.
    QTest::newRow("copy over its original takes the drop's span") << "2:4a"
                                                                  << "3:1a" << true << "3:1a";
    // The grabbed one moves from 6 to 14, so all move by 8. The moved 10:4a may cover the old
    // place of 10:2c, and the result keeps the order of the moving list.
    QTest::newRow("group keeps its distances") << "6:1b 2:4a 10:2c"
                                               << "14:1b" << false << "14:1b 10:4a 18:2c";
    // Moved by 10, 10:2c would end at 22, past boundary 21.
    QTest::newRow("group reaching past the end") << "6:1b 10:2c"
                                                 << "16:1b" << false << "refused";
    // The originals stay in place when copying, and a group is not shortened as a single placement
    // is.
    QTest::newRow("group copied over its originals") << "2:4a 6:1b"
                                                     << "3:4a" << true << "refused";
}

void TrackEditsTest::landing()
{
    QFETCH(QString, moving);
    QFETCH(QString, placed);
    QFETCH(bool, copying);
    QFETCH(QString, landed);

    TrackModel model;
    model.reset(Boundaries);
    QVERIFY(model.apply(TrackChange{{}, parse(QStringLiteral("2:4a 6:1b 10:2c"))}));
    const TrackEdits<LedRecord> edits(model, &names);
    // The grabbed placement must come first in the moving list, since the drop position applies to
    // it and the others follow its shift.
    const auto result = edits.landing(parse(moving), parse(placed).front(), copying);
    QCOMPARE(result ? show(*result) : QStringLiteral("refused"), landed);
}

// No application object is created, as these tests need no event loop.
QTEST_APPLESS_MAIN(TrackEditsTest)
#include "TrackEditsTest.moc"
