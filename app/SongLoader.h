#ifndef ZUMBO_SONGLOADER_H
#define ZUMBO_SONGLOADER_H

#include "BeatGrid.h"

#include <QObject>
#include <QString>
#include <memory>
#include <phonon/phononnamespace.h>

class BeatList;
class Mp3Decoder;
class ProgressDialogReporter;
class QLabel;
class QWidget;
class WaveData;

namespace Phonon {
class MediaObject;
} // namespace Phonon

// Makes a chosen MP3 ready to edit: the player prepares it and reads its
// tags while mpg123 decodes it into ./temp.wav; once both are done the song
// buffer reads the decoded file and the tracker finds its beats. A song that
// cannot be played, decoded, or analysed leaves the song already loaded, the
// title and artist shown for it, and its decoded file in the player, stopped
// at its start, in place; with no song loaded before, the player is left
// without a source (a first song without beats stays playable on its own).
class SongLoader : public QObject
{
    Q_OBJECT

public:
    // The decoded song the player switches to and the song buffer reads.
    static constexpr char DecodedSongFile[] = "./temp.wav";
    // The loaded song's decoded file, set aside while the next one decodes.
    static constexpr char LoadedSongCopy[] = "./temp-loaded.wav";
    // Capacity of the beat list made for every analysed song.
    static constexpr unsigned BeatListCapacity = BeatGrid::Capacity;

    // The label shows the progress of the analysis; `window` parents the
    // boxes that tell the user why a song did not load.
    SongLoader(QWidget *window, Phonon::MediaObject *player, QLabel *beatsLabel);
    ~SongLoader() override;

    // Starts loading `fileName`; the rest happens as the player reports.
    void open(const QString &fileName);
    // True from open() until the file's metadata pass has begun (or the
    // player gave up on it).
    bool newSong() const { return m_newSong; }
    // The file last chosen.
    QString fileName() const { return m_file; }
    // The title and artist of the song being loaded, from its tags (an
    // untagged song's title is its file name).
    QString songTitle() const { return m_songTitle; }
    // True once a song was analysed: a failed load goes back to it.
    bool hasSong() const { return m_hasSong; }
    QString songArtist() const { return m_songArtist; }

signals:
    // A song was analysed and has beats; the receiver takes both objects and
    // must show the song (the player is switched to ./temp.wav afterwards).
    void songAnalysed(WaveData *wave, BeatList *beats);
    // The chosen song's title (its file name without one) and artist, shown
    // while it is analysed; the choreography takes them once it is.
    void tagsRead(const QString &title, const QString &artist);
    // A failed load put the player back on the loaded song's decoded file.
    void returnedToLoadedSong();
    // The chosen file did not become the song (not played, not decoded, no
    // beats, or cancelled).
    void loadFailed();

private:
    static bool isPrepared(Phonon::State state);
    void playerStateChanged(Phonon::State newState);
    void metaDataPass();
    void reportUnplayable();
    // `options` go before the decoder's three arguments; a song is first
    // decoded without any.
    void startDecoder(const QStringList &options = {});
    void stopDecoder();
    bool joinDecoder();
    bool acceptDecodedLength();
    // Decodes the song again up to its first damage (see acceptDecodedLength).
    bool decodeBeforeDamage();
    void analyse();
    // A failed load: the labels and the player go back to the song that
    // stays loaded. `decoded`: the new song decoded and only its beats failed.
    void fail(bool decoded);
    // Keeps the loaded song's decoded file from the decoder of the next one.
    void setLoadedSongAside();
    // The player goes back to the loaded song's decoded file, or to no source.
    void returnToLoadedSong();
    QString loadedSongCopy() const;

    QWidget *m_window;
    Phonon::MediaObject *m_player;
    QLabel *m_beatsLabel;
    std::unique_ptr<Mp3Decoder> m_decoder;
    // Shows the analysis of every song buffer made here over the window.
    std::unique_ptr<ProgressDialogReporter> m_progress;
    QString m_file;
    // The chosen file's length from its frame headers, -1 without any.
    qint64 m_fileMs = -1;
    bool m_newSong = false;
    // Whether an analysed song is loaded, and the title and artist it showed
    // when the current pass began.
    bool m_hasSong = false;
    // The loaded song's decoded file (./temp.wav when it was loaded), and
    // whether it lies set aside as LoadedSongCopy beside it.
    QString m_loadedSong;
    bool m_setAside = false;
    QString m_songTitle;
    QString m_songArtist;
};

#endif
