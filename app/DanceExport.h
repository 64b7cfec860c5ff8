#ifndef ZUMBO_DANCEEXPORT_H
#define ZUMBO_DANCEEXPORT_H

#include <QObject>
#include <QString>

#include <memory>

class ProgressDialogReporter;
class Choreography;
class QWidget;
class SongSession;

namespace Phonon {
class MediaObject;
} // namespace Phonon

// "&Generate Dance File": stops the player, warns about a sample rate the
// robot may not read, fills the control channel and writes the dance MP3.
class DanceExport : public QObject
{
    Q_OBJECT

public:
    // `window` parents the dialogs; the labels give the MP3's tags.
    DanceExport(QWidget *window, Phonon::MediaObject *player, SongSession *song,
                const Choreography *choreography);
    ~DanceExport() override;

    // The name chosen in the last dialog (empty when cancelled or before).
    QString fileName() const { return m_file; }

public slots:
    void generate();

signals:
    // Something the user should read in the status bar.
    void message(const QString &text);

private:
    QWidget *m_window;
    Phonon::MediaObject *m_player;
    SongSession *m_song;
    const Choreography *m_choreography;
    QString m_file;
    // Shows the encoder's progress over the window.
    std::unique_ptr<ProgressDialogReporter> m_progress;
};

#endif
