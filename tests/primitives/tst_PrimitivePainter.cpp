#include "LedPrimitive.h"
#include "MotorPrimitive.h"
#include "PrimitivePainter.h"

#include <QtTest>

#include <memory>

namespace {
constexpr int Height = 30;

// A placed primitive of either class, drawn as the track shows it.
std::unique_ptr<QWidget> placed(bool led, int kind, int width, bool selected)
{
    if (led) {
        auto p = std::make_unique<LedPrimitive>(nullptr, width, Height);
        p->setType(kind);
        p->setLedMask(0x0F);
        if (selected)
            p->select();
        return p;
    }
    auto p = std::make_unique<MotorPrimitive>(nullptr, width, Height);
    p->setType(kind);
    if (selected)
        p->select();
    return p;
}

QColor colorOf(QWidget *w)
{
    if (auto *l = qobject_cast<LedPrimitive *>(w))
        return l->color();
    return static_cast<MotorPrimitive *>(w)->color();
}

QString nameOf(bool led, int kind)
{
    return QString::fromLatin1(led ? LedPrimitive::kindName(kind) : MotorPrimitive::kindName(kind));
}

int distance(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

// Pixels in `area` much nearer to `ink` than to `fill`: drawn in the ink,
// allowing for antialiasing.
int inkPixels(const QImage &image, const QRect &area, const QColor &ink, const QColor &fill)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += 3 * distance(c, ink) < distance(c, fill);
        }
    return n;
}
} // namespace

class TestPrimitivePainter : public QObject
{
    Q_OBJECT

private slots:
    void everyKindIsReadable_data();
    void everyKindIsReadable();
    void captionFallsBackToTheLabel_data();
    void captionFallsBackToTheLabel();
};

void TestPrimitivePainter::everyKindIsReadable_data()
{
    QTest::addColumn<bool>("led");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("selected");
    for (bool led : {true, false})
        for (int kind = 0; kind < 5; ++kind)
            for (bool selected : {false, true})
                QTest::addRow("%s %s%s", led ? "LED" : "motor", qPrintable(nameOf(led, kind)),
                              selected ? " selected" : "")
                    << led << kind << selected;
}

// On every kind's colour, plain and selected, the name and the drawing are
// in an ink of at least 4.5:1 contrast; the selected one has a black and a
// white ring at its edge.
void TestPrimitivePainter::everyKindIsReadable()
{
    QFETCH(bool, led);
    QFETCH(int, kind);
    QFETCH(bool, selected);
    auto w = placed(led, kind, 120, selected);
    const QImage image = w->grab().toImage();
    const QColor base = colorOf(w.get());
    const QColor fill = selected ? base.lighter(PrimitivePainter::SelectedLighter) : base;
    const QColor ink = PrimitivePainter::inkFor(fill);
    QVERIFY2(PrimitivePainter::contrast(ink, fill) >= PrimitivePainter::MinimumContrast,
             qPrintable(QString::number(PrimitivePainter::contrast(ink, fill))));
    // The fill shows right of the name, the ink in the name and the drawing.
    QCOMPARE(image.pixelColor(110, Height / 2).rgb(), fill.rgb());
    QVERIFY(inkPixels(image, QRect(3, 3, 100, 12), ink, fill) > 20);
    QVERIFY(inkPixels(image, QRect(3, 15, 40, 12), ink, fill) > 10);
    // The selection ring: black at the very edge, white just inside, which
    // shows where the body is dark.
    const int black = inkPixels(image, QRect(40, 0, 40, 2), Qt::black, fill);
    QCOMPARE(black > 20, selected);
    if (selected && PrimitivePainter::contrast(Qt::white, fill) >= 3.0)
        QVERIFY(inkPixels(image, QRect(40, 2, 40, 2), Qt::white, fill) > 20);
}

void TestPrimitivePainter::captionFallsBackToTheLabel_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("nameFits");
    QTest::newRow("wide") << 200 << true;
    QTest::newRow("exact") << -1 << true;
    QTest::newRow("one pixel short") << -2 << false;
    QTest::newRow("narrow") << 10 << false;
}

void TestPrimitivePainter::captionFallsBackToTheLabel()
{
    QFETCH(int, width);
    QFETCH(bool, nameFits);
    const QFontMetrics metrics(QFont(QStringLiteral("SansSerif"), 8));
    const QString name = QStringLiteral("Knight Rider");
    const int exact = metrics.horizontalAdvance(name);
    const int room = width == -1 ? exact : width == -2 ? exact - 1 : width;
    QCOMPARE(PrimitivePainter::caption(metrics, room, name, QStringLiteral("K")),
             nameFits ? name : QStringLiteral("K"));
}

QTEST_MAIN(TestPrimitivePainter)
#include "tst_PrimitivePainter.moc"
