#ifndef WAVEDATA_H
#define WAVEDATA_H

#include "WavFile.h"

#include <QAudioFormat>
#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

class BeatList;
class ProgressReporter;
class QFile;

// The song being choreographed: a mono mix of the decoded song and, beside it,
// the control channel the robot reads, both signed 16-bit and of equal length.
// Loads the decoded WAV, finds the beats and writes the dance MP3. Long runs
// tell their progress and failures to the reporter, when one is set.
class WaveData : public QObject
{
    Q_OBJECT

public:
    // The temporary stereo WAV handed to the encoder.
    static constexpr char TempWavName[] = "./mp3temp.wav";

    explicit WaveData(QObject *parent = nullptr);
    ~WaveData() override;

    // Not owned; it must outlive the runs. Without one, runs are silent.
    void setProgressReporter(ProgressReporter *reporter) { m_progress = reporter; }
    ProgressReporter *progressReporter() const { return m_progress; }

    // Reads the decoded song, mixes it to mono and fills `beats`. A file that
    // cannot be opened or read as PCM WAV keeps the previous song, leaves
    // `beats` empty and returns false.
    bool load(const QString &fileName, BeatList *beats);
    // Sample rate in Hz, or -1 while no song is loaded.
    int frequency() const;
    // Copies n values into the control channel from `start`; all or nothing.
    bool writeControl(const qint16 *values, quint32 start, quint32 n);
    // Sets the whole control channel to the idle level.
    void fillControl();
    // Runs the tempo tracker over the mono song ("Beatextractor"); false when
    // the plugin could not be used or the user cancelled. Beats at or after the song's last
    // sample are dropped, so that no slot starts after the music.
    bool extractBeats(BeatList *beats);
    // Writes song and control channel through lame into the dance MP3 ("MP3
    // Writer"); false, after telling the reporter why, when no dance file was
    // written. An existing file of that name is replaced only by a complete
    // new one.
    bool writeMp3(QString fileName, QString artist, QString title);
    // Writes song and control channel as a 16-bit stereo WAV file. Advances
    // `progress` (of a run already started; may be null) once per second of
    // audio. Returns false on a stop request (with `error` left empty) or on a
    // failed write (with `error` saying why).
    bool writeStereoWav(const QString &fileName, ProgressReporter *progress, QString *error);

    static QStringList lameArguments(const QString &fileName, const QString &artist,
                                     const QString &title, int frequency);

    // The bars the last run of the tracker found: the position in its bar (1
    // on a downbeat) of each beat it gave, and the beats per bar of most of
    // them. Empty and 0 when it gave none.
    const std::vector<int> &barPositions() const { return m_barPositions; }
    int beatsPerBar() const { return m_beatsPerBar; }

    quint32 sampleCount() const { return m_sampleCount; }
    const qint16 *song() const { return m_song.get(); }
    const qint16 *control() const { return m_control.get(); }

private:
    // Sample arrays come from calloc: a fresh control channel costs no time
    // until it is written.
    struct FreeSamples
    {
        void operator()(qint16 *samples) const;
    };
    using Samples = std::unique_ptr<qint16[], FreeSamples>;

    bool readFrames(QFile &file, const QAudioFormat &format, quint32 frames, qint16 *mono);
    bool runLame(const QStringList &arguments, QString *error);
    // Runs lame on the temporary WAV into a file that replaces `fileName`
    // only when it is whole.
    bool encodeInPlaceOf(const QString &fileName, const QString &artist, const QString &title,
                         QString *error);

    ProgressReporter *m_progress = nullptr;
    WavFile m_wavFile;
    QAudioFormat m_format;
    Samples m_song;
    Samples m_control;
    quint32 m_sampleCount = 0;
    std::vector<int> m_barPositions;
    int m_beatsPerBar = 0;
};

#endif
