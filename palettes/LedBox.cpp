/*
 * Builds the LED palette and keeps its controls and the preview primitive in step. Clicks on
 * pattern and frequency buttons go through PaletteBox to primitiveChanged() and
 * setPreviewFrequency(), which update the preview at once. The LED mask lives in the check boxes
 * and is copied to the preview when a record or a drag payload is made. showRecord() runs the
 * other way, from a stored record to the controls.
 */
#include "LedBox.h"

#include "Constants.h"
#include "DragPayload.h"
#include "LedPrimitive.h"
#include "PaletteLook.h"

#include <QCheckBox>
#include <QDataStream>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// How each pattern uses the controls, in the order primitiveChanged() tests them.
struct PatternRule
{
    // Code of the pattern, also the index of its button in kindButton().
    int kind;
    bool frequencyEnabled;
    bool ledsEnabled;
};
// Searched for the checked button, so a pattern without a row here would leave the preview and the
// controls as they were.
const PatternRule PatternRules[] = {
    {LedRecord::KnightRider, true, false}, {LedRecord::Constant, false, true},
    {LedRecord::Random, true, false},      {LedRecord::Alternate, true, true},
    {LedRecord::Blink, true, true},
};

// Top-to-bottom order of the pattern buttons.
const int PatternLayoutOrder[] = {LedRecord::KnightRider, LedRecord::Alternate, LedRecord::Blink,
                                  LedRecord::Constant, LedRecord::Random};

// In the order frequencyChanged() tests them; row and column place each in its grid.
const PaletteBox::FrequencyChoice Frequencies[LedBox::FrequencyCount] = {
    {QT_TRANSLATE_NOOP("LedBox", "4"), 4.0, 3, 1},
    {QT_TRANSLATE_NOOP("LedBox", "3"), 3.0, 2, 1},
    {QT_TRANSLATE_NOOP("LedBox", "2"), 2.0, 1, 1},
    {QT_TRANSLATE_NOOP("LedBox", "3/2"), 1.5, 0, 1},
    {QT_TRANSLATE_NOOP("LedBox", "1"), 1.0, 4, 0},
    {QT_TRANSLATE_NOOP("LedBox", "2/3"), 2.0 / 3.0, 3, 0},
    {QT_TRANSLATE_NOOP("LedBox", "1/2"), 0.5, 2, 0},
    {QT_TRANSLATE_NOOP("LedBox", "1/3"), 1.0 / 3.0, 1, 0},
    {QT_TRANSLATE_NOOP("LedBox", "1/4"), 0.25, 0, 0},
};
// An index into Frequencies, not a frequency: entry 4 is the one with value 1.0.
constexpr int InitialFrequency = 4; // "1"

// What each pattern does, for its button's tool tip; indexed by kind code.
const char *const PatternHints[LedRecord::KindCount] = {
    QT_TRANSLATE_NOOP("LedBox", "Two neighbouring LEDs sweep back and forth, one sweep per period"),
    QT_TRANSLATE_NOOP("LedBox", "LEDs change at random twice per period"),
    QT_TRANSLATE_NOOP("LedBox", "The other LEDs and the chosen ones light in turn"),
    QT_TRANSLATE_NOOP("LedBox", "The chosen LEDs blink on and off"),
    QT_TRANSLATE_NOOP("LedBox", "The chosen LEDs stay lit"),
};

} // namespace

LedBox::LedBox(QWidget *parent) : PaletteBox(parent, Zumbo::LedTrackColor)
{
    // Created first because createFrequencyButtons() already sends the initial frequency to the
    // preview through setPreviewFrequency().
    m_preview = new LedPrimitive(this, PaletteLook::PreviewWidth, PaletteLook::PreviewHeight);
    setPreviewWidget(m_preview);

    QLabel *patternCaption = createCaption(tr("Blinkies"));
    QVBoxLayout *patternLayout = createKindButtons(LedRecord::KindCount, LedPrimitive::kindName,
                                                   PatternLayoutOrder, LedRecord::KnightRider);
    QLabel *frequencyCaption = createFrequencyCaption();
    QGridLayout *frequencyGrid =
        createFrequencyButtons(Frequencies, FrequencyCount, InitialFrequency);

    QLabel *lightsCaption = createCaption(tr("Select Lights:"));
    auto *ledCaptionRow = new QHBoxLayout;
    auto *ledBoxRow = new QHBoxLayout;
    for (int k = 0; k < LedCount; ++k) {
        m_ledCheckBoxes[k] = new QCheckBox(this);
        // Object names count from 1, independent of the LED number shown to the user, which starts
        // at FirstLedNumber.
        m_ledCheckBoxes[k]->setObjectName(QStringLiteral("led%1").arg(k + 1));
        m_ledCheckBoxes[k]->setChecked(true);
        m_ledCheckBoxes[k]->setToolTip(tr("Light LED %1").arg(k + Zumbo::FirstLedNumber));
        // clicked comes from the user only; setChecked() in showRecord() does not raise it.
        connect(m_ledCheckBoxes[k], &QCheckBox::clicked, this, &LedBox::announce);
        ledCaptionRow->addWidget(new QLabel(QString::number(k + Zumbo::FirstLedNumber), this));
        ledBoxRow->addWidget(m_ledCheckBoxes[k]);
    }
    auto *ledLayout = new QVBoxLayout;
    ledLayout->addLayout(ledCaptionRow);
    ledLayout->addLayout(ledBoxRow);

    // Needs the pattern buttons and all check boxes in place, since it reads the former and
    // enables or disables the latter.
    primitiveChanged();

    QLabel *dragCaption = createCaption(tr("Drag Me:"));
    for (int kind = 0; kind < LedRecord::KindCount; ++kind)
        kindButton(kind)->setToolTip(tr(PatternHints[kind]));
    m_preview->setToolTip(tr("Drag this pattern onto the LED track"));

    // Agrees with the initial KnightRider pattern, whose rule takes no choice of LEDs.
    setLedCheckBoxesEnabled(false);

    auto *grid = new QGridLayout(this);
    grid->addWidget(patternCaption, 0, 0, Qt::AlignLeft);
    grid->addLayout(patternLayout, 0, 1);
    grid->addWidget(frequencyCaption, 1, 0, Qt::AlignTop);
    grid->addLayout(frequencyGrid, 1, 1);
    grid->addWidget(lightsCaption, 2, 0);
    grid->addLayout(ledLayout, 2, 1);
    grid->addWidget(dragCaption, 3, 0);
    grid->addWidget(m_preview, 3, 1);
}

// The buttons exclude one another, so one rule at most applies. For Constant the frequency buttons
// are disabled and the LED boxes enabled; for KnightRider it is the reverse. Disabling keeps each
// control's setting for when it is enabled again.
void LedBox::primitiveChanged()
{
    for (const PatternRule &rule : PatternRules) {
        if (kindButton(rule.kind)->isChecked()) {
            m_preview->setType(rule.kind);
            setFrequencyButtonsDisabled(!rule.frequencyEnabled);
            setLedCheckBoxesEnabled(rule.ledsEnabled);
            return;
        }
    }
}

void LedBox::setPreviewFrequency(double frequency)
{
    m_preview->setFrequency(frequency);
}

void LedBox::setLedCheckBoxesEnabled(bool enabled)
{
    for (QCheckBox *box : m_ledCheckBoxes)
        box->setEnabled(enabled);
}

// Box k gives bit k, so the first and third boxes alone give 1 + 4 = 5, and all eight give 255,
// which fits the signed 16 bits. No box checked gives 0.
qint16 LedBox::checkedMask() const
{
    // Disabled boxes still count: the mask is what the user last chose.
    qint16 mask = 0;
    for (int k = 0; k < LedCount; ++k) {
        if (m_ledCheckBoxes[k]->isChecked())
            mask |= qint16(1 << k);
    }
    return mask;
}

QByteArray LedBox::record()
{
    // The preview holds the mask of the last record or drag until this call, so it must be
    // refreshed before it writes itself.
    m_preview->setLedMask(checkedMask());
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    m_preview->writeDragRecord(out);
    return bytes;
}

void LedBox::showRecord(const QByteArray &record)
{
    // Types and order of the reads must match what writeDragRecord() writes, under the same stream
    // format.
    QDataStream in(record);
    Zumbo::setStreamFormat(in);
    qint32 kind = -1;
    double frequency = 0.0;
    qint16 mask = 0;
    in >> kind >> frequency >> mask;
    // Tested before any control is touched: a short record or an unknown kind leaves the whole
    // panel unchanged.
    if (in.status() != QDataStream::Ok || !LedPrimitive::kindName(kind))
        return;
    setShowing(true);
    kindButton(kind)->setChecked(true);
    // Checking a button from code raises no clicked signal, so the rule of the new pattern has to
    // be applied by hand.
    primitiveChanged();
    showFrequency(frequency);
    // Only the low eight bits have boxes: a mask of 5 checks the first and third and clears the
    // rest. The preview receives the mask whole.
    for (int k = 0; k < LedCount; ++k)
        m_ledCheckBoxes[size_t(k)]->setChecked((mask >> k) & 1);
    m_preview->setLedMask(mask);
    setShowing(false);
}

QMimeData *LedBox::createDragData(const QPoint &pointer)
{
    // A drag can start before any click has produced a record, so the mask is fetched here as
    // well.
    m_preview->setLedMask(checkedMask());
    return DragPayload::create(Zumbo::LedMimeType, pointer - m_preview->pos(), *m_preview);
}

void LedBox::mousePressEvent(QMouseEvent *event)
{
    // The base class records where a drag may start; what follows only logs.
    PaletteBox::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const bool contains = m_preview->geometry().contains(event->pos());
    if (contains)
        qDebug() << "recorded drag start pos, contains: " << contains;
}

QPixmap *LedBox::dragPixmap()
{
    return m_preview->dragPixmap();
}
