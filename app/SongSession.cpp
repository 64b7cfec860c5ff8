#include "SongSession.h"

#include "BeatList.h"
#include "SongLoader.h"
#include "WaveData.h"

#include <QFileDialog>

#include <utility>

namespace {

constexpr char Mp3FileFilter[] = "MP3 Files (*.mp3 *.MP3)";

} // namespace

SongSession::SongSession(QWidget *window, Phonon::MediaObject *player, QLabel *titleLabel,
                         QLabel *artistLabel, QLabel *beatsLabel)
    : m_window(window),
      m_loader(new SongLoader(window, player, titleLabel, artistLabel, beatsLabel)),
      m_wave(std::make_unique<WaveData>(window))
{
    connect(m_loader, &SongLoader::songAnalysed, this, &SongSession::take);
}

SongSession::~SongSession() = default;

void SongSession::choose()
{
    m_file =
        QFileDialog::getOpenFileName(m_window, tr("Select MP3 File"), QString(), tr(Mp3FileFilter));
    if (m_file.isEmpty())
        return;
    m_loader->open(m_file);
}

void SongSession::open(const QString &fileName)
{
    m_file = fileName;
    m_loader->open(fileName);
}

void SongSession::take(WaveData *wave, BeatList *beats)
{
    // The old song stays alive until every view has the new one.
    std::unique_ptr<WaveData> oldWave(std::exchange(m_wave, std::unique_ptr<WaveData>(wave)));
    std::unique_ptr<BeatList> oldBeats(std::exchange(m_beats, std::unique_ptr<BeatList>(beats)));
    emit songChanged();
}
