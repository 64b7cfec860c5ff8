/*
 * Offers the options for a suggested dance and emits optionsChanged() when the user alters one,
 * leaving the receiver to read the getters. The widgets themselves hold the choices; only the seed
 * is kept apart, in a counter. Construction emits nothing, so a suggestion for the initial options
 * has to be requested by the code that opens the dialog.
 */
#include "SuggestDanceDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

SuggestDanceDialog::SuggestDanceDialog(bool selectionExists, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Suggest Dance"));
    m_tracks = new QComboBox(this);
    // The order must match the Tracks enum, because tracks() casts the index straight to it.
    m_tracks->addItems({tr("LEDs and wheels"), tr("LEDs"), tr("Wheels")});
    m_whole = new QRadioButton(tr("Whole song"), this);
    m_selected = new QRadioButton(tr("Selected slots"), this);
    // Without a selection "Whole song" is checked and this button cannot be clicked, so
    // selectedSlotsOnly() stays false.
    m_selected->setEnabled(selectionExists);
    m_selected->setToolTip(tr("From the first to the last slot of the selected primitives"));
    (selectionExists ? m_selected : m_whole)->setChecked(true);
    // All four radio buttons share one parent, and Qt makes ungrouped siblings exclusive. This
    // group must be filled before m_fillEmpty is checked below, or that check would clear the
    // range choice.
    auto *range = new QButtonGroup(this);
    range->addButton(m_whole);
    range->addButton(m_selected);
    m_liveliness = new QSlider(Qt::Horizontal, this);
    m_liveliness->setRange(0, LivelinessSteps);
    m_liveliness->setValue(LivelinessSteps / 2);
    m_liveliness->setToolTip(tr("From calm (slow patterns and moves) to wild"));
    m_fillEmpty = new QRadioButton(tr("Fill only empty slots"), this);
    m_replace = new QRadioButton(tr("Replace"), this);
    m_replace->setToolTip(tr("Primitives that lie wholly inside the range are replaced"));
    m_fillEmpty->setChecked(true);
    auto *mode = new QButtonGroup(this);
    mode->addButton(m_fillEmpty);
    mode->addButton(m_replace);
    m_another = new QPushButton(tr("Another Suggestion"), this);
    m_seedLabel = new QLabel(this);

    auto *rangeRow = new QHBoxLayout;
    rangeRow->addWidget(m_whole);
    rangeRow->addWidget(m_selected);
    auto *livelyRow = new QHBoxLayout;
    livelyRow->addWidget(new QLabel(tr("calm"), this));
    livelyRow->addWidget(m_liveliness);
    livelyRow->addWidget(new QLabel(tr("wild"), this));
    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(m_fillEmpty);
    modeRow->addWidget(m_replace);
    auto *anotherRow = new QHBoxLayout;
    anotherRow->addWidget(m_another);
    anotherRow->addWidget(m_seedLabel);
    anotherRow->addStretch();
    auto *form = new QFormLayout;
    form->addRow(tr("Tracks:"), m_tracks);
    form->addRow(tr("Range:"), rangeRow);
    form->addRow(tr("Liveliness:"), livelyRow);
    form->addRow(tr("Slots:"), modeRow);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(anotherRow);
    layout->addWidget(buttons);
    m_seedLabel->setText(tr("Suggestion %1").arg(m_seed));

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_another, &QPushButton::clicked, this, &SuggestDanceDialog::another);
    connect(m_tracks, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SuggestDanceDialog::optionsChanged);
    // buttonClicked comes once per user click, whereas a toggle signal would fire for both the
    // button switched off and the one switched on.
    connect(range, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &SuggestDanceDialog::optionsChanged);
    connect(mode, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &SuggestDanceDialog::optionsChanged);
    // A drag of the slider suggests once, when it is let go.
    connect(m_liveliness, &QSlider::valueChanged, this, [this] {
        // Dragging from 50 to 80 stays silent here and sliderReleased then emits once; a keyboard
        // step emits at once, since the slider is not held down.
        if (!m_liveliness->isSliderDown())
            emit optionsChanged();
    });
    connect(m_liveliness, &QSlider::sliderReleased, this, &SuggestDanceDialog::optionsChanged);
}

SuggestDanceDialog::Tracks SuggestDanceDialog::tracks() const
{
    return Tracks(m_tracks->currentIndex());
}

bool SuggestDanceDialog::selectedSlotsOnly() const
{
    return m_selected->isChecked();
}

double SuggestDanceDialog::liveliness() const
{
    // Converted before dividing, so 50 of 100 steps gives 0.5; integer division would give 0 for
    // every value below 100.
    return double(m_liveliness->value()) / LivelinessSteps;
}

bool SuggestDanceDialog::fillEmptyOnly() const
{
    return m_fillEmpty->isChecked();
}

void SuggestDanceDialog::another()
{
    // Raised before the signal, so a receiver calling seed() gets the new number: the first click
    // turns 1 into 2.
    ++m_seed;
    m_seedLabel->setText(tr("Suggestion %1").arg(m_seed));
    emit optionsChanged();
}
