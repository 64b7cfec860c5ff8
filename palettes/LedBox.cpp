#include "LedBox.h"

#include "Constants.h"
#include "DragPayload.h"
#include "LedPrimitive.h"
#include "PaletteLook.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDataStream>
#include <QDebug>
#include <QDrag>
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
    int kind;
    bool frequencyEnabled;
    bool ledsEnabled;
};
const PatternRule PatternRules[] = {
    {LedPrimitive::KnightRider, true, false}, {LedPrimitive::Constant, false, true},
    {LedPrimitive::Random, true, false},      {LedPrimitive::Alternate, true, true},
    {LedPrimitive::Blink, true, true},
};

// Top-to-bottom order of the pattern buttons.
const int PatternLayoutOrder[] = {LedPrimitive::KnightRider, LedPrimitive::Alternate,
                                  LedPrimitive::Blink, LedPrimitive::Constant,
                                  LedPrimitive::Random};

struct FrequencyChoice
{
    const char *caption;
    double value;
    int row;
    int column;
};
// In the order frequencyChanged() tests them; row and column place each in its grid.
const FrequencyChoice Frequencies[LedBox::FrequencyCount] = {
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
constexpr int InitialFrequency = 4; // "1"

} // namespace

LedBox::LedBox(QWidget *parent) : QWidget(parent)
{
    PaletteLook::keepDisabledTextReadable(this);
    m_preview = new LedPrimitive(this, PaletteLook::PreviewWidth, PaletteLook::PreviewHeight);
    const QFont captionFont = PaletteLook::captionFont();
    const QFont buttonFont = PaletteLook::captionFont();

    auto *patternCaption = new QLabel(tr("Blinkies"), this);
    patternCaption->setFont(captionFont);

    auto *patternGroup = new QButtonGroup(this);
    auto *patternLayout = new QVBoxLayout;
    for (int kind = 0; kind < LedPrimitive::KindCount; ++kind) {
        m_patternButtons[kind] = new QRadioButton(tr(LedPrimitive::kindName(kind)), this);
        m_patternButtons[kind]->setFont(buttonFont);
    }
    m_patternButtons[LedPrimitive::KnightRider]->setChecked(true);
    for (int kind : PatternLayoutOrder) {
        patternGroup->addButton(m_patternButtons[kind]);
        patternLayout->addWidget(m_patternButtons[kind]);
        connect(m_patternButtons[kind], &QRadioButton::clicked, this, &LedBox::primitiveChanged);
        connect(m_patternButtons[kind], &QRadioButton::clicked, this, &LedBox::announce);
    }

    auto *frequencyCaption = new QLabel(tr("Set Frequency\n [1/beats]:"), this);
    frequencyCaption->setFont(captionFont);
    frequencyCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *frequencyGroup = new QButtonGroup(this);
    auto *frequencyGrid = new QGridLayout;
    for (int i = 0; i < FrequencyCount; ++i) {
        m_frequencyButtons[i] = new QRadioButton(tr(Frequencies[i].caption), this);
        m_frequencyButtons[i]->setFont(buttonFont);
    }
    m_frequencyButtons[InitialFrequency]->setChecked(true);
    frequencyChanged();
    for (int i = 0; i < FrequencyCount; ++i) {
        frequencyGroup->addButton(m_frequencyButtons[i]);
        frequencyGrid->addWidget(m_frequencyButtons[i], Frequencies[i].row, Frequencies[i].column);
        connect(m_frequencyButtons[i], &QRadioButton::clicked, this, &LedBox::frequencyChanged);
        connect(m_frequencyButtons[i], &QRadioButton::clicked, this, &LedBox::announce);
    }

    auto *lightsCaption = new QLabel(tr("Select Lights:"), this);
    lightsCaption->setFont(captionFont);

    auto *ledCaptionRow = new QHBoxLayout;
    auto *ledBoxRow = new QHBoxLayout;
    for (int k = 0; k < LedCount; ++k) {
        m_ledCheckBoxes[k] = new QCheckBox(this);
        m_ledCheckBoxes[k]->setObjectName(QStringLiteral("led%1").arg(k + 1));
        m_ledCheckBoxes[k]->setChecked(true);
        connect(m_ledCheckBoxes[k], &QCheckBox::clicked, this, &LedBox::announce);
        ledCaptionRow->addWidget(new QLabel(QString::number(k + Zumbo::FirstLedNumber), this));
        ledBoxRow->addWidget(m_ledCheckBoxes[k]);
    }
    auto *ledLayout = new QVBoxLayout;
    ledLayout->addLayout(ledCaptionRow);
    ledLayout->addLayout(ledBoxRow);

    primitiveChanged();

    auto *dragCaption = new QLabel(tr("Drag Me:"), this);
    dragCaption->setFont(captionFont);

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

    m_backgroundColor = QColor(QString::fromLatin1(Zumbo::LedTrackColor));
}

void LedBox::primitiveChanged()
{
    for (const PatternRule &rule : PatternRules) {
        if (m_patternButtons[rule.kind]->isChecked()) {
            m_preview->setType(rule.kind);
            setFrequencyButtonsDisabled(!rule.frequencyEnabled);
            setLedCheckBoxesEnabled(rule.ledsEnabled);
            return;
        }
    }
}

void LedBox::frequencyChanged()
{
    for (int i = 0; i < FrequencyCount; ++i) {
        if (m_frequencyButtons[i]->isChecked()) {
            m_preview->setFrequency(Frequencies[i].value);
            return;
        }
    }
}

void LedBox::setLedCheckBoxesEnabled(bool enabled)
{
    for (QCheckBox *box : m_ledCheckBoxes)
        box->setEnabled(enabled);
}

void LedBox::setFrequencyButtonsDisabled(bool disabled)
{
    for (QRadioButton *button : m_frequencyButtons)
        button->setDisabled(disabled);
}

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
    m_preview->setLedMask(checkedMask());
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    Zumbo::setStreamFormat(out);
    m_preview->writeDragRecord(out);
    return bytes;
}

void LedBox::showRecord(const QByteArray &record)
{
    QDataStream in(record);
    Zumbo::setStreamFormat(in);
    qint32 kind = -1;
    double frequency = 0.0;
    qint16 mask = 0;
    in >> kind >> frequency >> mask;
    if (in.status() != QDataStream::Ok || !LedPrimitive::kindName(kind))
        return;
    m_showing = true;
    m_patternButtons[size_t(kind)]->setChecked(true);
    primitiveChanged();
    // A frequency no button offers stays on the preview alone.
    for (int i = 0; i < FrequencyCount; ++i) {
        if (qFuzzyCompare(Frequencies[i].value, frequency))
            m_frequencyButtons[size_t(i)]->setChecked(true);
    }
    m_preview->setFrequency(frequency);
    for (int k = 0; k < LedCount; ++k)
        m_ledCheckBoxes[size_t(k)]->setChecked((mask >> k) & 1);
    m_preview->setLedMask(mask);
    m_showing = false;
}

void LedBox::announce()
{
    if (!m_showing)
        emit recordEdited(record(), false);
}

QMimeData *LedBox::createDragData(const QPoint &pointer)
{
    m_preview->setLedMask(checkedMask());
    return DragPayload::create(Zumbo::LedMimeType, pointer - m_preview->pos(), *m_preview);
}

void LedBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const bool contains = m_preview->geometry().contains(event->pos());
    if (contains) {
        m_dragStart = event->pos();
        qDebug() << "recorded drag start pos, contains: " << contains;
    }
}

void LedBox::mouseMoveEvent(QMouseEvent *event)
{
    if (PaletteLook::startsDrag(this, m_preview, m_dragStart, event))
        startDrag(event->pos());
}

void LedBox::startDrag(const QPoint &pointer)
{
    // Qt deletes the drag once it has run.
    auto *drag = new QDrag(this);
    drag->setHotSpot(pointer - m_preview->pos());
    drag->setMimeData(createDragData(pointer));
    drag->setPixmap(*m_preview->dragPixmap());
    drag->exec(Qt::CopyAction);
}

void LedBox::paintEvent(QPaintEvent *)
{
    PaletteLook::paintBackground(this, m_backgroundColor);
}
