#include "SongLoader.h"

#include "BeatList.h"
#include "Mp3Decoder.h"
#include "Mp3Length.h"
#include "ProgressDialogReporter.h"
#include "WavFile.h"
#include "WaveData.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <phonon/MediaObject>
#include <phonon/MediaSource>

#include <algorithm>

namespace {

// A playable file is ready (paused) within a fraction of a second.
constexpr int OpenTimeoutMs = 5000;
constexpr char NoBeatsText[] = "No beats found or canceled";
// mpg123 leaves out the encoder's delay and padding, a few frames; a song
// decoded shorter than the file's frames by more than this is damaged.
constexpr qint64 ShortfallToleranceMs = 1000;
constexpr int MaxShownErrorCharacters = 200;

// Local files go to the player as absolute file URLs, which the back end
// resolves independently of its own working directory.
Phonon::MediaSource localSource(const QString &fileName)
{
    return Phonon::MediaSource(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()));
}

// "m:ss.t"
QString duration(qint64 ms)
{
    return QStringLiteral("%1:%2.%3")
        .arg(ms / 60000)
        .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'))
        .arg((ms / 100) % 10);
}

// Length of the decoded song in milliseconds, or -1 when unreadable.
qint64 decodedMs(const QString &fileName)
{
    QFile file(fileName);
    WavFile wav(QAudioFormat(), 0);
    if (!file.open(QIODevice::ReadOnly) || !wav.readHeader(file))
        return -1;
    const QAudioFormat format = wav.format();
    const qint64 frameBytes = qint64(format.sampleSize()) * format.channelCount() / 8;
    if (frameBytes <= 0 || format.sampleRate() <= 0)
        return -1;
    return wav.dataLength() / frameBytes * 1000 / format.sampleRate();
}

// The decoder's first error line without its source location ("Error in
// writing audio, wrote only 836 of 4608 (No space left on device?)!"), or
// empty when it reported none.
QString decoderError(const QByteArray &stderrBytes)
{
    const QString marker = QStringLiteral("error: ");
    for (const QString &line : QString::fromLocal8Bit(stderrBytes).split(QLatin1Char('\n'))) {
        const int at = line.indexOf(marker);
        if (at >= 0)
            return line.mid(at + marker.size()).trimmed().left(MaxShownErrorCharacters);
    }
    return QString();
}

} // namespace

SongLoader::SongLoader(QWidget *window, Phonon::MediaObject *player, QLabel *beatsLabel)
    : QObject(window), m_window(window), m_player(player), m_beatsLabel(beatsLabel),
      m_progress(std::make_unique<ProgressDialogReporter>(window))
{
    connect(m_player, &Phonon::MediaObject::stateChanged, this,
            [this](Phonon::State newState, Phonon::State) { playerStateChanged(newState); });
    connect(m_player, &Phonon::MediaObject::metaDataChanged, this, &SongLoader::metaDataPass);
}

SongLoader::~SongLoader()
{
    stopDecoder();
    // A load cut short by closing the window leaves the loaded song's file.
    if (m_setAside) {
        QFile::remove(m_loadedSong);
        QFile::rename(loadedSongCopy(), m_loadedSong);
    }
}

void SongLoader::open(const QString &fileName)
{
    m_file = fileName;
    // Decoding takes longest; it runs while the player prepares the file. It
    // starts before the player is touched: a pass that the player's reports
    // set off at once must find this file's decoder, not start one of its own
    // that another one started afterwards would then write over.
    setLoadedSongAside();
    startDecoder();
    m_player->stop();
    m_player->setCurrentSource(localSource(m_file));
    m_newSong = true;
    // The player reads a file's tags only while it prepares to play it; pausing
    // makes it load the file without making a sound.
    m_player->pause();
    // Its own length is read meanwhile too, for the check after decoding.
    m_fileMs = Mp3Length::scan(m_file).milliseconds();
    // The player reports a file it cannot play by never getting ready, not by
    // an error state, so the user is told after a while.
    const QString chosen = m_file;
    QTimer::singleShot(OpenTimeoutMs, this, [this, chosen] {
        if (m_newSong && m_file == chosen && !isPrepared(m_player->state()))
            reportUnplayable();
    });
}

bool SongLoader::isPrepared(Phonon::State state)
{
    return state == Phonon::PausedState || state == Phonon::PlayingState;
}

void SongLoader::playerStateChanged(Phonon::State newState)
{
    // A newly chosen file is ready for its metadata pass once it is prepared.
    if (m_newSong && isPrepared(newState))
        QMetaObject::invokeMethod(this, &SongLoader::metaDataPass, Qt::QueuedConnection);
}

void SongLoader::reportUnplayable()
{
    m_newSong = false;
    m_player->stop();
    // Nothing of this file is kept, not even a part of its decoded copy.
    stopDecoder();
    QFile::remove(QString::fromLatin1(DecodedSongFile));
    returnToLoadedSong();
    QString reason = m_player->errorString();
    if (reason.isEmpty())
        reason = tr("The file cannot be played:\n%1").arg(QDir::toNativeSeparators(m_file));
    QMessageBox::warning(m_window, tr("Error opening files"), reason, QMessageBox::Ok);
    emit loadFailed();
}

void SongLoader::startDecoder(const QStringList &options)
{
    stopDecoder();
    // A file left from an earlier song must never pass for this one.
    QFile::remove(QString::fromLatin1(DecodedSongFile));
    // Parented: the running decoder is visible among the loader's children.
    m_decoder = std::make_unique<Mp3Decoder>(this);
    m_decoder->start(m_file, QString::fromLatin1(DecodedSongFile), options);
}

void SongLoader::stopDecoder()
{
    if (!m_decoder)
        return;
    m_decoder->stop();
    m_decoder.reset();
}

void SongLoader::metaDataPass()
{
    if (m_player->state() == Phonon::ErrorState) {
        QMessageBox::warning(m_window, tr("Error opening files"), m_player->errorString(),
                             QMessageBox::Ok);
        return;
    }
    if (m_player->currentSource().type() == Phonon::MediaSource::Invalid || !m_newSong)
        return;
    // Tags keep arriving until the file is ready to play; the first reports
    // carry none of them. The pass waits for the player to be paused or playing.
    if (!isPrepared(m_player->state()))
        return;
    // Cleared at once: the progress dialogs below let further reports through.
    m_newSong = false;

    const QMultiMap<QString, QString> tags = m_player->metaData();
    m_songTitle = tags.value(QStringLiteral("TITLE"));
    if (m_songTitle.isEmpty())
        m_songTitle = m_player->currentSource().fileName();
    m_songArtist = tags.value(QStringLiteral("ARTIST"));
    emit tagsRead(m_songTitle, m_songArtist);
    m_beatsLabel->setText(tr("Extracting..."));

    if (!joinDecoder() || !acceptDecodedLength()) {
        fail(false);
        return;
    }
    analyse();
}

bool SongLoader::joinDecoder()
{
    if (!m_decoder)
        startDecoder();
    qDebug() << "calling with" << m_decoder->arguments();
    qDebug() << "work dir:" << m_decoder->workingDirectory();
    const Mp3Decoder::Result result = m_decoder->wait();
    const QString reason = decoderError(m_decoder->standardError());
    m_decoder.reset();
    if (result == Mp3Decoder::Result::NotStarted) {
        QMessageBox::warning(m_window, tr("Song not decoded"),
                             tr("The song could not be decoded: the program \"%1\" could not be "
                                "started. Please make sure that %1 is installed.")
                                 .arg(QLatin1String(Mp3Decoder::Program)),
                             QMessageBox::Ok);
        return false;
    }
    if (result != Mp3Decoder::Result::Decoded) {
        QMessageBox::warning(
            m_window, tr("Song not decoded"),
            tr("The song could not be decoded: %1 failed on\n%2")
                    .arg(QLatin1String(Mp3Decoder::Program), QDir::toNativeSeparators(m_file)) +
                (reason.isEmpty()
                     ? QString()
                     : tr("\nwriting %1 in %2: %3")
                           .arg(QLatin1String(DecodedSongFile),
                                QDir::toNativeSeparators(QDir::currentPath()), reason)),
            QMessageBox::Ok);
        return false;
    }
    return true;
}

bool SongLoader::acceptDecodedLength()
{
    // mpg123 can give up on a damaged part of a file and still succeed, with
    // only a part of the file decoded. The frame headers give the file's own
    // length, damaged parts skipped; a file without any is left to the tracker.
    const qint64 expected = m_fileMs;
    qint64 decoded = decodedMs(QString::fromLatin1(DecodedSongFile));
    if (expected <= 0 || decoded < 0 || decoded >= expected - ShortfallToleranceMs)
        return true;
    if (!decodeBeforeDamage())
        return false;
    decoded = std::max<qint64>(0, decodedMs(QString::fromLatin1(DecodedSongFile)));
    QMessageBox box(m_window);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(tr("Song damaged"));
    box.setText(tr("Only %1 of the song's %2 could be decoded: the file is damaged after that "
                   "point.")
                    .arg(duration(decoded), duration(expected)));
    box.setInformativeText(tr("Go on with the decoded part, or cancel loading this song?"));
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.button(QMessageBox::Ok)->setText(tr("Go On"));
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

bool SongLoader::decodeBeforeDamage()
{
    // Damage can read as a frame of another rate or layer. mpg123 then
    // changes format and its WAV writer starts the file again, so what it left
    // is the part after the damage, a part that depends on how it resynced.
    // The part before the damage is the song's start.
    startDecoder({QStringLiteral("--no-frankenstein")});
    return joinDecoder();
}

void SongLoader::analyse()
{
    auto beats = std::make_unique<BeatList>(BeatListCapacity);
    // The new song goes into a buffer of its own: a song without beats must
    // not replace the one the timeline and its choreography belong to.
    auto wave = std::make_unique<WaveData>(m_window);
    wave->setProgressReporter(m_progress.get());
    wave->load(QString::fromLatin1(DecodedSongFile), beats.get());
    if (beats->count() == 0) {
        fail(true);
        return;
    }
    m_hasSong = true;
    if (m_setAside)
        QFile::remove(loadedSongCopy());
    m_setAside = false;
    m_loadedSong = QFileInfo(QString::fromLatin1(DecodedSongFile)).absoluteFilePath();
    emit songAnalysed(wave.release(), beats.release());
    m_player->setCurrentSource(localSource(QString::fromLatin1(DecodedSongFile)));
}

void SongLoader::fail(bool decoded)
{
    m_beatsLabel->setText(tr(NoBeatsText));
    m_player->stop();
    // A first song that decoded but has no beats may still be played on its
    // own: no timeline shows another one.
    if (!m_hasSong && decoded) {
        emit loadFailed();
        return;
    }
    returnToLoadedSong();
    emit loadFailed();
}

void SongLoader::setLoadedSongAside()
{
    // A load still waiting for its pass has set the loaded song aside already.
    if (!m_hasSong || m_setAside)
        return;
    const QString copy = loadedSongCopy();
    QFile::remove(copy);
    m_setAside = QFile::rename(m_loadedSong, copy);
}

void SongLoader::returnToLoadedSong()
{
    if (m_setAside) {
        QFile::remove(m_loadedSong);
        QFile::rename(loadedSongCopy(), m_loadedSong);
        m_setAside = false;
    } else if (!m_hasSong) {
        // What a failed first song left decoded belongs to no song.
        QFile::remove(QString::fromLatin1(DecodedSongFile));
    }
    // The timeline shows the loaded song; Play must play that one, from its
    // start. Without its decoded file there is nothing to play.
    if (m_hasSong && QFile::exists(m_loadedSong)) {
        m_player->setCurrentSource(localSource(m_loadedSong));
        emit returnedToLoadedSong();
    } else {
        m_player->clear();
    }
}

QString SongLoader::loadedSongCopy() const
{
    // Beside the loaded song's file, wherever the working folder is now.
    return QFileInfo(m_loadedSong)
        .dir()
        .filePath(QFileInfo(QString::fromLatin1(LoadedSongCopy)).fileName());
}
