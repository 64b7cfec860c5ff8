/*
 * Takes the session's wave from a stopped player to a written MP3 in one blocking run. The steps
 * are ordered: the rate question comes first, then the control channel is filled, and the encoder
 * reads that same wave afterwards. Cancelling either dialog ends the run before anything is
 * encoded.
 */
#include "DanceExport.h"

#include "Choreography.h"
#include "DanceWrittenBox.h"
#include "PrimitiveToWav.h"
#include "ProgressDialogReporter.h"
#include "SaveFileDialog.h"
#include "SignalRateCheck.h"
#include "SongSession.h"
#include "WaveData.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include <phonon/MediaObject>

namespace {

constexpr char Mp3FileFilter[] = "MP3 Files (*.mp3 *.MP3)";

const QString Mp3FileSuffix = QStringLiteral("mp3");
constexpr qint64 MsPerSecond = 1000;

} // namespace

DanceExport::DanceExport(QWidget *window, Phonon::MediaObject *player, SongSession *song,
                         const Choreography *choreography)
    : QObject(window), m_window(window), m_player(player), m_song(song),
      m_choreography(choreography), m_progress(std::make_unique<ProgressDialogReporter>(window))
{
}

// Defined here, where ProgressDialogReporter is a complete type, as the unique_ptr must be able to
// delete it.
DanceExport::~DanceExport() = default;

void DanceExport::generate()
{
    m_player->stop();
    WaveData *wave = m_song->wave();
    const int rate = wave->frequency();
    if (rate > 0 && !SignalRateCheck::isReliable(rate) &&
        QMessageBox::warning(m_window, SignalRateCheck::warningTitle(),
                             SignalRateCheck::warning(rate),
                             QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    wave->fillControl();
    m_file = SaveFileDialog::ask(m_window, tr("Select MP3 File to Save"), tr(Mp3FileFilter),
                                 Mp3FileSuffix);
    // A cancelled dialog has already cleared the name of an earlier export.
    if (m_file.isEmpty())
        return;
    PrimitiveToWav encoder(m_window);
    encoder.setProgressReporter(m_progress.get());
    if (encoder.generate(m_file, wave, *m_choreography)) {
        // Widened before multiplying: 7,938,000 samples at 44,100 Hz give 7,938,000,000 / 44,100 =
        // 180,000 ms, and the product would overflow 32 bits. An unknown rate gives 0.
        const qint64 ms = rate > 0 ? qint64(wave->sampleCount()) * MsPerSecond / rate : 0;
        emit message(DanceWrittenBox::summary(m_file, ms));
        // Not modal: the user reads it or opens the folder while going on.
        auto *box = new DanceWrittenBox(m_window, m_file, ms);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    } else
        qDebug() << "wave generation failed";
}
