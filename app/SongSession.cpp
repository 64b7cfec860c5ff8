#include "SongSession.h"

#include "BeatList.h"
#include "Choreography.h"
#include "SongLoader.h"
#include "WaveData.h"

#include <QFileDialog>
#include <QLabel>

#include <utility>

namespace {

constexpr char Mp3FileFilter[] = "MP3 Files (*.mp3 *.MP3)";

} // namespace

SongSession::SongSession(QWidget *window, Phonon::MediaObject *player, Choreography *choreography,
                         QLabel *titleLabel, QLabel *artistLabel, QLabel *beatsLabel)
    : m_window(window), m_choreography(choreography),
      m_loader(new SongLoader(window, player, beatsLabel)),
      m_wave(std::make_unique<WaveData>(window))
{
    connect(m_loader, &SongLoader::songAnalysed, this, &SongSession::take);
    const auto showTags = [titleLabel, artistLabel](const QString &title, const QString &artist) {
        titleLabel->setText(title);
        artistLabel->setText(artist);
    };
    // The labels show the choreography's song, and a chosen song while it
    // is analysed; a failed load shows the choreography's again.
    const auto showSong = [this, showTags] {
        showTags(m_choreography->title(), m_choreography->artist());
    };
    connect(m_choreography, &Choreography::tagsChanged, titleLabel, showSong);
    connect(m_loader, &SongLoader::tagsRead, titleLabel, showTags);
    connect(m_loader, &SongLoader::loadFailed, titleLabel, [this, showSong] {
        if (m_loader->hasSong())
            showSong();
    });
}

SongSession::~SongSession() = default;

void SongSession::choose()
{
    if (!ask().isEmpty())
        m_loader->open(m_file);
}

QString SongSession::ask()
{
    m_file =
        QFileDialog::getOpenFileName(m_window, tr("Select MP3 File"), QString(), tr(Mp3FileFilter));
    return m_file;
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
    const BeatGrid grid = BeatGrid::fromBeatList(*m_beats);
    // The song comes with the tracker's bars on its beats.
    m_choreography->reset(
        m_loader->songTitle(), m_loader->songArtist(), grid,
        BeatBars::fromPositions(m_wave->barPositions(), m_wave->beatsPerBar(), grid.count()));
    emit songChanged();
}
