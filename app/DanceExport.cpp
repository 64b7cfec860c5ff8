#include "DanceExport.h"

#include "BarsContainer.h"
#include "PrimitiveToWav.h"
#include "SignalRateCheck.h"
#include "SongSession.h"
#include "WaveData.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>

#include <phonon/MediaObject>

namespace {

constexpr char Mp3FileFilter[] = "MP3 Files (*.mp3 *.MP3)";

// Where the dance went and how long it plays, for the status bar.
QString danceWrittenText(const QString &fileName, const WaveData *song)
{
    const int rate = song->frequency();
    const qint64 seconds = rate > 0 ? qint64(song->sampleCount()) / rate : 0;
    return DanceExport::tr("Dance file written: %1 (%2:%3 min)")
        .arg(QDir::toNativeSeparators(fileName))
        .arg(seconds / 60)
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

DanceExport::DanceExport(QWidget *window, Phonon::MediaObject *player, SongSession *song,
                         BarsContainer *bars, QLabel *artistLabel, QLabel *titleLabel)
    : QObject(window), m_window(window), m_player(player), m_song(song), m_bars(bars),
      m_artistLabel(artistLabel), m_titleLabel(titleLabel)
{
}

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
    m_file = QFileDialog::getSaveFileName(m_window, tr("Select MP3 File to Save"), QString(),
                                          tr(Mp3FileFilter));
    if (m_file.isEmpty())
        return;
    PrimitiveToWav encoder(m_window);
    if (encoder.generate(m_file, wave, m_bars, m_artistLabel->text(), m_titleLabel->text()))
        emit message(danceWrittenText(m_file, wave));
    else
        qDebug() << "wave generation failed";
}
