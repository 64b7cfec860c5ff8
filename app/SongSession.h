#ifndef ZUMBO_SONGSESSION_H
#define ZUMBO_SONGSESSION_H

#include <QObject>
#include <QString>
#include <memory>

class BeatList;
class Choreography;
class QLabel;
class QWidget;
class SongLoader;
class WaveData;

namespace Phonon {
class MediaObject;
} // namespace Phonon

// The song being edited: the file chosen last, its decoded buffer and its
// beats. A new song comes through the SongLoader; once it is analysed it
// replaces the old one, which lives until the receivers of songChanged have
// taken the new one, and the choreography is reset to its title, artist and
// grid. The window owns it, so the beats outlive no view.
class SongSession : public QObject
{
    Q_OBJECT

public:
    // The labels show the song's title, artist and the progress of its
    // analysis; `window` parents the dialogs, the loader and the buffers.
    // `choreography` is not owned; the title and artist labels show its facts.
    SongSession(QWidget *window, Phonon::MediaObject *player, Choreography *choreography,
                QLabel *titleLabel, QLabel *artistLabel, QLabel *beatsLabel);
    ~SongSession() override;

    // Asks for an MP3 and starts loading it; nothing happens when cancelled.
    void choose();
    // Asks for an MP3 only; the name chosen, empty when cancelled.
    QString ask();
    // Starts loading `fileName`.
    void open(const QString &fileName);

    // The name chosen last (empty when the dialog was cancelled).
    QString fileName() const { return m_file; }
    SongLoader *loader() const { return m_loader; }
    // An empty buffer before the first song.
    WaveData *wave() const { return m_wave.get(); }
    // Null before the first song.
    BeatList *beats() const { return m_beats.get(); }

signals:
    // A new song with its beats is loaded.
    void songChanged();

private:
    void take(WaveData *wave, BeatList *beats);

    QWidget *m_window;
    Choreography *m_choreography;
    SongLoader *m_loader;
    QString m_file;
    std::unique_ptr<WaveData> m_wave;
    std::unique_ptr<BeatList> m_beats;
};

#endif
